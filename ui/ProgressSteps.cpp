#include "ProgressSteps.h"

#include "uProgressFrm.h"

#include <QCoreApplication>

namespace {

// About three frames of a 60 Hz screen.
constexpr qint64 kRefreshMs = 50;

} // namespace

ProgressSteps::ProgressSteps(kit::TfrmProgress *window, int total, const QString &caption)
    : window_(window)
    , total_(total)
{
    window_->raise();
    window_->setTotalParts(total);
    window_->setPartsComplete(0);
    window_->setCaptionText(caption);
    window_->show();
    QCoreApplication::processEvents();
    sinceShown_.start();
}

void ProgressSteps::step(const std::function<QString(int done)> &caption)
{
    ++done_;
    if (done_ >= total_ || sinceShown_.elapsed() >= kRefreshMs) {
        window_->setCaptionText(caption(done_));
        window_->setPartsComplete(done_);
        sinceShown_.restart();
        QCoreApplication::processEvents();
    }
}
