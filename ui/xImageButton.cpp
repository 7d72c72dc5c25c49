/*
 * Implements the image button and two glyph helpers. Hover, press, check-down, picture and index
 * changes all funnel into SelectStatePicture, which picks a PicState and refreshes that slot from
 * its image list when one is assigned. It then copies the slot into m_shown and calls
 * pictureChanged to resize, apply transparency and decide whether the widget paints opaquely.
 * paintEvent draws either the picture style (centred picture plus caption) or the normal style
 * (bevel, glyph, caption). A left press and release over the button runs click(), which toggles
 * check state, sets the modal result, opens the popup and fires OnClick, checking after each
 * callback that the button still exists.
 */
#include "ui/xImageButton.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace kit {

namespace {

// Background of the glyph strip, so every pixel not drawn over keeps this colour, the bottom-left
// one included.
const QColor kGlyphKey(255, 0, 255);

} // namespace

QImage standardGlyph(NormalPicKind kind)
{
    // bkCustom has no standard glyph and yields an empty image.
    if (kind == NormalPicKind::bkCustom)
        return {};
    // The two-image strip: the normal glyph on the left, a greyed one on the
    // right; the bottom-left pixel carries the transparent colour.
    const int s = 18;
    QImage strip(2 * s, s, QImage::Format_RGB32);
    strip.fill(kGlyphKey);
    // Both halves are painted, the right one in grey, but only the left 18x18 half is returned at
    // the end.
    for (int half = 0; half < 2; ++half) {
        QPainter p(&strip);
        p.translate(half * s, 0);
        QColor c;
        // Colour by kind: green for OK, Yes and All, red for Cancel, No and Abort, blue for Help
        // and Retry, dark grey for any other kind such as bkClose or bkIgnore.
        switch (kind) {
        case NormalPicKind::bkOK:
        case NormalPicKind::bkYes:
        case NormalPicKind::bkAll: c = QColor(0, 128, 0); break;
        case NormalPicKind::bkCancel:
        case NormalPicKind::bkNo:
        case NormalPicKind::bkAbort: c = QColor(192, 0, 0); break;
        case NormalPicKind::bkHelp:
        case NormalPicKind::bkRetry: c = QColor(0, 64, 160); break;
        default: c = QColor(64, 64, 64); break;
        }
        if (half == 1)
            c = QColor(128, 128, 128);
        QPen pen(c, 2);
        p.setPen(pen);
        switch (kind) {
        case NormalPicKind::bkOK:
        case NormalPicKind::bkYes:
            p.drawPolyline(QPolygon({QPoint(3, 9), QPoint(7, 13), QPoint(15, 4)}));
            break;
        case NormalPicKind::bkAll:
            p.drawPolyline(QPolygon({QPoint(1, 9), QPoint(4, 12), QPoint(10, 4)}));
            p.drawPolyline(QPolygon({QPoint(7, 11), QPoint(9, 13), QPoint(16, 4)}));
            break;
        case NormalPicKind::bkCancel:
        case NormalPicKind::bkClose:
            p.drawLine(4, 4, 13, 13);
            p.drawLine(13, 4, 4, 13);
            break;
        case NormalPicKind::bkNo:
        case NormalPicKind::bkAbort:
            p.drawEllipse(3, 3, 11, 11);
            p.drawLine(5, 12, 12, 5);
            break;
        case NormalPicKind::bkHelp:
        case NormalPicKind::bkRetry:
        case NormalPicKind::bkIgnore: {
            QFont f = QApplication::font();
            f.setPixelSize(15);
            f.setBold(true);
            p.setFont(f);
            // bkIgnore is the only other kind reaching this case, so it gets "!".
            const QString t = kind == NormalPicKind::bkHelp ? QStringLiteral("?")
                              : kind == NormalPicKind::bkRetry ? QStringLiteral("R")
                                                               : QStringLiteral("!");
            p.drawText(QRect(0, 0, s, s), Qt::AlignCenter, t);
            break;
        }
        default: break;
        }
    }
    return strip.copy(0, 0, s, s);
}

