#pragma once
// The host's window as the owner of the module's windows. While a binding
// lives, every top-level window the module shows without a parent widget
// (main window, wizard, message boxes, progress window, notices) is made
// transient for the host's window, so that the window manager keeps it above
// the host and moves it with it, as owned windows behave on the host's own
// platform. The host hands its window over as a native id (an X11 window on
// Linux); a window of this process is used as it is, another one through
// Qt's foreign-window support.

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>


namespace kit {

class HostWindowBinding : public QObject
{
public:
    // A window id of 0 binds nothing.
    explicit HostWindowBinding(quintptr hostWindow);
    ~HostWindowBinding() override;

    HostWindowBinding(const HostWindowBinding &) = delete;
    HostWindowBinding &operator=(const HostWindowBinding &) = delete;

    // The host's window, or nullptr when none was handed over or the id
    // names no window the platform can reach.
    QWindow *hostWindow() const { return m_host; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_host;
    std::unique_ptr<QWindow> m_foreign; // owned when the host is another process
};

} // namespace kit
