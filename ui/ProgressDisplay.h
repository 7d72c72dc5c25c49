#pragma once
// ProgressDisplay: where a long task (loading persons, computing, saving,
// printing pages) shows how far it is: the module's progress window where
// windows run, the command's line on standard error where none do.
// ProgressSteps drives it; the task itself does not know which it is. A run
// without windows names its display for the whole process, so that the
// steps reach it without a window in between.

#include <QString>

namespace kit {

class ProgressDisplay
{
public:
    // Brought to the front and shown with `total` parts, none done, and the
    // caption.
    virtual void showProgress(int total, const QString &caption) = 0;
    // `done` parts of the total done; the caption tells of them.
    virtual void setProgress(int done, const QString &caption) = 0;
    virtual void hideProgress() = 0;

protected:
    ~ProgressDisplay() = default;
};

// The display of a run without windows, nullptr when its steps show nowhere
// (the default). The display is not owned; setting nullptr takes it back.
ProgressDisplay *progressDisplay();
void setProgressDisplay(ProgressDisplay *display);

} // namespace kit
