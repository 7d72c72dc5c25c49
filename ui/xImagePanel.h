#pragma once
// TxImagePanel: a bordered container panel that can paint a picture over its
// whole area instead of its face, with five layouts of the picture.

#include "ui/KitCommon.h"
#include "ui/Picture.h"

#include <QWidget>

namespace kit {

enum class ImageStyle { isCenter, isClip, isFill, isStretch, isTiled };
enum class Bevel { bvNone, bvLowered, bvRaised, bvSpace };
// Border styles of the underlying bordered panel.
enum class FrameStyle { fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsRaised };

// Where a picture of pw x ph lands on a panel of w x h for the styles that
// place one copy (isCenter, isClip, isFill, isStretch); an empty rectangle when
// nothing is drawn. isTiled starts its copies at (0, 0).
QRect imagePanelTarget(ImageStyle style, int w, int h, int pw, int ph);

class TxImagePanel : public QWidget
{
    Q_OBJECT
public:
    explicit TxImagePanel(QWidget *parent = nullptr);

    const TPicture &Image() const { return m_image; }
    void setImage(const TPicture &pic);
    void loadImage(const QString &fileName); // throws KitError

    ImageStyle imageStyle() const { return m_style; }
    void setImageStyle(ImageStyle s);
    bool ShowImage() const { return m_showImage; }
    void setShowImage(bool on);
    bool ShowCaption() const { return m_showCaption; }
    void setShowCaption(bool on);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    // The text the panel shows (Caption while ShowCaption, else empty).
    QString panelText() const { return m_text; }

    Bevel BevelInner() const { return toBevel(m_borderInner); }
    Bevel BevelOuter() const { return toBevel(m_borderOuter); }
    void setBevelInner(Bevel b);
    void setBevelOuter(Bevel b);
    FrameStyle BorderInner() const { return m_borderInner; }
    FrameStyle BorderOuter() const { return m_borderOuter; }
    void setBorderInner(FrameStyle s) { m_borderInner = s; update(); }
    void setBorderOuter(FrameStyle s) { m_borderOuter = s; update(); }

    // Panel colour; ParentColor takes the parent's colour.
    QColor Color() const;
    void setColor(const QColor &c);
    bool ParentColor() const { return m_parentColor; }
    void setParentColor(bool on);

    const KitFont &Font() const { return m_font; }
    void setKitFont(const KitFont &f);

protected:
    void paintEvent(QPaintEvent *) override;
    // Paints the panel face (image or ordinary); descendants paint on top.
    void paintPanel(QPainter &p);

private:
    static Bevel toBevel(FrameStyle s);
    void paintBorder(QPainter &p, QRect &r, FrameStyle s);

    TPicture m_image;
    ImageStyle m_style = ImageStyle::isCenter;
    bool m_showImage = false;
    bool m_showCaption = false;
    QString m_caption;
    QString m_text;
    FrameStyle m_borderInner = FrameStyle::fsNone;
    FrameStyle m_borderOuter = FrameStyle::fsNone;
    QColor m_color;
    bool m_parentColor = false;
    KitFont m_font;
};

} // namespace kit

using kit::TxImagePanel;
