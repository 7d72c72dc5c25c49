// The same batches leave the same rows on every engine: the demo unit made
// on the database file and on the PostgreSQL test server from one seed, the
// example batch saved on both through allowance-batch, then a second batch
// that places earlier records before some of the first batch's records (the
// engine relinks them), and every field of every row of GZU009 and of its
// archive compared between the two databases. And a person is his key as
// stored: two persons whose ids differ by a trailing blank stay two persons
// with records of their own, on both engines.

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "tools/hostdb/HostDb.h"

#include "tests/cli/BatchRun.h"
#include "tests/fixture/TestFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kStart = hostdb::kDemoStartDate;
const QString kEarlierStart = QStringLiteral("2008-01-01");
constexpr int kPersons = 80;

using batchrun::exampleBatch;
using batchrun::Run;
using batchrun::runBatch;

// A column's stored value as the engines must agree on it: a Yes/No as its
// truth (-1 on the file, 1 on servers), a number as a number, a text exactly
// (NULL and '' apart).
QString comparable(const QVariant &v, hostdb::ColumnType type)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (type) {
    case hostdb::ColumnType::YesNo:
        return v.toDouble() != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case hostdb::ColumnType::Integer:
    case hostdb::ColumnType::Number: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? db::numberText(d) : QStringLiteral("not a number: ") + v.toString();
    }
    case hostdb::ColumnType::Text:
        break;
    }
    return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
}

// Every row of a record table (or its archive), each as "column=value" for
// every column but those left out, sorted.
QStringList rowsOf(db::Connection &c, const QString &table, const QStringList &leftOut)
{
    const hostdb::Table &definition = hostdb::hostTable(table.endsWith(QLatin1Char('_')) ? table.chopped(1) : table);
    db::Query q(c, QStringLiteral("select * from ") + table);
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (const hostdb::Column &column : definition.columns) {
            if (leftOut.contains(column.name, Qt::CaseInsensitive) || !q.hasColumn(column.name))
                continue;
            cells << column.name + QLatin1Char('=') + comparable(q.value(column.name), column.type);
        }
        rows << cells.join(QLatin1Char('|'));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The columns of the first pair of rows that differ, for the failure text.
QString firstDifference(const QStringList &a, const QStringList &b)
{
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] == b[i])
            continue;
        const QStringList ca = a[i].split(QLatin1Char('|')), cb = b[i].split(QLatin1Char('|'));
        QStringList diff;
        for (qsizetype k = 0; k < std::min(ca.size(), cb.size()); ++k)
            if (ca[k] != cb[k])
                diff << ca[k] + QStringLiteral(" vs ") + cb[k];
        return QStringLiteral("row %1 (%2): %3").arg(i).arg(ca.value(0), diff.join(QStringLiteral(", ")));
    }
    return QStringLiteral("%1 rows vs %2 rows").arg(a.size()).arg(b.size());
}

} // namespace

class tst_EnginesAgree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void sameBatchesLeaveTheSameRows();
    void personKeysAsStored_data();
    void personKeysAsStored();

private:
    QString newDatabase(bool server, const QString &name);
    QString writeBatch(const QString &name, const QJsonObject &batch);

    QTemporaryDir m_dir;
};

void tst_EnginesAgree::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(QDir(fixture::binDir()).filePath(QStringLiteral("allowance-batch"))),
             "allowance-batch is not built");
    QVERIFY2(!fixture::pgConnInfo().isEmpty(), "the PostgreSQL test server is not running");
}

QString tst_EnginesAgree::newDatabase(bool server, const QString &name)
{
    return batchrun::demoDatabase(server, m_dir.path(), QStringLiteral("tst_enginesagree_"), name, kPersons);
}

QString tst_EnginesAgree::writeBatch(const QString &name, const QJsonObject &batch)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(QJsonDocument(batch).toJson());
    return path;
}

