#pragma once
// Where the module's windows open: every window of the kit (skinned windows,
// message boxes, the progress window) is centred over the module's main
// window, or over the host's window when the module's main window is not
// shown, or on the work area when there is neither. A maximised window
// counts as covering its screen's work area. The window is kept centred
// while its size and the frame the window manager adds become known after
// it is shown, until it is moved by someone else (the operator dragging it).
// A window opens on the screen of the window it is centred over and stays
// inside that screen's work area; only a window with nothing to open over
// goes to the primary screen.

#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace kit {

// The rectangle (frame included) a window is centred over.
QRect placementArea(const QWidget *window);

// The screen of the window placementArea() takes, the primary screen when
// there is none; the work area of that screen, which the window stays in.
QScreen *placementScreen(const QWidget *window);
QRect placementBounds(const QWidget *window);

// Where the frame of a window of the given outer size goes: centred over
// `area`, then moved inside `bounds` as far as it fits, top-left first.
QPoint centredPosition(const QSize &outer, const QRect &area, const QRect &bounds);

// Centres the window over placementArea(); `outer` is its size with the frame
// (the window's current frame size when empty). The first call also keeps
// the window centred while it settles (see above).
void centreWindow(QWidget *window, QSize outer = {});

} // namespace kit
