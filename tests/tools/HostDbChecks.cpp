/*
 * Qt Test checks for the host-database tool. Each check builds a database with freshDatabase and
 * createSchema, fills it with builder rows, the dictionary or a seeded demo unit, and then queries
 * it through db::Query the way the module does. Helpers in the anonymous namespace rebuild the
 * module's own statements: the wizard's candidate query and admission check, and the mapping from
 * field type code to kind. They also provide an order-independent digest for comparing two demos.
 * schemaDatabase keeps one schema-only database per name, so all data rows of a test function
 * share that database and its rows. The last check runs the built hostdb executable as a separate
 * process.
 */
#include "tests/tools/HostDbChecks.h"

#include "tests/fixture/TestFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "db/Transaction.h"
#include "tools/hostdb/HostDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

using namespace hostdb;

using Builder = std::function<Row()>;
// Lets QTest::addColumn<Builder> and QFETCH carry a row-producing function as test data, so each
// builderDefaults row can hold its own construction lambda.
Q_DECLARE_METATYPE(Builder)

namespace {

// Columns that every record table carries: GUID plus SSSS001 to SSSS023, 24 names in all.
// schemaHoldsWhatTheModuleReads appends them to a row's own columns when the row is marked as a
// record table.
const QString kCommon = QStringLiteral(
    "GUID,SSSS001,SSSS002,SSSS003,SSSS004,SSSS005,SSSS006,SSSS007,SSSS008,SSSS009,SSSS010,SSSS011,SSSS012,"
    "SSSS013,SSSS014,SSSS015,SSSS016,SSSS017,SSSS018,SSSS019,SSSS020,SSSS021,SSSS022,SSSS023");

// Opens a connection only to create the schema and fill the demo unit. It returns the same string
// so the caller can open its own connection once this local one has gone out of scope.
QString makeDemo(const QString &connectionString, int persons, std::uint64_t seed)
{
    db::Connection conn(connectionString);
    createSchema(conn);
    fillDemoUnit(conn, {persons, seed});
    return connectionString;
}

// A digest of every row of every host table, independent of row order.
QByteArray digest(db::Connection &conn)
{
    // Tables, column names and rows are each sorted before hashing, so neither listing order nor
    // row order nor column case changes the result. A row with columns b=2 and A=1 becomes
    // "A=1|B=2". Each table's name is hashed ahead of its rows, so moving rows between tables
    // changes the digest.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList tables = allTableNames();
    tables.sort();
    for (const QString &table : tables) {
        db::Query q(conn, QStringLiteral("Select * from ") + table);
        QStringList names;
        for (int i = 0; i < q.columnCount(); ++i)
            names << q.columnName(i).toUpper();
        names.sort();
        QStringList rows;
        // Each row is flattened to NAME=text cells in sorted column order. Identical rows stay
        // separate entries, so duplicates count toward the digest.
        for (; !q.eof(); q.next()) {
            QStringList cells;
            for (const QString &name : names)
                cells << name + QLatin1Char('=') + q.text(name);
            rows << cells.join(QLatin1Char('|'));
        }
        rows.sort();
        hash.addData(table.toUtf8());
        hash.addData(rows.join(QLatin1Char('\n')).toUtf8());
    }
    return hash.result();
}

// Drops the first two characters and parses the rest: an id like XY42 gives 42. A non-numeric
// remainder gives 0. admissionChecks uses the result as the index for demoCase.
int personIndex(const QString &personId)
{
    return personId.mid(2).toInt();
}

// The candidate query of the selection wizard, as the module sends it.
QString candidateQuery(const QString &startDate)
{
    // %1 is the month prefix of the start date ("2010-10-01" gives "2010-10"), compared with the
    // on-post month GGU003001. %2 is the full date, compared with the grade date GGU004009. %3 is
    // the unit.
    const QString month = db::quoted(startDate.left(7));
    const QString date = db::quoted(startDate);
    const QString unit = db::quoted(kUnitId);
    // For each person the statement takes the on-post row with the latest month on or before %1,
    // and the grade row with the latest date on or before %2; ties go to the highest SSSS003.
    // Because these are inner joins, a person lacking either row drops out. The result keeps only
    // on-post statuses matching the LIKE pattern and is ordered by GGU009001, then GGU002001. A
    // single multi-argument arg call fills %1 to %3 in one pass, so a % inside a quoted value is
    // never taken as a placeholder.
    return QStringLiteral(
               " Select GGU002.SSSS002 as SSSS002,GGU002001,GGU002002,GGU002003,GGU009001,GGU002013,GGU004010  from "
               "GGU002,GGU009,( Select SSSS002,GGU003002  from GGU003  where SSSS003=( Select top 1 AA.SSSS003  from "
               "GGU003 as AA where AA.SSSS002=GGU003.SSSS002 and AA.GGU003001<=%1 order by AA.GGU003001 "
               "desc,AA.SSSS003 desc) AND SSSS001=%3) as ZG,( Select SSSS002,GGU004010  from GGU004  where "
               "SSSS003=( Select top 1 AA.SSSS003  from GGU004 as AA where AA.SSSS002=GGU004.SSSS002 and "
               "AA.GGU004009<=%2 order by AA.GGU004009 desc,AA.SSSS003 desc) AND SSSS001=%3) as Zj Where "
               "GGU002.SSSS002=ZG.SSSS002  and GGU002.SSSS002=ZJ.SSSS002 and GGU002.GGU002002=GGU009.GGU009002 and "
               "GGU002.SSSS001=GGU009.SSSS001 and ZG.GGU003002 LIKE '00000_GGSSYS003_001%' and GGU002.SSSS001=%3 "
               "order by GGU009001,GGU002001")
        .arg(month, date, unit);
}

// Keeps the query's order and any duplicates, so candidatesAtStartDate can detect a person who is
// returned twice. Ids are trimmed before they are compared with demo ids.
QStringList candidates(db::Connection &conn, const QString &startDate)
{
    QStringList ids;
    for (db::Query q(conn, candidateQuery(startDate)); !q.eof(); q.next())
        ids << q.text(u"SSSS002").trimmed();
    return ids;
}

// The admission check of the wizard: 0 admitted, 1 same reason final, 2 later final.
int admission(db::Connection &conn, const QString &personId, const QString &startDate, const QString &reason)
{
    // Step one looks for a record with exactly this person, start date and reason. If that record
    // is in kStateFinal the result is 1 at once. Otherwise its SSSS003 becomes the cut-off for
    // step two.
    db::Query same(conn, QStringLiteral(" Select top 1 SSSS002,SSSS009,SSSS003 from GZU009 where SSSS002=%1 and "
                                        "GZU009004=%2 and GZU009005=%3")
                             .arg(db::quoted(personId), db::quoted(startDate), db::quoted(reason)));
    // With no same record, the cut-off "0" makes every same-date record with a positive number
    // count as later.
    QString seq = QStringLiteral("0");
    if (!same.isEmpty()) {
        if (same.text(u"SSSS009").trimmed() == kStateFinal)
            return 1;
        seq = QString::number(same.integer(u"SSSS003"));
    }
    // Any record in the final-state literal that is dated after the start date, or on the same
    // date with a higher SSSS003, gives 2. Example: a draft #3 found in step one, plus a final #4
    // on the same date, gives 2.
    db::Query later(conn, QStringLiteral(" Select top 1 SSSS002 from GZU009 where SSSS002=%1 and ((GZU009004>%2) or "
                                         "(GZU009004=%2 and SSSS003>%3)) and SSSS009='00000_GGSSYS002_004'")
                              .arg(db::quoted(personId), db::quoted(startDate), seq));
    return later.isEmpty() ? 0 : 2;
}

// DataKind of a field type code, as the module derives it.
int dataKind(const QString &typeCode)
{
    // The last three characters index the table. "00000_GGSSYS010_003" gives 3, which maps to
    // kinds[3]=2. That is the type code builderDefaults expects for a FieldType::Decimal
    // definition. Values outside 1..12, and non-digit endings (toInt gives 0), map to 0, so
    // kinds[0] is never read.
    static const int kinds[] = {0, 0, 1, 2, 3, 5, 7, 4, 6, 8, 9, 11, 10};
    const int n = typeCode.right(3).toInt();
    return n >= 1 && n <= 12 ? kinds[n] : 0;
}

} // namespace

