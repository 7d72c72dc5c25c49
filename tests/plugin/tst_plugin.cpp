// The library's two entries: the identification record, the execute record
// with its strings, the connection a run opens and closes, and the failure
// message of a run that cannot start.

#include "TestFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "plugin/RuzaRiRedAzudaZozede.h"
#include "plugin/unNewPlugDefine.h"
#include "ui/GbkText.h"
#include "ui/msgfrm.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

#include <cstring>

namespace {

struct Message {
    int kind;
    QString text;
    int defaultButton;
};

struct Seen {
    PlugContext context;
    QStringList connectionNames;
    bool queryWorked = false;
};

} // namespace

class tst_Plugin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void flagRecordWritesOnlyItsBytes();
    void libraryExportsTheEntries();
    void contextArrivesUnchanged_data();
    void contextArrivesUnchanged();
    void eachRunOpensAndClosesItsConnection();
    void unopenableConnectionShowsFailure_data();
    void unopenableConnectionShowsFailure();
    void errorEscapingTheWindowShowsFailure();

private:
    PlugExecuteRecord record(const QString &connection, int dbKind = 2) const;

    QTemporaryDir dir_;
    QString file_;
    QByteArray connectionBytes_;
    QList<Message> messages_;
    QList<Seen> runs_;
};

void tst_Plugin::initTestCase()
{
    file_ = dir_.filePath(QStringLiteral("unit.db"));
    QFile f(file_);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

void tst_Plugin::init()
{
    messages_.clear();
    runs_.clear();
    kit::setMsgBoxHandler([this](quint8 kind, const QString &text, qint32 defaultButton) {
        messages_.append({kind, text, defaultButton});
        return qint32(1);
    });
    SetMainWindowRunner([this](PlugContext &context) {
        Seen seen;
        seen.context = context;
        seen.connectionNames = QSqlDatabase::connectionNames();
        seen.queryWorked = !db::Query(*context.Connection, QStringLiteral("select 1 as AA")).isEmpty();
        runs_.append(seen);
    });
}

void tst_Plugin::cleanup()
{
    kit::setMsgBoxHandler({});
}

PlugExecuteRecord tst_Plugin::record(const QString &connection, int dbKind) const
{
    PlugExecuteRecord r;
    std::memset(&r, 0x5A, sizeof r);  // bytes the module must not read
    const_cast<QByteArray &>(connectionBytes_) = kit::toGbk(connection);
    r.ParentWindow = 0;
    r.DbKind = std::uint16_t(dbKind);
    r.ConnectionString = connectionBytes_.constData();
    writeShortString(r.UserId, 50, QStringLiteral("system"));
    writeShortString(r.SystemCode, 8, QStringLiteral("GZ"));
    writeShortString(r.UnitId, 171, QStringLiteral("520000000000000"));
    return r;
}

void tst_Plugin::flagRecordWritesOnlyItsBytes()
{
    unsigned char buffer[160];
    std::memset(buffer, 0xA5, sizeof buffer);
    GetPlugFlagNews(reinterpret_cast<PlugFlagRecord *>(buffer));
    for (int i = 0; i < int(sizeof buffer); ++i) {
        const bool written = i <= 6 || (i >= 51 && i <= 72);
        if (!written)
            QVERIFY2(buffer[i] == 0xA5, qPrintable(QStringLiteral("byte %1 changed").arg(i)));
    }
    QCOMPARE(int(buffer[0]), 6);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer + 1), 6), QByteArray("GZ0038"));
    QCOMPARE(int(buffer[51]), 21);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer + 52), 21), QByteArray("MORVANTEQ_SYS_1.0BETA"));
}

