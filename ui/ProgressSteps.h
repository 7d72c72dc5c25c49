#pragma once
// ProgressSteps: step-by-step progress of a long task (loading persons,
// computing, saving, printing pages) on a progress display: the module's
// progress window, or the command's line when no windows run. The caption
// and the count change, and pending events run (a window repaints, the
// toolbar stays live, the command's line keeps time), at most every few
// frames and for the last part: redrawing the caption or running the event
// loop for every step would cost more than the step itself.

#include <QElapsedTimer>
#include <QString>

#include <functional>

namespace kit {
class ProgressDisplay;
}

class ProgressSteps
{
public:
    // Shows the display (nullptr: none; the events still run) with `total`
    // parts, none done, and the caption; pending events run.
    ProgressSteps(kit::ProgressDisplay *display, int total, const QString &caption);

    // One more part done. `caption` makes the caption for a number of parts
    // done; it is asked only when the display is brought up to date.
    void step(const std::function<QString(int done)> &caption);

    int done() const { return m_done; }

private:
    kit::ProgressDisplay *m_display;
    int m_total;
    int m_done = 0;
    QElapsedTimer m_sinceShown;
};
