// allowance-batch needs no windows: the libraries it loads, as the dynamic
// linker resolves them, hold neither Qt's widgets nor its print support; and
// it runs the example batch on the demo unit with no display and a platform
// of Qt's that does not exist, loading no platform plugin and no window
// library, and tells what it tells in the tests' own setting.

#include "db/Connection.h"
#include "tools/hostdb/HostDb.h"

#include "tests/cli/BatchRun.h"
#include "tests/fixture/TestFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString program()
{
    return QDir(fixture::binDir()).filePath(QStringLiteral("allowance-batch"));
}

struct Outcome
{
    int exitCode = -1; // -1: the program did not end normally
    QString out;
    QString err;
};

Outcome run(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program(), arguments);
    Outcome o;
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit)
        return o;
    o.exitCode = p.exitCode();
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

} // namespace

class tst_WithoutWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void linksNoWindowLibrary_data();
    void linksNoWindowLibrary();
    void runsWithoutAPlatform();

private:
    QTemporaryDir m_dir;
};

void tst_WithoutWindows::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(program()), "allowance-batch is not built");
}

void tst_WithoutWindows::linksNoWindowLibrary_data()
{
    QTest::addColumn<QString>("library");
    QTest::newRow("widgets") << QStringLiteral("libQt6Widgets");
    QTest::newRow("print support") << QStringLiteral("libQt6PrintSupport");
}

// Every library the program needs, its libraries' own included.
void tst_WithoutWindows::linksNoWindowLibrary()
{
    QFETCH(QString, library);
    const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
    QVERIFY2(!ldd.isEmpty(), "no ldd on the search path");
    QProcess p;
    p.start(ldd, {program()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString needed = QString::fromLocal8Bit(p.readAllStandardOutput());
    QVERIFY2(needed.contains(QLatin1String("libQt6Core")), qPrintable(needed));
    QVERIFY2(!needed.contains(library), qPrintable(needed));
}

// The same batch, once as the other tests run programs and once with no
// display, a platform that does not exist and the dynamic linker writing
// down every file it loads.
void tst_WithoutWindows::runsWithoutAPlatform()
{
    const QString file = m_dir.filePath(QStringLiteral("demo.db"));
    fixture::createDatabaseFile(file);
    const QString connection = fixture::fileConnectionString(file);
    {
        db::Connection c(connection);
        hostdb::createSchema(c);
        hostdb::fillDemoUnit(c, {40, 1});
    }
    const QStringList arguments{QStringLiteral("--connection"), connection, batchrun::exampleBatchPath()};

    const Outcome usual = run(arguments, QProcessEnvironment::systemEnvironment());
    QVERIFY2(usual.exitCode == 0, qPrintable(usual.err));
    QVERIFY2(usual.out.startsWith(QStringLiteral("单位 %1：预览（未写入）\n").arg(hostdb::kUnitId)), qPrintable(usual.out));

    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    bare.remove(QStringLiteral("DISPLAY"));
    bare.remove(QStringLiteral("WAYLAND_DISPLAY"));
    bare.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("nonexistent"));
    const QString log = m_dir.filePath(QStringLiteral("loaded"));
    bare.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    bare.insert(QStringLiteral("LD_DEBUG_OUTPUT"), log);
    const Outcome withoutPlatform = run(arguments, bare);
    QVERIFY2(withoutPlatform.exitCode == 0, qPrintable(withoutPlatform.err));
    QCOMPARE(withoutPlatform.err, QString());
    QCOMPARE(withoutPlatform.out, usual.out);

    // The linker writes its log as {log}.{process id}.
    QStringList loaded;
    static const QRegularExpression fileEntry(QStringLiteral("file=(\\S+)"));
    for (const QFileInfo &entry : QDir(m_dir.path()).entryInfoList({QStringLiteral("loaded.*")}, QDir::Files)) {
        QFile f(entry.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        for (auto m = fileEntry.globalMatch(QString::fromLocal8Bit(f.readAll())); m.hasNext();)
            loaded << m.next().captured(1);
    }
    QVERIFY2(!loaded.filter(QStringLiteral("libQt6Core")).isEmpty(), qPrintable(loaded.join(QLatin1Char('\n'))));
    QCOMPARE(loaded.filter(QStringLiteral("/platforms/")), QStringList());
    QCOMPARE(loaded.filter(QStringLiteral("libQt6Widgets")), QStringList());
}

QTEST_GUILESS_MAIN(tst_WithoutWindows)
#include "tst_withoutwindows.moc"
