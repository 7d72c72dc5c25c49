#pragma once
// Services the module shares with the host's other modules.

#include <QString>
#include <QStringList>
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

// Opens the module's page in the host's help file: the file
// "mk:@MSITStore:" + host folder + "telquazhelp.chm" and the topic
// ModuleCode + ".htm" go to the help opener. The default opener hands them to
// a desktop CHM viewer (kchmviewer or xchm) when one is installed, without
// waiting for it; without a viewer nothing is shown. A missing file or page
// is the viewer's to report.
void ShowModuleHelp(const QString &moduleCode);

// Test seam: the opener that receives every help request; an empty function
// goes back to the default opener. Returns the opener set before.
using HelpOpener = std::function<void(const QString &file, const QString &topic)>;
HelpOpener SetHelpOpener(HelpOpener opener);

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
