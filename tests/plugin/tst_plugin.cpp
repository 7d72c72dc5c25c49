// The library's two entries: the identification record, the execute record
// with its strings, the connection a run opens and closes, and the failure
// message of a run that cannot start, and the host's window as the owner of
// the windows a run shows.

#include "tests/fixture/TestFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "plugin/RuzaRiRedAzudaZozede.h"
#include "plugin/unNewPlugDefine.h"
#include "ui/GbkText.h"
#include "ui/msgfrm.h"
#include "ui/uBaseFrm.h"
#include "ui/uProgressFrm.h"

#include <QApplication>
#include <QPointer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

#include <dlfcn.h>

#include <cstring>

namespace {

// One call to the message box as the capturing handler receives it: the kind, the text and the
// default button, kept in call order in m_messages.
struct Message {
    int kind;
    QString text;
    int defaultButton;
};

// The owner (transient parent) of a shown window, and whether it was shown.
struct Owner {
    bool shown = false;
    QPointer<QWindow> window;
};

// A window counts as shown only when it is visible and already has a native window. The owner is
// read from that native window, so a hidden widget or one with no native window gives shown false
// and a null owner.
Owner ownerOf(QWidget *w)
{
    Owner o;
    o.shown = w->isVisible() && w->windowHandle();
    if (o.shown)
        o.window = w->windowHandle()->transientParent();
    return o;
}

// Runs `drive` on the application-modal window once it is shown.
void whenModalShown(QObject *context, std::function<void(QWidget *)> drive)
{
    // The timer is parented to context, so it dies with it. It polls every 5 ms because the caller
    // next enters a blocking exec() or message box, and the polling then goes on inside that modal
    // event loop.
    auto *timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, drive] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // The timer stops and is released before drive runs, so drive runs exactly once, on
            // the first modal widget found.
            timer->stop();
            timer->deleteLater();
            drive(modal);
        }
    });
    timer->start();
}

// What one run saw from inside its window: a copy of the context, the database connections open at
// that moment, and whether a query on the run's own connection returned a row.
struct Seen {
    PlugContext context;
    QStringList connectionNames;
    bool queryWorked = false;
};

} // namespace

// Calls the module's two entry points directly and loads the built library once. Message boxes and
// the main window are swapped out per test in init, so each run leaves records to check.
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
    void hostWindowOwnsTheWindowsOfARun_data();
    void hostWindowOwnsTheWindowsOfARun();
    void hostWindowOwnsTheFailureMessage();

private:
    PlugExecuteRecord record(const QString &connection, int dbKind = 2) const;

    // The temporary directory holds the database file for the whole test case and is removed with
    // the test object.
    QTemporaryDir m_dir;
    QString m_file;
    // Holds the bytes that a record's ConnectionString points at. A pointer from record() stays
    // valid only until the next call, which replaces these bytes.
    QByteArray m_connectionBytes;
    QList<Message> m_messages;
    QList<Seen> m_runs;
};

void tst_Plugin::initTestCase()
{
    // One database file serves every test; each run opens its own connection to it.
    m_file = m_dir.filePath(QStringLiteral("unit.db"));
    fixture::createDatabaseFile(m_file);
}

void tst_Plugin::init()
{
    m_messages.clear();
    m_runs.clear();
    // Every message box is recorded instead of shown and answers 1, so a failing run neither
    // blocks nor shows a window.
    kit::setMsgBoxHandler([this](quint8 kind, const QString &text, qint32 defaultButton) {
        m_messages.append({kind, text, defaultButton});
        return qint32(1);
    });
    // Each run that reaches its main window appends one Seen instead of showing a window. A run
    // that fails before that point leaves m_runs empty.
    SetMainWindowRunner([this](PlugContext &context) {
        Seen seen;
        seen.context = context;
        seen.connectionNames = QSqlDatabase::connectionNames();
        seen.queryWorked = !db::Query(*context.Connection, QStringLiteral("select 1 as AA")).isEmpty();
        m_runs.append(seen);
    });
}

void tst_Plugin::cleanup()
{
    // An empty handler lets ShowMsgBox show real boxes again, as the window tests below rely on.
    kit::setMsgBoxHandler({});
}

PlugExecuteRecord tst_Plugin::record(const QString &connection, int dbKind) const
{
    PlugExecuteRecord r;
    std::memset(&r, 0x5A, sizeof r);  // bytes the module must not read
    // The const method writes the member so the GBK bytes outlive the returned record.
    const_cast<QByteArray &>(m_connectionBytes) = kit::toGbk(connection);
    r.ParentWindow = 0;
    r.DbKind = std::uint16_t(dbKind);
    r.ConnectionString = m_connectionBytes.constData();
    writeShortString(r.UserId, 50, QStringLiteral("system"));
    writeShortString(r.SystemCode, 8, QStringLiteral("GZ"));
    writeShortString(r.UnitId, 171, QStringLiteral("520000000000000"));
    return r;
}

