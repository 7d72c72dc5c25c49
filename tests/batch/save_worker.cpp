// A saver in a process of its own, for the tests of saves that die half-way
// and of two operators saving at the same time. It loads a batch into the
// small sheet, computes it and saves it as the main window does: one
// transaction, the table locked for writing, the compiler's save, commit on
// success and rollback otherwise.
//
//   save_worker save|hang --db CONNECTION [--reason CODE] [--amount N]
//               [--hang-after N] [--wait] PERSON...
//   save_worker undo-hang --db CONNECTION --batch ID [--hang-after N]
//
// undo-hang undoes the journal's entry ID as the windows do and stops for
// good inside the undo's N-th statement, as hang does for a save.
//
// PERSON is "{id}|{name}|{department}". Lines on standard output:
//   LOADED      the sheet is loaded and computed
//   WRITES n    hang: writing statements sent so far, then
//   READY       hang: the save stops inside its N-th statement for good
//   OK          save: committed
//   FAILED ...  save: rolled back, with the reason
//   ERROR ...   the batch could not even be loaded (exit code 2)
// With --wait the save begins only after a line on standard input, so that
// two workers can load the same state and then race for the table.

#include "batch/BatchUndo.h"
#include "batch/uGridOppClassPub_Jt.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "grid/SheetGrid.h"
#include "tools/hostdb/HostDb.h"

#include "tests/batch/SheetFixture.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

bool isWrite(const QString &statement)
{
    const QString s = statement.trimmed();
    for (const char *verb : {"insert", "update", "delete"})
        if (s.startsWith(QLatin1StringView(verb), Qt::CaseInsensitive))
            return true;
    return false;
}

// Stops inside statement number `stopAt`, after telling the parent how many
// writes went before it, and stays there until the process is killed.
void hangAtStatement(int stopAt)
{
    db::Connection::setStatementHook([stopAt, seen = 0, writes = 0](const QString &statement) mutable {
        if (isWrite(statement))
            ++writes;
        if (++seen < stopAt)
            return;
        say(QStringLiteral("WRITES %1").arg(writes));
        say(QStringLiteral("READY"));
        for (;;)
            pause();
    });
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("save or hang"));
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("Connection string."), QStringLiteral("text"));
    const QCommandLineOption reasonOption(QStringLiteral("reason"), QStringLiteral("Change reason code."),
                                          QStringLiteral("code"), hostdb::kReasonStandard);
    const QCommandLineOption amountOption(QStringLiteral("amount"), QStringLiteral("New 岗位津贴."),
                                          QStringLiteral("number"), QStringLiteral("500"));
    const QCommandLineOption hangOption(QStringLiteral("hang-after"), QStringLiteral("Statement to stop in."),
                                        QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption waitOption(QStringLiteral("wait"), QStringLiteral("Wait for a line before saving."));
    const QCommandLineOption batchOption(QStringLiteral("batch"), QStringLiteral("Journal entry to undo."),
                                         QStringLiteral("id"));
    parser.addOptions({dbOption, reasonOption, amountOption, hangOption, waitOption, batchOption});
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.value(0) == QLatin1StringView("undo-hang")) {
        if (!parser.isSet(dbOption) || !parser.isSet(batchOption)) {
            say(QStringLiteral("ERROR usage: save_worker undo-hang --db CONNECTION --batch ID"));
            return 2;
        }
        try {
            db::Connection connection(parser.value(dbOption));
            const int dbKind = connection.engine() == db::Engine::Sqlite ? 2 : 1;
            hangAtStatement(parser.value(hangOption).toInt());
            BatchUndo undo(connection, dbKind, QStringLiteral("system"));
            undo.Run(parser.value(batchOption).toLongLong());
        } catch (const std::exception &e) {
            say(QStringLiteral("ERROR ") + QString::fromUtf8(e.what()));
            return 2;
        }
        say(QStringLiteral("ERROR the undo ended before statement ") + parser.value(hangOption));
        return 2;
    }
    if (args.size() < 2 || (args.first() != QLatin1StringView("save") && args.first() != QLatin1StringView("hang"))
        || !parser.isSet(dbOption)) {
        say(QStringLiteral("ERROR usage: save_worker save|hang --db CONNECTION PERSON..."));
        return 2;
    }
    const bool hang = args.first() == QLatin1StringView("hang");
    const QString grade = hostdb::codeValue(QStringLiteral("GGSSYS009"), QStringLiteral("001002007"));

    std::unique_ptr<db::Connection> connection;
    SheetGrid grid;
    std::unique_ptr<TGridCompileClass_Jt> compiler;
    TNamedList persons;
    try {
        connection = std::make_unique<db::Connection>(parser.value(dbOption));
        const int dbKind = connection->engine() == db::Engine::Sqlite ? 2 : 1;
        sheetfixture::layOut(grid);
        compiler = std::make_unique<TGridCompileClass_Jt>(*connection, hostdb::kUnitId, QStringLiteral("system"),
                                                          &grid, 0, 4, QStringLiteral("变动前"),
                                                          QStringLiteral("变动后"), dbKind);
        for (const QString &text : args.mid(1)) {
            const QStringList parts = text.split(QLatin1Char('|'));
            if (parts.size() != 3) {
                say(QStringLiteral("ERROR person ") + text);
                return 2;
            }
            TNamedList one = sheetfixture::selection({{parts[0], parts[1], parts[2], grade}});
            persons.append(one.name(0), one.valueAt(0), one.takeObject(0));
        }
        compiler->StartDate = QStringLiteral("2010-10-01");
        compiler->ReasonCode = parser.value(reasonOption);
        compiler->ChangeBasis = QStringLiteral("批量维护");
        compiler->ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
        compiler->AdjustValues.append(grade + QStringLiteral(".GZU009021"), parser.value(amountOption));
        compiler->LoadPersons(persons, compiler->StartDate);
        compiler->ComputeAdjustments(persons.count());
    } catch (const std::exception &e) {
        say(QStringLiteral("ERROR ") + QString::fromUtf8(e.what()));
        return 2;
    }
    say(QStringLiteral("LOADED"));

    if (parser.isSet(waitOption)) {
        std::string line;
        std::getline(std::cin, line);
    }

    bool saved = false;
    QString reason = QStringLiteral("the save reported failure");
    try {
        db::Transaction transaction(*connection);
        connection->lockForWriting(QStringLiteral("GZU009"));
        if (hang) {
            hangAtStatement(parser.value(hangOption).toInt());
        }
        if (compiler->SaveRecords(persons.count(), QStringLiteral("GZU009"))) {
            transaction.commit();
            saved = true;
        }
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    if (hang) {
        // The save ended before the statement to stop in.
        say(QStringLiteral("ERROR the save ended before statement ") + parser.value(hangOption));
        return 2;
    }
    say(saved ? QStringLiteral("OK") : QStringLiteral("FAILED ") + reason);
    return 0;
}