QString HostDbChecks::schemaDatabase(const QString &name)
{
    // operator[] inserts an empty string on the first lookup of a name, and empty means not yet
    // created. The schema is therefore built once per name, and later calls get the same database
    // together with any rows earlier checks inserted.
    QString &database = m_schemaDatabases[name];
    if (database.isEmpty()) {
        database = freshDatabase(name);
        db::Connection conn(database);
        createSchema(conn);
    }
    return database;
}

// Each row names a table, the columns the module reads from it, and whether it is a record table.
// Record tables are also checked for the kCommon columns and for an archive twin whose name ends
// in an underscore. A row with an empty column list (GZU003, GZS015) checks only the common
// columns.
void HostDbChecks::schemaHoldsWhatTheModuleReads_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<bool>("record");

    QTest::newRow("S003") << "S003"
                          << "S003001,S003002,S003003,S003004,S003005,S003006,S003007,S003008,S003009,S003011,"
                             "S003013,S003014,S003015,S003016,S003017,S003018,S003020,S003023,S003025,S003026,"
                             "S003027,S003028,S003029"
                          << false;
    QTest::newRow("S004") << "S004" << "S004001,S004002,S004003,S004004" << false;
    QTest::newRow("S005") << "S005" << "S005001,S005002,S005003,S005004,S005005,S005006,S005008,S005012,S005013"
                          << false;
    QTest::newRow("S034") << "S034" << "S034001,S034002,S034003" << false;
    QTest::newRow("GZS016") << "GZS016" << "GZS016001" << false;
    QTest::newRow("GZS017") << "GZS017" << "GZS017001,GZS017004" << false;
    QTest::newRow("GZS018") << "GZS018" << "GZS018001,GZS018002,GZS018003,GZS018004" << false;
    QTest::newRow("GZS022") << "GZS022" << "GZS022001,GZS022003" << false;
    QTest::newRow("GGU002") << "GGU002"
                            << "GGU002001,GGU002002,GGU002003,GGU002010,GGU002011,GGU002012,GGU002013,GGU002026"
                            << true;
    QTest::newRow("GGU003") << "GGU003" << "GGU003001,GGU003002,GGU003003" << true;
    QTest::newRow("GGU004") << "GGU004" << "GGU004001,GGU004005,GGU004009,GGU004010,GGU004011" << true;
    QTest::newRow("GGU006") << "GGU006" << "GGU006005,GGU006009,GGU006013" << true;
    QTest::newRow("GGU009") << "GGU009" << "GGU009001,GGU009002" << true;
    QTest::newRow("GGU019") << "GGU019" << "GGU019001,GGU019003,GGU019004" << true;
    QTest::newRow("GZU003") << "GZU003" << "" << true;
    QTest::newRow("GZU007") << "GZU007" << "GZU007016,GZU007017" << true;
    QTest::newRow("GZU008") << "GZU008" << "GZU008008,GZU008009,GZU008011" << true;
    QTest::newRow("GZU009") << "GZU009" << "GZU009004,GZU009005,GZU009006,GZU009013,GZU009014" << true;
    QTest::newRow("GZU012") << "GZU012"
                            << "GZU012001,GZU012002,GZU012003,GZU012004,GZU012005,GZU012006,GZU012007,GZU012008,"
                               "GZU012009,GZU012010,GZU012011,GZU012023"
                            << true;
    QTest::newRow("GZU015") << "GZU015" << "GZU015013,GZU015014" << true;
    QTest::newRow("GZS015") << "GZS015" << "" << true;
}