void tst_Plugin::flagRecordWritesOnlyItsBytes()
{
    unsigned char buffer[160];
    std::memset(buffer, 0xA5, sizeof buffer);
    // The sentinel 0xA5 fills 160 bytes so any write outside the expected ranges shows. Byte 0 is
    // the length 6 followed by 6 characters in bytes 1–6, and byte 51 is the length 21 followed by
    // 21 characters in bytes 52–72.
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
    // RTLD_NOW resolves every symbol at load, so an unresolved one makes dlopen fail. RTLD_LOCAL
    // keeps the library's symbols out of the global scope.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(handle, dlerror());
    auto flags = reinterpret_cast<void (*)(PlugFlagRecord *)>(dlsym(handle, "GetPlugFlagNews"));
    QVERIFY(flags);
    QVERIFY(dlsym(handle, "Execute"));
    // Nothing but the two entries is visible to the host.
    QVERIFY(!dlsym(handle, "_Z15readShortStringPKhi"));
    // 80 zeroed bytes cover the highest byte the flag record writes, byte 72.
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
    // Fills UserId's 50 bytes and SystemCode's 8 exactly, to check that no character is cut at the
    // full length.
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
    PlugExecuteRecord r = record(fixture::fileConnectionString(m_file), dbKind);
    writeShortString(r.UserId, 50, user);
    writeShortString(r.SystemCode, 8, system);
    writeShortString(r.UnitId, 171, unit);
    Execute(r);
    // When no message was captured, value(0) gives an empty Message, so the failure text is empty
    // rather than out of range.
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
    QCOMPARE(m_runs.size(), 1);
    const PlugContext &c = m_runs[0].context;
    QCOMPARE(c.UserId, user);
    QCOMPARE(c.SystemCode, system);
    QCOMPARE(c.UnitId, unit);
    QCOMPARE(c.DbKind, dbKind);
    QCOMPARE(c.ModuleCode, QStringLiteral("GZ0038"));
    QVERIFY(m_runs[0].queryWorked);
}

void tst_Plugin::eachRunOpensAndClosesItsConnection()
{
    const PlugExecuteRecord r = record(fixture::fileConnectionString(m_file));
    // Before, between and after two runs no connection is open, so each run closes what it opened.
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    Execute(r);
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    Execute(r);
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    QCOMPARE(m_runs.size(), 2);
    QCOMPARE(m_runs[0].connectionNames.size(), 1);
    QCOMPARE(m_runs[1].connectionNames.size(), 1);
    // The two runs saw different connection names, so a second run does not reuse the first one's
    // connection.
    QVERIFY(m_runs[0].connectionNames != m_runs[1].connectionNames);  // a connection of its own each time
    QVERIFY(m_messages.isEmpty());
}

void tst_Plugin::unopenableConnectionShowsFailure_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("engineText");
    QTest::newRow("missing database file") << fixture::fileConnectionString(QStringLiteral("no/such/unit.db"))
                                          << "unable to open database file";
    QTest::newRow("unknown provider") << "Provider=Nothing.At.All;Data Source=x" << "Provider cannot be found";
    // An empty connection string fails with the same text as an unknown provider.
    QTest::newRow("empty") << "" << "Provider cannot be found";
}

void tst_Plugin::unopenableConnectionShowsFailure()
{
    QFETCH(QString, connection);
    QFETCH(QString, engineText);
    Execute(record(connection));
    // A connection that cannot open stops the run before its window, and exactly one message
    // reports the engine's text after the fixed prefix.
    QVERIFY(m_runs.isEmpty());  // no window
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].kind, 0);
    QCOMPARE(m_messages[0].defaultButton, 0);
    QVERIFY2(m_messages[0].text.startsWith(QStringLiteral("调用失败，错误信息：")), qPrintable(m_messages[0].text));
    QVERIFY2(m_messages[0].text.contains(engineText), qPrintable(m_messages[0].text));
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    // The failed open leaves no database file behind at the relative path.
    QVERIFY(!QFile::exists(QStringLiteral("no/such/unit.db")));
}

void tst_Plugin::errorEscapingTheWindowShowsFailure()
{
    // The exception thrown from inside the window reaches Execute. Execute reports it with the
    // same prefix and the exact error text, and still closes the connection.
    SetMainWindowRunner([](PlugContext &) { throw db::DbError(QStringLiteral("表 GZU009 不存在")); });
    Execute(record(fixture::fileConnectionString(m_file)));
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].text, QStringLiteral("调用失败，错误信息：表 GZU009 不存在"));
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
}

