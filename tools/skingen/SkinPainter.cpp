/*
 * Paints the skin bitmaps with QPainter: the title bar and frame, the caption buttons, the toolbar
 * and its buttons, the dialog header pictures and the wizard buttons. drawSkin builds each picture
 * and returns it paired with its file name. Every picture starts as an opaque image from canvas,
 * often filled by verticalGradient. Caption buttons copy rows from titleStrip so they blend into
 * the title bar, and toolbar buttons are painted over toolbarBackground. Plain button faces come
 * from buttonFace, which lives elsewhere.
 */
#include "tools/skingen/SkinPainter.h"

#include "ui/KitArt.h"
#include "ui/KitCommon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <functional>

namespace skin {

using namespace kit::art;

// Each entry gives the icon name, the caption and the button width in pixels: 91 for the first
// entry and 62 for the rest. drawToolIcon matches on the name, and drawSkin draws all ten entries
// in four looks.
const ToolbarButton kToolbarButtons[10] = {
    {"xImgSelectRy", "选择业务人员", 91}, {"xImgCsh", "重置", 62},        {"xImgSave", "保存", 62},
    {"xImgFind", "查找", 62},             {"xImgExport", "导出", 62},      {"xImgPrint", "打印", 62},
    {"xImgBrowse", "人员信息", 62},       {"xImgJournal", "批次记录", 62}, {"xImgHelp", "帮助", 62},
    {"xImgExit", "退出", 62},
};

namespace {

// kTitleBottom and kFrame are the same colour, so the 2-pixel frame images continue the bottom
// edge of the title bar.
const QColor kTitleTop(52, 96, 146);
const QColor kTitleBottom(31, 63, 102);
const QColor kFrame(31, 63, 102);
const QColor kToolTop(248, 250, 253);
const QColor kToolBottom(229, 236, 244);
const QColor kToolLine(195, 207, 220);
const QColor kHeaderTop(47, 109, 181);
const QColor kHeaderBottom(30, 74, 128);

using Painter = std::function<void(QPainter &)>;

// The images have no alpha channel. Translucent shapes painted later are therefore blended into
// the fill, and the stored picture is fully opaque.
QImage canvas(int w, int h, const QColor &fill = Qt::white)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// With rows > 0 the gradient covers only the first rows pixels. Below that, QLinearGradient's
// default pad spread keeps the bottom colour. For example, toolbarBackground passes 62 on a 63-row
// image, so row 62 gets the bottom colour before the separator line paints over it.
void verticalGradient(QImage &img, const QColor &top, const QColor &bottom, int rows = -1)
{
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, rows > 0 ? rows : img.height());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(img.rect(), g);
}

// ---------------------------------------------------------------------------
// Title bar and frame

QImage titleStrip(int w)
{
    // The strip is 29 rows high, and its top row is overdrawn with a lighter line that acts as a
    // highlight.
    QImage img = canvas(w, 29);
    verticalGradient(img, kTitleTop, kTitleBottom);
    QPainter p(&img);
    p.fillRect(QRect(0, 0, w, 1), QColor(84, 126, 173));
    return img;
}

// A caption button: the title bar's rows under it, a glyph, and for the hot
// look a soft face (red for the close button).
QImage captionButton(int w, int h, int top, bool hot, bool close, const Painter &glyph)
{
    // The button's row y takes row top + y of the title strip, capped at the strip's last row, 28.
    // With top 1 and h 29, the last row would need strip row 29, so row 28 is repeated. With top 2
    // and h 27, the rows used are 2 to 28.
    const QImage strip = titleStrip(w);
    QImage img = canvas(w, h);
    {
        QPainter p(&img);
        for (int y = 0; y < h; ++y)
            p.drawImage(QPoint(0, y), strip, QRect(0, qMin(28, top + y), w, 1));
        p.setRenderHint(QPainter::Antialiasing, true);
        if (hot) {
            QPainterPath path;
            // The face is inset by 2.5 pixels on each side. The close button's hot face is opaque
            // red, while the other buttons get a white face at alpha 48 over the title gradient.
            path.addRoundedRect(QRectF(2.5, 2.5, w - 5.0, h - 5.0), 3, 3);
            p.fillPath(path, close ? QColor(208, 72, 72) : QColor(255, 255, 255, 48));
        }
        // The glyph lambdas set no pen or brush of their own. They rely on this light 1.6-pixel
        // round pen and on NoBrush, so these two lines must stay before glyph(p).
        p.setPen(QPen(QColor(250, 252, 255), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        glyph(p);
    }
    return img;
}

// ---------------------------------------------------------------------------
// Toolbar

QImage toolbarBackground(int w)
{
    // The button rows are drawn over this same 63-row background. Their hot and pressed faces end
    // above row 62, so the separator line runs unbroken under the whole toolbar.
    QImage img = canvas(w, 63);
    verticalGradient(img, kToolTop, kToolBottom, 62);
    QPainter p(&img);
    p.fillRect(QRect(0, 62, w, 1), kToolLine);
    return img;
}

// Icons of the toolbar, drawn into a 28 x 28 box.
void drawToolIcon(QPainter &p, const QString &name, const QColor &main, const QColor &second)
{
    // Every branch sets its own pen and brush. The xImgCsh arc uses the default pen set here: main
    // colour, 2.2 pixels wide. A name that matches no branch draws nothing, and the caller has
    // already translated the painter to the icon box.
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(main, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A figure in the second colour stands behind one in the main colour, and a green badge
    // carrying a white plus sits at the lower right.
    if (name == QLatin1String("xImgSelectRy")) {
        p.setPen(Qt::NoPen);
        p.setBrush(second);
        p.drawEllipse(QRectF(15, 4, 9, 9));
        p.drawRoundedRect(QRectF(12, 14, 15, 10), 5, 5);
        p.setBrush(main);
        p.drawEllipse(QRectF(5, 5, 10, 10));
        p.drawRoundedRect(QRectF(1, 16, 18, 11), 5, 5);
        p.setBrush(QColor(76, 175, 80));
        p.drawEllipse(QRectF(17, 16, 11, 11));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(22.5, 18.5), QPointF(22.5, 24.5));
        p.drawLine(QPointF(19.5, 21.5), QPointF(25.5, 21.5));
    } else if (name == QLatin1String("xImgCsh")) {
        // A 290-degree arc starting at 60 degrees leaves a gap near the top, and the filled
        // triangle drawn there forms the arrowhead.
        QPainterPath arc;
        arc.arcMoveTo(QRectF(4, 4, 20, 20), 60);
        arc.arcTo(QRectF(4, 4, 20, 20), 60, 290);
        p.drawPath(arc);
        p.setBrush(main);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(13, 1), QPointF(21, 5.5), QPointF(14, 10)}));
    } else if (name == QLatin1String("xImgSave")) {
        // The body's top-right corner is cut from (21,3) to (25,7). Light rectangles form the top
        // plate and the label. A main-colour notch sits in the top plate, and two second-colour
        // lines cross the label.
        p.setBrush(main);
        p.setPen(Qt::NoPen);
        QPainterPath body;
        body.moveTo(3, 3);
        body.lineTo(21, 3);
        body.lineTo(25, 7);
        body.lineTo(25, 25);
        body.lineTo(3, 25);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(QColor(250, 252, 255));
        p.drawRect(QRectF(8, 3, 11, 7));
        p.drawRoundedRect(QRectF(7, 15, 14, 10), 1.5, 1.5);
        p.setBrush(main);
        p.drawRect(QRectF(15, 4, 3, 5));
        p.setBrush(second);
        p.drawRect(QRectF(9, 18, 10, 1.6));
        p.drawRect(QRectF(9, 21, 10, 1.6));
    } else if (name == QLatin1String("xImgFind")) {
        // The lens is filled with white at alpha 160 so the background shows through it. The
        // handle is drawn with a wider 4-pixel pen.
        p.setPen(QPen(main, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor(255, 255, 255, 160));
        p.drawEllipse(QRectF(3, 3, 15, 15));
        p.setPen(QPen(main, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(17, 17), QPointF(24.5, 24.5));
    } else if (name == QLatin1String("xImgExport")) {
        // A sheet of rows with an arrow leaving it.
        p.setPen(QPen(main, 2));
        p.setBrush(QColor(250, 252, 255));
        p.drawRoundedRect(QRectF(2, 3, 17, 22), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(main);
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(5, 7.5 + 4 * i, 11, 1.6));
        p.setPen(QPen(second, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(13, 16), QPointF(25, 16));
        p.drawPolyline(QPolygonF({QPointF(21, 11.5), QPointF(25.5, 16), QPointF(21, 20.5)}));
    } else if (name == QLatin1String("xImgPrint")) {
        // A printer with a sheet coming out.
        p.setPen(QPen(main, 2));
        p.setBrush(QColor(250, 252, 255));
        p.drawRect(QRectF(8, 2, 12, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(main);
        p.drawRoundedRect(QRectF(2, 9, 24, 11), 2.5, 2.5);
        p.setBrush(second);
        p.drawEllipse(QRectF(20, 12, 3, 3));
        p.setPen(QPen(main, 2));
        p.setBrush(QColor(250, 252, 255));
        p.drawRect(QRectF(7, 16, 14, 10));
        p.setPen(QPen(second, 1.6));
        p.drawLine(QPointF(10, 20), QPointF(18, 20));
        p.drawLine(QPointF(10, 23), QPointF(16, 23));
    } else if (name == QLatin1String("xImgBrowse")) {
        p.setPen(QPen(main, 2));
        p.setBrush(QColor(250, 252, 255));
        p.drawRoundedRect(QRectF(2, 5, 24, 18), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(main);
        p.drawEllipse(QRectF(6, 9, 6, 6));
        p.drawRoundedRect(QRectF(5, 15, 8, 5), 2.5, 2.5);
        p.setBrush(second);
        p.drawRect(QRectF(15, 10, 8, 1.8));
        p.drawRect(QRectF(15, 14, 8, 1.8));
        p.drawRect(QRectF(15, 18, 5, 1.8));
    } else if (name == QLatin1String("xImgJournal")) {
        // A list of batches with the arrow of going back.
        p.setPen(QPen(main, 2));
        p.setBrush(QColor(250, 252, 255));
        p.drawRoundedRect(QRectF(2, 3, 19, 22), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(main);
        for (int i = 0; i < 4; ++i) {
            p.drawEllipse(QRectF(5, 7 + 4 * i, 2.4, 2.4));
            p.drawRect(QRectF(9, 7.5 + 4 * i, 9, 1.6));
        }
        p.setPen(QPen(second, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath back;
        back.moveTo(26, 25);
        back.lineTo(26, 19);
        back.quadTo(26, 15, 21, 15);
        back.lineTo(15, 15);
        p.drawPath(back);
        p.drawPolyline(QPolygonF({QPointF(18.5, 11.5), QPointF(15, 15), QPointF(18.5, 18.5)}));
    } else if (name == QLatin1String("xImgHelp")) {
        p.setPen(Qt::NoPen);
        p.setBrush(main);
        p.drawEllipse(QRectF(2, 2, 24, 24));
        // The pixel size makes the 18-pixel glyph independent of screen resolution. It is centred
        // in the same 24-pixel box as the filled circle.
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(250, 252, 255));
        p.drawText(QRectF(2, 2, 24, 24), Qt::AlignCenter, QStringLiteral("?"));
    } else if (name == QLatin1String("xImgExit")) {
        // An open bracket in the main colour has a second-colour arrow leaving it to the right.
        p.setPen(QPen(main, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(4, 4), QPointF(4, 24), QPointF(14, 24)}));
        p.setPen(QPen(second, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(10, 14), QPointF(24, 14));
        p.drawPolyline(QPolygonF({QPointF(19, 9), QPointF(24, 14), QPointF(19, 19)}));
    }
}

// Up draws only the icon and the caption. Hot and Down also get a rounded face 57 pixels tall
// starting at 2.5, so it stops above the separator row. Down moves both the icon and the caption 1
// pixel right and down. Disable switches every colour to grey.
QImage toolbarButton(const ToolbarButton &b, ButtonLook look)
{
    const int w = b.width, h = 63;
    QImage img = toolbarBackground(w);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (look == ButtonLook::Hot || look == ButtonLook::Down) {
        QPainterPath path;
        path.addRoundedRect(QRectF(2.5, 2.5, w - 5.0, h - 6.0), 4, 4);
        QLinearGradient g(0, 0, 0, h);
        if (look == ButtonLook::Hot) {
            g.setColorAt(0, QColor(241, 247, 254));
            g.setColorAt(1, color::accentLight);
            p.fillPath(path, g);
            p.setPen(QPen(QColor(143, 176, 214), 1));
        } else {
            g.setColorAt(0, color::pressed);
            g.setColorAt(1, QColor(218, 231, 245));
            p.fillPath(path, g);
            p.setPen(QPen(color::accent, 1));
        }
        p.drawPath(path);
    }
    const int shift = look == ButtonLook::Down ? 1 : 0;
    QColor main = color::accent, second = QColor(242, 153, 74);
    QColor textColor = color::text;
    if (look == ButtonLook::Disable) {
        main = QColor(176, 184, 194);
        second = QColor(204, 210, 217);
        textColor = color::disabled;
    }
    p.save();
    // The icon box is centred horizontally and set 7 pixels from the top. For a 62-pixel button it
    // starts at x 17, and for the 91-pixel one at x 31. save and restore keep this translation
    // from moving the caption.
    p.translate((w - 28) / 2 + shift, 7 + shift);
    drawToolIcon(p, QString::fromLatin1(b.name), main, second);
    p.restore();
    p.setFont(kit::songTiFont(12));
    p.setPen(textColor);
    // The caption occupies rows 39 to 56, under the icon.
    p.drawText(QRect(shift, 39 + shift, w, 18), Qt::AlignCenter, QString::fromUtf8(b.caption));
    return img;
}

// ---------------------------------------------------------------------------
// Dialog and wizard pictures

QImage headerGradient(int w, int h)
{
    QImage img = canvas(w, h);
    verticalGradient(img, kHeaderTop, kHeaderBottom);
    return img;
}

QImage hintIcon()
{
    // The picture is 65 by 63 on the header gradient. A faint circle, a bulb with a radial
    // gradient from pale to amber, a neck and two grey bands are painted in that order, each over
    // the last.
    QImage img = headerGradient(65, 63);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A light bulb of advice in a soft circle.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QRectF(9, 8, 47, 47));
    QRadialGradient g(QPointF(29, 22), 16);
    g.setColorAt(0, QColor(255, 244, 200));
    g.setColorAt(1, QColor(255, 205, 80));
    p.setBrush(g);
    p.drawEllipse(QRectF(21, 13, 23, 23));
    p.drawRect(QRectF(27, 32, 11, 6));
    p.setBrush(QColor(236, 240, 245));
    p.drawRoundedRect(QRectF(27, 38, 11, 4), 1.5, 1.5);
    p.drawRoundedRect(QRectF(28, 43, 9, 3), 1.5, 1.5);
    return img;
}

QImage hintTitle()
{
    // The picture is 735 wide and, like the icon, 63 tall. Its last row is a darker line.
    QImage img = headerGradient(735, 63);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    // Quiet shapes towards the right end; the left part stays plain under the
    // window's white labels.
    p.setBrush(QColor(255, 255, 255, 18));
    p.drawEllipse(QRectF(560, -40, 160, 160));
    p.setBrush(QColor(255, 255, 255, 12));
    p.drawEllipse(QRectF(640, 10, 120, 120));
    p.fillRect(QRect(0, 62, 735, 1), QColor(22, 56, 98));
    return img;
}

QImage dialogBar(int w, int h)
{
    // Rows 0 and 1 are overdrawn with a grey line and then a white one, giving an edge along the
    // top of the bar colour.
    QImage img = canvas(w, h, color::bar);
    QPainter p(&img);
    p.fillRect(QRect(0, 0, w, 1), QColor(200, 210, 221));
    p.fillRect(QRect(0, 1, w, 1), Qt::white);
    return img;
}

QImage navButton(const QString &caption, ButtonLook look, const QString &lead = QString(),
                 const QString &trail = QString())
{
    // The face is 72 by 35. The lead and trail strings are joined to the caption with one space
    // each, and only when they are not empty. For example, lead "‹" with an empty trail gives "‹ "
    // followed by the caption.
    QImage img = buttonFace(72, 35, look, color::bar);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const int shift = look == ButtonLook::Down ? 1 : 0;
    p.setPen(look == ButtonLook::Disable ? color::disabled : color::text);
    p.setFont(kit::songTiFont(12, look != ButtonLook::Disable));
    QString text = caption;
    if (!lead.isEmpty())
        text = lead + QLatin1Char(' ') + text;
    if (!trail.isEmpty())
        text += QLatin1Char(' ') + trail;
    p.drawText(QRect(shift, shift, 72, 35), Qt::AlignCenter, text);
    return img;
}

// ---------------------------------------------------------------------------
// The main window's picture page

QImage picturePage()
{
    // The background runs diagonally from top-left to bottom-right. The two faint circles reach
    // past the edges of the canvas, so only part of each shows.
    const int w = 1280, h = 800;
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QLinearGradient bg(0, 0, w, h);
    bg.setColorAt(0, QColor(246, 249, 252));
    bg.setColorAt(1, QColor(226, 235, 245));
    p.fillRect(img.rect(), bg);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(47, 109, 181, 14));
    p.drawEllipse(QRectF(-180, 420, 620, 620));
    p.setBrush(QColor(47, 109, 181, 10));
    p.drawEllipse(QRectF(900, -260, 600, 600));

    // A stylised salary sheet: a card with before/after row pairs.
    const QRectF card(180, 250, 420, 300);
    p.setBrush(QColor(31, 63, 102, 22));
    // The same rounded shape is drawn first in translucent dark, offset by (6,8), to act as a
    // shadow under the white card.
    p.drawRoundedRect(card.translated(6, 8), 14, 14);
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, 14, 14);
    p.setBrush(color::accent);
    QPainterPath head;
    // The rounded 46-pixel head gets a plain rectangle over its lower 22 pixels, which squares off
    // its bottom corners. simplified() merges the two into one outline.
    head.addRoundedRect(QRectF(card.left(), card.top(), card.width(), 46), 14, 14);
    head.addRect(QRectF(card.left(), card.top() + 24, card.width(), 22));
    p.drawPath(head.simplified());
    // The six rows sit 38 pixels apart, starting 62 pixels below the card's top. The last one ends
    // at y 532, inside the card, which ends at 550. Odd rows use the "after" colours. The second
    // bar's width is 120 + (i*37)%90, which gives 120, 157, 194, 141, 178 and 125.
    for (int i = 0; i < 6; ++i) {
        const double y = card.top() + 62 + i * 38;
        const bool after = i % 2 == 1;
        p.setBrush(after ? QColor(228, 238, 249) : QColor(246, 248, 251));
        p.drawRoundedRect(QRectF(card.left() + 18, y, card.width() - 36, 30), 5, 5);
        p.setBrush(after ? color::accent : QColor(170, 184, 200));
        p.drawRoundedRect(QRectF(card.left() + 30, y + 11, 70, 8), 4, 4);
        p.setBrush(after ? QColor(242, 153, 74) : QColor(200, 210, 221));
        p.drawRoundedRect(QRectF(card.left() + 130, y + 11, 120 + (i * 37) % 90, 8), 4, 4);
    }
    // Title and a hint where to start.
    p.setPen(color::accentDark);
    p.setFont(kit::songTiFont(56, true));
    p.drawText(QRectF(660, 290, 560, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("津补贴批量维护"));
    p.setPen(QColor(90, 107, 125));
    p.setFont(kit::songTiFont(22));
    p.drawText(QRectF(664, 380, 600, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("点击“选择业务人员”，开始一次批量调整"));
    p.setFont(kit::songTiFont(18));
    p.drawText(QRectF(664, 424, 600, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("选择人员 · 录入标准 · 核对变动前后 · 一次保存"));
    p.setBrush(color::accent);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(664, 478, 64, 6), 3, 3);
    return img;
}

} // namespace

QList<SkinFile> drawSkin()
{
    // The files come out in the order they are added here.
    QList<SkinFile> files;
    auto add = [&files](const QString &name, const QImage &img) { files.append({name, img}); };

    // Title bar and frame (Part of every base window).
    add(QStringLiteral("BaseFrm_Img_Top.jpg"), titleStrip(256));
    add(QStringLiteral("BaseFrm_Img_Left.jpg"), canvas(2, 256, kFrame));
    add(QStringLiteral("BaseFrm_Img_Right.jpg"), canvas(2, 256, kFrame));
    add(QStringLiteral("BaseFrm_Img_Button.jpg"), canvas(256, 2, kFrame));

    const Painter maxGlyph = [](QPainter &p) { p.drawRect(QRectF(11.5, 8.5, 11, 10)); };
    const Painter restoreGlyph = [](QPainter &p) {
        p.drawRect(QRectF(10.5, 11.5, 9, 8));
        p.drawPolyline(QPolygonF({QPointF(13.5, 11.5), QPointF(13.5, 8.5), QPointF(22.5, 8.5), QPointF(22.5, 16.5),
                                  QPointF(19.5, 16.5)}));
    };
    const Painter closeGlyph = [](QPainter &p) {
        p.drawLine(QPointF(10, 9), QPointF(19, 18));
        p.drawLine(QPointF(19, 9), QPointF(10, 18));
    };
    const Painter minGlyph = [](QPainter &p) { p.drawLine(QPointF(9.5, 17.5), QPointF(19.5, 17.5)); };
    // The "Normal" images carry the maximise glyph and the "Max" images the restore glyph. Those
    // two pairs are 34 by 29 from strip row 1. The close and minimise pairs are 29 by 27 from
    // strip row 2.
    add(QStringLiteral("BaseFrm_Normal_Up.BMP"), captionButton(34, 29, 1, false, false, maxGlyph));
    add(QStringLiteral("BaseFrm_Normal_Hot.BMP"), captionButton(34, 29, 1, true, false, maxGlyph));
    add(QStringLiteral("BaseFrm_Max_Up.BMP"), captionButton(34, 29, 1, false, false, restoreGlyph));
    add(QStringLiteral("BaseFrm_Max_Hot.BMP"), captionButton(34, 29, 1, true, false, restoreGlyph));
    add(QStringLiteral("BaseFrm_Close_Up.BMP"), captionButton(29, 27, 2, false, true, closeGlyph));
    add(QStringLiteral("BaseFrm_Close_Hot.BMP"), captionButton(29, 27, 2, true, true, closeGlyph));
    add(QStringLiteral("BaseFrm_Min_Up.BMP"), captionButton(29, 27, 2, false, false, minGlyph));
    add(QStringLiteral("BaseFrm_Min_Hot.BMP"), captionButton(29, 27, 2, true, false, minGlyph));

    // Main window: picture page, toolbar and its nine buttons.
    add(QStringLiteral("RuzaRiRedAzudaZozede.jpg"), picturePage());
    add(QStringLiteral("Menu_background.BMP"), toolbarBackground(16));
    // Each toolbar entry gets one image per look, named for example "batchOpp_xImgSave_Hot.bmp".
    // That is 40 images for the ten entries.
    static const struct {
        const char *suffix;
        ButtonLook look;
    } looks[4] = {{"_Up.bmp", ButtonLook::Up},
                  {"_Hot.bmp", ButtonLook::Hot},
                  {"_Down.bmp", ButtonLook::Down},
                  {"_Disable.bmp", ButtonLook::Disable}};
    for (const ToolbarButton &b : kToolbarButtons)
        for (const auto &l : looks)
            add(QStringLiteral("batchOpp_") + QLatin1String(b.name) + QLatin1String(l.suffix), toolbarButton(b, l.look));

    // Dialogs.
    add(QStringLiteral("Hint_Ico.bmp"), hintIcon());
    add(QStringLiteral("Hint_title.bmp"), hintTitle());
    add(QStringLiteral("MinFrm_ButtonImg.bmp"), dialogBar(800, 45));
    // These are blank button faces, 79 by 27, in four looks with no caption drawn on them.
    add(QStringLiteral("MinFrm_Button_Null_Up.bmp"), buttonFace(79, 27, ButtonLook::Up, color::bar));
    add(QStringLiteral("MinFrm_Button_Null_Down.bmp"), buttonFace(79, 27, ButtonLook::Down, color::bar));
    add(QStringLiteral("MinFrm_Button_Null_Hot.bmp"), buttonFace(79, 27, ButtonLook::Hot, color::bar));
    add(QStringLiteral("MinFrm_Button_Null_Disable.bmp"), buttonFace(79, 27, ButtonLook::Disable, color::bar));

    // Wizard navigator.
    add(QStringLiteral("wiz_nav.bmp"), dialogBar(800, 45));
    // The help button comes in only three looks: up, hot and down.
    add(QStringLiteral("wiz_help_up.bmp"), navButton(QStringLiteral("帮助"), ButtonLook::Up, QStringLiteral("？")));
    add(QStringLiteral("wiz_help_hot.bmp"), navButton(QStringLiteral("帮助"), ButtonLook::Hot, QStringLiteral("？")));
    add(QStringLiteral("wiz_help_down.bmp"), navButton(QStringLiteral("帮助"), ButtonLook::Down, QStringLiteral("？")));
    struct Nav {
        const char *stem;
        const char *caption;
        const char *lead;
        const char *trail;
    };
    // The six buttons times four looks give 24 images, whose suffixes are lower-case, unlike the
    // toolbar's. For example, "wiz_Next_hot.bmp" shows its caption followed by " ›".
    static const Nav navs[6] = {{"wiz_cancel", "取消", "", ""},    {"wiz_Back", "上一步", "‹", ""},
                                {"wiz_Next", "下一步", "", "›"},    {"wiz_Finish", "完成", "✓", ""},
                                {"wiz_Import", "导入", "", ""},    {"wiz_Export", "导出", "", ""}};
    static const struct {
        const char *suffix;
        ButtonLook look;
    } navLooks[4] = {{"_up.bmp", ButtonLook::Up},
                     {"_hot.bmp", ButtonLook::Hot},
                     {"_down.bmp", ButtonLook::Down},
                     {"_disable.bmp", ButtonLook::Disable}};
    for (const Nav &n : navs)
        for (const auto &l : navLooks)
            add(QLatin1String(n.stem) + QLatin1String(l.suffix),
                navButton(QString::fromUtf8(n.caption), l.look, QString::fromUtf8(n.lead), QString::fromUtf8(n.trail)));
    // The list holds the frame and caption images, the picture page, the toolbar images, the
    // dialog pictures and the wizard images.
    return files;
}

} // namespace skin
