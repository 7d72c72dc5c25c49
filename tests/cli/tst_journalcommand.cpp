// allowance-batch and the batch journal, run as the built program on the
// database file and on the PostgreSQL test server: --save names each unit's
// journal entry; --batches lists the entries newest first, of one unit when
// asked; --undo previews by default and writes nothing, --undo --save puts
// the allowance table back; an undo that fails is rolled back with exit 1;
// an unknown or undone entry and malformed options are bad input (exit 2).

#include "batch/BatchJournal.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "tools/hostdb/HostDb.h"

#include "tests/batch/SheetFixture.h"
#include "tests/cli/BatchRun.h"
#include "tests/fixture/TestFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using batchrun::Run;
using batchrun::runBatch;

// What an undo does not put back: versions, change stamps, operator, time.
const QStringList kStamps = {QStringLiteral("SSSS004"), QStringLiteral("SSSS005"), QStringLiteral("SSSS013"),
                             QStringLiteral("SSSS015"), QStringLiteral("SSSS016")};

// Snapshots the allowance table as sorted text rows so two snapshots compare with ==: each row
// joins its column values with '|', skipping the kStamps columns (matched case-insensitively), and
// writes NULL as "<null>" so a NULL never equals an empty text. Sorting removes any dependence on
// the order the engine returns rows in. Columns come in the order the select gives them, so
// snapshots of the same table line up cell by cell.
QStringList allowances(db::Connection &c)
{
    db::Query q(c, QStringLiteral("select * from GZU009"));
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            if (!kStamps.contains(q.columnName(i), Qt::CaseInsensitive))
                cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.text(i));
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

// Parses the program's standard output as one JSON object; if the output is not a JSON object,
// object() yields an empty object, so the later lookups give undefined values and the comparisons
// fail rather than crash.
QJsonObject json(const Run &r)
{
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

} // namespace

// Every test function runs once per engine: the global data row "server" picks the database file
// or the server, and each helper that makes a database reads it with QFETCH_GLOBAL.
class tst_JournalCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();

    void saveListAndUndo();
    void failedUndoIsRolledBack();
    void badInput_data();
    void badInput();

private:
    QString newDatabase(const QString &name);
    QString batchFile();

    // Holds the files of the whole run, including the database files newDatabase makes.
    QTemporaryDir m_dir;
};

// Global data: each test function below runs first on the database file, then on the server.
void tst_JournalCommand::initTestCase_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("database file") << false;
    QTest::newRow("server") << true;
}

// Stops the whole run before any database is made if the directory could not be created or the
// program is missing.
void tst_JournalCommand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(QDir(fixture::binDir()).filePath(QStringLiteral("allowance-batch"))),
             "allowance-batch is not built");
}

// Makes a fresh demo unit of 40 persons; it reads the global "server" column, so it may only be
// called from inside a test function while a global data row is current.
QString tst_JournalCommand::newDatabase(const QString &name)
{
    QFETCH_GLOBAL(bool, server);
    return batchrun::demoDatabase(server, m_dir.path(), QStringLiteral("tst_journalcommand_"), name, 40);
}

QString tst_JournalCommand::batchFile()
{
    return batchrun::exampleBatchPath();
}

