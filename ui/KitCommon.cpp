/*
 * Shared helpers of the kit: an error type that carries UTF-8 text, font substitutions and named
 * fonts, system colours read from the application palette, the screen work area and the host
 * folder, a replaceable standard error sink, modal results kept on the enclosing QDialog, fixed
 * control sizes, and one line of a 3D frame. The work area override, the host folder override and
 * the error handler each live in a function-local static, so they hold for the whole process until
 * they are set again.
 */
#include "ui/KitCommon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace kit {

// The message is stored as UTF-8 bytes, and message() decodes them back into a QString.
KitError::KitError(const QString &message)
    : std::runtime_error(message.toUtf8().toStdString())
{
}

QString KitError::message() const
{
    return QString::fromUtf8(what());
}

void installFontSubstitutions()
{
    // The static flag makes every call after the first one return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // "宋体" (SimSun) and its usual spellings go to the installed CJK font;
    // Tahoma goes to a Latin sans with the CJK font behind it for Chinese.
    const QStringList cjk = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                             QStringLiteral("Droid Sans Fallback")};
    // Each spelling gets the same CJK list, and Qt tries the fonts in that list in order.
    for (const QString &name : {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("新宋体"),
                                QStringLiteral("NSimSun")})
        QFont::insertSubstitutions(name, cjk);
    // Tahoma tries DejaVu Sans first, so Latin text keeps a sans face, and falls back to the CJK
    // fonts for Chinese.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               QStringList{QStringLiteral("DejaVu Sans")} + cjk);
    // DejaVu Sans, which msgIcon asks for by name, also falls back to the CJK fonts.
    QFont::insertSubstitutions(QStringLiteral("DejaVu Sans"), cjk);
}

QFont songTiFont(int pixelSize, bool bold)
{
    // The call here makes sure the substitutions exist even when nothing else has installed them
    // yet.
    installFontSubstitutions();
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont tahomaFont(int pixelSize)
{
    installFontSubstitutions();
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixelSize);
    return f;
}

QColor sysColor(SysColor c)
{
    // The palette is read on every call, so a change to the application palette shows up in later
    // results.
    const QPalette p = QGuiApplication::palette();
    switch (c) {
    case SysColor::BtnFace: return p.color(QPalette::Button);
    case SysColor::BtnText: return p.color(QPalette::ButtonText);
    case SysColor::BtnShadow:
    case SysColor::Shadow: return p.color(QPalette::Dark);
    case SysColor::BtnHighlight: return p.color(QPalette::Light);
    case SysColor::Light3D: return p.color(QPalette::Midlight);
    case SysColor::DkShadow3D: return p.color(QPalette::Shadow);
    case SysColor::GrayText: return p.color(QPalette::Disabled, QPalette::Text);
    case SysColor::Highlight: return p.color(QPalette::Highlight);
    }
    // This is reached only for a value outside the listed cases, and it gives black.
    return Qt::black;
}

static QRect &workAreaOverride()
{
    static QRect r;
    return r;
}

QRect workArea()
{
    return workArea(QGuiApplication::primaryScreen());
}

QRect workArea(const QScreen *screen)
{
    // A non-empty override is returned for every screen, including a null one.
    if (!workAreaOverride().isEmpty())
        return workAreaOverride();
    if (screen)
        return screen->availableGeometry();
    // With no screen at all, a 1024 x 768 area is assumed.
    return QRect(0, 0, 1024, 768);
}

void setWorkAreaOverride(const QRect &area)
{
    workAreaOverride() = area;
}

static QString &hostFolderOverride()
{
    static QString f;
    return f;
}

QString hostFolder()
{
    QString folder = hostFolderOverride();
    if (folder.isEmpty()) {
        // With an application object the executable's folder comes from Qt; otherwise
        // /proc/self/exe is resolved, and the current folder is the last resort.
        if (QCoreApplication::instance()) {
            folder = QCoreApplication::applicationDirPath();
        } else {
            char buf[4096];
            const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
            // readlink does not end the text with a NUL, so only the returned n bytes are used.
            if (n > 0)
                folder = QFileInfo(QString::fromLocal8Bit(buf, int(n))).absolutePath();
            else
                folder = QDir::currentPath();
        }
    }
    // For example, "/opt/app" becomes "/opt/app/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void setHostFolderOverride(const QString &folder)
{
    hostFolderOverride() = folder;
}

static StandardErrorHandler &errorHandler()
{
    static StandardErrorHandler h;
    return h;
}

StandardErrorHandler setStandardErrorHandler(StandardErrorHandler handler)
{
    // The previous handler is returned so that the caller can put it back later.
    return std::exchange(errorHandler(), std::move(handler));
}

void showStandardError(const QString &text)
{
    // An empty std::function counts as no handler.
    if (errorHandler()) {
        errorHandler()(text);
        return;
    }
    const QString platform = QGuiApplication::platformName();
    // A QGuiApplication without widgets, such as skingen, or a platform with no user gets the text
    // on standard error instead of a box.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || platform == QLatin1String("offscreen")
        || platform == QLatin1String("minimal")) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return;
    }
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    box.exec();
}

void setWindowModalResult(QWidget *w, int result)
{
    if (!w)
        return;
    // w->window() is the widget's top-level window, and only a QDialog there holds a modal result.
    auto *dlg = qobject_cast<QDialog *>(w->window());
    if (!dlg)
        return;
    // For example, mrOk on a visible dialog calls done, which hides the dialog and ends its exec
    // with 1; 0, or any result on a hidden dialog, is only stored.
    if (result != 0 && dlg->isVisible())
        dlg->done(result);
    else
        dlg->setResult(result);
}

int windowModalResult(QWidget *w)
{
    auto *dlg = w ? qobject_cast<QDialog *>(w->window()) : nullptr;
    return dlg ? dlg->result() : 0;
}

void setControlHeight(QWidget *w, int height)
{
    if (!w)
        return;
    // A negative size is clamped to 0, and equal minimum and maximum pin the size even under a
    // layout, while resize applies it at once.
    height = qMax(0, height);
    w->setMinimumHeight(height);
    w->setMaximumHeight(height);
    w->resize(w->width(), height);
}

void setControlWidth(QWidget *w, int width)
{
    if (!w)
        return;
    width = qMax(0, width);
    w->setMinimumWidth(width);
    w->setMaximumWidth(width);
    w->resize(width, w->height());
}

void frame3DLine(QPainter &p, QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // For r = (0, 0, 10, 10): l = t = 0 and rr = b = 9, the left and top lines cover 0..8, the
    // right and bottom lines cover 0..9, and r then becomes (1, 1, 8, 8).
    const int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    p.fillRect(QRect(l, t, 1, b - t), topLeft);  // left, without the bottom pixel
    p.fillRect(QRect(l, t, rr - l, 1), topLeft); // top, without the right pixel
    p.fillRect(QRect(rr, t, 1, b - t + 1), bottomRight);
    p.fillRect(QRect(l, b, rr - l + 1, 1), bottomRight);
    r.adjust(1, 1, -1, -1);
}

} // namespace kit
