/*
 * Declares TImage, whose accessors carry the toolkit's property names such as Picture, Stretch and
 * Center, each paired with a setter. The Stretch, Center and Transparent setters repaint at once.
 * Because sizeHint reports the current size, a layout keeps whatever size resize or AutoSize gave
 * the control.
 */
#pragma once
// TImage: a picture control (the toolkit's image control).

#include "ui/Picture.h"

#include <QWidget>

namespace kit {

class TImage : public QWidget
{
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);

    const TPicture &Picture() const { return m_picture; }
    void setPicture(const TPicture &pic);
    void loadPicture(const QString &fileName); // throws KitError

    bool Stretch() const { return m_stretch; }
    void setStretch(bool on) { m_stretch = on; update(); }
    bool Center() const { return m_center; }
    void setCenter(bool on) { m_center = on; update(); }
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; update(); }
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    // The size hint follows the widget's own size, not the picture's.
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TPicture m_picture;
    bool m_stretch = false;
    bool m_center = false;
    bool m_transparent = false;
    bool m_autoSize = false;
};

} // namespace kit

using kit::TImage;