// The steps depend on each other in this order: snapshot, empty list, save, list, text list, undo
// preview, undo with save, second undo. Journal id 1 is expected throughout because the database
// is new and the save makes its first entry.
void tst_JournalCommand::saveListAndUndo()
{
    QFETCH_GLOBAL(bool, server);
    // One name per engine, so the two runs never share a database.
    const QString connection = newDatabase(server ? QStringLiteral("undo_pg") : QStringLiteral("undo_file"));
    QStringList initial;
    {
        db::Connection c(connection);
        initial = allowances(c);
    }
    // Nothing saved yet: an empty list.
    const Run none = runBatch({QStringLiteral("--connection"), connection, QStringLiteral("--batches"), QStringLiteral("--json")});
    QCOMPARE(none.exitCode, 0);
    QVERIFY(json(none).value(QStringLiteral("batches")).toArray().isEmpty());

    const Run saved = runBatch({QStringLiteral("--connection"), connection, batchFile(), QStringLiteral("--save"),
                                QStringLiteral("--json")});
    QCOMPARE(saved.exitCode, 0);
    const QJsonObject unit = json(saved).value(QStringLiteral("units")).toArray().at(0).toObject();
    QCOMPARE(unit.value(QStringLiteral("journal_id")).toInteger(), 1);
    // These counts tie the later steps together: the preview must list newOnes + updated persons
    // and the undo must report the same number, e.g. 30 new and 5 updated give 35.
    const int newOnes = unit.value(QStringLiteral("new")).toInt();
    const int updated = unit.value(QStringLiteral("updated")).toInt();
    QVERIFY(newOnes > 0);
    QStringList afterSave;
    {
        db::Connection c(connection);
        afterSave = allowances(c);
    }
    // Without a change here, the later check that the undo restores the initial snapshot would
    // prove nothing.
    QVERIFY(afterSave != initial);

    const Run list = runBatch({QStringLiteral("--connection"), connection, QStringLiteral("--batches"),
                               QStringLiteral("--unit"), hostdb::kUnitId, QStringLiteral("--json")});
    QCOMPARE(list.exitCode, 0);
    const QJsonArray batches = json(list).value(QStringLiteral("batches")).toArray();
    QCOMPARE(batches.size(), 1);
    const QJsonObject entry = batches.at(0).toObject();
    QCOMPARE(entry.value(QStringLiteral("id")).toInteger(), 1);
    QCOMPARE(entry.value(QStringLiteral("new")).toInt(), newOnes);
    QCOMPARE(entry.value(QStringLiteral("updated")).toInt(), updated);
    QCOMPARE(entry.value(QStringLiteral("start_date")).toString(), QStringLiteral("2010-10-01"));
    QCOMPARE(entry.value(QStringLiteral("basis")).toString(), QStringLiteral("黔人社发〔2011〕12号"));
    QCOMPARE(entry.value(QStringLiteral("state")).toString(), QStringLiteral("saved"));
    QCOMPARE(entry.value(QStringLiteral("reason")).toString(), hostdb::kReasonStandard);
    QCOMPARE(entry.value(QStringLiteral("reason_name")).toString(), QStringLiteral("工资调标"));
    // The text names the reason and gives the sums as the window does.
    const Run text = runBatch({QStringLiteral("--connection"), connection, QStringLiteral("--batches")});
    QCOMPARE(text.exitCode, 0);
    const QStringList line = text.out.split(QLatin1Char('\n')).value(1).split(QLatin1Char('\t'));
    QCOMPARE(line.value(4), QStringLiteral("工资调标"));
    // The totals must match the JSON ones formatted with two decimals, e.g. 1234.5 appears as
    // "1234.50".
    QCOMPARE(line.value(9), QString::number(entry.value(QStringLiteral("total_before")).toDouble(), 'f', 2));
    QCOMPARE(line.value(10), QString::number(entry.value(QStringLiteral("total_after")).toDouble(), 'f', 2));
    QCOMPARE(line.value(11), QStringLiteral("已保存"));
    // The only entry belongs to kUnitId, so asking for the neighbour unit must list nothing.
    const Run other = runBatch({QStringLiteral("--connection"), connection, QStringLiteral("--batches"),
                                QStringLiteral("--unit"), hostdb::kNeighbourUnitId, QStringLiteral("--json")});
    QVERIFY(json(other).value(QStringLiteral("batches")).toArray().isEmpty());

    // The preview writes nothing.
    const Run preview = runBatch({QStringLiteral("--connection"), connection, QStringLiteral("--undo"),
                                  QStringLiteral("1"), QStringLiteral("--json")});
    QCOMPARE(preview.exitCode, 0);
    const QJsonObject previewed = json(preview);
    QCOMPARE(previewed.value(QStringLiteral("mode")).toString(), QStringLiteral("preview"));
    const QJsonObject previewUnit = previewed.value(QStringLiteral("units")).toArray().at(0).toObject();
    QCOMPARE(previewUnit.value(QStringLiteral("status")).toString(), QStringLiteral("previewed"));
    // The preview lists one person per record the save created or updated.
    QCOMPARE(previewUnit.value(QStringLiteral("persons")).toArray().size(), newOnes + updated);
    // Its text says what the state would be, not that it is.
    const Run previewText = runBatch({QStringLiteral("--connection"), connection, QStringLiteral("--undo"),
                                      QStringLiteral("1")});
    QCOMPARE(previewText.exitCode, 0);
    QVERIFY2(previewText.out.trimmed().endsWith(QStringLiteral("撤销后的批次状态：已撤销（预览，未写入）")),
             qPrintable(previewText.out));
    {
        // After the preview, both the rows and the journal entry's state must be exactly as the
        // save left them.
        db::Connection c(connection);
        QCOMPARE(allowances(c), afterSave);
        QCOMPARE(BatchJournal::Find(c, 1)->EntryState, BatchJournal::State::Saved);
    }

    // --user becomes the undo operator stored in the journal entry, checked below.
    const Run undo = runBatch({QStringLiteral("--connection"), connection, QStringLiteral("--undo"),
                               QStringLiteral("1"), QStringLiteral("--save"), QStringLiteral("--json"),
                               QStringLiteral("--user"), QStringLiteral("undoer")});
    QCOMPARE(undo.exitCode, 0);
    const QJsonObject undoUnit = json(undo).value(QStringLiteral("units")).toArray().at(0).toObject();
    QCOMPARE(undoUnit.value(QStringLiteral("status")).toString(), QStringLiteral("saved"));
    QCOMPARE(undoUnit.value(QStringLiteral("state")).toString(), QStringLiteral("undone"));
    QCOMPARE(undoUnit.value(QStringLiteral("journal_id")).toInteger(), 1);
    QCOMPARE(undoUnit.value(QStringLiteral("undone")).toInt(), newOnes + updated);
    {
        db::Connection c(connection);
        // Equal to the first snapshot with only the stamp columns ignored: the undo restores
        // content but not versions, stamps, operator or time.
        QCOMPARE(allowances(c), initial);
        const BatchJournal::Entry e = *BatchJournal::Find(c, 1);
        QCOMPARE(e.EntryState, BatchJournal::State::Undone);
        QCOMPARE(e.UndoOperator, QStringLiteral("undoer"));
    }

    // Undone once: bad input, nothing written.
    const Run again = runBatch({QStringLiteral("--connection"), connection, QStringLiteral("--undo"),
                                QStringLiteral("1"), QStringLiteral("--save")});
    QCOMPARE(again.exitCode, 2);
    QVERIFY2(again.err.contains(QStringLiteral("不能再次撤销")), qPrintable(again.err));
}

