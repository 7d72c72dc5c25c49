// Every distinct statement shape the module sends runs on both engines that
// stand in for the host's database, against the same demo unit, and gives
// the same answer on both: rows read (count and keys) or rows touched.

#include "tests/fixture/TestFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "db/Transaction.h"
#include "tools/hostdb/HostDb.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Short alias so the statement rows below read close to the SQL they build.
QString q(const QString &v) { return db::quoted(v); }

// What a statement did, comparable across engines.
QString outcome(db::Connection &c, const QString &statement, bool rows)
{
    // query is declared after tx and is destroyed first. The count and keys are built into the
    // return value before either destructor runs, so they describe the statement before anything
    // is undone.
    db::Transaction tx(c);  // rolled back: every row starts from the same unit
    // Statements without rows are compared only by the count that execute() returns, as text such
    // as "touched 3".
    if (!rows)
        return QStringLiteral("touched %1").arg(c.execute(statement));
    db::Query query(c, statement);
    QStringList keys;
    // Only the first column is read. Two engines returning different values in later columns would
    // still compare equal.
    for (query.first(); !query.eof(); query.next()) {
        const QVariant raw = query.value(0);
        const QString v = raw.isNull() ? QString() : raw.toString();
        bool isNumber = false;
        const double d = v.toDouble(&isNumber);
        keys << (isNumber ? QString::number(d, 'g', 12) : v.trimmed());
    }
    // The sort makes the comparison ignore row order, since a statement without ORDER BY may
    // return rows in a different order on each engine. This also means an ORDER BY is not itself
    // checked.
    keys.sort();
    // The result looks like "2 rows: a|b", with rowCount taken from the query after the loop.
    return QStringLiteral("%1 rows: %2").arg(query.rowCount()).arg(keys.join(QLatin1Char('|')));
}

} // namespace

// Opens one SQLite file and one PostgreSQL database, gives both the same schema and demo unit,
// then runs every statement row on each and compares the outcome strings.
class tst_Statements : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameAnswerOnBothEngines_data();
    void sameAnswerOnBothEngines();

private:
    // Holds the SQLite file. It is declared before the connections, so it is destroyed after them
    // and the file is removed only once closed.
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_lite;
    std::unique_ptr<db::Connection> m_pg;
};

void tst_Statements::initTestCase()
{
    // A failure in initTestCase stops QtTest from running any test function, so without a server
    // no row runs.
    QVERIFY2(!fixture::pgConnInfo().isEmpty(), "the PostgreSQL test server is not running");
    m_lite = fixture::openDatabaseFile(m_dir.filePath(QStringLiteral("unit.db")));
    m_pg = std::make_unique<db::Connection>(fixture::createPgDatabase(QStringLiteral("tst_statements")));
    // Both engines get the same schema and the same fill, so any difference in outcome comes from
    // how each engine runs the statement.
    for (db::Connection *c : {m_lite.get(), m_pg.get()}) {
        hostdb::createSchema(*c);
        hostdb::fillDemoUnit(*c, {80, 7});
    }
}

// Closes the SQLite connection first, then the PostgreSQL one.
void tst_Statements::cleanupTestCase()
{
    m_lite.reset();
    m_pg.reset();
}

