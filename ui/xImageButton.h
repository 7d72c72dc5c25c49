/*
 * Declares the image button, its state and glyph enums, and the glyph helpers. Pictures live in a
 * 2x4 grid by group and PicState, image lists in one slot per state shared by both groups, and
 * list indexes again per group and state. The slot for the current state becomes the shown
 * picture. Mouse, click and check events are reported through std::function members called
 * directly from the event handlers. Most setters rerun state selection or request a repaint; a few
 * only store the value.
 */
#pragma once
// TxImageButton: the module's button. Draws one of its state pictures (up,
// hot, down, disabled) with an optional caption, or an ordinary bevelled push
// button with a glyph (normal button style); can be a two-state check button;
// holds a second picture group; takes pictures from image lists.

#include "ui/KitCommon.h"
#include "ui/Picture.h"

#include <QWidget>

#include <array>
#include <functional>

class QMenu;

namespace kit {

// The numeric values index the inner arrays of m_pics, m_lists and m_indexes, so this order must
// be kept.
enum class PicState { Up = 0, Hot = 1, Down = 2, Disable = 3 };

// In picture style only LeftJustify and RightJustify change anything; Center gives horizontal
// centring.
enum class CaptionAlignment { LeftJustify, RightJustify, Center }; // taLeftJustify, taRightJustify, taCenter

// bkCustom means no generated glyph; the other kinds produce one through standardGlyph, applied by
// setNormalPicKind only in normal style.
enum class NormalPicKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// The standard glyph of a kind: the left half of the two-image glyph strip.
QImage standardGlyph(NormalPicKind kind);

// Grey version of a glyph: each pixel's channels := (b*28 + g*151 + r*77) >> 8.
QImage grayGlyph(const QImage &glyph);

// Holds per-state picture slots, hover, press and check flags and four caption fonts; the shown
// picture is recomputed through SelectStatePicture when any of them change.
class TxImageButton : public QWidget
{
    Q_OBJECT
public:
    explicit TxImageButton(QWidget *parent = nullptr);
    ~TxImageButton() override;

    // --- pictures (group 1 or 2) -------------------------------------------
    const TPicture &picture(PicState state, bool group2 = false) const;
    // Replaces a slot and reselects, so a new picture for the current state shows at once; a slot
    // with a valid image-list index is overwritten again when that state is shown.
    void setPicture(PicState state, const TPicture &pic, bool group2 = false);
    // Loads a file straight into a state picture (throws KitError).
    void loadPicture(PicState state, const QString &fileName, bool group2 = false);

    const TPicture &PictureUp() const { return picture(PicState::Up); }
    const TPicture &PictureHot() const { return picture(PicState::Hot); }
    const TPicture &PictureDown() const { return picture(PicState::Down); }
    const TPicture &PictureDisable() const { return picture(PicState::Disable); }
    void setPictureUp(const TPicture &p) { setPicture(PicState::Up, p); }
    void setPictureHot(const TPicture &p) { setPicture(PicState::Hot, p); }
    void setPictureDown(const TPicture &p) { setPicture(PicState::Down, p); }
    void setPictureDisable(const TPicture &p) { setPicture(PicState::Disable, p); }

    bool UsingPictureGroup2() const { return m_group2; }
    // Switches which group every state reads from; indexes follow the group, image lists are
    // shared.
    void setUsingPictureGroup2(bool on);

    // The picture being drawn.
    const TPicture &ShownPicture() const { return m_shown; }
    // The state whose picture SelectStatePicture chose last.
    PicState shownState() const { return m_shownState; }

    // --- image lists ---------------------------------------------------------
    TImageList *imageList(PicState state) const { return m_lists[int(state)]; }
    void setImageList(PicState state, TImageList *list);
    // The bool group2 indexes the outer array directly: false is group 1, true group 2; -1 means
    // no index.
    int imageIndex(PicState state, bool group2 = false) const { return m_indexes[group2][int(state)]; }
    void setImageIndex(PicState state, int index, bool group2 = false);

    // --- state -------------------------------------------------------------
    bool Down() const { return m_down; }
    // Takes effect only in check style.
    void setDown(bool down);
    // Pressed is the mouse-held state; Down is the checked state of a check button.
    bool Pressed() const { return m_pressed; }
    bool Hot() const { return m_hot; }

    // --- caption -------------------------------------------------------------
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    bool ShowCaption() const { return m_showCaption; }
    void setShowCaption(bool on);
    CaptionAlignment CaptionAligment() const { return m_alignment; }
    void setCaptionAligment(CaptionAlignment a);
    int CaptionDownOffset() const { return m_captionDownOffset; }
    // Pixel shift on both axes applied to the caption while down or pressed; default 1.
    void setCaptionDownOffset(int offset);

    const KitFont &Font() const { return m_fonts[0]; }
    const KitFont &FontHot() const { return m_fonts[1]; }
    const KitFont &FontDown() const { return m_fonts[2]; }
    const KitFont &FontDisable() const { return m_fonts[3]; }
    // Sets the up font, slot 0; Font() returns this KitFont, not the widget font.
    void setKitFont(const KitFont &f);
    void setFontHot(const KitFont &f);
    void setFontDown(const KitFont &f);
    void setFontDisable(const KitFont &f);