QImage grayGlyph(const QImage &glyph)
{
    // ARGB32 gives one 32-bit QRgb per pixel, which the scanline cast relies on, and keeps the
    // alpha channel.
    QImage g = glyph.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < g.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(g.scanLine(y));
        for (int x = 0; x < g.width(); ++x) {
            const QRgb px = line[x];
            // Weights 77+151+28 sum to 256, so >>8 divides by 256 and white stays 255; e.g. pure
            // red (255,0,0) becomes 19635>>8 = 76. Alpha is kept as it was.
            const int v = (qBlue(px) * 28 + qGreen(px) * 151 + qRed(px) * 77) >> 8;
            line[x] = qRgba(v, v, v, qAlpha(px));
        }
    }
    return g;
}

TxImageButton::TxImageButton(QWidget *parent)
    : QWidget(parent)
{
    installFontSubstitutions();
    // -1 means no image-list index, so loadFromImageList leaves those slots alone until
    // setImageIndex sets one.
    for (auto &group : m_indexes)
        group.fill(-1);
    // Up, hot and down fonts start equal; the disabled one shares the face but takes the system
    // grey-text colour.
    m_fonts[0] = KitFont{tahomaFont(11), Qt::black};
    m_fonts[1] = m_fonts[0];
    m_fonts[2] = m_fonts[0];
    m_fonts[3] = KitFont{m_fonts[0].font, sysColor(SysColor::GrayText)};
    m_normalColor = sysColor(SysColor::BtnFace);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // No hover events; the hot state comes from enterEvent and leaveEvent alone.
    setAttribute(Qt::WA_Hover, false);
    resize(105, 105);
    // Selects the initial state picture while every slot is still empty.
    SelectStatePicture();
}

TxImageButton::~TxImageButton() = default;

const TPicture &TxImageButton::picture(PicState state, bool group2) const
{
    return m_pics[group2 ? 1 : 0][int(state)];
}

void TxImageButton::setPicture(PicState state, const TPicture &pic, bool group2)
{
    m_pics[group2 ? 1 : 0][int(state)] = pic;
    SelectStatePicture();
}

void TxImageButton::loadPicture(PicState state, const QString &fileName, bool group2)
{
    TPicture &slot = m_pics[group2 ? 1 : 0][int(state)];
    slot.loadFromFile(fileName);
    // The button shows the new picture if that state is the current one.
    SelectStatePicture();
}

void TxImageButton::setUsingPictureGroup2(bool on)
{
    m_group2 = on;
    SelectStatePicture();
    update();
}

void TxImageButton::setImageList(PicState state, TImageList *list)
{
    m_lists[int(state)] = list;
    SelectStatePicture();
}

void TxImageButton::setImageIndex(PicState state, int index, bool group2)
{
    m_indexes[group2 ? 1 : 0][int(state)] = index;
    SelectStatePicture();
}

void TxImageButton::setDown(bool down)
{
    // Outside check style the down flag cannot be set from code and the call is ignored.
    if (!m_checkStyle)
        return;
    m_down = down;
    SelectStatePicture();
}

void TxImageButton::setCaption(const QString &caption)
{
    m_caption = caption;
    SelectStatePicture();
    update();
}

void TxImageButton::setShowCaption(bool on)
{
    m_showCaption = on;
    update();
}

void TxImageButton::setCaptionAligment(CaptionAlignment a)
{
    m_alignment = a;
    update();
}

void TxImageButton::setCaptionDownOffset(int offset)
{
    m_captionDownOffset = offset;
    SelectStatePicture();
    update();
}

void TxImageButton::setKitFont(const KitFont &f)
{
    m_fonts[0] = f;
    SelectStatePicture();
    update();
}

void TxImageButton::setFontHot(const KitFont &f)
{
    m_fonts[1] = f;
    update();
}

void TxImageButton::setFontDown(const KitFont &f)
{
    m_fonts[2] = f;
    update();
}

