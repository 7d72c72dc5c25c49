#pragma once
// ProgressSteps: step-by-step progress of a long task (loading persons,
// computing, saving, printing pages) in the module's progress window. The
// caption and the bar change, and pending window messages run (the window
// repaints, the toolbar stays live), at most every few frames and for the
// last part: redrawing the caption or running the event loop for every step
// would cost more than the step itself.

#include <QElapsedTimer>
#include <QString>

#include <functional>

namespace kit {
class TfrmProgress;
}

class ProgressSteps
{
public:
    // Shows the window with `total` parts, none done, and the caption;
    // pending messages run.
    ProgressSteps(kit::TfrmProgress *window, int total, const QString &caption);

    // One more part done. `caption` makes the caption for a number of parts
    // done; it is asked only when the window is brought up to date.
    void step(const std::function<QString(int done)> &caption);

    int done() const { return m_done; }

private:
    kit::TfrmProgress *m_window;
    int m_total;
    int m_done = 0;
    QElapsedTimer m_sinceShown;
};