    // --- behaviour and look ---------------------------------------------------
    bool CheckStyle() const { return m_checkStyle; }
    // Stores only; the new value applies from the next state change.
    void setCheckStyle(bool on) { m_checkStyle = on; }
    bool CheckHotTrack() const { return m_checkHotTrack; }
    void setCheckHotTrack(bool on) { m_checkHotTrack = on; }
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool Center() const { return m_center; }
    void setCenter(bool on);
    bool Stretch() const { return m_stretch; }
    void setStretch(bool on);
    bool Proportional() const { return m_proportional; }
    void setProportional(bool on);
    bool IncrementalDisplay() const { return m_incremental; }
    void setIncrementalDisplay(bool on) { m_incremental = on; }
    bool Flat() const { return m_flat; }
    void setFlat(bool on);
    bool NormalButtonStyle() const { return m_normalStyle; }
    void setNormalButtonStyle(bool on);
    QColor NormalButtonColor() const { return m_normalColor; }
    void setNormalButtonColor(const QColor &c);
    NormalPicKind normalPicKind() const { return m_picKind; }
    void setNormalPicKind(NormalPicKind kind);
    int NormalButtonImgLeftMargin() const { return m_imgLeftMargin; }
    void setNormalButtonImgLeftMargin(int margin);
    bool NormalButtonDrawBorder() const { return m_drawBorder; }
    void setNormalButtonDrawBorder(bool on);
    bool NormalButtonAllPicEnabled() const { return m_allPicEnabled; }
    void setNormalButtonAllPicEnabled(bool on);
    // When true, the default, click() clears focus from the window's focused control.
    bool LaveAllControlFocuOnClick() const { return m_leaveFocus; }
    void setLaveAllControlFocuOnClick(bool on) { m_leaveFocus = on; }
    int ModalResult() const { return m_modalResult; }
    // Handed to setWindowModalResult on each click.
    void setModalResult(int r) { m_modalResult = r; }
    QMenu *PopupMenu() const { return m_popup; }
    // Stored as a raw pointer and not deleted by the default destructor; click() opens it above
    // the button.
    void setPopupMenu(QMenu *menu) { m_popup = menu; }

    // True when the control covers everything beneath it (see pictureChanged).
    bool isOpaque() const { return m_opaque; }

    // --- events ---------------------------------------------------------------
    std::function<void(TxImageButton *)> OnClick;
    std::function<void(TxImageButton *)> OnDBlClick;
    std::function<void(TxImageButton *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;
    std::function<void(TxImageButton *, Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
    std::function<void(TxImageButton *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;
    std::function<void(TxImageButton *)> OnMouseEnter;
    std::function<void(TxImageButton *)> OnMouseLevel;
    // allowChangeDownState arrives true; clearing it keeps the current down state.
    std::function<void(TxImageButton *, bool isDown, bool &allowChangeDownState)> OnCheckStateChanging;
    std::function<void(TxImageButton *, bool isDown)> OnCheckStateChanged;

    // The toolkit's click: what a left press and release over the button do.
    void click();

    // Chooses the state picture from the state (see the kit's notes).
    void SelectStatePicture();

    QSize sizeHint() const override;
    // Lets layouts shrink the control to nothing.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void changeEvent(QEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void showStatePicture(PicState state);
    void loadFromImageList(PicState state);
    void pictureChanged();
    QRect destinationRect() const;
    void paintPictureStyle(QPainter &p);
    void paintNormalStyle(QPainter &p);
    void drawCaption(QPainter &p, QRect rect, int flags);
    const KitFont &stateFont() const;
    bool downOrPressed() const { return m_down || m_pressed; }

    // Indexed [group][state]: index 0 is group 1, index 1 is group 2.
    std::array<std::array<TPicture, 4>, 2> m_pics;
    // One list per state, shared by both groups; null means none.
    std::array<TImageList *, 4> m_lists{};
    // Value-initialised to 0, then filled with -1 by the constructor.
    std::array<std::array<int, 4>, 2> m_indexes{};
    TPicture m_shown;
    PicState m_shownState = PicState::Up;

    // Checked state, changed only by setDown or a check-style click.
    bool m_down = false;
    // Mouse held on the button: set on press or double-click, cleared on release or click.
    bool m_pressed = false;
    bool m_hot = false;
    bool m_group2 = false;
    bool m_leftPressed = false; // a left press started on the button (click tracking)

    QString m_caption;
    bool m_showCaption = true;
    CaptionAlignment m_alignment = CaptionAlignment::Center;
    int m_captionDownOffset = 1;
    // Up, hot, down and disabled, in that order, as read by stateFont and drawCaption.
    std::array<KitFont, 4> m_fonts;

    bool m_checkStyle = false;
    bool m_checkHotTrack = false;
    bool m_transparent = false;
    bool m_autoSize = false;
    bool m_center = false;
    bool m_stretch = false;
    bool m_proportional = false;
    bool m_incremental = false;
    bool m_flat = false;
    bool m_normalStyle = false;
    QColor m_normalColor;
    NormalPicKind m_picKind = NormalPicKind::bkCustom;
    // Left offset of the glyph in normal style when a caption is present.
    int m_imgLeftMargin = 5;
    bool m_drawBorder = true;
    bool m_allPicEnabled = false;
    bool m_leaveFocus = true;
    int m_modalResult = 0;
    QMenu *m_popup = nullptr;

    // Mirrors WA_OpaquePaintEvent as last set by pictureChanged.
    bool m_opaque = false;
    // True only inside paintEvent, when pictureChanged skips update().
    bool m_painting = false;
};

} // namespace kit

using kit::TxImageButton;
