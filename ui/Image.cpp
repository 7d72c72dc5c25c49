/*
 * TImage is a widget that holds one TPicture and paints it stretched over the widget, centred, or
 * at the top-left corner, with an optional transparent colour. AutoSize resizes the widget to a
 * non-empty picture both when a picture is set and when the flag is turned on.
 */
#include "ui/Image.h"

#include <QPainter>

namespace kit {

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
    // A new control starts at 105 x 105 pixels until a picture or a resize changes that.
    resize(105, 105);
}

void TImage::setPicture(const TPicture &pic)
{
    m_picture = pic;
    // An empty picture leaves the widget's size as it is, even when AutoSize is on.
    if (m_autoSize && !pic.isEmpty())
        resize(pic.size());
    update();
}

void TImage::loadPicture(const QString &fileName)
{
    setPicture(TPicture::fromFile(fileName));
}

void TImage::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on && !m_picture.isEmpty())
        resize(m_picture.size());
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Stretch takes precedence over Center.
    if (m_stretch) {
        m_picture.drawStretched(p, rect(), m_transparent);
        return;
    }
    QPoint at(0, 0);
    // The offset becomes negative when the picture is larger than the widget: a 200-pixel-wide
    // picture in a 105-pixel-wide widget starts at x = -47, so both sides are cut off.
    if (m_center)
        at = QPoint((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2);
    m_picture.draw(p, at, m_transparent);
}

} // namespace kit