void HostDbChecks::schemaHoldsWhatTheModuleReads()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    QFETCH(bool, record);

    db::Connection conn(schemaDatabase(QStringLiteral("schema")));
    // SkipEmptyParts turns an empty column string into an empty list rather than one empty name,
    // which would break the select.
    QStringList wanted = columns.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (record)
        wanted += kCommon.split(QLatin1Char(','));
    QStringList tables{table};
    // A record table is checked in both its live and archive forms, for example GZU009 and
    // GZU009_.
    if (record)
        tables << table + QLatin1Char('_');
    for (const QString &t : tables) {
        // "where 1=2" returns no rows, so the statement only has to resolve every listed name. The
        // column count then confirms that each wanted name came back.
        db::Query q(conn, QStringLiteral("Select %1 from %2 where 1=2").arg(wanted.join(QLatin1Char(',')), t));
        QCOMPARE(q.columnCount(), wanted.size());
    }
}

void HostDbChecks::keysAndValueTypes()
{
    db::Connection conn(freshDatabase(QStringLiteral("keys")));
    createSchema(conn);

    // Amounts read back as written; Yes/No holds the engine's own true value.
    insert(conn, allowance(QStringLiteral("P1"), 1, QStringLiteral("2010-10-01"), kReasonStandard)
                     .set(u"GZU009014", QStringLiteral("200"))
                     .set(u"GZU009021", 200.5)
                     .set(u"GZU009022", 300)
                     .setFlag(u"SSSS013", true));
    // allowance with person P1 and number 1 gets GUID "P11": the person id followed by the number.
    // historiesAreConsistent checks the same rule on the demo.
    db::Query q(conn, QStringLiteral("Select * from gzu009 where [GUID]='P11'"));
    QCOMPARE(q.rowCount(), 1);
    QCOMPARE(q.text(u"GZU009014"), QStringLiteral("200"));
    QCOMPARE(q.text(u"GZU009021"), QStringLiteral("200.5"));
    QCOMPARE(q.text(u"GZU009022"), QStringLiteral("300"));
    // The expected stored true value is -1 on SQLite and 1 on the other engine.
    QCOMPARE(q.integer(u"SSSS013"), conn.engine() == db::Engine::Sqlite ? -1 : 1);
    QCOMPARE(q.integer(u"SSSS003"), 1);
    // Dates and months compare as text.
    QCOMPARE(db::Query(conn, QStringLiteral("Select GUID from GZU009 where GZU009004<='2010-12-01' and "
                                            "GZU009004>'2010-07'")).rowCount(),
             1);

    // GUID is the key of a live table; an archive table keeps copies.
    QVERIFY_THROWS_EXCEPTION(db::DbError, insert(conn, allowance(QStringLiteral("P1"), 1, QStringLiteral("2011-01-01"),
                                                                 kReasonManual)));
    // The rejected insert above had a new date and reason but the same person and number, so it
    // produced the duplicate GUID P11. The archive table GZU009_ accepts the identical row twice,
    // which the count of 2 confirms. On the date check above: a month string is a prefix of that
    // month's dates and sorts before them, so '2010-07' < '2010-07-01'.
    Row copy(QStringLiteral("GZU009_"));
    copy.set(u"GUID", QStringLiteral("P11")).set(u"SSSS002", QStringLiteral("P1")).set(u"SSSS003", 1);
    insert(conn, copy);
    insert(conn, copy);
    QCOMPARE(db::Query(conn, QStringLiteral("Select GUID from GZU009_ where GUID='P11'")).rowCount(), 2);

    if (conn.engine() == db::Engine::Sqlite) {
        db::Query mode(conn, QStringLiteral("PRAGMA journal_mode"));
        QCOMPARE(mode.text(mode.columnName(0)).toLower(), QStringLiteral("wal"));
    }
}

