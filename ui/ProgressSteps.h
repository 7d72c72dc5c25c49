#pragma once
// Person-by-person progress of the sheet's long steps (load, computation,
// save) in the module's progress window. The caption and the bar change,
// and pending window messages run (the window repaints, the toolbar stays
// live), at most every few frames and for the last part: redrawing the
// caption or running the event loop for every person would cost more than
// the person's own statements.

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

    int done() const { return done_; }

private:
    kit::TfrmProgress *window_;
    int total_;
    int done_ = 0;
    QElapsedTimer sinceShown_;
};
