#include "ui/WindowPlacement.h"

#include "ui/KitCommon.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <vector>

namespace kit {

namespace {

// The kit's windows in the order they were first shown: the module's main
// window is the first of them still shown.
std::vector<QPointer<QWidget>> &shownWindows()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

void remember(QWidget *window)
{
    auto &windows = shownWindows();
    std::erase_if(windows, [](const QPointer<QWidget> &w) { return w.isNull(); });
    for (const QPointer<QWidget> &w : windows)
        if (w == window)
            return;
    windows.emplace_back(window);
}

// A maximised window covers its screen's work area, whatever position the
// platform last reported for it (a window manager may maximise a window
// without the toolkit learning its new position at once).
QRect coveredArea(Qt::WindowStates states, QScreen *screen, const QRect &frame)
{
    if (screen && (states & Qt::WindowFullScreen))
        return screen->geometry();
    if (screen && (states & Qt::WindowMaximized))
        return screen->availableGeometry();
    return frame;
}

// The window's frame. While a window manager frames a window the toolkit
// may for a moment report frame margins that make no sense (a frame smaller
// than the window); the window then counts as unframed.
QRect frameOf(const QWidget *w)
{
    QMargins m;
    if (const QWindow *handle = w->windowHandle())
        m = handle->frameMargins();
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        m = QMargins();
    return w->geometry().marginsAdded(m);
}

QRect areaOf(const QWidget *w)
{
    return coveredArea(w->windowState(), w->screen(), frameOf(w));
}

// Keeps a window centred while it settles. Until the window has been active
// once, every move and resize puts it back in the centre: the derived window
// may still change its size once shown, and a window manager adds its frame
// only after the window is mapped, which may shift the window by the frame's
// width (and the toolkit may learn the window's real position late). After
// that, only a change of its size re-centres it, and only while it stays
// where it was placed: a window the operator dragged elsewhere stays there.
class CentredPlacement : public QObject
{
public:
    explicit CentredPlacement(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QStringLiteral("kitCentredPlacement"));
        window->installEventFilter(this);
    }

    void place(QSize outer)
    {
        m_outer = outer;
        m_settled = false;
        m_corrections = 0;
        m_placedSize = QSize();
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
            settle();
            break;
        case QEvent::WindowActivate:
            settle();
            m_settled = true;
            break;
        case QEvent::Hide:
            m_placedSize = QSize();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QSize outerSize() const { return m_outer.isEmpty() ? frameOf(m_window).size() : m_outer; }

    void apply()
    {
        const QSize outer = outerSize();
        const QPoint at = centredPosition(outer, placementArea(m_window), placementBounds(m_window));
        // Placed through the window's own geometry with the frame known so
        // far, not through the toolkit's frame position (see frameOf).
        const QRect frame = frameOf(m_window);
        if (frame.topLeft() != at)
            m_window->setGeometry(QRect(at + (m_window->geometry().topLeft() - frame.topLeft()), m_window->size()));
        m_placedAt = at;
        m_placedSize = frameOf(m_window).size();
    }

    void settle()
    {
        if (!m_window->isVisible() || m_placedSize.isEmpty())
            return;
        if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            return;
        const QRect frame = frameOf(m_window);
        if (!m_settled) {
            // A window manager that insists on a place of its own wins
            // after a few rounds.
            if (frame.topLeft() != m_placedAt || frame.size() != m_placedSize) {
                if (++m_corrections <= kMaxCorrections)
                    apply();
            }
            return;
        }
        if (frame.size() != m_placedSize && frame.topLeft() == m_placedAt)
            apply();
    }

    QWidget *m_window;
    QSize m_outer;        // the size to centre, when the window tells it
    QPoint m_placedAt;    // where the frame's top-left was put
    QSize m_placedSize;   // the frame's size then; empty while not placed
    bool m_settled = false;
    int m_corrections = 0;
    static constexpr int kMaxCorrections = 8;
};

// The window a window opens over: the area it covers and the screen it is
// on. The screen is the one under the middle of that area (a window
// reaching over onto a second screen belongs to the one its middle is on),
// or the one the window system gives it when the middle is on none.
struct Owner
{
    QRect area;
    QScreen *screen = nullptr;
};

Owner ownerAt(const QRect &area, QScreen *own)
{
    QScreen *screen = QGuiApplication::screenAt(area.center());
    if (!screen)
        screen = own ? own : QGuiApplication::primaryScreen();
    return {area, screen};
}

std::optional<Owner> ownerOf(const QWidget *window)
{
    if (!window)
        return std::nullopt;
    // A window with an owner of the module's own: over that owner.
    if (const QWidget *parent = window->parentWidget()) {
        const QWidget *owner = parent->window();
        if (owner != window && owner->isVisible())
            return ownerAt(areaOf(owner), owner->screen());
    }
    // The module's main window: the first of its windows still shown.
    for (const QPointer<QWidget> &w : shownWindows())
        if (w && w != window && w->isVisible() && w->isWindow() && !w->isMinimized())
            return ownerAt(areaOf(w), w->screen());
    // The host's window, which the module's top-level windows are transient for.
    if (const QWindow *handle = window->windowHandle()) {
        if (QWindow *host = handle->transientParent(); host && host->isVisible())
            return ownerAt(coveredArea(host->windowStates(), host->screen(), host->frameGeometry()), host->screen());
    }
    if (const QWidget *active = QApplication::activeWindow(); active && active != window && active->isVisible())
        return ownerAt(areaOf(active), active->screen());
    return std::nullopt;
}

} // namespace

QRect placementArea(const QWidget *window)
{
    if (const std::optional<Owner> owner = ownerOf(window))
        return owner->area;
    return workArea();
}

QScreen *placementScreen(const QWidget *window)
{
    if (const std::optional<Owner> owner = ownerOf(window))
        return owner->screen;
    return QGuiApplication::primaryScreen();
}

QRect placementBounds(const QWidget *window)
{
    return workArea(placementScreen(window));
}

QPoint centredPosition(const QSize &outer, const QRect &area, const QRect &bounds)
{
    QPoint at(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    if (bounds.isEmpty())
        return at;
    at.setX(std::max(bounds.left(), std::min(at.x(), bounds.x() + bounds.width() - outer.width())));
    at.setY(std::max(bounds.top(), std::min(at.y(), bounds.y() + bounds.height() - outer.height())));
    return at;
}

void centreWindow(QWidget *window, QSize outer)
{
    if (!window)
        return;
    auto *placement = static_cast<CentredPlacement *>(
        window->findChild<QObject *>(QStringLiteral("kitCentredPlacement"), Qt::FindDirectChildrenOnly));
    if (!placement)
        placement = new CentredPlacement(window); // owned by the window
    placement->place(outer);
    // Remembered once placed, so that a window is never centred over itself.
    remember(window);
}

} // namespace kit