void tst_Plugin::hostWindowOwnsTheWindowsOfARun_data()
{
    QTest::addColumn<bool>("handedOver");
    QTest::newRow("no host window") << false;
    QTest::newRow("host window") << true;
}

void tst_Plugin::hostWindowOwnsTheWindowsOfARun()
{
    QFETCH(bool, handedOver);
    // The host's own top-level window, as the host hands it over: a native id.
    QWidget host;
    host.setWindowTitle(QStringLiteral("host"));
    host.resize(400, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    PlugExecuteRecord r = record(fixture::fileConnectionString(m_file));
    // winId() gives the host a native window, and its id is what the record carries. With 0 every
    // window of the run should have no owner.
    r.ParentWindow = handedOver ? quintptr(host.winId()) : 0;
    QWindow *const expected = handedOver ? host.windowHandle() : nullptr;

    Owner mainWindow, progress, dialog, message;
    // Captures by reference, so the four Owner values are filled during Execute and checked after
    // it returns.
    SetMainWindowRunner([&](PlugContext &context) {
        QCOMPARE(context.ParentWindow, r.ParentWindow);
        // The main window, created without owner as the module does.
        QWidget main;
        main.setWindowTitle(QStringLiteral("main"));
        main.resize(300, 200);
        main.show();
        mainWindow = ownerOf(&main);
        // The kit's progress window.
        TfrmProgress *bar = kit::progressWindow();
        bar->setCaptionText(QStringLiteral("正在加载数据，请稍候..."));
        bar->show();
        progress = ownerOf(bar);
        fixture::saveScreenshot(bar, QStringLiteral("plugin_progress"));
        bar->hide();
        // A skinned dialog of the module, shown modally.
        TfrmBase base;
        base.setFormCaption(QStringLiteral("选择业务人员"));
        // Registered before exec(), since exec() blocks until the polling timer finds the dialog
        // and closes it.
        whenModalShown(this, [&](QWidget *modal) {
            dialog = ownerOf(modal);
            fixture::saveScreenshot(modal, QStringLiteral("plugin_dialog"));
            modal->close();
        });
        base.exec();
        // A real message box.
        const kit::MsgBoxHandler capture = kit::setMsgBoxHandler({});
        whenModalShown(this, [&](QWidget *modal) {
            message = ownerOf(modal);
            fixture::saveScreenshot(modal, QStringLiteral("plugin_message"));
            modal->close();
        });
        ShowMsgBox(0, QStringLiteral("批量维护完成！"), 0);
        kit::setMsgBoxHandler(capture);
    });
    Execute(r);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
    // Each of the four windows must have been shown, and its owner must be the host's native
    // window, or none when no id was handed over.
    for (const auto &[name, owner] : {std::pair{"main window", mainWindow}, std::pair{"progress window", progress},
                                      std::pair{"dialog", dialog}, std::pair{"message box", message}}) {
        QVERIFY2(owner.shown, name);
        QVERIFY2(owner.window == expected, name);
    }

    // After the run, windows shown belong to no one.
    QWidget later;
    later.resize(200, 100);
    later.show();
    QVERIFY(later.windowHandle());
    QCOMPARE(later.windowHandle()->transientParent(), nullptr);
}

void tst_Plugin::hostWindowOwnsTheFailureMessage()
{
    // A run that cannot start says so in a message box that belongs to the
    // host's window too.
    QWidget host;
    host.resize(400, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    PlugExecuteRecord r = record(QStringLiteral("Provider=Nothing.At.All;Data Source=x"));
    r.ParentWindow = quintptr(host.winId());
    // Real boxes here, so the failure message itself is shown and its owner can be read.
    kit::setMsgBoxHandler({});
    Owner message;
    QString text;
    whenModalShown(this, [&](QWidget *modal) {
        message = ownerOf(modal);
        // If the modal window is not a TfrmMsg, text stays empty and the check on the prefix
        // fails.
        if (auto *box = qobject_cast<TfrmMsg *>(modal))
            text = box->labelText();
        fixture::saveScreenshot(modal, QStringLiteral("plugin_failure_message"));
        modal->close();
    });
    Execute(r);
    QVERIFY(message.shown);
    QVERIFY2(text.contains(QStringLiteral("调用失败，错误信息：")), qPrintable(text));
    // The failure box belongs to the same native window that the record's ParentWindow named.
    QCOMPARE(message.window.data(), host.windowHandle());
}

// QTEST_MAIN supplies a QApplication, which the widgets and modal loops above need.
QTEST_MAIN(tst_Plugin)
#include "tst_plugin.moc"