void HostDbChecks::builderDefaults_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("key");  // "COLUMN=value" that finds the row
    QTest::addColumn<QVariantMap>("expected");

    // "TRUE" stands for the engine's true value.
    const QVariantMap common{{"SSSS001", kUnitId},   {"SSSS004", "0"},       {"SSSS005", "0"},
                             {"SSSS008", ""},        {"SSSS009", kStateNew}, {"SSSS013", "0"},
                             {"SSSS014", "0"},       {"SSSS015", kOperator}, {"SSSS016", kWriteTime},
                             {"SSSS020", kSourceDefault}, {"SSSS022", ""},   {"SSSS023", ""}};
    // Copies the common defaults and merges the row's own columns into them. On a shared key the
    // extra value replaces the default. Rows for S003, S004 and S005 skip this helper because
    // those tables are not record tables and lack the common columns.
    const auto with = [&](QVariantMap extra) {
        QVariantMap m = common;
        m.insert(extra);
        return m;
    };

    // The single quote in both id and name exercises db::quoted in builderDefaults. The key
    // follows the GUID rule: "P'1" plus number 1 gives "P'11".
    QTest::newRow("person") << Builder([] { return person("P'1", "王'五", "办公室", 7); }) << "GUID=P'11"
                            << with({{"SSSS002", "P'1"},
                                     {"SSSS003", "1"},
                                     {"SSSS007", "1"},
                                     {"GGU002001", "7"},
                                     {"GGU002002", "办公室"},
                                     {"GGU002003", "王'五"},
                                     {"GGU002011", kOnPostServing},
                                     {"GGU002013", "00000_GGSSYS004_001"}});
    QTest::newRow("onPost") << Builder([] { return onPost("P2", 3, "2009-01", kOnPostServing); }) << "GUID=P23"
                            << with({{"SSSS002", "P2"}, {"SSSS003", "3"}, {"SSSS007", "0"},
                                     {"GGU003001", "2009-01"}, {"GGU003002", kOnPostServing}});
    QTest::newRow("grade") << Builder([] { return grade("P3", 2, "2008-05-01", "00000_GGSSYS009_002003"); })
                           << "GUID=P32"
                           << with({{"GGU004001", "2008-05"},
                                    {"GGU004009", "2008-05-01"},
                                    {"GGU004010", "00000_GGSSYS009_002003"},
                                    {"GGU004011", "00000_GGSSYS009_002003"}});
    // This row passes an explicit state, so its expected SSSS009 is replaced with kStateFinal in
    // place of the common kStateNew.
    QTest::newRow("allowance")
        << Builder([] { return allowance("P4", 12, "2010-10-01", kReasonStandard, kStateFinal); }) << "GUID=P412"
        << [&] {
               QVariantMap m = with({{"SSSS003", "12"},
                                     {"GZU009004", "2010-10-01"},
                                     {"GZU009005", kReasonStandard},
                                     {"GZU009013", "0"},
                                     {"GZU009014", "0"}});
               m.insert("SSSS009", kStateFinal);
               return m;
           }();
    // A department GUID is kUnitId followed by the three-digit number: 3 gives the suffix "003".
    QTest::newRow("department") << Builder([] { return department(3, "财务科"); }) << "GUID=" + kUnitId + "003"
                                << with({{"SSSS007", "1"}, {"GGU009001", "3"}, {"GGU009002", "财务科"}});
    QTest::newRow("basis") << Builder([] { return basis("P5"); }) << "GUID=P5"
                           << with({{"SSSS002", "P5"}, {"GZU012001", "0"}, {"GZU012023", "0"}});
    QTest::newRow("definition")
        << Builder([] { return definition("GZU009", "GZU009021", "岗位津贴", FieldType::Decimal, 10); })
        << "S003002=GZU009021"
        << QVariantMap{{"S003001", "GZU009"}, {"S003003", "00000_GGSSYS010_003"}, {"S003004", "岗位津贴"},
                       {"S003005", "10"},     {"S003006", "2"},                   {"S003011", "0"},
                       {"S003013", "10"},     {"S003014", "TRUE"},                {"S003025", "TRUE"}};
    QTest::newRow("code") << Builder([] { return code("GGSSYS003", "002001", "离休"); })
                          << "S005013=00000_GGSSYS003_002001"
                          << QVariantMap{{"S005001", "GGSSYS003"}, {"S005002", "002001"}, {"S005003", "1"},
                                         {"S005004", "离休"},      {"S005005", "002"},    {"S005006", "3"},
                                         {"S005008", "0"},         {"S005012", "TRUE"}};
    QTest::newRow("subsystemColumn") << Builder([] { return subsystemColumn("GZ", "GZU009", "GZU009009", "0"); })
                                     << "S004003=GZU009009"
                                     << QVariantMap{{"S004001", "GZ"}, {"S004002", "GZU009"}, {"S004004", "0"}};
}

void HostDbChecks::builderDefaults()
{
    QFETCH(Builder, build);
    QFETCH(QString, key);
    QFETCH(QVariantMap, expected);

    db::Connection conn(schemaDatabase(QStringLiteral("builders")));
    // All rows of this function insert into the shared "builders" database. Each key must
    // therefore match only its own row, or the row count of 1 fails.
    const Row row = build();
    insert(conn, row);

    // The key splits at the first '=' only; section(…, 1) keeps the rest whole, so a value
    // containing '=' would survive. The value is quoted before it goes into the statement, so
    // "P'11" is a valid literal.
    const QString column = key.section(QLatin1Char('='), 0, 0);
    const QString value = key.section(QLatin1Char('='), 1);
    db::Query q(conn, QStringLiteral("Select * from %1 where %2=%3").arg(row.table(), column, db::quoted(value)));
    QCOMPARE(q.rowCount(), 1);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QString want = it.value().toString();
        // "TRUE" in the expected map is replaced by the engine's true value, for example -1 on
        // SQLite, before the comparison as text.
        if (want == QLatin1StringView("TRUE"))
            want = QString::number(conn.trueValue());
        QCOMPARE(q.text(it.key()), want);
    }
}

void HostDbChecks::sameSeedSameRows()
{
    // Two separate databases built with the same person count and seed must give equal digests.
    // The third database, built with seed 6, must differ.
    db::Connection a(makeDemo(freshDatabase(QStringLiteral("seed5a")), 45, 5));
    db::Connection b(makeDemo(freshDatabase(QStringLiteral("seed5b")), 45, 5));
    db::Connection c(makeDemo(freshDatabase(QStringLiteral("seed6")), 45, 6));
    QCOMPARE(db::Query(a, QStringLiteral("Select SSSS002 from GGU002")).rowCount(), 45);
    const QByteArray first = digest(a);
    QCOMPARE(digest(b), first);
    QVERIFY(digest(c) != first);
    // The cases sit at the same ids whatever the seed.
    QCOMPARE(candidates(a, kDemoStartDate).size(), candidates(c, kDemoStartDate).size());
}

