// The help page and the person-information add-on: what the module hands
// over, in the host's code page, and what it does when the add-on is absent;
// the module's own manual in the desktop's browser when the host's help file
// or a viewer is missing.

#include "tests/fixture/TestFixture.h"

#include "host/HostServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

class tst_PersonInfo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hostFolderIsTheProgramsFolder();
    void helpRequest_data();
    void helpRequest();
    void helpGoesToAViewerWithoutWaiting_data();
    void helpGoesToAViewerWithoutWaiting();
    void helpFallsBackToTheModulesPage_data();
    void helpFallsBackToTheModulesPage();
    void personInfoArguments();
    void personInfoStaysLoaded();
    void personInfoAbsent_data();
    void personInfoAbsent();

private:
    // Reads the record file one line per entry. The final newline leaves an empty last element,
    // which is dropped, and a file that does not exist gives an empty list.
    QList<QByteArray> recorded() const
    {
        QFile f(recordFile_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    static QString testHost(const char *variant)
    {
        // The fixture host folders, "recording" and "noentry", sit under the program's folder.
        return fixture::binDir() + QStringLiteral("/personinfo-test/") + QLatin1StringView(variant);
    }
    // An empty file, with the folders it needs.
    static bool touch(const QString &file)
    {
        // Creates the parent folders first, so that paths such as "help/GZ0901.htm" can be made.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        return f.open(QIODevice::WriteOnly);
    }

    QTemporaryDir dir_;
    QString recordFile_;
    // The PATH saved in init, so that cleanup can undo the tests that replace it.
    QByteArray path_;
};

void tst_PersonInfo::init()
{
    // Each test function gets its own record file, removed first, so leftovers from earlier runs
    // cannot count.
    recordFile_ = dir_.filePath(QStringLiteral("record-%1.txt").arg(QTest::currentTestFunction()));
    QFile::remove(recordFile_);
    // Exported so that code run by the test can find the record file; personInfoAbsent checks that
    // the file never appears.
    qputenv("PERSONINFO_RECORD_FILE", QFile::encodeName(recordFile_));
    path_ = qgetenv("PATH");
}

void tst_PersonInfo::cleanup()
{
    // The host folder and both openers are process-wide settings. Empty values undo this test's
    // overrides before the next test.
    SetHostFolder({});
    SetHelpOpener({});
    SetHelpPageOpener({});
    qputenv("PATH", path_);
}

void tst_PersonInfo::hostFolderIsTheProgramsFolder()
{
    // The test program stands for the host: it lives in the program folder.
    const QString folder = HostFolder();
    // The host folder always ends with "/".
    QVERIFY(folder.endsWith(QLatin1Char('/')));
    QCOMPARE(QDir(folder).canonicalPath(), QDir(fixture::binDir()).canonicalPath());
    // SetHostFolder returns the previous override, empty when there was none, and adds the slash:
    // "/elsewhere" becomes "/elsewhere/".
    QCOMPARE(SetHostFolder(QStringLiteral("/elsewhere")), QString());
    QCOMPARE(HostFolder(), QStringLiteral("/elsewhere/"));
    QCOMPARE(SetHostFolder({}), QStringLiteral("/elsewhere/"));
    QCOMPARE(HostFolder(), folder);
}

void tst_PersonInfo::helpRequest_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("topic");
    QTest::newRow("module code") << "GZ0901" << "GZ0901.htm";
    // An empty module code still gets the ".htm" suffix as its topic.
    QTest::newRow("empty module code") << "" << ".htm";
    QTest::newRow("Chinese") << "津贴批量" << "津贴批量.htm";
}

void tst_PersonInfo::helpRequest()
{
    QFETCH(QString, module);
    QFETCH(QString, topic);
    // Host folders with the host's help file.
    QTemporaryDir first, second;
    // The help file exists in both folders, so each call takes the host-help path.
    QVERIFY(touch(first.filePath(QStringLiteral("telquazhelp.chm"))));
    QVERIFY(touch(second.filePath(QStringLiteral("telquazhelp.chm"))));
    QStringList requests;
    SetHelpOpener([&](const QString &file, const QString &t) { requests << file << t; });
    SetHostFolder(first.path());
    QCOMPARE(ShowModuleHelp(module).shown, HelpOutcome::Shown::HostHelp);
    // The opener receives "mk:@MSITStore:" followed by the host folder and the file name, then the
    // topic "<module>.htm".
    QCOMPARE(requests, (QStringList{QStringLiteral("mk:@MSITStore:") + HostFolder() + QStringLiteral("telquazhelp.chm"), topic}));

    // The file path is rebuilt on every call, so a new folder applies at once.
    SetHostFolder(second.path());
    requests.clear();
    ShowModuleHelp(module);
    QCOMPARE(requests.value(0), QStringLiteral("mk:@MSITStore:") + second.path() + QStringLiteral("/telquazhelp.chm"));
}

