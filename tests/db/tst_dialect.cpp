// Statement rewriting for engines that do not speak the host dialect.

#include "db/Dialect.h"
#include "db/Quoting.h"

#include <QtTest>

using db::Engine;

// Each slot that has a partner ending in _data runs once for every row that partner adds, and
// QFETCH reads that row's columns by name and type. A partner and its slot must therefore declare
// the same column names and types.
class tst_Dialect : public QObject
{
    Q_OBJECT
private slots:
    void translate_data();
    void translate();
    void serverGetsStatementsUntouched();
    void quoting_data();
    void quoting();
    void secondStatement_data();
    void secondStatement();
    void plainNumber_data();
    void plainNumber();
    void divisionOnTheFile_data();
    void divisionOnTheFile();
    void numberText_data();
    void numberText();
};

// Each row gives the engine, the host statement and the exact text translate() must return. The
// rows cover several rewrites: TOP n becomes a trailing LIMIT n, brackets are dropped on
// PostgreSQL only, right() becomes substr() on SQLite only, GETDATE() has one form per engine, and
// isnull/len become COALESCE/LENGTH. Quoted literals are never touched.
void tst_Dialect::translate_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");

    // Engines go through the data table as int and are cast back with Engine(engine) in the test
    // functions.
    const int lite = int(Engine::Sqlite), pg = int(Engine::PostgreSql);
    // The "top 1 " after Select is removed and " LIMIT 1" goes before the final blank, so the
    // statement still ends with the blank it had.
    QTest::newRow("top 1 moves to the end, trailing blank kept") << lite
        << " Select top 1 * from GZU009  where SSSS002='7' order by GZU009004 desc,SSSS003 desc "
        << " Select * from GZU009  where SSSS002='7' order by GZU009004 desc,SSSS003 desc LIMIT 1 ";
    // The LIMIT lands inside the parenthesised subquery, just before its ")", and not at the end
    // of the whole statement.
    QTest::newRow("top inside a nested select") << pg
        << "Select SSSS002 from GGU003 where SSSS003=( Select top 1 AA.SSSS003  from GGU003 as AA order by AA.GGU003001 desc) AND SSSS001='5'"
        << "Select SSSS002 from GGU003 where SSSS003=( Select AA.SSSS003  from GGU003 as AA order by AA.GGU003001 desc LIMIT 1) AND SSSS001='5'";
    QTest::newRow("top 2 with distinct") << lite << "select distinct top 2 a from t" << "select distinct a from t LIMIT 2";
    // Both the "top 9" and the "[GUID]" inside the quotes survive; only the outer top moves.
    QTest::newRow("word top inside a literal stays") << lite
        << "Select top 1 x from t where n='select top 9 [GUID]'" << "Select x from t where n='select top 9 [GUID]' LIMIT 1";
    // The doubled quote in O''Brien does not end the literal, so "[x] top 1" after it stays as
    // written. Only the [GUID] outside the quotes loses its brackets.
    QTest::newRow("literal with doubled quote") << pg
        << "Select [GUID] from t where n='O''Brien [x] top 1'" << "Select GUID from t where n='O''Brien [x] top 1'";
    QTest::newRow("brackets kept on sqlite") << lite << "Delete from T_ where [GUID]='1'" << "Delete from T_ where [GUID]='1'";
    QTest::newRow("brackets become names on postgres") << pg
        << "INSERT INTO T_([GUID],SSSS002)  SELECT [GUID],SSSS002 from T where [GUID]='1'"
        << "INSERT INTO T_(GUID,SSSS002)  SELECT GUID,SSSS002 from T where GUID='1'";
    // right(x,n) becomes substr(x, -(n), n). In SQLite a negative start counts from the end, so
    // with n=4 the last four characters are taken.
    QTest::newRow("right on sqlite") << lite << "select count(a) from t where right(GGU003002,4) in ('1001')"
        << "select count(a) from t where substr(GGU003002, -(4), 4) in ('1001')";
    QTest::newRow("right stays on postgres") << pg << "select right(x,4) from t" << "select right(x,4) from t";
    // The first argument may hold its own parentheses: trim(x) is kept whole and the split happens
    // at the comma on the outer level.
    QTest::newRow("right with nested call") << lite << "select right(trim(x), 2) from t" << "select substr(trim(x), -(2), 2) from t";
    QTest::newRow("getdate sqlite") << lite << "SELECT GETDATE() as AA" << "SELECT datetime('now','localtime') as AA";
    QTest::newRow("getdate postgres") << pg << "SELECT GETDATE() as AA" << "SELECT LOCALTIMESTAMP(0) as AA";
    QTest::newRow("isnull") << pg << "select isnull(a,0) from t" << "select COALESCE(a,0) from t";
    // Keywords are matched in any letter case, while the replacements are always written in the
    // case shown.
    QTest::newRow("constructs in any letter case") << pg << "SELECT ToP 1 IsNuLl(a,0), LeN(b) from t"
        << "SELECT COALESCE(a,0), LENGTH(b) from t LIMIT 1";
    QTest::newRow("division is the only construct") << lite << "select a/b from t" << "select a/jet_divisor(b) from t";
    QTest::newRow("bracket is the only construct") << pg << "select [a] from t" << "select a from t";
    QTest::newRow("expression without from") << lite << "Select 120+80 as AA" << "Select 120+80 as AA";
    // topic and rightx are not taken for top or right, because only whole words count.
    QTest::newRow("column named like a keyword") << lite << "select topic, rightx from t" << "select topic, rightx from t";
    // With the literal never closed, LIMIT is still appended at the end, and the malformed
    // statement is left for the engine to reject.
    QTest::newRow("unterminated literal reaches the engine") << lite << "select top 1 a from t where b='x" << "select a from t where b='x LIMIT 1";
}