void HostDbChecks::candidatesAtStartDate_data()
{
    QTest::addColumn<QString>("startDate");
    QTest::addColumn<QList<int>>("in");
    QTest::addColumn<QList<int>>("out");

    using C = DemoCase;
    // Cases are stored as ints because the column type is QList<int>. The "sick leave" row expects
    // no case to be in.
    const auto list = [](std::initializer_list<C> cases) {
        QList<int> out;
        for (C c : cases)
            out << int(c);
        return out;
    };
    QTest::newRow("batch start") << kDemoStartDate
                                 << list({C::InService, C::LaterFinal, C::SameReasonFinal, C::SameReasonDraft,
                                          C::SameDateLaterFinal, C::NoAllowance, C::BackInService, C::BackDated,
                                          C::QuotedName})
                                 << list({C::Retired, C::NoOnPost, C::LeftAfterService, C::EntersLater, C::NoGrade});
    QTest::newRow("before the transfer") << "2010-07-01" << list({C::InService, C::LeftAfterService, C::BackInService})
                                         << list({C::Retired, C::NoOnPost, C::EntersLater, C::NoGrade});
    QTest::newRow("sick leave") << "2008-08-01" << list({}) << list({C::BackInService, C::EntersLater, C::NoOnPost});
}

void HostDbChecks::candidatesAtStartDate()
{
    QFETCH(QString, startDate);
    QFETCH(QList<int>, in);
    QFETCH(QList<int>, out);

    // The static string survives between data rows. The 240-person demo is built on the first row
    // and reused by the other two.
    static QString demo;
    if (demo.isEmpty())
        demo = makeDemo(freshDatabase(QStringLiteral("demo")), 240, 1);
    db::Connection conn(demo);
    const QStringList ids = candidates(conn, startDate);
    // The set size equals the list size only when no person id occurs twice in the query result.
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    const QSet<QString> found(ids.begin(), ids.end());
    QSet<int> seen;
    // Every index from 1 to 240 is classified by demoCase and checked against the row's in and out
    // lists. The failure message names the case.
    for (int i = 1; i <= 240; ++i) {
        const int c = int(demoCase(i));
        if (in.contains(c))
            QVERIFY2(found.contains(demoPersonId(i)), qPrintable(demoCaseName(DemoCase(c))));
        if (out.contains(c))
            QVERIFY2(!found.contains(demoPersonId(i)), qPrintable(demoCaseName(DemoCase(c))));
        seen.insert(c);
    }
    // Fails when a listed case has no person among the 240, which would otherwise make its in and
    // out checks pass vacuously.
    for (int c : in + out)
        QVERIFY2(seen.contains(c), "every case is in the demo unit");
}

void HostDbChecks::admissionChecks()
{
    db::Connection conn(makeDemo(freshDatabase(QStringLiteral("admission")), 120, 3));
    QMap<DemoCase, QSet<int>> results;
    // Collects, for each demo case, the set of admission codes its candidates received. A
    // single-element set means every person of that case got the same code. A case with no
    // candidates yields an empty set through value(), which fails the comparison.
    for (const QString &id : candidates(conn, kDemoStartDate))
        results[demoCase(personIndex(id))].insert(admission(conn, id, kDemoStartDate, kReasonStandard));

    QCOMPARE(results.value(DemoCase::SameReasonFinal), QSet<int>{1});
    QCOMPARE(results.value(DemoCase::LaterFinal), QSet<int>{2});
    QCOMPARE(results.value(DemoCase::SameDateLaterFinal), QSet<int>{2});
    for (DemoCase admitted : {DemoCase::InService, DemoCase::SameReasonDraft, DemoCase::NoAllowance,
                              DemoCase::BackDated, DemoCase::BackInService})
        QCOMPARE(results.value(admitted), QSet<int>{0});
    // A batch after the later record's date is no longer refused by it.
    for (int i = 1; i <= 120; ++i)
        if (demoCase(i) == DemoCase::LaterFinal)
            QCOMPARE(admission(conn, demoPersonId(i), QStringLiteral("2011-02-01"), kReasonManual), 0);

    // Names with a single quote survive the round trip through statement text.
    const QString quotedName = QString::fromUtf8("木合塔尔'艾力");
    // The name is written into the statement through db::quoted. The test expects exactly one
    // person row and expects that person to be a candidate of the QuotedName case.
    db::Query q(conn, QStringLiteral("Select SSSS002 from GGU002 where GGU002003=") + db::quoted(quotedName));
    QCOMPARE(q.rowCount(), 1);
    QVERIFY(candidates(conn, kDemoStartDate).contains(q.text(u"SSSS002")));
    QCOMPARE(demoCase(personIndex(q.text(u"SSSS002"))), DemoCase::QuotedName);
}

