// A small stand-in for the host application: loads the module library from
// its own folder, asks it to identify itself and runs it, as the host does,
// with a window of its own handed over as the owner of the module's windows.
//
//   plughost [--connection STRING] [--dbkind N] [--user ID] [--unit ID] [--system CODE]
//
// Without arguments it runs the module on the demo database next to itself.

#include "plugin/unNewPlugDefine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <dlfcn.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Host texts travel in the host's code page.
QByteArray toGbk(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open("GBK//TRANSLIT", "UTF-8");
    if (cd == iconv_t(-1))
        return utf8;
    std::vector<char> out(size_t(utf8.size()) * 2 + 4);
    char *src = const_cast<char *>(utf8.constData());
    size_t left = size_t(utf8.size());
    char *dst = out.data();
    size_t room = out.size();
    iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    return QByteArray(out.data(), qsizetype(out.size() - room));
}

void putShortString(unsigned char *field, int capacity, const QString &text)
{
    const QByteArray bytes = toGbk(text).left(capacity);
    field[0] = static_cast<unsigned char>(bytes.size());
    std::memcpy(field + 1, bytes.constData(), size_t(bytes.size()));
}

QString shortString(const unsigned char *field)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(field + 1), field[0]);
}

bool haveDisplay()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1StringView("xcb")) && !platform.startsWith(QLatin1StringView("wayland")))
        return true;  // offscreen, vnc, ...: Qt needs no display server
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("plughost"));
    QString hostFolder;
    {
        // The host folder is the folder of this program, read from the
        // process itself rather than from Qt's application object.
        char path[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        hostFolder = n > 0 ? QFileInfo(QString::fromLocal8Bit(path, n)).absolutePath() : QDir::currentPath();
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the allowance batch module as the host would."));
    parser.addHelpOption();
    const QString demo = QDir(hostFolder).filePath(QStringLiteral("data/unit.db"));
    QCommandLineOption connection(QStringLiteral("connection"), QStringLiteral("ADO connection string."), QStringLiteral("STRING"),
                                  QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False").arg(demo));
    QCommandLineOption dbKind(QStringLiteral("dbkind"), QStringLiteral("1 = SQL Server, 2 = Access/Jet file."), QStringLiteral("N"), QStringLiteral("2"));
    QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Operator id."), QStringLiteral("ID"), QStringLiteral("system"));
    QCommandLineOption unit(QStringLiteral("unit"), QStringLiteral("Unit id."), QStringLiteral("ID"), QStringLiteral("520000000000000"));
    QCommandLineOption system(QStringLiteral("system"), QStringLiteral("Subsystem code."), QStringLiteral("CODE"), QStringLiteral("GZ"));
    parser.addOptions({connection, dbKind, user, unit, system});
    parser.process(arguments);

    const QString library = QDir(hostFolder).filePath(QStringLiteral("libRuzaRiRedAzudaZozede.so"));
    void *handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "plughost: cannot load the module: %s\n", dlerror());
        return 1;
    }
    using FlagEntry = void (*)(PlugFlagRecord *);
    using ExecuteEntry = void (*)(PlugExecuteRecord);
    auto getFlags = reinterpret_cast<FlagEntry>(dlsym(handle, "GetPlugFlagNews"));
    auto execute = reinterpret_cast<ExecuteEntry>(dlsym(handle, "Execute"));
    if (!getFlags || !execute) {
        std::fprintf(stderr, "plughost: the module lacks its entries\n");
        return 1;
    }

    unsigned char flags[128];
    std::memset(flags, 0, sizeof flags);
    getFlags(reinterpret_cast<PlugFlagRecord *>(flags));
    const auto *record = reinterpret_cast<const PlugFlagRecord *>(flags);
    std::printf("module %s, %s\n", qPrintable(shortString(record->ModuleCode)),
                qPrintable(shortString(record->SystemIdentifier)));
    std::fflush(stdout);

    if (!haveDisplay()) {
        std::fprintf(stderr, "plughost: no display. The module shows windows: run it in a desktop session "
                             "(DISPLAY or WAYLAND_DISPLAY set), or set QT_QPA_PLATFORM=offscreen to run it unseen.\n");
        return 2;
    }

    // The host's own window, handed to the module as the owner of its
    // windows, as the host hands over its main window.
    QApplication application(argc, argv);
    QWidget hostWindow;
    hostWindow.setObjectName(QStringLiteral("plughostWindow"));
    hostWindow.setWindowTitle(QStringLiteral("plughost"));
    hostWindow.resize(640, 480);
    hostWindow.show();

    const QByteArray connectionText = toGbk(parser.value(connection));
    PlugExecuteRecord run{};
    run.ParentWindow = quintptr(hostWindow.winId());
    run.DbKind = static_cast<std::uint16_t>(parser.value(dbKind).toUInt());
    run.ConnectionString = connectionText.constData();
    putShortString(run.UserId, 50, parser.value(user));
    putShortString(run.SystemCode, 8, parser.value(system));
    putShortString(run.UnitId, 171, parser.value(unit));
    execute(run);
    return 0;
}
