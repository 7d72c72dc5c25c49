/*
 * Draws the pictures of the kit's own look: rounded button faces for four states, the message
 * box's round icons and its background, and captions centred into an existing image. Each picture
 * is a new RGB32 image painted with the colours of the color namespace plus a few fixed shades.
 */
#include "ui/KitArt.h"

#include "ui/KitCommon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kit::art {

QImage buttonFace(int w, int h, ButtonLook look, const QColor &background)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The image is filled with the background colour first, so the corners outside the rounded
    // face keep that colour.
    img.fill(background);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset puts the 1-pixel antialiased border on pixel centres, so it stays
    // inside the image and looks sharp.
    QRectF r(0.5, 0.5, w - 1.0, h - 1.0);
    // The gradient runs from top to bottom over the full height.
    QLinearGradient g(0, 0, 0, h);
    QColor top, bottom, edge;
    switch (look) {
    case ButtonLook::Up:
        top = color::face;
        bottom = QColor(232, 238, 245);
        edge = color::border;
        break;
    case ButtonLook::Hot:
        top = QColor(240, 246, 253);
        bottom = color::accentLight;
        edge = color::accent;
        break;
    case ButtonLook::Down:
        top = color::pressed;
        bottom = QColor(219, 232, 246);
        edge = color::accentDark;
        break;
    case ButtonLook::Disable:
        top = QColor(244, 245, 247);
        bottom = QColor(236, 238, 241);
        edge = QColor(210, 214, 220);
        break;
    }
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath path;
    path.addRoundedRect(r, 4, 4);
    p.fillPath(path, g);
    p.setPen(QPen(edge, 1));
    p.drawPath(path);
    return img;
}

QImage msgIcon(MsgIcon icon)
{
    QImage img(40, 40, QImage::Format_RGB32);
    // White fills every pixel outside the circle.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QColor c;
    QString glyph;
    switch (icon) {
    case MsgIcon::Information:
        c = color::accent;
        glyph = QStringLiteral("i");
        break;
    case MsgIcon::Error:
        c = QColor(200, 64, 64);
        glyph = QStringLiteral("×");
        break;
    case MsgIcon::Question:
        c = QColor(224, 140, 32);
        glyph = QStringLiteral("?");
        break;
    }
    // Placing the gradient's centre up and to the left of the circle's centre gives a lighter
    // highlight on that side.
    QRadialGradient g(QPointF(16, 14), 26);
    g.setColorAt(0, c.lighter(125));
    g.setColorAt(1, c);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(3, 3, 34, 34));
    QFont f(QStringLiteral("DejaVu Sans"));
    // The "×" glyph is drawn larger, and its text box starts 2 pixels higher, so that it sits
    // visually centred.
    f.setPixelSize(icon == MsgIcon::Error ? 30 : 24);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(254, 254, 254));
    p.drawText(QRect(3, icon == MsgIcon::Error ? 1 : 3, 34, 34), Qt::AlignCenter, glyph);
    return img;
}

QImage msgBackground()
{
    // No fill is needed, because the gradient rectangle covers every pixel.
    QImage img(83, 68, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 68);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(0.7, QColor(250, 252, 254));
    g.setColorAt(1, QColor(238, 243, 249));
    p.fillRect(img.rect(), g);
    return img;
}

void drawCentredText(QImage &img, const QRect &rect, const QString &text, int pixelSize, const QColor &color,
                     bool bold)
{
    // The painter draws over what the image already holds, so several captions can be placed on
    // one picture.
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(songTiFont(pixelSize, bold));
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, text);
}

} // namespace kit::art
