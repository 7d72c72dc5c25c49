#include "ui/HostWindow.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace kit {

HostWindowBinding::HostWindowBinding(quintptr hostWindow)
{
    if (hostWindow == 0)
        return;
    // A host running in this process (the stand-in host, tests) has the
    // window already; wrapping it again as a foreign window would confuse
    // the platform.
    for (QWindow *w : QGuiApplication::allWindows()) {
        if (w->handle() && quintptr(w->winId()) == hostWindow) {
            m_host = w;
            break;
        }
    }
    if (!m_host) {
        m_foreign.reset(QWindow::fromWinId(WId(hostWindow)));
        m_host = m_foreign.get();
    }
    if (m_host)
        qApp->installEventFilter(this);
}

HostWindowBinding::~HostWindowBinding()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool HostWindowBinding::eventFilter(QObject *watched, QEvent *event)
{
    // The show event comes after the native window exists and before it is
    // mapped: the window manager learns the owner with the first mapping.
    if (event->type() == QEvent::Show && m_host && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && !widget->parentWidget()) {
            if (QWindow *window = widget->windowHandle(); window && window != m_host && !window->transientParent())
                window->setTransientParent(m_host);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kit