// rows chooses between reading through Query and counting with execute(). expectSome additionally
// demands at least one row read or touched, so a statement that matches nothing on both engines is
// not taken as a pass unless the row says false.
void tst_Statements::sameAnswerOnBothEngines_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<bool>("expectSome");

    // Every literal below goes through q(), so values with quotes cannot break the statement
    // shape.
    const QString unit = q(QStringLiteral("520000000000000"));
    const QString p5 = q(hostdb::demoPersonId(5)), p6 = q(hostdb::demoPersonId(6)), p8 = q(hostdb::demoPersonId(8));
    const QString p13 = q(hostdb::demoPersonId(13));
    // The id of demo person 5 with "1" appended, used as the [GUID] key in the rows below. Rows
    // that expect some result rely on the demo unit holding that key.
    const QString g5 = q(hostdb::demoPersonId(5) + QStringLiteral("1"));
    const QString start = q(QStringLiteral("2010-10-01")), month = q(QStringLiteral("2010-10"));
    const QString reason = q(QStringLiteral("00000_GGSSYS008_010"));
    // A ready-made list of quoted literals, used inside "not ... in (...)" without going through
    // q().
    const QString excluded = QStringLiteral("'00000_GGSSYS009_001002012','00000_GGSSYS009_002007','00000_GGSSYS009_003002'");
    // By default a row reads rows and expects at least one.
    auto row = [](const char *name, const QString &s, bool rows = true, bool some = true) {
        QTest::newRow(name) << s << rows << some;
    };

    // Host services
    row("next sequence", " Select max(SSSS003) as MaxID from GZU009 where SSSS002=" + p5);
    row("next sequence archive", " Select max(SSSS003) as MaxID from GZU009_ where SSSS002=" + p5);
    // Code dictionary and code tree
    row("code names", " Select S005013,S005004,S005008 from S005 where S005001=" + q("GGSSYS008"));
    // The code dictionary rows read S005 with various filters; only the first column of each
    // matching row is compared.
    row("code tree level 2", "Select * from S005 Where S005001 = " + q("GGSSYS003") + " and S005006 =2 order by S005013,S005003");
    row("code tree children", "Select * from S005 where S005005 = " + q("001") + " and S005012 <> 0 and S005001 = " + q("GGSSYS003") + " Order by S005003");
    row("code tree roots", "Select * from S005 where (S005005 = '' or S005005 Is Null ) and S005012 <> 0 and S005001 = " + q("GGSSYS003") + " and S005006 <> 1 Order by S005003");
    // The extra S005002 filter may match nothing, so this row only needs both engines to agree.
    row("code tree filtered", "Select * from S005 where (S005005 = '' or S005005 Is Null ) and S005012 <> 0 and S005001 = " + q("GGSSYS003") + " and S005006 <> 1 and S005002=" + q("001") + " Order by S005003", true, false);
    // Field definitions, both orders
    const QString defs = " Select * from S003,S004  where S003001=S004002  and S003002=S004003 and S003001=" + q("GZU009") + " and S004001=" + q("GZ") + " and S004002=" + q("GZU009");
    // The two orderings differ only in sort direction. Since outcome() sorts the keys, both rows
    // check the same set of first-column values.
    row("definitions server order", defs + " order by S003025 desc ,S003013");
    row("definitions file order", defs + " order by S003025 ,S003013");
    // Grid compiler criteria
    row("criterion 18", "Select GZS018001,GZS018002,GZS018003,GZS018004 from GZS018", true, false);
    // The trailing blank is passed to translate() unchanged.
    row("criterion 17", "Select * from GZS017 order by GZS017004 desc ,GZS017001 desc ", true, false);
    row("criterion 16", "Select * from GZS016 ", true, false);
    // Formula evaluation
    row("formula sum", "Select 120+80 as AA");
    // A division: the file divides exactly, as Jet does, servers by their
    // own rules; a whole quotient reads the same on both.
    row("formula division", "Select (120+80)/-4*2 as AA");
    // 12.5*2-0.25 gives 24.75, which the 12-digit number form makes identical on both engines.
    row("formula decimals", "Select 12.5*2-0.25 as AA");
    // Loading participants and saving
    row("record in force", " Select top 1 * from GZU009  where SSSS002=" + p5 + " and GZU009004<=" + start + " order by GZU009004 desc,SSSS003 desc ");
    row("record in force, quoted name person", " Select top 1 * from GZU009  where SSSS002=" + p13 + " and GZU009004<=" + start + " order by GZU009004 desc,SSSS003 desc ");
    row("same start and reason", " Select top 1 * from GZU009 where SSSS002=" + p6 + " and GZU009004=" + start + " and GZU009005=" + reason + " order by GZU009004 desc,SSSS003 desc");
    // A self-join on the bracketed [GUID]. The brackets must vanish on PostgreSQL and stay on
    // SQLite, and the row is allowed to find nothing.
    row("record to update and its predecessor", " Select top 1 A.[GUID] as RECORDGUID,B.GZU009014 as PREVIOUSTOTAL from GZU009 A left join GZU009 B on B.[GUID]=A.SSSS008 where A.SSSS002=" + p6 + " and A.GZU009004=" + start + " and A.GZU009005=" + reason + " order by A.GZU009004 desc,A.SSSS003 desc", true, false);
    row("record key taken", " Select top 1 SSSS002 from GZU009 where [GUID]=" + g5);
    row("record key taken in the archive", " Select top 1 SSSS002 from GZU009_ where [GUID]=" + g5, true, false);
    // An update without rows: both engines must report the same touched count for the whole unit.
    row("current flags clear", " Update GZU009 Set SSSS007=0 WHERE SSSS001=" + unit, false);
    // Several nested derived tables with bracketed [GUID] in IN (...). Each translated form must
    // touch the same number of rows.
    row("current flags set", "update GZU009 set ssss007=1 where [GUID] IN (Select [GUID] from GZU009,(Select  AA.SSSS002 AS SSSS002,Max(AA.SSSS003) as MAXXH from (Select A.* from  GZU009 AS A,(Select SSSS002,Max(GZU009004) as A1 from GZU009 where SSSS001=" + unit + " group by SSSS002) AS B where A.SSSS002=B.SSSS002 AND A.GZU009004=B.A1) as AA group by AA.SSSS002) AS BB where GZU009.SSSS002=BB.SSSS002 AND GZU009.SSSS003=BB.MAXXH)", false);
    // Wizard
    row("allowance items", " Select * from S003  where S003001='GZU009' and S003025<>0 and S003027='00000_GGSSYS006_004' order by S003013");
    // Two correlated subqueries each carry top 1. Each one must get its own LIMIT inside its
    // parentheses for the outer join to work.
    row("candidates", " Select GGU002.SSSS002 as SSSS002,GGU002001,GGU002002,GGU002003,GGU009001,GGU002013,GGU004010  from GGU002,GGU009,( Select SSSS002,GGU003002  from GGU003  where SSSS003=( Select top 1 AA.SSSS003  from GGU003 as AA where AA.SSSS002=GGU003.SSSS002 and AA.GGU003001<=" + month + " order by AA.GGU003001 desc,AA.SSSS003 desc) AND SSSS001=" + unit + ") as ZG,( Select SSSS002,GGU004010  from GGU004  where SSSS003=( Select top 1 AA.SSSS003  from GGU004 as AA where AA.SSSS002=GGU004.SSSS002 and AA.GGU004009<=" + start + " order by AA.GGU004009 desc,AA.SSSS003 desc) AND SSSS001=" + unit + ") as Zj Where GGU002.SSSS002=ZG.SSSS002  and GGU002.SSSS002=ZJ.SSSS002 and GGU002.GGU002002=GGU009.GGU009002 and GGU002.SSSS001=GGU009.SSSS001 and ZG.GGU003002 LIKE '00000_GGSSYS003_001%' and GGU002.SSSS001=" + unit + " order by GGU009001,GGU002001");
    row("admission same reason", " Select top 1 SSSS002,SSSS009,SSSS003 from GZU009 where SSSS002=" + p6 + " and GZU009004=" + start + " and GZU009005=" + reason);
    row("admission later final", " Select top 1 SSSS002 from GZU009 where SSSS002=" + p5 + " and ((GZU009004>" + start + ") or (GZU009004=" + start + " and SSSS003>" + q("1") + ")) and SSSS009='00000_GGSSYS002_004'");
    row("admission records of the start date and reason", " Select SSSS002,SSSS009,SSSS003 from GZU009 where SSSS002=" + p6 + " and GZU009004=" + start + " and GZU009005=" + reason);
    // The IN list holds the ids of persons 5, 6 and 8.
    row("admission records of a block", " Select SSSS002 as BLOCKKEY,SSSS002,SSSS009,SSSS003 from GZU009 where SSSS002 in (" + p5 + "," + p6 + "," + p8 + ") and GZU009004=" + start + " and GZU009005=" + reason);
    row("admission later final of a block", " Select SSSS002 as BLOCKKEY,SSSS002 from GZU009 where SSSS002 in (" + p5 + "," + p6 + "," + p8 + ") and ((GZU009004>" + start + ") or (GZU009004=" + start + " and SSSS003>1)) and SSSS009='00000_GGSSYS002_004'");
    row("admission later final, same date", " Select top 1 SSSS002 from GZU009 where SSSS002=" + p8 + " and ((GZU009004>" + start + ") or (GZU009004=" + start + " and SSSS003>" + q("1") + ")) and SSSS009='00000_GGSSYS002_004'");
    // Engine frame
    row("server time", "SELECT GETDATE() as AA");
    // GUID without brackets is passed as written on both engines.
    row("field by key", " Select top 1 SSSS009 from GZU009 where GUID=" + g5);
    row("salary rows of a person", "Delete from GZS015 where SSSS002=" + p5, false, false);
    row("definitions of a table", " Select * from S003 where S003001=" + q("GZU009"));
    // The bracketed column list of the INSERT is rewritten only on PostgreSQL.
    row("archive copy", "INSERT INTO GZU009_([GUID],SSSS001,SSSS002,SSSS003,GZU009004)  SELECT [GUID],SSSS001,SSSS002,SSSS003,GZU009004 from GZU009 where [GUID]=" + g5, false);
    row("archive mark", " Update GZU009_ Set SSSS005=0,SSSS013=1,SSSS015=" + q("system") + ",SSSS016=" + q("2010-12-01 09:00:00") + " where [GUID]=" + g5, false, false);
    // Each row runs in its own rolled-back transaction, so later rows still find the record this
    // one deletes.
    row("archive delete live", " Delete from GZU009 where [GUID]=" + g5, false);
    row("archive delete old copy", "Delete from GZU009_ where [GUID]=" + g5, false, false);
    row("archive person", "INSERT INTO GZU009_([GUID],SSSS002,SSSS003)  SELECT [GUID],SSSS002,SSSS003 from GZU009 where SSSS002=" + p5, false);
    row("archive person mark", " Update GZU009_ Set SSSS005=0,SSSS013=1,SSSS015=" + q("system") + ",SSSS016=" + q("2010-12-01 09:00:00") + " where SSSS002=" + p5, false, false);
    row("archive person delete", " Delete from GZU009 where SSSS002=" + p5, false);
    row("current of person", " Select top 1 GUID from GZU009 where SSSS002=" + p5);
    row("current clear", "Update GZU009 set SSSS007=0 where SSSS002=" + p5 + " and SSSS007<>0", false);
    row("current set", "Update GZU009 set SSSS007=1 where GUID=" + g5, false);
    // Successor relinking
    row("relink all", " Update GZU009 set SSSS008=" + g5 + ", SSSS005=0, SSSS013=-1, SSSS004=SSSS004+1 where SSSS002=" + p5 + " and  SSSS008=" + g5 + " and  [GUID]<>" + g5, false, false);
    row("relink approved", " Update GZU009 set SSSS008=" + g5 + ", SSSS005=0, SSSS013=-1, SSSS004=SSSS004+1 where SSSS002=" + p5 + " and SSSS008=" + g5 + " and SSSS009 in ('00000_GGSSYS002_002','00000_GGSSYS002_004') and  [GUID]<>" + g5, false, false);
    row("relink others", " Update GZU009 set SSSS008=" + g5 + ",SSSS004=SSSS004+1 where SSSS002=" + p5 + " and SSSS008=" + g5 + " and not(SSSS009 in ('00000_GGSSYS002_002','00000_GGSSYS002_004')) and  [GUID]<>" + g5, false, false);
    // The decimal constant 120.5 is used in the SET clause; the row may touch nothing.
    row("difference 7", " Update GZU007 Set GZU007016=GZU007017-120.5 where SSSS002=" + p5 + " and SSSS008=" + g5, false, false);
    row("difference 7 floor", " Update GZU007 Set GZU007016=0 where SSSS002=" + p5 + " and SSSS008=" + g5 + " and GZU007016<0", false, false);
    row("running 8", " Update GZU008 Set GZU008011=GZU008009+120.5 where SSSS002=" + p5 + " and SSSS008=" + g5, false, false);
    row("difference 9", " Update GZU009 Set GZU009013=GZU009014-120.5 where SSSS002=" + p5 + " and SSSS008=" + g5, false, false);
    row("difference 9 floor", " Update GZU009 Set GZU009013=0 where SSSS002=" + p5 + " and SSSS008=" + g5 + " and GZU009013<0", false, false);
    row("difference 15", " Update GZU015 Set GZU015013=GZU015014-120.5 where SSSS002=" + p5 + " and SSSS008=" + g5, false, false);
    // On-post status
    row("on-post any", " Select top 1 * from GGU003 where SSSS002=" + p5);
    row("on-post later", " Select top 1 * from GGU003 where SSSS002=" + p5 + " and GGU003001>" + q("2005-01") + " order by GGU003001 desc,SSSS003 desc");
    row("on-post latest", " Select top 1 * from GGU003 where SSSS002=" + p5 + " order by GGU003001 desc,SSSS003 desc");
    row("on-post between", " Select top 1 *  from GGU003 where SSSS002=" + p5 + " and (    ( GGU003001<" + q("2012-01") + ") or ( ( GGU003001=" + q("2012-01") + " ) and ( SSSS003<" + q("3") + "))) and (    ( GGU003001>" + q("1990-01") + ") or ( ( GGU003001=" + q("1990-01") + " ) and ( SSSS003>" + q("3") + "))) order by GGU003001 desc,SSSS003 desc");
    row("on-post after", " Select top 1 *  from GGU003 where SSSS002=" + p5 + " and (    ( GGU003001>" + q("1990-01") + ") or ( ( GGU003001=" + q("1990-01") + " ) and ( SSSS003>" + q("1") + ")))");
    row("on-post other", "Select top 1 * from GGU003 where SSSS002=" + p5 + " and GUID<>" + q("x") + " order by GGU003001 desc,SSSS003 desc ");
    // Updates a person master row with several quoted literals, and must touch at least one row.
    row("person master status", " Update GGU002 set SSSS004=SSSS004+1,SSSS005=0,SSSS011=" + q("00000_GGSSYS001_001") + ",SSSS013=-1,SSSS015=" + q("system") + ",SSSS016=" + q("2010-12-01 09:00:00") + ",GGU002012=" + q("2010-10") + ",GGU002011=" + q("00000_GGSSYS003_001002") + " where SSSS002=" + p5, false);
    row("class 002 status", " Select top 1 GGU003002 from GGU003  where SSSS002=" + p5 + " and GGU003002 in ('00000_GGSSYS003_002001','00000_GGSSYS003_002002','00000_GGSSYS003_002003','00000_GGSSYS003_002004','00000_GGSSYS003_002005')", true, false);
    // Basis row and departments
    row("basis row", " Select * from GZU012 where SSSS002=" + p5, true, false);
    // The Chinese literals go through q() unchanged. With a department name that matches no row,
    // both engines must report touched 0.
    row("department rename", " Update GGU002 set GGU002002=" + q("新部门") + ",SSSS004=SSSS004+1 where SSSS001=" + unit + " and GGU002002=" + q("不存在的部门"), false, false);
    // The same update with a department name that exists in the demo unit, so a nonzero count is
    // required.
    row("department rename of the unit", " Update GGU002 set GGU002002=" + q("新部门") + ",SSSS004=SSSS004+1 where SSSS001=" + unit + " and GGU002002=" + q("办公室"), false);
    row("on-post between, sequence as number", " Select top 1 *  from GGU003 where SSSS002=" + p5 + " and (    ( GGU003001<" + q("2012-01") + ") or ( ( GGU003001=" + q("2012-01") + " ) and ( SSSS003<" + q("10") + "))) and (    ( GGU003001>" + q("1990-01") + ") or ( ( GGU003001=" + q("1990-01") + " ) and ( SSSS003>" + q("10") + "))) order by GGU003001 desc,SSSS003 desc");
    row("salary rows moved out", "INSERT INTO GZU008_([GUID],SSSS001,SSSS002,SSSS003,SSSS008,GZU008008,GZU008009,GZU008011)  SELECT [GUID],SSSS001,SSSS002,SSSS003,SSSS008,GZU008008,GZU008009,GZU008011 from GZU008 where SSSS002=" + q(hostdb::demoPersonId(6)), false);
    row("pay-slip lines of a person", "Delete from GZS015 where SSSS002=" + q(hostdb::demoPersonId(6)), false);
    // Rank propagation
    row("entries counted", " Select count(SSSS002) as Number1 from GGU003  where SSSS002=" + p5 + " and GGU003001<=" + month + " and right(GGU003002,4) in ('1001','1006','1007','1008','1009')");
    row("on-post later than", " Select top 1 SSSS002 from GGU003  where SSSS002=" + p5 + " and (((GGU003001=" + month + ") and (SSSS003>" + q("1") + ")) or (GGU003001>" + month + "))", true, false);
    // 1=2 is never true, so both engines must answer "0 rows: ", which is why expectSome is false.
    row("empty on-post shape", " Select top 1 * from GGU003 where 1=2", true, false);
    // top 2 turns into LIMIT 2. The month '2006-07' is written inline and not through q().
    row("ranks later", " Select top 2 * from GGU004  where SSSS002=" + p5 + " and GGU004001<'2006-07' and (not GGU004011 in (" + excluded + ")) and ((GGU004001>" + q("1990-01") + ") or ((GGU004001=" + q("1990-01") + ") and (SSSS003>" + q("0") + "))) and GUID<>" + q("x") + " order by GGU004001 desc ,SSSS003 desc", true, false);
    row("ranks previous", " Select top 1 * from GGU004  where SSSS002=" + p5 + " and GGU004001<'2006-07' and (not GGU004011 in (" + excluded + ")) and GUID<>" + q("x") + " order by GGU004001 desc ,SSSS003 desc", true, false);
    row("ranks two latest", " Select top 2 * from GGU004  where SSSS002=" + p5 + " and GGU004001<'2006-07' and GUID<>" + q("x") + " and (not GGU004011 in (" + excluded + ")) order by GGU004001 desc ,SSSS003 desc", true, false);
    // Periods
    row("greatest value", "Select Max(GGU006.GGU006013) from GGU006 where SSSS002=" + p5);
    row("years summed", " Select sum(GGU006009) as XLYear from GGU006  where SSSS002=" + p5 + " and GGU006005<'2006-07'");
    row("greatest value of others", " Select Max(GGU006.GGU006013) from GGU006  where SSSS002=" + p5 + " and [GUID]<>" + q("x"));
    // Open periods are those whose GGU019004 is empty or NULL. Both forms of the test must agree
    // across engines.
    row("open periods", " Select GGU019001,GGU019003 from GGU019  where SSSS002=" + p5 + " and ((GGU019004='') or (  (GGU019004 is null)))", true, false);
    row("period length", "Select sum(GGU019003) as JDLX from GGU019 where SSSS002=" + p5);
    const QString p6q = q(hostdb::demoPersonId(6)), p8q = q(hostdb::demoPersonId(8));
    // A line break inside the statement must survive translation on both engines.
    row("periods counted from a month", " Select GGU019001,GGU019003 from GGU019  where SSSS002=" + p5 + " and ((GGU019004='') or (  (GGU019004 is null)))\n order by GGU019001 ,SSSS003 ");
    row("periods counted, one left out", " Select GGU019001,GGU019003 from GGU019  where SSSS002=" + p6q + " and ((GGU019004='') or ( (GGU019004 is null)))\n and GUID<>" + q("x") + "\n order by GGU019001 ,SSSS003 ");
    row("marked period not counted", " Select GGU019001,GGU019003 from GGU019  where SSSS002=" + p8q + " and ((GGU019004='') or ( (GGU019004 is null)))\n order by GGU019001 ,SSSS003 ", true, false);
    row("period length of the others", " Select sum(GGU019003) as JDLX from GGU019  where SSSS002=" + p5 + " and GUID<>" + q("x"));
    row("years summed of the others", " Select sum(GGU006009) as XLYear from GGU006  where SSSS002=" + p8q + " and GGU006005<'2006-07' and GUID<>" + q("x"));
    row("greatest value of a person with values", "Select Max(GGU006.GGU006013) from GGU006 where SSSS002=" + p8q);
    row("person master", " Select * from GGU002 where SSSS002=" + p5);
    row("person master, first row", " Select top 1 * from GGU002 where SSSS002=" + p5);
    row("basis row of the rank slots", "Select * from GZU012 where SSSS002=" + p5);
    row("any on-post row", " Select top 1 SSSS002 from GGU003  where SSSS002=" + p5);
    row("current on-post row", " Select top 1 GUID from GGU003 where SSSS002=" + p5 + "\n order by GGU003001 desc,SSSS003 desc");
    row("on-post current flags cleared", "Update GGU003 set SSSS007=0 where SSSS002=" + p5 + " and SSSS007<>0", false);
    row("ranks later, by execution date", " Select top 2 * from GGU004  where SSSS002=" + p5 + " and GGU004001<'2006-07' and (not GGU004011 in (" + excluded + ")) and ((GGU004001>" + q("1990-01") + ") or ((GGU004001=" + q("1990-01") + ") and (SSSS003>" + q("0") + "))) and GUID<>" + q("x") + " order by GGU004009 desc ,SSSS003 desc", true, false);
    row("ranks later than the old month", " Select top 2 * from GGU004  where SSSS002=" + p5 + " and GGU004001<'2006-07' and ((GGU004001>" + q("1990-01") + ") or ((GGU004001=" + q("1990-01") + ") and (SSSS003>" + q("1") + "))) and (not GGU004011 in (" + excluded + ")) order by GGU004001 desc ,SSSS003 desc", true, false);
    // Find dialog
    row("find list", "Select S034002,S034003 From S034 Where S034001='GZ' Order By S034002");
    row("find columns", "Select GZS022003 From GZS022 Order By GZS022001");
    row("departments", "Select GGU009002 From GGU009 Where SSSS001=" + unit + " Order By GGU009001");
}

