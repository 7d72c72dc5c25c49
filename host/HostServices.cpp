/*
 * Gathers services shared with the host's other modules: the current date-time, the next
 * per-person record number from a table and its archive, the host folder, module help and the
 * person-information add-on. Function-local statics hold three replaceable pieces of state: a host
 * folder override and two help openers. Each is swapped by a Set function that returns the
 * previous value. The help and add-on paths are all built from HostFolder, so setting the override
 * redirects both.
 */
#include "host/HostServices.h"

#include "db/KeyedRead.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "ui/GbkText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <dlfcn.h>
#include <map>
#include <utility>

QString ServerDateTimeStatement(int dbKind)
{
    // Only DbKind 1 has a statement, and GetServerDateTime's case 1 runs exactly this one.
    return dbKind == 1 ? QStringLiteral("SELECT GETDATE() as AA") : QString();
}

QString GetServerDateTime(db::Connection &connection, int dbKind)
{
    switch (dbKind) {
    case 1: {
        db::Query query(connection, ServerDateTimeStatement(dbKind));
        return db::timeText(query.dateTime(u"AA"));
    }
    case 2:
        return db::timeText(QDateTime::currentDateTime());
    default:
        return {};
    }
}

QStringList NextSequenceStatements(const QString &table, const QString &personId)
{
    const QString person = db::quoted(personId);
    // Index 0 reads the table and index 1 its archive "{table}_". GetNextSequence and
    // NextSequenceReads both rely on this order.
    return {QStringLiteral(" Select max(SSSS003) as MaxID from ") + table + QStringLiteral(" where SSSS002=") + person,
            QStringLiteral(" Select max(SSSS003) as MaxID from ") + table + QStringLiteral("_ where SSSS002=")
                + person};
}

std::vector<db::KeyedRead> NextSequenceReads(const QString &table, const QStringList &personIds)
{
    const QString persons = db::quotedList(personIds);
    std::vector<db::KeyedRead> reads;
    for (const QString &source : {table, table + QLatin1Char('_')}) {
        db::KeyedRead &read = reads.emplace_back();
        read.statement = QStringLiteral(" Select SSSS002 as BLOCKKEY,max(SSSS003) as MaxID from ") + source
                         + QStringLiteral(" where SSSS002 in (") + persons + QStringLiteral(") group by SSSS002");
        read.noRows = db::KeyedRead::NoRows::OneNullRow;
    }
    // Each person is keyed with its own single-person statement. reads[0] takes the table's
    // statement and reads[1] the archive's, matching the order of NextSequenceStatements.
    for (const QString &id : personIds) {
        const QStringList alone = NextSequenceStatements(table, id);
        reads[0].keys.emplace_back(id, alone[0]);
        reads[1].keys.emplace_back(id, alone[1]);
    }
    return reads;
}

int GetNextSequence(db::Connection &connection, const QString &table, const QString &personId)
{
    const QStringList statements = NextSequenceStatements(table, personId);
    int next = 1;
    {
        db::Query query(connection, statements[0]);
        if (!query.isEmpty())
            next = int(query.integer(u"MaxID")) + 1;
    }
    db::Query archive(connection, statements[1]);
    if (!archive.isEmpty()) {
        const int archived = int(archive.integer(u"MaxID"));
        if (archived >= next)
            next = archived + 1;
    }
    return next;
}

namespace {

QString &hostFolderOverride()
{
    static QString folder;
    return folder;
}

QString withSeparator(QString folder)
{
    // "/opt/host" becomes "/opt/host/", and a folder that already ends in "/" is returned
    // unchanged.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString chmViewer(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// Hands file and topic to a desktop CHM viewer, if one is installed; the
// viewer runs on its own and the module does not wait for it.
void openInViewer(const QString &file, const QString &topic)
{
    static const QString prefix = QStringLiteral("mk:@MSITStore:");
    // ShowModuleHelp adds the "mk:@MSITStore:" prefix, and it is stripped here so the viewers get
    // a plain file path. kchmviewer is tried first; if neither viewer is found, nothing happens.
    const QString chm = file.startsWith(prefix) ? file.mid(prefix.size()) : file;
    if (const QString viewer = chmViewer(QStringLiteral("kchmviewer")); !viewer.isEmpty()) {
        QProcess::startDetached(viewer, {QStringLiteral("-showPage"), topic, chm});
        return;
    }
    if (const QString viewer = chmViewer(QStringLiteral("xchm")); !viewer.isEmpty())
        QProcess::startDetached(viewer, {chm + QStringLiteral("#xchm:/") + topic});
}

HelpPageOpener &helpPageOpener()
{
    static HelpPageOpener opener;
    return opener;
}

HelpOpener &helpOpener()
{
    static HelpOpener opener;
    return opener;
}

// Add-on libraries once loaded stay loaded, as long as the module.
void *loadAddOn(const QString &path)
{
    static std::map<QString, void *> loaded;
    // Only successful handles are cached, so a failed load is attempted again on the next call.
    if (auto it = loaded.find(path); it != loaded.end())
        return it->second;
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle)
        loaded.emplace(path, handle);
    return handle;
}

} // namespace