void TxImageButton::setFontDisable(const KitFont &f)
{
    m_fonts[3] = f;
    update();
}

void TxImageButton::setTransparent(bool on)
{
    // Returns early when unchanged, sparing a pictureChanged pass; setAutoSize has no such check.
    if (m_transparent == on)
        return;
    m_transparent = on;
    pictureChanged();
}

void TxImageButton::setAutoSize(bool on)
{
    m_autoSize = on;
    pictureChanged();
}

void TxImageButton::setCenter(bool on)
{
    if (m_center == on)
        return;
    m_center = on;
    pictureChanged();
}

void TxImageButton::setStretch(bool on)
{
    if (m_stretch == on)
        return;
    m_stretch = on;
    pictureChanged();
}

void TxImageButton::setProportional(bool on)
{
    if (m_proportional == on)
        return;
    m_proportional = on;
    pictureChanged();
}

void TxImageButton::setFlat(bool on)
{
    m_flat = on;
    update();
}

void TxImageButton::setNormalButtonStyle(bool on)
{
    m_normalStyle = on;
    setCursor(on ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Switching style either way resets the glyph kind to bkCustom and leaves the current pictures
    // as they are.
    m_picKind = NormalPicKind::bkCustom;
    update();
}

void TxImageButton::setNormalButtonColor(const QColor &c)
{
    m_normalColor = c;
    update();
}

void TxImageButton::setNormalPicKind(NormalPicKind kind)
{
    // Glyph kinds take effect only in normal style; otherwise the kind is forced back to bkCustom.
    if (!m_normalStyle) {
        m_picKind = NormalPicKind::bkCustom;
        return;
    }
    if (kind == m_picKind)
        return;
    m_picKind = kind;
    // A standard kind overwrites the Up picture of the active group with the generated glyph;
    // returning to bkCustom leaves that glyph in place.
    if (kind != NormalPicKind::bkCustom)
        setPicture(PicState::Up, TPicture(standardGlyph(kind)), m_group2);
    update();
}

void TxImageButton::setNormalButtonImgLeftMargin(int margin)
{
    m_imgLeftMargin = margin;
    update();
}

void TxImageButton::setNormalButtonDrawBorder(bool on)
{
    m_drawBorder = on;
    update();
}

void TxImageButton::setNormalButtonAllPicEnabled(bool on)
{
    m_allPicEnabled = on;
    update();
}

void TxImageButton::SelectStatePicture()
{
    PicState s;
    // Priority runs disabled, then down (checked or mouse-held), then hot, then up. In check style
    // hover shows Hot only with CheckHotTrack set; without it a hovered check button shows Up.
    if (!isEnabled())
        s = PicState::Disable;
    else if (m_down || m_pressed)
        s = PicState::Down;
    else if (m_hot) {
        if (!m_checkStyle)
            s = PicState::Hot;
        else
            s = (m_checkHotTrack && !m_down) ? PicState::Hot : PicState::Up;
    } else
        s = PicState::Up;
    showStatePicture(s);
}

void TxImageButton::loadFromImageList(PicState state)
{
    // Takes the entry only when a list is assigned and the index lies in range, and writes it over
    // the active group's slot, so a directly set picture is replaced each time that state is
    // shown.
    const int g = m_group2 ? 1 : 0;
    TImageList *list = m_lists[int(state)];
    const int index = m_indexes[g][int(state)];
    if (list && index >= 0 && index < list->count())
        m_pics[g][int(state)] = TPicture(list->image(index), PictureKind::Bitmap);
}

void TxImageButton::showStatePicture(PicState state)
{
    loadFromImageList(state);
    m_shownState = state;
    m_shown = m_pics[m_group2 ? 1 : 0][int(state)];
    pictureChanged();
    // pictureChanged already requests a repaint unless painting; normal style asks once more.
    if (m_normalStyle)
        update();
}

QRect TxImageButton::destinationRect() const
{
    int w = m_shown.width(), h = m_shown.height();
    const int cw = width(), ch = height();
    // Scales when Stretch is on, or when Proportional is on and the picture exceeds the control;
    // otherwise the natural size is kept.
    if (m_stretch || (m_proportional && (w > cw || h > ch))) {
        // Proportional fit: 200x100 into 105x105 has aspect 2, giving width 105 and height 52;
        // 100x200 gives height 105 and width 52. The inner check shrinks the other side when the
        // first fit overflows.
        if (m_proportional && w > 0 && h > 0) {
            const double aspect = double(w) / double(h);
            if (w > h) {
                w = cw;
                h = int(cw / aspect);
                if (h > ch) {
                    h = ch;
                    w = int(ch * aspect);
                }
            } else {
                h = ch;
                w = int(ch * aspect);
                if (w > cw) {
                    w = cw;
                    h = int(cw / aspect);
                }
            }
        } else {
            // Stretch without a usable aspect ratio fills the control exactly, distorting if
            // needed.
            w = cw;
            h = ch;
        }
    }
    QRect r(0, 0, w, h);
    // Without Center the picture sits at the top-left; a picture larger than the control and not
    // scaled gets negative offsets.
    if (m_center)
        r.moveTo((cw - w) / 2, (ch - h) / 2);
    return r;
}

void TxImageButton::pictureChanged()
{
    // Auto-size follows only a non-empty picture and only on a real size change; the resize
    // reenters here through resizeEvent, where the sizes then match.
    if (m_autoSize && m_shown.width() > 0 && m_shown.height() > 0 && size() != m_shown.size())
        resize(m_shown.size());
    // Metafiles and icons keep their own transparency; other kinds follow the Transparent
    // property.
    if (m_shown.kind() != PictureKind::Metafile && m_shown.kind() != PictureKind::Icon)
        m_shown.setTransparent(m_transparent);
    const QRect dest = destinationRect();
    // Opaque only for a non-transparent, non-empty bitmap in picture style whose destination
    // covers the whole control; Qt then skips erasing the background before painting.
    m_opaque = !m_shown.transparent() && !m_shown.isEmpty() && m_shown.isBitmap() && !m_normalStyle
               && dest.contains(rect());
    setAttribute(Qt::WA_OpaquePaintEvent, m_opaque);
    // m_painting is set only during paintEvent; no repaint is requested while it is.
    if (!m_painting)
        update();
}

QSize TxImageButton::sizeHint() const
{
    // Preferred size is the current size, so layouts keep whatever size is set, auto-size
    // included.
    return size();
}

const KitFont &TxImageButton::stateFont() const
{
    // Down or held wins over hot; the disabled font is chosen by drawCaption itself.
    if (downOrPressed())
        return m_fonts[2];
    if (m_hot)
        return m_fonts[1];
    return m_fonts[0];
}

void TxImageButton::drawCaption(QPainter &p, QRect rect, int flags)
{
    // Caption is always one line, vertically centred, with & shown as a mnemonic; callers pass
    // only horizontal alignment.
    flags |= Qt::TextSingleLine | Qt::AlignVCenter | Qt::TextShowMnemonic;
    if (isEnabled()) {
        const KitFont &f = stateFont();
        if (downOrPressed())
            rect.translate(m_captionDownOffset, m_captionDownOffset);
        p.setFont(f.font);
        p.setPen(f.color);
        p.drawText(rect, flags, m_caption);
    } else {
        p.setFont(m_fonts[3].font);
        // Disabled text is embossed: a white copy offset by (1,1) under the disabled-colour text.
        p.setPen(Qt::white);
        p.drawText(rect.translated(1, 1), flags, m_caption);
        p.setPen(m_fonts[3].color);
        p.drawText(rect, flags, m_caption);
    }
}

void TxImageButton::paintPictureStyle(QPainter &p)
{
    if (m_shown.isBitmap()) {
        // Draws at the picture's natural size, centred; destinationRect feeds only the opacity
        // test in pictureChanged.
        const QPoint at((width() - m_shown.width()) / 2, (height() - m_shown.height()) / 2);
        m_shown.draw(p, at, m_transparent);
    }
    if (m_showCaption && !m_caption.isEmpty()) {
        int align = Qt::AlignHCenter;
        if (m_alignment == CaptionAlignment::LeftJustify)
            align = Qt::AlignLeft;
        else if (m_alignment == CaptionAlignment::RightJustify)
            align = Qt::AlignRight;
        drawCaption(p, rect(), align);
    }
}

void TxImageButton::paintNormalStyle(QPainter &p)
{
    // Flat or transparent buttons leave the background unpainted.
    if (!m_flat && !m_transparent)
        p.fillRect(rect(), m_normalColor);
    // Down draws a dark frame, plus a shadow frame if not flat; otherwise a light frame, plus a
    // second one if not flat, with a flat button framed only while hot.
    if (m_drawBorder) {
        QRect r = rect();
        if (downOrPressed()) {
            frame3DLine(p, r, sysColor(SysColor::BtnText), sysColor(SysColor::DkShadow3D));
            if (!m_flat)
                frame3DLine(p, r, sysColor(SysColor::BtnShadow), sysColor(SysColor::BtnShadow));
        } else if (m_hot || !m_flat) {
            frame3DLine(p, r, sysColor(SysColor::BtnHighlight), sysColor(SysColor::DkShadow3D));
            if (!m_flat)
                frame3DLine(p, r, sysColor(SysColor::Light3D), sysColor(SysColor::BtnShadow));
        }
    }
    // Glyph.
    TPicture glyph;
    // Unless AllPicEnabled, the glyph is the active group's Up picture, falling back to group 1,
    // so hover and press change only the bevel.
    if (m_allPicEnabled)
        glyph = m_shown;
    else if (m_group2 && !m_pics[1][int(PicState::Up)].isEmpty())
        glyph = m_pics[1][int(PicState::Up)];
    else if (!m_pics[0][int(PicState::Up)].isEmpty())
        glyph = m_pics[0][int(PicState::Up)];
    int glyphRight = 0;
    if (glyph.isBitmap() && !glyph.isEmpty()) {
        // No caption centres the glyph; with one, the glyph starts at the left margin and the
        // caption is centred in the space to its right, e.g. width 105, glyph 18, margin 5 leaves
        // x 23 to 105.
        int x = m_caption.isEmpty() ? (width() - glyph.width()) / 2 : m_imgLeftMargin;
        int y = (height() - glyph.height()) / 2;
        // Down moves the glyph one pixel right and down.
        if (downOrPressed()) {
            ++x;
            ++y;
        }
        QImage img = glyph.keyedImage();
        // A disabled button greys the keyed glyph with grayGlyph instead of using the Disable
        // picture.
        if (!isEnabled())
            img = grayGlyph(img);
        p.drawImage(QPoint(x, y), img);
        glyphRight = x + glyph.width();
    }
    if (m_showCaption && !m_caption.isEmpty())
        drawCaption(p, QRect(glyphRight, 0, width() - glyphRight, height()), Qt::AlignHCenter);
}

void TxImageButton::paintEvent(QPaintEvent *)
{
    m_painting = true;
    QPainter p(this);
    if (m_normalStyle)
        paintNormalStyle(p);
    else
        paintPictureStyle(p);
    m_painting = false;
}

void TxImageButton::mousePressEvent(QMouseEvent *e)
{
    // Any mouse button presses the control visually; only the left button can lead to a click.
    if (isEnabled() && !m_pressed) {
        m_pressed = true;
        SelectStatePicture();
    }
    if (e->button() == Qt::LeftButton)
        m_leftPressed = true;
    if (OnMouseDown)
        OnMouseDown(this, e->button(), e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
}

void TxImageButton::mouseReleaseEvent(QMouseEvent *e)
{
    // click() runs user callbacks that may delete the button; the guard stops member access
    // afterwards.
    QPointer<TxImageButton> self(this);
    // A click needs the left button both pressed and released over the button; releasing outside
    // only restores the picture.
    const bool clicked = e->button() == Qt::LeftButton && m_leftPressed && rect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton)
        m_leftPressed = false;
    if (clicked)
        click();
    if (!self)
        return;
    if (m_pressed) {
        m_pressed = false;
        SelectStatePicture();
    }
    if (OnMouseUp)
        OnMouseUp(this, e->button(), e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
}

void TxImageButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The double-click stands in for the second press: it re-enters the pressed state and reports
    // OnMouseDown after OnDBlClick. m_leftPressed is not set, so the release that follows does not
    // click.
    QPointer<TxImageButton> self(this);
    if (OnDBlClick)
        OnDBlClick(this);
    if (!self)
        return;
    if (isEnabled() && !m_pressed) {
        m_pressed = true;
        SelectStatePicture();
    }
    if (OnMouseDown)
        OnMouseDown(this, e->button(), e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
}

void TxImageButton::mouseMoveEvent(QMouseEvent *e)
{
    if (OnMouseMove)
        OnMouseMove(this, e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
}

void TxImageButton::enterEvent(QEnterEvent *)
{
    // Acts only on an enabled button and only when m_hot changes, so OnMouseEnter and OnMouseLevel
    // fire once per transition.
    if (isEnabled() && !m_hot) {
        m_hot = true;
        SelectStatePicture();
        if (OnMouseEnter)
            OnMouseEnter(this);
    }
}

void TxImageButton::leaveEvent(QEvent *)
{
    if (isEnabled() && m_hot) {
        m_hot = false;
        SelectStatePicture();
        if (OnMouseLevel)
            OnMouseLevel(this);
    }
}

void TxImageButton::changeEvent(QEvent *e)
{
    // Bypasses SelectStatePicture: re-enabling shows Down or Up even while the mouse is over or
    // held on the button.
    if (e->type() == QEvent::EnabledChange) {
        // The state picture for the new value: disabled, else down or up.
        if (!isEnabled())
            showStatePicture(PicState::Disable);
        else
            showStatePicture(m_down ? PicState::Down : PicState::Up);
        update();
    }
    QWidget::changeEvent(e);
}

void TxImageButton::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A new size can change whether the picture covers the control, so opacity is recomputed;
    // updateGeometry reports the changed sizeHint to layouts.
    pictureChanged();
    updateGeometry();
}

void TxImageButton::click()
{
    QPointer<TxImageButton> self(this);
    // Hot and pressed are cleared first so the resting picture shows before any callback runs.
    m_hot = false;
    m_pressed = false;
    SelectStatePicture();

    // On by default, this drops focus from whichever control in the window holds it.
    if (m_leaveFocus) {
        if (QWidget *focus = window()->focusWidget())
            focus->clearFocus();
    }

    if (isEnabled() && m_checkStyle) {
        bool allow = true;
        // The handler sees the down state before the toggle and may veto it by clearing allow.
        if (OnCheckStateChanging)
            OnCheckStateChanging(this, m_down, allow);
        if (!self)
            return;
        if (allow) {
            m_down = !m_down;
            SelectStatePicture();
            if (OnCheckStateChanged)
                OnCheckStateChanged(this, m_down);
            if (!self)
                return;
        }
    }

    // Every click hands the modal result, 0 included, to setWindowModalResult.
    setWindowModalResult(this, m_modalResult);

    if (m_popup) {
        // The menu opens above the button: its height is the sum of the action rows, or sizeHint
        // when that sum is 0, and the popup is placed that far above the top-left corner.
        int h = 0;
        for (QAction *a : m_popup->actions())
            h += m_popup->actionGeometry(a).height();
        if (h == 0)
            h = m_popup->sizeHint().height();
        m_popup->popup(mapToGlobal(QPoint(0, -h)));
    }

    if (OnClick)
        OnClick(this);
}

} // namespace kit
