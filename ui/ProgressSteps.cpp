/*
 * Counts the finished parts of a task and passes them to an optional display. Updates are held
 * back until 50 ms have passed or the last part is done.
 */
#include "ui/ProgressSteps.h"

#include "ui/ProgressDisplay.h"

#include <QCoreApplication>

namespace {

// About three frames of a 60 Hz screen.
constexpr qint64 kRefreshMs = 50;

} // namespace

ProgressSteps::ProgressSteps(kit::ProgressDisplay *display, int total, const QString &caption)
    : m_display(display)
    , m_total(total)
{
    if (m_display)
        m_display->showProgress(total, caption);
    QCoreApplication::processEvents();
    m_sinceShown.start();
}

void ProgressSteps::step(const std::function<QString(int done)> &caption)
{
    ++m_done;
    // Example: with 1000 parts, steps that come within 50 ms of the last update are only counted.
    // The last step always updates, so the display ends showing all 1000 parts.
    if (m_done >= m_total || m_sinceShown.elapsed() >= kRefreshMs) {
        if (m_display)
            m_display->setProgress(m_done, caption(m_done));
        m_sinceShown.restart();
        QCoreApplication::processEvents();
    }
}
