/*
 * Holds the process-wide progress display, which is not owned and starts as nullptr.
 */
#include "ui/ProgressDisplay.h"

namespace kit {

namespace {

ProgressDisplay *processDisplay = nullptr;

} // namespace

ProgressDisplay *progressDisplay()
{
    return processDisplay;
}

void setProgressDisplay(ProgressDisplay *display)
{
    processDisplay = display;
}

} // namespace kit
