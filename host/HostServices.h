#pragma once
// Services the module shares with the host's other modules.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace db {
class Connection;
struct KeyedRead;
}

// The current date-time as "YYYY-MM-DD HH:MM:SS": the server's clock for
// SQL Server (DbKind 1), the local clock for a database file (DbKind 2, no
// statement is sent), empty text for any other kind.
QString GetServerDateTime(db::Connection &connection, int dbKind);
// The statement GetServerDateTime reads the time with; empty where it reads
// none (a database file takes this machine's time).
QString ServerDateTimeStatement(int dbKind);

// The person's next record number in Table: one more than the highest
// SSSS003 of the person in Table and in its archive "{Table}_", 1 when there
// is none. Database errors go to the caller.
int GetNextSequence(db::Connection &connection, const QString &table, const QString &personId);
// The two reads GetNextSequence sends, in its order, for a caller that sends
// them ahead.
QStringList NextSequenceStatements(const QString &table, const QString &personId);
// Those reads for a block of persons, each answered for every person at
// once (db::ReadsAhead::readInBlocks): the table's, then the archive's.
std::vector<db::KeyedRead> NextSequenceReads(const QString &table, const QStringList &personIds);

// The host folder: the folder of the running program (the host, not the
// module's library), with a trailing "/". Help file and add-ons live there.
QString HostFolder();
// Test seam: the host folder to use instead of the program's (a trailing "/"
// is added when missing); an empty text goes back to the program's folder.
// Returns the folder set before.
QString SetHostFolder(const QString &folder);

// Where the module's help went. The host's help file goes to a desktop CHM
// viewer; without the file or a viewer (usual on Linux desktops) the
// module's own manual opens in the desktop's browser: the page
// {host folder}help/{ModuleCode}.htm that the build ships beside the skin.
struct HelpOutcome
{
    enum class Shown {
        HostHelp,    // the host's help file went to the viewer
        ModulePage,  // the desktop was asked to open the module's page
        PageMissing, // no page for the topic: nothing could be shown
        PageRefused, // the desktop could not open the page
    };
    Shown shown = Shown::PageMissing;
    // The module's page, as a file path: the one opened or looked for
    // (empty when the host's help file went to the viewer).
    QString page;
    bool opened() const { return shown == Shown::HostHelp || shown == Shown::ModulePage; }
};

// The module's own page for a topic: host folder + "help/" + ModuleCode + ".htm".
QString ModuleHelpPage(const QString &moduleCode);

// Opens the module's help. When the host's help file (host folder +
// "telquazhelp.chm") exists and a viewer is there, the file
// "mk:@MSITStore:" + that path and the topic ModuleCode + ".htm" go to the
// help opener, as the host's other modules do: the default opener hands
// them to kchmviewer or xchm without waiting for it. Otherwise the module's
// page goes to the page opener as a file URL. Nothing is shown to the
// operator here: a services library has no windows, so the caller tells
// the operator when the outcome is not opened().
HelpOutcome ShowModuleHelp(const QString &moduleCode);

// Test seam: the help opener, which stands for an installed viewer and
// receives the host's help file and topic; an empty function goes back to
// the default opener. Returns the opener set before.
using HelpOpener = std::function<void(const QString &file, const QString &topic)>;
HelpOpener SetHelpOpener(HelpOpener opener);

// Test seam: the page opener, which receives the module page's file URL
// and answers whether the desktop took it; an empty function goes back to
// the desktop's own (QDesktopServices::openUrl). Returns the opener set
// before.
using HelpPageOpener = std::function<bool(const QUrl &page)>;
HelpPageOpener SetHelpPageOpener(HelpPageOpener opener);

// Hands the person to the host's person-information add-on
// "addons/PersonInfoBrowse.so" in the host folder: its export "Execute" gets
// nine C strings in the host's code page (GBK) after the window handle and
// the database kind, and shows its own window until it returns. The library
// stays loaded for the rest of the process. A missing library or export is
// ignored without a message.
void ShowPersonInfo(quintptr parentWindow, const QString &connectionString, int dbKind, const QString &userId,
                    const QString &systemCode, const QString &unitId, const QString &personId);

// The add-on's entry: window, database kind, connection string, system code,
// operator, two empty texts, unit, person.
extern "C" {
using PersonInfoExecute = void (*)(quintptr parentWindow, qint32 dbKind, const char *connectionString,
                                   const char *systemCode, const char *userId, const char *reserved1,
                                   const char *reserved2, const char *unitId, const char *personId);
}
