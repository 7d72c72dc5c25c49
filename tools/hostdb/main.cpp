// hostdb: creates the host's schema and fills a demo unit.
//
//   hostdb --sqlite FILE [--persons N] [--seed S] [--force]
//   hostdb --postgres CONNINFO [--persons N] [--seed S] [--force]
//
// An existing database file, or a PostgreSQL database that already holds
// host tables, is only replaced with --force.

#include "tools/hostdb/HostDb.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// Every line printed through here is UTF-8 followed by a newline on stdout, so the summary and the
// table of counts come out one line each.
void say(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// Writes the message to stderr with the "hostdb: " prefix and hands back the exit code, so callers
// can write "return fail(...)". The codes used are 2 for bad arguments, 3 for a database that
// already exists, and 1 for database errors.
int fail(const QString &text, int code)
{
    std::fputs(("hostdb: " + text + '\n').toUtf8().constData(), stderr);
    return code;
}

// An empty database file: the database layer opens only existing files.
QString prepareFile(const QString &file, bool force, QString &error)
{
    // All paths below use the absolute file path, so the file that is removed, the one created and
    // the one named in the returned text are always the same.
    const QFileInfo info(file);
    if (info.exists()) {
        if (!force) {
            error = QStringLiteral("%1 already exists; use --force to replace it").arg(file);
            return {};
        }
        // The main file and its "-wal", "-shm" and "-journal" companions are each removed. That
        // way no leftover journal state sits beside the new empty file. A companion that is absent
        // is skipped, but any that cannot be removed stops the run.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            const QString path = info.absoluteFilePath() + QLatin1StringView(suffix);
            if (QFile::exists(path) && !QFile::remove(path)) {
                error = QStringLiteral("cannot remove %1").arg(path);
                return {};
            }
        }
    }
    // Opening write-only creates the file, or truncates it when it exists, and closing it at once
    // leaves a zero-byte file.
    QFile empty(info.absoluteFilePath());
    if (!empty.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot create %1: %2").arg(file, empty.errorString());
        return {};
    }
    empty.close();
    // This text always starts with a fixed prefix, so it is never empty. The caller therefore
    // treats an empty return as failure, with the reason in error.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + info.absoluteFilePath();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hostdb"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates the host database and fills a demo unit."));
    parser.addHelpOption();
    const QCommandLineOption sqlite(QStringLiteral("sqlite"), QStringLiteral("Database file to create."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption postgres(QStringLiteral("postgres"),
                                      QStringLiteral("PostgreSQL database (libpq text or postgresql:// URI)."),
                                      QStringLiteral("CONNINFO"));
    const QCommandLineOption persons(QStringLiteral("persons"), QStringLiteral("Persons of the demo unit (300)."),
                                     QStringLiteral("N"), QStringLiteral("300"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the demo data (1)."),
                                  QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Replace an existing database."));
    parser.addOptions({sqlite, postgres, persons, seed, force});
    parser.process(app);

    // True when both options are given or neither is, so exactly one engine must be chosen.
    if (parser.isSet(sqlite) == parser.isSet(postgres))
        return fail(QStringLiteral("give either --sqlite FILE or --postgres CONNINFO (see --help)"), 2);
    bool ok = false;
    hostdb::DemoOptions options;
    options.persons = parser.value(persons).toInt(&ok);
    // toInt clears ok on text that is not a number. Negative counts are rejected separately, so 0
    // persons passes.
    if (!ok || options.persons < 0)
        return fail(QStringLiteral("--persons takes a whole number of 0 or more"), 2);
    options.seed = parser.value(seed).toULongLong(&ok);
    if (!ok)
        return fail(QStringLiteral("--seed takes a whole number of 0 or more"), 2);

    try {
        QString connectionString;
        if (parser.isSet(sqlite)) {
            QString error;
            connectionString = prepareFile(parser.value(sqlite), parser.isSet(force), error);
            // Needs prepareFile's contract that only failure returns an empty string.
            if (connectionString.isEmpty())
                return fail(error, 3);
        } else {
            connectionString = parser.value(postgres);
        }

        db::Connection connection(connectionString);
        // Only PostgreSQL is checked here. On the file engine, prepareFile has already left an
        // empty file or stopped the run.
        if (connection.engine() == db::Engine::PostgreSql && hostdb::hasSchema(connection)) {
            if (!parser.isSet(force))
                return fail(QStringLiteral("the database already holds host tables; use --force to replace them"), 3);
            // The old tables are dropped before createSchema runs, because it creates every table.
            hostdb::dropSchema(connection);
        }

        // The timer starts after the connection is open, so the time shown covers only creating
        // the schema and filling the demo data.
        QElapsedTimer timer;
        timer.start();
        hostdb::createSchema(connection);
        const hostdb::DemoCounts counts = hostdb::fillDemoUnit(connection, options);
        const qint64 ms = timer.elapsed();

        // The milliseconds are shown as seconds with one decimal, for example 2345 ms becomes
        // "2.3".
        say(QStringLiteral("Demo unit %1: %2 persons, seed %3, made in %4 s on %5.")
                .arg(hostdb::kUnitId)
                .arg(options.persons)
                .arg(options.seed)
                .arg(double(ms) / 1000.0, 0, 'f', 1)
                .arg(db::engineName(connection.engine())));
        // The table name is left-aligned in 8 characters and the row count right-aligned in 8. For
        // example, a table "AB" with 12 rows prints as "  AB              12".
        for (const auto &[table, rows] : counts)
            say(QStringLiteral("  %1 %2").arg(table, -8).arg(rows, 8));
        say(QStringLiteral("Connection string: %1").arg(connectionString));
        return 0;
    } catch (const db::DbError &e) {
        return fail(e.text(), 1);
    }
}
