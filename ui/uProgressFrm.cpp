/*
 * Implements the progress window: a frameless top-level form with a caption label over a bar
 * widget that paints its own fill and percentage. The form's progress-display steps forward to the
 * bar's two counters, and each counter change repaints the bar. progressWindow() keeps a single
 * instance behind the guarded pointer frmProgress. It creates the window on first use and reuses
 * it while it exists. The instance is handed to deleteLater when the application is about to quit,
 * after which the pointer reads null.
 */
#include "ui/uProgressFrm.h"

#include "ui/KitCommon.h"
#include "ui/WindowPlacement.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>

namespace kit {

// Guarded pointer that becomes null once the window is deleted; progressWindow() relies on this to
// tell when a new window is needed.
QPointer<TfrmProgress> frmProgress;

TProgressBar::TProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setFont(songTiFont(12));
}

void TProgressBar::setTotalParts(int total)
{
    m_total = total;
    update();
}

void TProgressBar::setPartsComplete(int complete)
{
    m_complete = complete;
    update();
}

int TProgressBar::percent() const
{
    if (m_total <= 0)
        return 0;
    // Clamps complete into 0..total and widens to long long so complete*100 cannot overflow int;
    // e.g. 3 of 8 gives 300/8 = 37, truncated rather than rounded.
    const long long pct = (long long)qBound(0, m_complete, m_total) * 100 / m_total;
    return int(pct);
}

void TProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, Qt::white);
    // Flat border, no border width or interior offset beyond the one line.
    p.setPen(QColor(128, 128, 128));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect inner = r.adjusted(1, 1, -1, -1);
    int filled = 0;
    // Filled width is proportional to the clamped count; with the 537-pixel interior and 1 of 3
    // done it is 179. A total of 0 or less leaves the bar empty, as percent() then shows 0%.
    if (m_total > 0)
        filled = int((long long)inner.width() * qBound(0, m_complete, m_total) / m_total);
    const QRect bar(inner.left(), inner.top(), filled, inner.height());
    p.fillRect(bar, m_barColor);
    // The percentage: in the bar colour over the empty part and in white over
    // the filled part, so that it reads on both.
    const QString text = QStringLiteral("%1%").arg(percent());
    p.setFont(font());
    p.save();
    // First text pass is clipped to the unfilled right part, the second pass to the bar, so each
    // part of the text takes the colour of the side it lies on.
    p.setClipRect(inner.adjusted(filled, 0, 0, 0));
    p.setPen(m_barColor.darker(150));
    p.drawText(inner, Qt::AlignCenter, text);
    p.restore();
    p.setClipRect(bar);
    p.setPen(QColor(31, 63, 102));
    p.drawText(inner, Qt::AlignCenter, text);
}

TfrmProgress::TfrmProgress(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    installFontSubstitutions();
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("进度"));
    setFont(tahomaFont(11));
    setFixedSize(561, 103);

    lbCaption = new QLabel(this);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setAttribute(Qt::WA_TranslucentBackground);
    lbCaption->setFont(font());
    lbCaption->move(13, 20);
    lbCaption->adjustSize();

    rzProgressRecord = new TProgressBar(this);
    rzProgressRecord->setObjectName(QStringLiteral("rzProgressRecord"));
    rzProgressRecord->setGeometry(14, 39, 539, 26);
}

void TfrmProgress::setCaptionText(const QString &text)
{
    lbCaption->setText(text);
    lbCaption->adjustSize();
}

void TfrmProgress::showProgress(int total, const QString &caption)
{
    raise();
    // Counters are reset on every call, so a window reused through progressWindow() starts at 0%
    // of the new total.
    setTotalParts(total);
    setPartsComplete(0);
    setCaptionText(caption);
    show();
}

void TfrmProgress::setProgress(int done, const QString &caption)
{
    setCaptionText(caption);
    setPartsComplete(done);
}

void TfrmProgress::paintEvent(QPaintEvent *)
{
    // RzBackground1: horizontal gradient from white to the button face,
    // framed by a flat black line.
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, sysColor(SysColor::BtnFace));
    p.fillRect(rect(), g);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmProgress::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Calls centreWindow after the base handling on every show, not only the first.
    centreWindow(this);
}

TfrmProgress *progressWindow()
{
    // An existing window is raised and returned untouched; callers start a new run with
    // showProgress.
    if (frmProgress) {
        frmProgress->raise();
        return frmProgress;
    }
    frmProgress = new TfrmProgress();
    // The quit hook is connected only when an application object exists; deleteLater runs from the
    // event loop, after which frmProgress reads null.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, frmProgress.data(), &QObject::deleteLater);
    return frmProgress;
}

} // namespace kit
