#include "ui/ProgressSteps.h"

#include "ui/uProgressFrm.h"

#include <QCoreApplication>

namespace {

// About three frames of a 60 Hz screen.
constexpr qint64 kRefreshMs = 50;

} // namespace

ProgressSteps::ProgressSteps(kit::TfrmProgress *window, int total, const QString &caption)
    : m_window(window)
    , m_total(total)
{
    m_window->raise();
    m_window->setTotalParts(total);
    m_window->setPartsComplete(0);
    m_window->setCaptionText(caption);
    m_window->show();
    QCoreApplication::processEvents();
    m_sinceShown.start();
}

void ProgressSteps::step(const std::function<QString(int done)> &caption)
{
    ++m_done;
    if (m_done >= m_total || m_sinceShown.elapsed() >= kRefreshMs) {
        m_window->setCaptionText(caption(m_done));
        m_window->setPartsComplete(m_done);
        m_sinceShown.restart();
        QCoreApplication::processEvents();
    }
}