void tst_PersonInfo::helpGoesToAViewerWithoutWaiting_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("expected");  // viewer name, then its arguments; {file} stands for the help file
    // With both viewers installed, kchmviewer is chosen and gets its own argument form; xchm on
    // its own gets "file#xchm:/topic".
    QTest::newRow("xchm") << QStringList{"xchm"} << QStringList{"xchm", "{file}#xchm:/GZ0901.htm"};
    QTest::newRow("kchmviewer first") << QStringList{"xchm", "kchmviewer"}
                                      << QStringList{"kchmviewer", "-showPage", "GZ0901.htm", "{file}"};
}

void tst_PersonInfo::helpGoesToAViewerWithoutWaiting()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, expected);
    // Viewers that write what they got and stay open until released.
    QTemporaryDir bin;
    const QString release = bin.filePath(QStringLiteral("release"));
    const QString exited = bin.filePath(QStringLiteral("exited"));
    for (const QString &name : installed) {
        QFile script(bin.filePath(name));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Each fake viewer writes its name and arguments, one per line, through a temporary file
        // and a rename, so the record appears whole. It then waits up to 100 × 0.1 s for the
        // release file and touches exited.
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "printf '%s\\n' '%1' \"$@\" > '%2.tmp' && mv '%2.tmp' '%2'\n"
                                    "n=0; while [ ! -e '%3' ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n+1)); done\n"
                                    "touch '%4'\n")
                         .arg(name, recordFile_, release, exited)
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    }
    // The fake viewers come first on the search path, and the system folders supply the shell
    // tools the script uses.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    QTemporaryDir host;
    const QString chm = host.filePath(QStringLiteral("telquazhelp.chm"));
    QVERIFY(touch(chm));
    SetHostFolder(host.path());
    // The manual is there too: the host's help goes first.
    QVERIFY(touch(host.filePath(QStringLiteral("help/GZ0901.htm"))));
    bool pageOpened = false;
    // The page opener only raises a flag, which must stay false because the host's help is chosen
    // first.
    SetHelpPageOpener([&](const QUrl &) { return pageOpened = true; });

    QCOMPARE(ShowModuleHelp(QStringLiteral("GZ0901")).shown, HelpOutcome::Shown::HostHelp);
    QVERIFY(!pageOpened);
    // The viewer is still waiting, so ShowModuleHelp returned without waiting for it.
    QVERIFY(!QFile::exists(exited));  // the module went on while the viewer is open
    QTRY_VERIFY(QFile::exists(recordFile_));
    QStringList got;
    for (const QByteArray &line : recorded())
        got << QString::fromUtf8(line);
    expected.replaceInStrings(QStringLiteral("{file}"), chm);
    QCOMPARE(got, expected);
    // Lets the script finish; QTRY_VERIFY waits until exited appears.
    QFile(release).open(QIODevice::WriteOnly);
    QTRY_VERIFY(QFile::exists(exited));
}

void tst_PersonInfo::helpFallsBackToTheModulesPage_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("hostHelpFile");
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<QString>("page"); // the manual's page made in the host folder, "" for none
    QTest::addColumn<bool>("desktopTakes");
    QTest::addColumn<int>("shown");
    using S = HelpOutcome::Shown;
    // Host help is shown only when both the help file and a viewer exist. Otherwise
    // help/<module>.htm in the host folder goes to the desktop: PageMissing when that exact file
    // is absent, PageRefused when the opener returns false.
    QTest::newRow("no help file, a viewer") << "GZ0901" << false << true << "help/GZ0901.htm" << true << int(S::ModulePage);
    QTest::newRow("help file, no viewer") << "GZ0901" << true << false << "help/GZ0901.htm" << true << int(S::ModulePage);
    QTest::newRow("neither") << "GZ0901" << false << false << "help/GZ0901.htm" << true << int(S::ModulePage);
    QTest::newRow("both") << "GZ0901" << true << true << "help/GZ0901.htm" << true << int(S::HostHelp);
    QTest::newRow("no page") << "GZ0901" << false << false << "" << true << int(S::PageMissing);
    QTest::newRow("page of another module") << "GZ0901" << false << false << "help/GZ0038.htm" << true << int(S::PageMissing);
    QTest::newRow("desktop refuses") << "GZ0901" << false << false << "help/GZ0901.htm" << false << int(S::PageRefused);
    // With no module code, the page is "help/.htm". Even though that file exists, the outcome is
    // PageMissing.
    QTest::newRow("no module code") << "" << false << false << "help/.htm" << true << int(S::PageMissing);
}

