#pragma once
// Drawing helpers of the kit's own look: the message box carries its own
// pictures, and the default skin (tools/skingen) is drawn with the same
// palette and shapes so that every window looks of one piece.

#include <QColor>
#include <QImage>
#include <QString>

namespace kit::art {

// The palette of the default look.
namespace color {
const QColor accent(47, 109, 181);       // calm blue
const QColor accentDark(31, 63, 102);    // title bars
const QColor accentLight(228, 238, 249); // hot faces
const QColor pressed(207, 224, 243);     // down faces
const QColor face(247, 249, 252);        // button faces
const QColor border(184, 199, 217);      // button borders
const QColor bar(238, 242, 246);         // dialog and navigator bars
const QColor text(43, 58, 74);           // captions drawn into pictures
const QColor disabled(160, 168, 178);
} // namespace color

enum class ButtonLook { Up, Hot, Down, Disable };

// A rounded button face of the given size on `background` (every pixel not
// covered by the face keeps that colour, so a picture drawn with its
// bottom-left colour as transparent colour shows only the face).
QImage buttonFace(int w, int h, ButtonLook look, const QColor &background);

// The message box's icons (40 x 40, white as transparent colour).
enum class MsgIcon { Information, Error, Question };
QImage msgIcon(MsgIcon icon);

// The message box's background picture (83 x 68).
QImage msgBackground();

// Draws a caption centred into an image with the given font pixel size.
void drawCentredText(QImage &img, const QRect &rect, const QString &text, int pixelSize, const QColor &color,
                     bool bold = false);

} // namespace kit::art