void tst_Dialect::translate()
{
    QFETCH(int, engine);
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QCOMPARE(db::translate(statement, Engine(engine)), expected);
}

// For SqlServer nothing is rewritten, not even brackets, top, right() or GETDATE().
void tst_Dialect::serverGetsStatementsUntouched()
{
    const QString s = " Select top 1 [GUID] from t where right(a,4)='1' and b=GETDATE()";
    QCOMPARE(db::translate(s, Engine::SqlServer), s);
}

// quoted() wraps the value in single quotes and doubles each quote inside. For "''" the two quotes
// become four, plus the outer pair, which makes six. Percent, underscore and backslash pass
// through unescaped.
void tst_Dialect::quoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "5200" << "'5200'";
    QTest::newRow("person id with quote") << "12'3" << "'12''3'";
    QTest::newRow("only quotes") << "''" << "''''''";
    QTest::newRow("empty") << "" << "''";
    QTest::newRow("chinese and percent") << "王%_\\" << "'王%_\\'";
}

void tst_Dialect::quoting()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(db::quoted(value), expected);
}

// hasSecondStatement() is true only when a second command follows. A final semicolon with blanks
// after it, or a semicolon inside a literal, still counts as one statement.
void tst_Dialect::secondStatement_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("refused");
    QTest::newRow("one statement") << "Select 120+80 as AA" << false;
    QTest::newRow("trailing semicolon and blanks") << "delete from t where a='1' ; " << false;
    QTest::newRow("semicolon inside a literal") << "select * from t where s='a;delete from t'" << false;
    QTest::newRow("injected operand") << "Select 1);DELETE FROM GZU009;-- as AA" << true;
    QTest::newRow("two commands") << "update t set a=1; update t set b=2" << true;
}

void tst_Dialect::secondStatement()
{
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    QCOMPARE(db::hasSecondStatement(statement), refused);
}

// According to these rows, a plain number is an optional sign, at least one digit, then optionally
// a point with optional digits. So "7." passes while ".5", exponents, inf/nan, blanks, thousands
// commas and hex do not.
void tst_Dialect::plainNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");
    for (const char *t : {"0", "120", "-3", "+4", "12.50", "7."})
        QTest::newRow(t) << QString::fromLatin1(t) << true;
    for (const char *t : {"", "-", ".5", "1e5", "inf", "nan", "1e999", " 1", "1 ", "1,000", "1);DELETE FROM GZU009;--", "0x10"})
        QTest::newRow(t) << QString::fromLatin1(t) << false;
}

void tst_Dialect::plainNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, plain);
    QCOMPARE(db::isPlainNumber(text), plain);
}