QString HostFolder()
{
    // A non-empty override always wins. The application directory is used only when /proc/self/exe
    // cannot be resolved to a path.
    if (!hostFolderOverride().isEmpty())
        return hostFolderOverride();
    // The running program's own file, also when the module runs without an
    // application object of its own.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!program.isEmpty())
        return withSeparator(QFileInfo(program).absolutePath());
    return withSeparator(QCoreApplication::applicationDirPath());
}

QString SetHostFolder(const QString &folder)
{
    // An empty folder clears the override, and std::exchange returns the old value so a test can
    // restore it.
    return std::exchange(hostFolderOverride(), folder.isEmpty() ? QString() : withSeparator(folder));
}

QString ModuleHelpPage(const QString &moduleCode)
{
    return HostFolder() + QStringLiteral("help/") + moduleCode + QStringLiteral(".htm");
}

HelpOutcome ShowModuleHelp(const QString &moduleCode)
{
    const QString chm = HostFolder() + QStringLiteral("telquazhelp.chm");
    const QString topic = moduleCode + QStringLiteral(".htm");
    const HelpOpener &opener = helpOpener();
    // A set help opener counts as a viewer even when neither program is installed, which lets
    // tests reach this branch.
    const bool viewer = opener || !chmViewer(QStringLiteral("kchmviewer")).isEmpty()
                        || !chmViewer(QStringLiteral("xchm")).isEmpty();
    if (viewer && QFileInfo(chm).isFile()) {
        const QString file = QStringLiteral("mk:@MSITStore:") + chm;
        if (opener)
            opener(file, topic);
        else
            openInViewer(file, topic);
        return {HelpOutcome::Shown::HostHelp, QString()};
    }

    // A module code that is no file name finds no page either.
    HelpOutcome outcome{HelpOutcome::Shown::PageMissing, ModuleHelpPage(moduleCode)};
    // An empty code, or one containing "/", returns PageMissing without checking the file system,
    // but outcome.page still holds the built path.
    if (moduleCode.isEmpty() || moduleCode.contains(QLatin1Char('/')) || !QFileInfo(outcome.page).isFile())
        return outcome;
    const QUrl url = QUrl::fromLocalFile(outcome.page);
    // PageRefused means the page file existed but the opener answered false.
    const bool taken = helpPageOpener() ? helpPageOpener()(url) : QDesktopServices::openUrl(url);
    outcome.shown = taken ? HelpOutcome::Shown::ModulePage : HelpOutcome::Shown::PageRefused;
    return outcome;
}

HelpOpener SetHelpOpener(HelpOpener opener)
{
    return std::exchange(helpOpener(), std::move(opener));
}

HelpPageOpener SetHelpPageOpener(HelpPageOpener opener)
{
    return std::exchange(helpPageOpener(), std::move(opener));
}

void ShowPersonInfo(quintptr parentWindow, const QString &connectionString, int dbKind, const QString &userId,
                    const QString &systemCode, const QString &unitId, const QString &personId)
{
    void *library = loadAddOn(HostFolder() + QStringLiteral("addons/PersonInfoBrowse.so"));
    if (!library)
        return;
    const auto execute = reinterpret_cast<PersonInfoExecute>(dlsym(library, "Execute"));
    if (!execute)
        return;
    // The GBK byte arrays stay alive in locals until execute returns, so the pointers passed
    // remain valid for the whole call. The two reserved arguments receive empty literals.
    const QByteArray connection = kit::toGbk(connectionString);
    const QByteArray system = kit::toGbk(systemCode);
    const QByteArray user = kit::toGbk(userId);
    const QByteArray unit = kit::toGbk(unitId);
    const QByteArray person = kit::toGbk(personId);
    execute(parentWindow, qint32(dbKind), connection.constData(), system.constData(), user.constData(), "", "",
            unit.constData(), person.constData());
}