void HostDbChecks::historiesAreConsistent()
{
    db::Connection conn(makeDemo(freshDatabase(QStringLiteral("histories")), 80, 9));

    // table and date name the history and its date column. chained marks a history whose SSSS008
    // names the previous record.
    struct Series {
        const char *table;
        const char *date;
        bool chained;
    };
    for (const Series s : {Series{"GZU009", "GZU009004", true}, Series{"GGU003", "GGU003001", false},
                           Series{"GGU004", "GGU004009", false}}) {
        const QString table = QString::fromLatin1(s.table);
        // Rows come sorted by person, date descending, then SSSS003 descending. The first row of
        // each person is therefore the latest, and it must be the only one with SSSS007=1.
        db::Query q(conn, QStringLiteral("Select SSSS002,SSSS003,SSSS007,SSSS008,GUID from %1 order by SSSS002, %2 "
                                         "desc, SSSS003 desc")
                              .arg(table, QString::fromLatin1(s.date)));
        // More rows than the 80 persons means that at least one person has a history longer than
        // one row.
        QVERIFY2(q.rowCount() > 80, s.table);
        QString person;
        QString expectedPredecessorOfPrevious;
        QString previousPredecessor;
        for (; !q.eof(); q.next()) {
            const QString id = q.text(u"SSSS002");
            const bool first = id != person;
            // GUID must be the person id followed by SSSS003: person P4 with number 12 gives P412.
            QCOMPARE(q.text(u"GUID"), id + q.text(u"SSSS003"));
            QCOMPARE(q.integer(u"SSSS007"), first ? 1 : 0);
            // Walking backwards in time, a record is the predecessor of the one before.
            if (s.chained && !first)
                QCOMPARE(previousPredecessor, q.text(u"GUID"));
            // Holds this row's SSSS008 for the next, older row of the same person. At a person's
            // first row the held value belongs to another person, so the check is skipped there.
            previousPredecessor = q.text(u"SSSS008");
            person = id;
        }
    }

    // The module's recomputation of the current flags finds nothing to change.
    const auto flags = [&] {
        QStringList out;
        for (db::Query q(conn, QStringLiteral("Select GUID from GZU009 where SSSS007=1 order by GUID")); !q.eof(); q.next())
            out << q.text(u"GUID");
        return out;
    };
    const QStringList before = flags();
    {
        db::Transaction tx(conn);
        const QString unit = db::quoted(kUnitId);
        // Clears every flag in the unit and then sets it again on each person's record with the
        // latest GZU009004, taking the highest SSSS003 at that date. Example: rows (2010-10-01,
        // #2), (2010-10-01, #3) and (2008-01-01, #5) flag #3, not #5. The flag list must come out
        // as generated, and updateCurrentFlags must then leave it unchanged too.
        conn.execute(QStringLiteral(" Update GZU009 Set SSSS007=0 WHERE SSSS001=") + unit);
        conn.execute(QStringLiteral(
                         "update GZU009 set ssss007=1 where [GUID] IN (Select [GUID] from GZU009,(Select  AA.SSSS002 AS "
                         "SSSS002,Max(AA.SSSS003) as MAXXH from (Select A.* from  GZU009 AS A,(Select "
                         "SSSS002,Max(GZU009004) as A1 from GZU009 where SSSS001=%1 group by SSSS002) AS B where "
                         "A.SSSS002=B.SSSS002 AND A.GZU009004=B.A1) as AA group by AA.SSSS002) AS BB where "
                         "GZU009.SSSS002=BB.SSSS002 AND GZU009.SSSS003=BB.MAXXH)")
                         .arg(unit));
        QCOMPARE(flags(), before);
        updateCurrentFlags(conn, QStringLiteral("GZU009"), QStringLiteral("GZU009004"));
        QCOMPARE(flags(), before);
    }

    // A record entered late: its number is the highest, yet it is not the current one.
    for (int i = 1; i <= 80; ++i) {
        if (demoCase(i) != DemoCase::BackDated)
            continue;
        // For a BackDated person, the highest-numbered record is dated 2008-01-01 and is not the
        // flagged one. This matches the date-first rule above.
        db::Query q(conn, QStringLiteral("Select top 1 GZU009004,SSSS007 from GZU009 where SSSS002=%1 order by SSSS003 desc")
                              .arg(db::quoted(demoPersonId(i))));
        QCOMPARE(q.text(u"GZU009004"), QStringLiteral("2008-01-01"));
        QCOMPARE(q.integer(u"SSSS007"), 0);
    }
    // The person master carries the latest on-post status.
    db::Query master(conn, QStringLiteral("Select count(*) as N from GGU002 where GGU002011<>(Select top 1 GGU003002 from "
                                          "GGU003 where GGU003.SSSS002=GGU002.SSSS002 order by GGU003001 desc,SSSS003 desc)"));
    QCOMPARE(master.integer(u"N"), 0);
}

