// Code names from the code table, loaded once per type and answered from memory.

#include "db/Connection.h"
#include "db/DbError.h"
#include "host/GetCodeClass.h"
#include "tools/hostdb/HostDb.h"

#include "tests/fixture/TestFixture.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_GetCodeClass : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void lookups_data();
    void lookups();
    void eachTypeIsReadOnce();
    void quotedCodeTypeIsSafe();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_c;
};

void tst_GetCodeClass::initTestCase()
{
    const QString file = m_dir.filePath(QStringLiteral("codes.db"));
    m_c = fixture::openDatabaseFile(file);
    hostdb::createSchema(*m_c);
    // The lookup goes by the stored code value in S005013, not by the row's type; the twin row,
    // typed GGSSYS039, answers a GGSSYS004 code.
    hostdb::insert(*m_c, hostdb::code(QStringLiteral("GGSSYS004"), QStringLiteral("001"), QStringLiteral("公务员")));
    hostdb::insert(*m_c, hostdb::code(QStringLiteral("GGSSYS004"), QStringLiteral("002"), QStringLiteral("事业人员")));
    // The name is stored padded and comes back trimmed.
    hostdb::insert(*m_c, hostdb::code(QStringLiteral("GGSSYS009"), QStringLiteral("001"), QStringLiteral("  正厅级 ")));
    // Stored with blanks around the code value.
    hostdb::Row padded = hostdb::code(QStringLiteral("GGSSYS009"), QStringLiteral("002"), QStringLiteral("副厅级"));
    // The blanks around the code value are dropped when it is loaded, so the plain code still
    // finds the name.
    padded.set(u"S005013", QStringLiteral("  00000_GGSSYS009_002 "));
    hostdb::insert(*m_c, padded);
    // The same code value under a second type: the first type loaded wins.
    hostdb::Row twin = hostdb::code(QStringLiteral("GGSSYS039"), QStringLiteral("001"), QStringLiteral("警衔"));
    twin.set(u"S005013", QStringLiteral("00000_GGSSYS004_001"));
    hostdb::insert(*m_c, twin);
}

void tst_GetCodeClass::cleanup()
{
    db::Connection::setStatementHook({});
}

void tst_GetCodeClass::lookups_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    const QStringList both{"GGSSYS004", "GGSSYS009"};
    // Before any type is loaded, GetCodeName answers an empty string.
    QTest::newRow("nothing loaded yet") << QStringList{} << "00000_GGSSYS004_001" << "";
    QTest::newRow("loaded type") << both << "00000_GGSSYS004_002" << "事业人员";
    // Codes match regardless of letter case.
    QTest::newRow("code in lower case") << both << "00000_ggssys004_002" << "事业人员";
    QTest::newRow("name trimmed") << both << "00000_GGSSYS009_001" << "正厅级";
    QTest::newRow("code stored with blanks") << both << "00000_GGSSYS009_002" << "副厅级";
    QTest::newRow("type not loaded") << QStringList{"GGSSYS004"} << "00000_GGSSYS009_001" << "";
    QTest::newRow("unknown code") << both << "00000_GGSSYS004_999" << "";
    // Whichever type loads first keeps the name for a code value found under both types, and a
    // later load does not overwrite it.
    QTest::newRow("first loaded type wins") << QStringList{"GGSSYS004", "GGSSYS039"} << "00000_GGSSYS004_001" << "公务员";
    QTest::newRow("first loaded type wins, other order") << QStringList{"GGSSYS039", "GGSSYS004"} << "00000_GGSSYS004_001" << "警衔";
    QTest::newRow("empty code type loads nothing") << QStringList{""} << "" << "";
}

void tst_GetCodeClass::lookups()
{
    QFETCH(QStringList, types);
    QFETCH(QString, code);
    QFETCH(QString, name);
    // Each row starts with a new object, so nothing is cached yet.
    TGetCodeClass codes(*m_c);
    for (const QString &t : types)
        codes.LoadCodes(t);
    QCOMPARE(codes.GetCodeName(code), name);
}

void tst_GetCodeClass::eachTypeIsReadOnce()
{
    int statements = 0;
    db::Connection::setStatementHook([&](const QString &) { ++statements; });
    TGetCodeClass codes(*m_c);
    codes.LoadCodes(QStringLiteral("GGSSYS004"));
    // Type names are compared without case and an empty type issues no statement, so only the
    // first load reads.
    codes.LoadCodes(QStringLiteral("ggssys004"));
    codes.LoadCodes(QStringLiteral("GGSSYS004"));
    codes.LoadCodes(QString());
    QCOMPARE(statements, 1);
    codes.LoadCodes(QStringLiteral("GGSSYS009"));
    QCOMPARE(statements, 2);
    QCOMPARE(codes.GetCodeName(QStringLiteral("00000_GGSSYS004_001")), QStringLiteral("公务员"));
    QCOMPARE(statements, 2);  // lookups come from memory

    // A failing load counts as loaded and is not retried.
    TGetCodeClass failing(*m_c);
    // Every statement now throws, and the DbError leaves LoadCodes.
    db::Connection::setStatementHook([](const QString &) { throw db::DbError(QStringLiteral("down")); });
    QVERIFY_THROWS_EXCEPTION(db::DbError, failing.LoadCodes(QStringLiteral("GGSSYS004")));
    db::Connection::setStatementHook({});
    // The type already counts as loaded, so no statement is run and the name stays empty.
    failing.LoadCodes(QStringLiteral("GGSSYS004"));
    QCOMPARE(failing.GetCodeName(QStringLiteral("00000_GGSSYS004_001")), QString());
}

void tst_GetCodeClass::quotedCodeTypeIsSafe()
{
    TGetCodeClass codes(*m_c);
    // The quotes stay part of the compared value, so no rows match and nothing is loaded.
    codes.LoadCodes(QStringLiteral("GGSSYS004' or '1'='1"));
    QCOMPARE(codes.LoadedCodeCount(), 0);
}

QTEST_GUILESS_MAIN(tst_GetCodeClass)
#include "tst_getcodeclass.moc"
