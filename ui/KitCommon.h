#pragma once
// Shared ground of the presentation kit: modal results, fonts with colours,
// the system colours of the toolkit, the screen's work area, the host folder,
// the application's standard error box and the kit's error types.
//
// The work area, the host folder and the standard error box each have a seam
// so that tests (and a headless runner) can stand in for the real screen, the
// real program folder and the real user.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <functional>
#include <stdexcept>

class QPainter;
class QScreen;
class QWidget;

namespace kit {

// Modal results of the module's windows (the toolkit's values).
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

// An error raised by the kit (a picture that cannot be read, a broken skin
// document...). what() is UTF-8 text; message() gives it back as QString.
class KitError : public std::runtime_error
{
public:
    explicit KitError(const QString &message);
    QString message() const;
};

// The toolkit's list error (an index outside a list).
class ListError : public KitError
{
public:
    using KitError::KitError;
};

// A font together with its colour, as the toolkit's fonts carry one.
struct KitFont
{
    QFont font;
    QColor color = Qt::black;
    bool operator==(const KitFont &o) const { return font == o.font && color == o.color; }
    bool operator!=(const KitFont &o) const { return !(*this == o); }
};

// Maps the fonts the windows ask for ("宋体", "Tahoma", ...) to installed
// fonts. Runs once; every window of the kit calls it.
void installFontSubstitutions();

// 12-pixel "宋体" and friends: a font of the given pixel size.
QFont songTiFont(int pixelSize, bool bold = false);
QFont tahomaFont(int pixelSize = 11);

// System colours of the toolkit, taken from the application palette.
enum class SysColor {
    BtnFace,      // clBtnFace
    BtnText,      // clBtnText
    BtnShadow,    // clBtnShadow
    BtnHighlight, // clBtnHighlight
    Light3D,      // cl3DLight
    DkShadow3D,   // cl3DDkShadow
    GrayText,     // clGrayText
    Highlight,    // clHighlight
    Shadow,       // clBtnShadow as used for bevel lines
};
QColor sysColor(SysColor c);

// A screen's desktop area without task bars; workArea() is the primary
// screen's, where a window goes that has no window to open over (which
// screen a window opens on is WindowPlacement's matter). A test may set an
// override that stands for every screen; an empty rectangle removes it.
QRect workArea();
QRect workArea(const QScreen *screen);
void setWorkAreaOverride(const QRect &area);

// Folder of the running executable, always ending in "/". A test may set an
// override; an empty text removes it.
QString hostFolder();
void setHostFolderOverride(const QString &folder);

// The application's standard error box: shows an error text to the user.
// Without a handler it is a modal critical box; on a platform without a user
// (offscreen, minimal) it writes the text to standard error instead.
using StandardErrorHandler = std::function<void(const QString &text)>;
StandardErrorHandler setStandardErrorHandler(StandardErrorHandler handler);
void showStandardError(const QString &text);

// Sets the modal result of the window that holds w, as the toolkit does:
// a non-zero result closes a modal window; 0 only resets the stored result.
void setWindowModalResult(QWidget *w, int result);
int windowModalResult(QWidget *w);

// Gives a widget a new fixed height (or width) whether or not a layout
// manages it.
void setControlHeight(QWidget *w, int height);
void setControlWidth(QWidget *w, int width);

// One line of a 3D frame (the toolkit's Frame3D with width 1): the top-left
// colour on the left and top edges, the bottom-right colour on the right
// (x = right - 1) and bottom (y = bottom - 1) edges; then the rectangle moves
// inwards by one pixel on its sides.
void frame3DLine(QPainter &p, QRect &r, const QColor &topLeft, const QColor &bottomRight);

} // namespace kit