// What the change propagation engine's families read and write is in the
// demo unit: statuses of every library class and all class-002 codes, basis
// rows whose totals agree and do not, salary rows with archived ones, and
// departments of the same name in two units.
void HostDbChecks::engineFamiliesFindTheirRows()
{
    db::Connection conn(makeDemo(freshDatabase(QStringLiteral("engine")), 200, 4));
    // Runs a statement that returns a single column N and reads it as an integer.
    const auto count = [&](const QString &statement) {
        return db::Query(conn, statement).integer(u"N");
    };
    // Each listed status code must occur in at least one on-post row. The failure message names
    // the code that is missing.
    for (const char *code : {"001001", "001002", "002001", "002002", "002003", "002004", "002005", "003001", "004001"})
        QVERIFY2(count(QStringLiteral("Select count(*) as N from GGU003 where GGU003002='00000_GGSSYS003_%1'")
                           .arg(QLatin1StringView(code)))
                     > 0,
                 code);
    // Basis rows must exist both where GZU012001 equals the sum and where it does not.
    const QString agrees = QStringLiteral("GZU012001=GZU012002+GZU012003+GZU012004-GZU012023");
    QVERIFY(count(QStringLiteral("Select count(*) as N from GZU012 where ") + agrees) > 0);
    QVERIFY(count(QStringLiteral("Select count(*) as N from GZU012 where not (") + agrees + QLatin1Char(')')) > 0);
    // The salary tables and the archive table GZU003_ must each hold at least one row.
    for (const char *t : {"GZU003", "GZU008", "GZU015", "GZS015", "GZU003_"})
        QVERIFY2(count(QStringLiteral("Select count(*) as N from %1").arg(QLatin1StringView(t))) > 0, t);
    // Retired persons keep salary rows until their on-post history says otherwise.
    QVERIFY(count(QStringLiteral("Select count(*) as N from GZU003 where SSSS002 in (Select SSSS002 from GGU003 "
                                 "where GGU003002 like '00000_GGSSYS003_002%')"))
            > 0);
    // A self-join on GGU009002 finds a department name shared by the demo unit and the neighbour
    // unit.
    QVERIFY(count(QStringLiteral("Select count(*) as N from GGU009 A, GGU009 B where A.GGU009002=B.GGU009002 and "
                                 "A.SSSS001=%1 and B.SSSS001=%2")
                      .arg(db::quoted(kUnitId), db::quoted(kNeighbourUnitId)))
            > 0);
    // The neighbour unit has departments but no persons.
    QCOMPARE(count(QStringLiteral("Select count(*) as N from GGU002 where SSSS001=") + db::quoted(kNeighbourUnitId)), 0);

    // Periods on both sides of July 2006, some marked; GGU006 rows before and
    // after it; rank rows of the entry kind and with excluded codes.
    for (const char *where : {"GGU019001<'2006-06'", "GGU019001='2006-06'", "GGU019001='2006-05'",
                              "GGU019004<>''"})
        QVERIFY2(count(QStringLiteral("Select count(*) as N from GGU019 where %1").arg(QLatin1StringView(where))) > 0,
                 where);
    for (const char *where : {"GGU006005<'2006-07'", "GGU006005>='2006-07'"})
        QVERIFY2(count(QStringLiteral("Select count(*) as N from GGU006 where %1").arg(QLatin1StringView(where))) > 0,
                 where);
    // Grade rows must exist both with and without this GGU004005 code.
    QVERIFY(count(QStringLiteral("Select count(*) as N from GGU004 where GGU004005='00000_GGSSYS008_003'")) > 0);
    QVERIFY(count(QStringLiteral("Select count(*) as N from GGU004 where GGU004005<>'00000_GGSSYS008_003'")) > 0);
    QVERIFY(count(QStringLiteral("Select count(*) as N from GGU004 where GGU004011 in ('00000_GGSSYS009_003002',"
                                 "'00000_GGSSYS009_002007','00000_GGSSYS009_001002012')"))
            > 0);
}

void HostDbChecks::definitionsDriveTheSheet()
{
    db::Connection conn(freshDatabase(QStringLiteral("definitions")));
    createSchema(conn);
    fillDictionary(conn);
    QVERIFY(db::Query(conn, QStringLiteral("Select SSSS002 from GGU002")).isEmpty());
    // The main window's load, in the order of the database kind.
    const QString order = conn.engine() == db::Engine::Sqlite ? QStringLiteral(" order by S003025 ,S003013")
                                                              : QStringLiteral(" order by S003025 desc ,S003013");
    db::Query defs(conn, QStringLiteral(" Select * from S003,S004  where S003001=S004002  and S003002=S004003 and "
                                        "S003001='GZU009' and S004001='GZ' and S004002='GZU009'")
                             + order);
    QVERIFY(defs.rowCount() >= 20);

    QSet<int> kinds;
    QStringList fields;
    QString formula;
    // Turns false at the first definition not in use. Any in-use definition after that point fails
    // the check.
    bool inUseBlock = true;
    int hidden = 0, notWritten = 0, notPlain = 0;
    for (; !defs.eof(); defs.next()) {
        const QString field = defs.text(u"S003002").trimmed();
        fields << field;
        const int kind = dataKind(defs.text(u"S003003").trimmed());
        kinds.insert(kind);
        // The S003020 text of a kind-8 definition is kept as the formula. When there are several,
        // the last one read wins.
        if (kind == 8)
            formula = defs.text(u"S003020").trimmed();
        // A kind-5 definition names a code type in S003009, and S005 must hold codes of that type.
        if (kind == 5)
            QVERIFY2(!db::Query(conn, QStringLiteral("Select S005013 from S005 where S005001=%1")
                                          .arg(db::quoted(defs.text(u"S003009").trimmed())))
                          .isEmpty(),
                     qPrintable(field));
        // Definitions in use come first, the others after them.
        const bool inUse = defs.boolean(u"S003025");
        if (!inUse)
            inUseBlock = false;
        else
            QVERIFY2(inUseBlock, qPrintable(field + " in use after one that is not"));
        // The three counters add booleans as 0 or 1. The test later requires each to be positive.
        hidden += defs.text(u"S004004").startsWith(QLatin1Char('0'));
        notWritten += defs.boolean(u"S003011");
        notPlain += !defs.boolean(u"S003014");
        // Every defined column exists.
        db::Query(conn, QStringLiteral("Select %1 from GZU009 where 1=2").arg(field));
    }
    // Confirms that at least one definition not in use was seen, so the ordering check had a
    // boundary to test.
    QVERIFY(!inUseBlock);
    QVERIFY(hidden > 0 && notWritten > 0 && notPlain > 0);
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11})
        QVERIFY2(kinds.contains(kind), qPrintable(QString::number(kind)));
    for (const char *field : {"GZU009004", "GZU009005", "GZU009006", "GZU009013", "GZU009014", "SSSS009", "SSSS020",
                              "SSSS021", "SSSS022"})
        QVERIFY2(fields.contains(QString::fromLatin1(field)), field);

    // The formula names columns of the sheet as "GZU009.{Field}".
    const QStringList operands = formula.split(QRegularExpression(QStringLiteral("[-+*/()]")), Qt::SkipEmptyParts);
    QVERIFY(operands.size() >= 3);
    for (const QString &operand : operands) {
        QVERIFY2(operand.startsWith(QLatin1StringView("GZU009.")), qPrintable(operand));
        QVERIFY2(fields.contains(operand.mid(7)), qPrintable(operand));
    }

    // The wizard's item tree: numeric items only.
    db::Query items(conn, QStringLiteral(" Select * from S003  where S003001='GZU009' and S003025<>0 and "
                                         "S003027='00000_GGSSYS006_004' order by S003013"));
    // Every item the wizard lists must map to kind 2, the kind dataKind gives the Decimal type
    // code.
    QVERIFY(items.rowCount() >= 3);
    for (; !items.eof(); items.next())
        QCOMPARE(dataKind(items.text(u"S003003")), 2);

    // The change reasons the wizard offers, with the host's names.
    for (const auto &[value, name] : {std::pair{"00000_GGSSYS008_010", "工资调标"}, std::pair{"00000_GGSSYS008_018", "手工添加"},
                                      std::pair{"00000_GGSSYS008_029", "地方津补贴改革"}}) {
        // Each offered reason must exist in S005 under type GGSSYS008 with the expected display
        // name in S005004.
        db::Query reason(conn, QStringLiteral(" Select S005013,S005004,S005008 from S005 where S005001='GGSSYS008' and "
                                              "S005013=%1")
                                   .arg(db::quoted(QString::fromLatin1(value))));
        QCOMPARE(reason.text(u"S005004"), QString::fromUtf8(name));
    }
    // Code trees: the first visible level is 2; every sub-code hangs under a
    // code that says it has sub-codes; some sub-codes are not in use.
    QVERIFY(db::Query(conn, QStringLiteral("Select * from S005 Where S005001 = 'GGSSYS047' and S005006 =2 order by "
                                           "S005013,S005003"))
                .rowCount()
            >= 5);
    // Counts codes below level 2 whose parent is missing or has S005008=0. The parent is the code
    // of the same type whose S005002 equals this row's S005005. The count must be 0.
    db::Query orphans(conn, QStringLiteral("Select count(*) as N from S005 A where S005006>2 and not exists (Select "
                                           "S005002 from S005 B where B.S005001=A.S005001 and B.S005002=A.S005005 and "
                                           "B.S005008<>0)"));
    QCOMPARE(orphans.integer(u"N"), 0);
    QVERIFY(db::Query(conn, QStringLiteral("Select S005002 from S005 where S005006>2 and S005012=0")).rowCount() > 0);
    // Each listed code type must have at least one code in S005.
    for (const char *type : {"GGSSYS001", "GGSSYS002", "GGSSYS003", "GGSSYS004", "GGSSYS005", "GGSSYS006",
                             "GGSSYS007", "GGSSYS008", "GGSSYS009", "GGSSYS018", "GGSSYS019", "GGSSYS039",
                             "GGSSYS047"})
        QVERIFY2(!db::Query(conn, QStringLiteral("Select S005013 from S005 where S005001='%1'").arg(QLatin1StringView(type)))
                      .isEmpty(),
                 type);
}