void tst_EnginesAgree::sameBatchesLeaveTheSameRows()
{
    const QString file = newDatabase(false, QStringLiteral("agree"));
    const QString server = newDatabase(true, QStringLiteral("agree"));

    // The example batch on both.
    const QJsonObject first = exampleBatch();
    QVERIFY(!first.isEmpty());
    const QString firstPath = writeBatch(QStringLiteral("first.json"), first);
    for (const QString &connection : {file, server}) {
        const Run r = runBatch({QStringLiteral("--connection"), connection, firstPath, QStringLiteral("--save")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));
    }

    // Persons the first batch gave a record without a predecessor (no
    // allowance before), candidates at the earlier date too: an earlier
    // record of theirs becomes the predecessor of the first batch's record.
    // And a person with a history, whose 2008 record the batch updates.
    QJsonObject probe = first;
    probe.insert(QStringLiteral("start_date"), kEarlierStart);
    const Run preview = runBatch({QStringLiteral("--connection"), file,
                                  writeBatch(QStringLiteral("probe.json"), probe), QStringLiteral("--json")});
    QVERIFY2(preview.exitCode == 0, qPrintable(preview.err));
    const QStringList candidates = batchrun::personIds(preview.out);
    QStringList chainHeads, withHistory;
    for (int i = 1; i <= kPersons; ++i) {
        const QString id = hostdb::demoPersonId(i);
        if (!candidates.contains(id))
            continue;
        if (hostdb::demoCase(i) == hostdb::DemoCase::NoAllowance)
            chainHeads << id;
        else if (hostdb::demoCase(i) == hostdb::DemoCase::InService && withHistory.isEmpty())
            withHistory << id;
    }
    QVERIFY2(!chainHeads.isEmpty() && !withHistory.isEmpty(), qPrintable(preview.out));
    {
        db::Connection c(file);
        db::Query heads(c, QStringLiteral("select count(*) as n from GZU009 where SSSS008='' and SSSS002 in (")
                               + db::quotedList(chainHeads) + QStringLiteral(")"));
        QCOMPARE(heads.integer(u"n"), qint64(chainHeads.size()));
    }

    QJsonObject second = probe;
    second.insert(QStringLiteral("persons"), QJsonArray::fromStringList(chainHeads + withHistory));
    const QString secondPath = writeBatch(QStringLiteral("second.json"), second);
    for (const QString &connection : {file, server}) {
        const Run r = runBatch({QStringLiteral("--connection"), connection, secondPath, QStringLiteral("--save")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));
    }

    // The earlier records became the predecessors on both engines: the
    // first batch's record of such a person follows the earlier one and was
    // changed once more by the relinking.
    for (const QString &connection : {file, server}) {
        db::Connection c(connection);
        for (const QString &id : std::as_const(chainHeads)) {
            db::Query later(c, QStringLiteral("select A.SSSS004, A.GZU009015, B.GZU009004 as PREVIOUSSTART from GZU009 A "
                                              "join GZU009 B on B.GUID=A.SSSS008 where A.SSSS002=")
                                   + db::quoted(id) + QStringLiteral(" and A.GZU009004=") + db::quoted(kStart));
            QVERIFY2(later.rowCount() == 1, qPrintable(connection + QLatin1Char(' ') + id));
            QCOMPARE(later.text(u"PREVIOUSSTART"), kEarlierStart);
            QCOMPARE(later.integer(u"SSSS004"), qint64(1));
        }
    }

    // Every field of every row, the operation time aside. Where the
    // engines must differ: nowhere in these tables (Yes/No compared as
    // truth, since the file keeps Jet's -1 and servers keep 1).
    const QStringList leftOut = {QStringLiteral("SSSS016")};
    db::Connection f(file), s(server);
    for (const QString &table : {QStringLiteral("GZU009"), QStringLiteral("GZU009_")}) {
        const QStringList onFile = rowsOf(f, table, leftOut);
        const QStringList onServer = rowsOf(s, table, leftOut);
        // The archive takes rows only when records are moved out; it may be
        // empty on both.
        QVERIFY2(table != QLatin1StringView("GZU009") || !onFile.isEmpty(), qPrintable(table));
        QVERIFY2(onFile == onServer, qPrintable(table + QStringLiteral(": ") + firstDifference(onFile, onServer)));
    }
}

void tst_EnginesAgree::personKeysAsStored_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("database file") << false;
    QTest::newRow("PostgreSQL") << true;
}

// Two persons whose ids differ only by a trailing blank: each gets his own
// new record, following his own stored record, listed once each.
void tst_EnginesAgree::personKeysAsStored()
{
    QFETCH(bool, server);
    const QString connection = newDatabase(server, QStringLiteral("twins"));
    const QString id = QStringLiteral("5200009001");
    const QString twin = id + QLatin1Char(' ');
    {
        db::Connection c(connection);
        db::Query d(c, QStringLiteral("select GGU009002 from GGU009 where SSSS001=") + db::quoted(hostdb::kUnitId)
                           + QStringLiteral(" order by GGU009001"));
        const QString department = d.text(0).trimmed();
        int k = 0;
        for (const QString &person : {id, twin}) {
            ++k;
            hostdb::insert(c, hostdb::person(person, QStringLiteral("同名%1").arg(k), department, 900 + k));
            hostdb::insert(c, hostdb::onPost(person, 1, QStringLiteral("2009-01"), hostdb::kOnPostServing));
            hostdb::insert(c, hostdb::grade(person, 1, QStringLiteral("2009-01-01"),
                                            QStringLiteral("00000_GGSSYS009_001002007")));
            hostdb::insert(c, hostdb::allowance(person, 1, QStringLiteral("2009-01-01"), hostdb::kReasonManual,
                                                hostdb::kStateFinal)
                                  .set(u"GZU009021", 300 + k)
                                  .set(u"SSSS007", 1));
        }
    }
    QJsonObject batch = exampleBatch();
    batch.insert(QStringLiteral("persons"), QJsonArray{id, twin});
    const Run r = runBatch({QStringLiteral("--connection"), connection, writeBatch(QStringLiteral("twins.json"), batch),
                            QStringLiteral("--save"), QStringLiteral("--json")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));

    QStringList listed = batchrun::personIds(r.out);
    listed.sort();
    QCOMPARE(listed, (QStringList{id, twin}));

    db::Connection c(connection);
    int k = 0;
    for (const QString &person : {id, twin}) {
        ++k;
        db::Query q(c, QStringLiteral("select A.SSSS003, A.SSSS004, A.SSSS007, A.GUID, B.GZU009021 as BEFOREVALUE "
                                      "from GZU009 A left join GZU009 B on B.GUID=A.SSSS008 where A.SSSS002=")
                           + db::quoted(person) + QStringLiteral(" order by A.SSSS003"));
        QCOMPARE(q.rowCount(), 2);
        q.next();
        // The new record: written once, current, after the person's own.
        QCOMPARE(q.integer(u"SSSS003"), qint64(2));
        QCOMPARE(q.integer(u"SSSS004"), qint64(0));
        QVERIFY(q.boolean(u"SSSS007"));
        QCOMPARE(q.text(u"GUID"), person + QLatin1Char('2'));
        QCOMPARE(q.integer(u"BEFOREVALUE"), qint64(300 + k));
    }
}

QTEST_GUILESS_MAIN(tst_EnginesAgree)
#include "tst_enginesagree.moc"