// Removing the archive under its expected name makes the undo fail after it has started; the test
// expects exit 1, a status line saying the work was rolled back, and the table and the journal
// entry exactly as the save left them.
void tst_JournalCommand::failedUndoIsRolledBack()
{
    QFETCH_GLOBAL(bool, server);
    const QString connection = newDatabase(server ? QStringLiteral("failed_pg") : QStringLiteral("failed_file"));
    QCOMPARE(runBatch({QStringLiteral("--connection"), connection, batchFile(), QStringLiteral("--save")}).exitCode, 0);
    QStringList afterSave;
    {
        db::Connection c(connection);
        afterSave = allowances(c);
        // Without its archive a record cannot be deleted as by hand.
        c.execute(QStringLiteral("ALTER TABLE GZU009_ RENAME TO GZU009_GONE"));
    }
    const Run undo = runBatch({QStringLiteral("--connection"), connection, QStringLiteral("--undo"),
                               QStringLiteral("1"), QStringLiteral("--save")});
    // Exit 1 marks a failed run, distinct from exit 2 for rejected input.
    QCOMPARE(undo.exitCode, 1);
    QVERIFY2(undo.out.contains(QStringLiteral("失败（已回滚）")), qPrintable(undo.out));
    db::Connection c(connection);
    // The archive gets its name back before the checks, so the database is whole again.
    c.execute(QStringLiteral("ALTER TABLE GZU009_GONE RENAME TO GZU009_"));
    QCOMPARE(allowances(c), afterSave);
    QCOMPARE(BatchJournal::Find(c, 1)->EntryState, BatchJournal::State::Saved);
}

// Each row gives the arguments after --connection and a fragment the error output must contain.
void tst_JournalCommand::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("unknown entry") << QStringList{QStringLiteral("--undo"), QStringLiteral("99")}
                                   << QStringLiteral("不存在");
    QTest::newRow("not a number") << QStringList{QStringLiteral("--undo"), QStringLiteral("x1")}
                                  << QStringLiteral("--undo \"x1\"");
    QTest::newRow("list with save") << QStringList{QStringLiteral("--batches"), QStringLiteral("--save")}
                                    << QStringLiteral("--batches");
    QTest::newRow("both") << QStringList{QStringLiteral("--batches"), QStringLiteral("--undo"), QStringLiteral("1")}
                          << QStringLiteral("只能选一个");
    // An undo given a batch file path as well.
    QTest::newRow("undo with file") << QStringList{QStringLiteral("--undo"), QStringLiteral("1"), QStringLiteral("b.json")}
                                    << QStringLiteral("不带批量文件");
}

void tst_JournalCommand::badInput()
{
    QFETCH_GLOBAL(bool, server);
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    // One database per engine, made on the first row that needs it and kept in this static hash
    // for the remaining rows, since every row is a command that must be rejected with exit 2.
    static QHash<bool, QString> connections;
    if (!connections.contains(server))
        connections.insert(server, newDatabase(server ? QStringLiteral("bad_pg") : QStringLiteral("bad_file")));
    const Run r = runBatch(QStringList{QStringLiteral("--connection"), connections.value(server)} + arguments);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    // A rejected command writes only to the error stream.
    QVERIFY(r.out.isEmpty());
}

QTEST_MAIN(tst_JournalCommand)
#include "tst_journalcommand.moc"