void HostDbChecks::toolRefusesWithoutForce()
{
    const QString tool = QDir(fixture::binDir()).filePath(QStringLiteral("hostdb"));
    QVERIFY2(QFileInfo::exists(tool), qPrintable(tool));
    const QString database = freshDatabase(QStringLiteral("tool"));
    const QStringList target = toolTarget(database);

    // Starts the tool with the database target plus the given arguments and waits up to 120000 ms.
    // It returns the exit code, standard output and standard error.
    const auto run = [&](QStringList args) {
        QProcess p;
        p.start(tool, target + args);
        p.waitForFinished(120000);
        return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                          QString::fromUtf8(p.readAllStandardError())};
    };
    const auto persons = [&] {
        db::Connection conn(database);
        return db::Query(conn, QStringLiteral("Select SSSS002 from GGU002")).rowCount();
    };

    // A forced run with 20 persons must succeed, report GGU002 with the count, and print the
    // connection string for the module.
    auto [code, out, err] = run({QStringLiteral("--force"), QStringLiteral("--persons"), QStringLiteral("20")});
    QCOMPARE(code, 0);
    QVERIFY2(out.contains(QLatin1StringView("GGU002")) && out.contains(QLatin1StringView(" 20")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("Connection string: ")), qPrintable(out));
    // Takes everything after the marker and opens it. The database must be the one the tool
    // filled, with 20 persons.
    const QString printed = out.section(QStringLiteral("Connection string: "), 1).trimmed();
    {
        db::Connection conn(printed);  // the string the module is to use opens the same database
        QCOMPARE(db::Query(conn, QStringLiteral("Select SSSS002 from GGU002")).rowCount(), 20);
    }

    // Without --force the tool must exit non-zero, mention --force on standard error, and leave
    // the existing 20 persons in place.
    std::tie(code, out, err) = run({QStringLiteral("--persons"), QStringLiteral("30")});
    QVERIFY(code != 0);
    QVERIFY2(err.contains(QLatin1StringView("--force")), qPrintable(err));
    QCOMPARE(persons(), 20);

    // With --force the tool rebuilds the database, now with 30 persons and seed 2.
    std::tie(code, out, err) = run({QStringLiteral("--force"), QStringLiteral("--persons"), QStringLiteral("30"),
                                    QStringLiteral("--seed"), QStringLiteral("2")});
    QCOMPARE(code, 0);
    QCOMPARE(persons(), 30);

    // A non-numeric person count must make the tool exit non-zero.
    std::tie(code, out, err) = run({QStringLiteral("--persons"), QStringLiteral("many")});
    QVERIFY(code != 0);
}