// Runs the row on SQLite, then on PostgreSQL. A DbError from either fails the row, with the engine
// named in the message.
void tst_Statements::sameAnswerOnBothEngines()
{
    QFETCH(QString, statement);
    QFETCH(bool, rows);
    QFETCH(bool, expectSome);
    QString onFile, onServer;
    try {
        onFile = outcome(*m_lite, statement, rows);
    } catch (const db::DbError &e) {
        // QFAIL returns from the test function, so the server run is skipped when the file run
        // fails.
        QFAIL(qPrintable(QStringLiteral("database file: ") + e.text()));
    }
    try {
        onServer = outcome(*m_pg, statement, rows);
    } catch (const db::DbError &e) {
        QFAIL(qPrintable(QStringLiteral("server: ") + e.text()));
    }
    // Any statement containing the text GETDATE skips the comparison, not only the server time
    // row.
    if (statement.contains(QLatin1StringView("GETDATE")))
        return;  // two clocks: both answered, that is all that can be compared
    QCOMPARE(onFile, onServer);
    // "0 rows" is a prefix test, so "10 rows: ..." passes while "0 rows: " fails. A touched count
    // is checked by exact match against "touched 0".
    if (expectSome)
        QVERIFY2(!onFile.startsWith(QLatin1StringView("0 rows")) && onFile != QLatin1StringView("touched 0"), qPrintable(onFile));
}

// Same GUI-less runner as in the other test files; the .moc include serves the Q_OBJECT class
// declared here.
QTEST_GUILESS_MAIN(tst_Statements)
#include "tst_statements.moc"
