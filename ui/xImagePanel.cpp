/*
 * Paints a panel widget in one of two ways. Without ShowImage it shows its colour face, two
 * borders and a caption. With ShowImage on, it shows a picture laid out over the whole area in one
 * of five styles. Setters store a property and schedule a repaint. paintEvent hands the work to
 * paintPanel, which reads the properties and asks imagePanelTarget where a single copy of the
 * picture lands. The colour can be inherited up a chain of parent panels.
 */
#include "ui/xImagePanel.h"

#include <QPainter>
#include <QPaintEvent>
#include <cmath>

namespace kit {

QRect imagePanelTarget(ImageStyle style, int w, int h, int pw, int ph)
{
    switch (style) {
    // A picture bigger than the panel gets negative offsets and is cut on both sides: a 200x50
    // picture on a 100x100 panel lands at (-50, 25, 200, 50).
    case ImageStyle::isCenter: return QRect((w - pw) / 2, (h - ph) / 2, pw, ph);
    case ImageStyle::isClip: return QRect(0, 0, pw, ph);
    case ImageStyle::isFill: {
        if (pw <= 0 || ph <= 0)
            return {};
        // The picture keeps its proportions and is fitted to the panel's width or its height,
        // whichever runs out first. A 400x100 picture on a 200x100 panel has r = 0.25 <= 0.5 and
        // becomes (0, 0, 200, 50). A 100x400 one has r = 4 and becomes (0, 0, 25, 100).
        const double r = double(ph) / double(pw);
        if (r <= double(h) / double(w))
            return QRect(0, 0, w, int(std::trunc(w * r)));
        return QRect(0, 0, int(std::trunc(h / r)), h);
    }
    case ImageStyle::isStretch: return QRect(0, 0, w, h);
    case ImageStyle::isTiled: return QRect(0, 0, pw, ph);
    }
    return {};
}

TxImagePanel::TxImagePanel(QWidget *parent)
    : QWidget(parent)
{
    installFontSubstitutions();
    m_color = sysColor(SysColor::BtnFace);
    m_font = KitFont{tahomaFont(11), Qt::black};
    // Every paint covers the whole widget, either with a fill or with a full-size pixmap, so Qt
    // need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void TxImagePanel::setImage(const TPicture &pic)
{
    m_image = pic;
    repaint();
    update();
}

void TxImagePanel::loadImage(const QString &fileName)
{
    setImage(TPicture::fromFile(fileName));
}

void TxImagePanel::setImageStyle(ImageStyle s)
{
    if (s == m_style)
        return;
    m_style = s;
    update();
}

void TxImagePanel::setShowImage(bool on)
{
    if (on == m_showImage)
        return;
    m_showImage = on;
    update();
}

void TxImagePanel::setShowCaption(bool on)
{
    if (on == m_showCaption)
        return;
    m_showCaption = on;
    // m_text takes the caption as it is at this moment; a later setCaption does not reach the
    // painted text until ShowCaption is switched again.
    m_text = on ? m_caption : QString();
    update();
}

Bevel TxImagePanel::toBevel(FrameStyle s)
{
    switch (s) {
    case FrameStyle::fsNone: return Bevel::bvNone;
    case FrameStyle::fsLowered: return Bevel::bvLowered;
    case FrameStyle::fsRaised: return Bevel::bvRaised;
    // fsFlat, fsGroove and fsBump have no bevel of their own and read back as bvSpace.
    default: return Bevel::bvSpace;
    }
}

static bool bevelToFrame(Bevel b, FrameStyle &out)
{
    switch (b) {
    case Bevel::bvNone: out = FrameStyle::fsNone; return true;
    case Bevel::bvLowered: out = FrameStyle::fsLowered; return true;
    case Bevel::bvRaised: out = FrameStyle::fsRaised; return true;
    case Bevel::bvSpace: return false; // leaves the border unchanged
    }
    return false;
}

void TxImagePanel::setBevelInner(Bevel b)
{
    FrameStyle s;
    if (bevelToFrame(b, s))
        setBorderInner(s);
}

void TxImagePanel::setBevelOuter(Bevel b)
{
    FrameStyle s;
    if (bevelToFrame(b, s))
        setBorderOuter(s);
}

QColor TxImagePanel::Color() const
{
    // The colour comes from the nearest ancestor panel that does not have ParentColor set, or else
    // from the palette background of the first ancestor that is not a TxImagePanel. A panel
    // without a parent keeps its own colour.
    if (m_parentColor && parentWidget()) {
        if (auto *panel = qobject_cast<TxImagePanel *>(parentWidget()))
            return panel->Color();
        return parentWidget()->palette().color(parentWidget()->backgroundRole());
    }
    return m_color;
}

void TxImagePanel::setColor(const QColor &c)
{
    m_color = c;
    // An explicit colour ends any inheritance from the parent.
    m_parentColor = false;
    update();
}

void TxImagePanel::setParentColor(bool on)
{
    m_parentColor = on;
    update();
}

void TxImagePanel::setKitFont(const KitFont &f)
{
    m_font = f;
    update();
}

void TxImagePanel::paintBorder(QPainter &p, QRect &r, FrameStyle s)
{
    // r is passed on by reference, so the inner border and the caption get whatever frame3DLine
    // leaves of the rectangle after the outer border.
    auto line = [&](const QColor &tl, const QColor &br) { frame3DLine(p, r, tl, br); };
    const QColor hi = sysColor(SysColor::BtnHighlight), sh = sysColor(SysColor::BtnShadow);
    switch (s) {
    case FrameStyle::fsNone: break;
    case FrameStyle::fsFlat: line(sh, sh); break;
    case FrameStyle::fsLowered: line(sh, hi); break;
    case FrameStyle::fsRaised: line(hi, sh); break;
    // A groove is a sunken line followed by a raised one; a bump is the reverse.
    case FrameStyle::fsGroove:
        line(sh, hi);
        line(hi, sh);
        break;
    case FrameStyle::fsBump:
        line(hi, sh);
        line(sh, hi);
        break;
    }
}

void TxImagePanel::paintPanel(QPainter &p)
{
    // Kept at least 1x1 so the off-screen pixmap always has a size.
    const int w = qMax(1, width()), h = qMax(1, height());
    if (!m_showImage) {
        p.fillRect(rect(), Color());
        QRect r = rect();
        // The outer border is drawn first, then the inner one, then the caption centred in what
        // remains; the picture branch below draws neither borders nor caption.
        paintBorder(p, r, m_borderOuter);
        paintBorder(p, r, m_borderInner);
        if (!m_text.isEmpty()) {
            p.setFont(m_font.font);
            p.setPen(m_font.color);
            p.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, m_text);
        }
        return;
    }
    // Off-screen bitmap of the panel's size, filled with the panel colour,
    // then copied onto the panel in one step.
    QPixmap buffer(w, h);
    buffer.fill(Color());
    if (!m_image.isEmpty()) {
        QPainter bp(&buffer);
        const int pw = m_image.width(), ph = m_image.height();
        bp.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Tiles start at (0, 0) and repeat right and down until the panel is covered, the last
        // ones cut at the edges.
        if (m_style == ImageStyle::isTiled) {
            for (int y = 0; y < h; y += ph)
                for (int x = 0; x < w; x += pw)
                    m_image.draw(bp, QPoint(x, y), false);
        } else {
            const QRect target = imagePanelTarget(m_style, w, h, pw, ph);
            if (!target.isEmpty()) {
                // A target of the picture's own size is copied unscaled; any other size goes
                // through a scaled draw with smooth filtering.
                if (target.size() == m_image.size())
                    m_image.draw(bp, target.topLeft(), false);
                else
                    m_image.drawStretched(bp, target, false);
            }
        }
    }
    p.drawPixmap(0, 0, buffer);
}

void TxImagePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintPanel(p);
}

} // namespace kit