void tst_PersonInfo::helpFallsBackToTheModulesPage()
{
    QFETCH(QString, module);
    QFETCH(bool, hostHelpFile);
    QFETCH(bool, viewer);
    QFETCH(QString, page);
    QFETCH(bool, desktopTakes);
    QFETCH(int, shown);
    QTemporaryDir host, noViewers;
    if (hostHelpFile)
        QVERIFY(touch(host.filePath(QStringLiteral("telquazhelp.chm"))));
    if (!page.isEmpty())
        QVERIFY(touch(host.filePath(page)));
    SetHostFolder(host.path());
    // No CHM viewer on the search path; the test opener stands for one.
    qputenv("PATH", QFile::encodeName(noViewers.path()));
    QStringList viewed;
    if (viewer)
        SetHelpOpener([&](const QString &file, const QString &topic) { viewed << file << topic; });
    QList<QUrl> opened;
    SetHelpPageOpener([&](const QUrl &url) {
        opened << url;
        return desktopTakes;
    });

    const HelpOutcome outcome = ShowModuleHelp(module);
    QCOMPARE(int(outcome.shown), shown);
    const QString expectedPage = host.path() + QStringLiteral("/help/") + module + QStringLiteral(".htm");
    // opened() is true only for HostHelp and ModulePage.
    QCOMPARE(outcome.opened(), shown == int(HelpOutcome::Shown::HostHelp) || shown == int(HelpOutcome::Shown::ModulePage));
    switch (HelpOutcome::Shown(shown)) {
    case HelpOutcome::Shown::HostHelp:
        QCOMPARE(viewed.value(1), module + QStringLiteral(".htm"));
        QVERIFY(opened.isEmpty());
        break;
    case HelpOutcome::Shown::ModulePage:
    case HelpOutcome::Shown::PageRefused:
        QVERIFY(viewed.isEmpty());
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(expectedPage)});
        QCOMPARE(outcome.page, expectedPage);
        break;
    case HelpOutcome::Shown::PageMissing:
        QVERIFY(viewed.isEmpty());
        QVERIFY(opened.isEmpty());
        // The path looked for, for the operator's message.
        QCOMPARE(outcome.page, expectedPage);
        break;
    }
}

void tst_PersonInfo::personInfoArguments()
{
    // The recording host's add-on writes down each call it receives.
    SetHostFolder(testHost("recording"));
    // The handle 0x2A00017 is recorded in decimal as 44040215.
    ShowPersonInfo(quintptr(0x2A00017), QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=数据\\库.mdb"), 2,
                   QStringLiteral("管理员"), QStringLiteral("GZ"), QStringLiteral("单位'%"), QStringLiteral("张三😀"));
    // The add-on gets nine entries in its own order, not the order of the call's arguments, with
    // two empty ones before the sixth argument. Text is converted to the host code page, where a
    // character it lacks becomes "?".
    const QList<QByteArray> expected{
        "44040215",
        "2",
        QByteArray("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + QByteArray::fromHex("cafdbedd") + "\\"
            + QByteArray::fromHex("bfe2") + ".mdb",
        "GZ",
        QByteArray::fromHex("b9dcc0edd4b1"),  // 管理员
        "",
        "",
        QByteArray::fromHex("b5a5cebb") + "'%",  // 单位'%
        QByteArray::fromHex("d5c5c8fd") + "?",   // 张三 and a character GBK lacks
    };
    const QList<QByteArray> lines = recorded();
    // The first line is "call " followed by the add-on's own count of calls.
    QVERIFY(lines.value(0).startsWith("call "));
    QCOMPARE(lines.mid(1), expected);
}

void tst_PersonInfo::personInfoStaysLoaded()
{
    SetHostFolder(testHost("recording"));
    ShowPersonInfo(1, QStringLiteral("cs"), 1, QStringLiteral("u"), QStringLiteral("s"), QStringLiteral("o"), QStringLiteral("p1"));
    ShowPersonInfo(2, QStringLiteral("cs"), 1, QStringLiteral("u"), QStringLiteral("s"), QStringLiteral("o"), QStringLiteral("p2"));
    const QList<QByteArray> lines = recorded();
    // Two calls of ten lines each.
    QCOMPARE(lines.size(), 20);
    // The add-on's own count goes on: the library was not unloaded in between.
    const int first = lines.at(0).mid(5).toInt();
    QVERIFY(first >= 1);
    // The second call's count is one higher, so the add-on's state survived between calls.
    QCOMPARE(lines.at(10), QByteArray("call ") + QByteArray::number(first + 1));
    QCOMPARE(lines.at(11), QByteArray("2"));
    QCOMPARE(lines.at(12), QByteArray("1"));
    QCOMPARE(lines.at(19), QByteArray("p2"));
}

void tst_PersonInfo::personInfoAbsent_data()
{
    QTest::addColumn<QString>("folder");
    // The empty temporary folder has no library; "noentry" has a library without the entry point.
    QTest::newRow("no add-on library") << QString();
    QTest::newRow("library without the entry") << testHost("noentry");
}

void tst_PersonInfo::personInfoAbsent()
{
    QFETCH(QString, folder);
    QTemporaryDir empty;
    if (folder.isEmpty())
        folder = empty.path();
    // Makes sure the fixture library exists, so that the second row tests a missing entry rather
    // than a missing file.
    QVERIFY(QFile::exists(testHost("noentry") + QStringLiteral("/addons/PersonInfoBrowse.so")));
    SetHostFolder(folder);
    ShowPersonInfo(1, QStringLiteral("cs"), 1, QStringLiteral("u"), QStringLiteral("s"), QStringLiteral("o"), QStringLiteral("p"));
    // No call reached any add-on, and ShowPersonInfo returned without throwing.
    QVERIFY(!QFile::exists(recordFile_));
}

QTEST_GUILESS_MAIN(tst_PersonInfo)
#include "tst_personinfo.moc"