// On SQLite each divisor, meaning the operand right after "/", is wrapped in jet_divisor(...).
// That operand can be a signed number, a parenthesised group, a plain, qualified, bracketed or
// quoted name, or a function call. Blanks between "/" and the divisor are dropped, other rewrites
// still apply inside the divisor, and comments and literals are left alone.
void tst_Dialect::divisionOnTheFile_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");

    // Same int encoding of the engine as in translate_data.
    const int lite = int(Engine::Sqlite), pg = int(Engine::PostgreSql);
    QTest::newRow("simple") << lite << "Select 7/2 as AA" << "Select 7/jet_divisor(2) as AA";
    QTest::newRow("blanks around the slash") << lite << "Select 7 / 2 as AA" << "Select 7 /jet_divisor(2) as AA";
    // The sign belongs to the divisor, but "*2" stays outside: only -4 is wrapped, so 120/-4*2
    // keeps its left-to-right order.
    QTest::newRow("signed divisor") << lite << "Select 120/-4*2 as AA" << "Select 120/jet_divisor(-4)*2 as AA";
    QTest::newRow("bracketed group") << lite << "Select (120+80)/(3-1)+1 as AA"
                                     << "Select (120+80)/jet_divisor((3-1))+1 as AA";
    QTest::newRow("qualified name") << lite << "select A.GZU009021/A.GZU009022 from GZU009 A"
                                    << "select A.GZU009021/jet_divisor(A.GZU009022) from GZU009 A";
    QTest::newRow("bracketed name") << lite << "select 1/[GZU009022] from GZU009"
                                    << "select 1/jet_divisor([GZU009022]) from GZU009";
    QTest::newRow("quoted name") << lite << "select 1/\"GZU009022\" from GZU009"
                                 << "select 1/jet_divisor(\"GZU009022\") from GZU009";
    QTest::newRow("function call") << lite << "Select 10/abs(-4) as AA" << "Select 10/jet_divisor(abs(-4)) as AA";
    QTest::newRow("rewritten function as divisor") << lite << "Select 10/isnull(x,2) as AA from t"
                                                   << "Select 10/jet_divisor(COALESCE(x,2)) as AA from t";
    // The inner division is rewritten too, giving nested wrappers:
    // 8/jet_divisor((4/jet_divisor(2))).
    QTest::newRow("division inside the divisor") << lite << "Select 8/(4/2) as AA"
                                                 << "Select 8/jet_divisor((4/jet_divisor(2))) as AA";
    // In a chain each divisor is wrapped on its own, so 8/2/4 keeps dividing left to right.
    QTest::newRow("chain left to right") << lite << "Select 8/2/4 as AA" << "Select 8/jet_divisor(2)/jet_divisor(4) as AA";
    QTest::newRow("comment marks untouched") << lite << "Select 1 /* note */ as AA" << "Select 1 /* note */ as AA";
    QTest::newRow("slash in a literal untouched") << lite << "select * from t where d='2010/10/01'"
                                                  << "select * from t where d='2010/10/01'";
    QTest::newRow("postgres keeps its own arithmetic") << pg << "Select (120+80)/-4 as AA" << "Select (120+80)/-4 as AA";
}

void tst_Dialect::divisionOnTheFile()
{
    QFETCH(int, engine);
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QCOMPARE(db::translate(statement, Engine(engine)), expected);
}

// numberText() writes a double in fixed notation with no exponent, no trailing zeros and no
// trailing point. For example, 1e15 gives sixteen digits, 1e-7 gives 0.0000001, and 200.0 gives
// 200.
void tst_Dialect::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("1e15") << 1e15 << "1000000000000000";
    QTest::newRow("1e-7") << 1e-7 << "0.0000001";
    QTest::newRow("whole amount") << 200.0 << "200";
    QTest::newRow("decimals") << 123.456 << "123.456";
    QTest::newRow("negative 2.5e20") << -2.5e20 << "-250000000000000000000";
    QTest::newRow("negative half") << -0.5 << "-0.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("15 significant digits") << 1234567890.12345 << "1234567890.12345";
    QTest::newRow("small with digits") << 1.25e-6 << "0.00000125";
}

void tst_Dialect::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(db::numberText(value), text);
    // What the plain-number check lets into statement text.
    QVERIFY2(db::isPlainNumber(db::numberText(value)), qPrintable(db::numberText(value)));
}

// Runs the tests with a QCoreApplication and no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_Dialect)
#include "tst_dialect.moc"