void tst_Plugin::libraryExportsTheEntries()
{
    const QString path = QDir(fixture::binDir()).filePath(QStringLiteral("libRuzaRiRedAzudaZozede.so"));
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(handle, dlerror());
    auto flags = reinterpret_cast<void (*)(PlugFlagRecord *)>(dlsym(handle, "GetPlugFlagNews"));
    QVERIFY(flags);
    QVERIFY(dlsym(handle, "Execute"));
    // Nothing but the two entries is visible to the host.
    QVERIFY(!dlsym(handle, "_Z15readShortStringPKhi"));
    unsigned char buffer[80] = {};
    flags(reinterpret_cast<PlugFlagRecord *>(buffer));
    QCOMPARE(int(buffer[0]), 6);
    dlclose(handle);
}

void tst_Plugin::contextArrivesUnchanged_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("dbKind");
    QTest::newRow("full-length user and system") << QString(50, QLatin1Char('u')) << QStringLiteral("ABCDEFGH")
                                                 << QStringLiteral("520000000000000") << 2;
    QTest::newRow("chinese user id") << QStringLiteral("张三丰") << QStringLiteral("GZ") << QStringLiteral("520000000000000") << 1;
    QTest::newRow("empty strings") << QString() << QString() << QString() << 2;
}

void tst_Plugin::contextArrivesUnchanged()
{
    QFETCH(QString, user);
    QFETCH(QString, system);
    QFETCH(QString, unit);
    QFETCH(int, dbKind);
    PlugExecuteRecord r = record(fixture::fileConnectionString(file_), dbKind);
    writeShortString(r.UserId, 50, user);
    writeShortString(r.SystemCode, 8, system);
    writeShortString(r.UnitId, 171, unit);
    Execute(r);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.value(0).text));
    QCOMPARE(runs_.size(), 1);
    const PlugContext &c = runs_[0].context;
    QCOMPARE(c.UserId, user);
    QCOMPARE(c.SystemCode, system);
    QCOMPARE(c.UnitId, unit);
    QCOMPARE(c.DbKind, dbKind);
    QCOMPARE(c.ModuleCode, QStringLiteral("GZ0038"));
    QVERIFY(runs_[0].queryWorked);
}

void tst_Plugin::eachRunOpensAndClosesItsConnection()
{
    const PlugExecuteRecord r = record(fixture::fileConnectionString(file_));
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    Execute(r);
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    Execute(r);
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    QCOMPARE(runs_.size(), 2);
    QCOMPARE(runs_[0].connectionNames.size(), 1);
    QCOMPARE(runs_[1].connectionNames.size(), 1);
    QVERIFY(runs_[0].connectionNames != runs_[1].connectionNames);  // a connection of its own each time
    QVERIFY(messages_.isEmpty());
}

void tst_Plugin::unopenableConnectionShowsFailure_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("engineText");
    QTest::newRow("missing database file") << fixture::fileConnectionString(QStringLiteral("no/such/unit.db"))
                                          << "unable to open database file";
    QTest::newRow("unknown provider") << "Provider=Nothing.At.All;Data Source=x" << "Provider cannot be found";
    QTest::newRow("empty") << "" << "Provider cannot be found";
}

void tst_Plugin::unopenableConnectionShowsFailure()
{
    QFETCH(QString, connection);
    QFETCH(QString, engineText);
    Execute(record(connection));
    QVERIFY(runs_.isEmpty());  // no window
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(messages_[0].kind, 0);
    QCOMPARE(messages_[0].defaultButton, 0);
    QVERIFY2(messages_[0].text.startsWith(QStringLiteral("调用失败，错误信息：")), qPrintable(messages_[0].text));
    QVERIFY2(messages_[0].text.contains(engineText), qPrintable(messages_[0].text));
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("no/such/unit.db")));
}

void tst_Plugin::errorEscapingTheWindowShowsFailure()
{
    SetMainWindowRunner([](PlugContext &) { throw db::DbError(QStringLiteral("表 GZU009 不存在")); });
    Execute(record(fixture::fileConnectionString(file_)));
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(messages_[0].text, QStringLiteral("调用失败，错误信息：表 GZU009 不存在"));
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
}

QTEST_MAIN(tst_Plugin)
#include "tst_plugin.moc"
