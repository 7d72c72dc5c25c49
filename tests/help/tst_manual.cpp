// The module's manual as the build ships it in bin/help: every link of every
// page reaches a page, an anchor or a picture that is there; every message
// the module's code lists appears on the messages page word for word, and
// no message call writes a text of its own past the list; the first page
// and the messages page rendered by Qt's own HTML rendering into the
// screenshots.

#include "ui/Messages.h"

#include "tests/fixture/TestFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QtTest>

namespace {

QString helpDir()
{
    return fixture::binDir() + QStringLiteral("/help");
}

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The anchors of a page: its id attributes.
QSet<QString> idsOf(const QString &page)
{
    static const QRegularExpression id(QStringLiteral("\\sid=\"([^\"]+)\""));
    QSet<QString> ids;
    for (auto it = id.globalMatch(page); it.hasNext();)
        ids.insert(it.next().captured(1));
    return ids;
}

// The messages page's texts by anchor, as an operator reads them, each
// <var>…</var> standing for the %1, %2, ... of the code's text in turn.
QHash<QString, QString> manualMessages()
{
    static const QRegularExpression entry(QStringLiteral("<code class=\"msg\" id=\"([^\"]+)\">(.*?)</code>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression var(QStringLiteral("<var>.*?</var>"));
    QHash<QString, QString> texts;
    const QString page = readText(helpDir() + QStringLiteral("/messages.htm"));
    for (auto it = entry.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString html = m.captured(2);
        int n = 0;
        for (QRegularExpressionMatch v = var.match(html); v.hasMatch(); v = var.match(html))
            html.replace(v.capturedStart(), v.capturedLength(), QStringLiteral("%%1").arg(++n));
        texts.insert(m.captured(1), QTextDocumentFragment::fromHtml(html).toPlainText());
    }
    return texts;
}

} // namespace

class tst_Manual : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void linksReachWhatIsThere();
    void everyMessageIsExplained();
    void messageCallsTakeTheirTextsFromTheList_data();
    void messageCallsTakeTheirTextsFromTheList();
    void pagesRendered_data();
    void pagesRendered();
};

void tst_Manual::initTestCase()
{
    QVERIFY2(QFileInfo::exists(helpDir() + QStringLiteral("/GZ0038.htm")), qPrintable(helpDir()));
}

void tst_Manual::linksReachWhatIsThere()
{
    static const QRegularExpression link(QStringLiteral("\\s(href|src)=\"([^\"]*)\""));
    int pages = 0, links = 0, pictures = 0;
    QDirIterator it(helpDir(), {QStringLiteral("*.htm")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString page = readText(path);
        ++pages;
        for (auto m = link.globalMatch(page); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            const QString target = match.captured(2);
            const QString where = QFileInfo(path).fileName() + QStringLiteral(": ") + target;
            // The manual is read from files: every link stays inside it.
            QVERIFY2(!target.isEmpty() && QUrl(target).scheme().isEmpty() && !target.startsWith(QLatin1Char('/')),
                     qPrintable(where));
            const QString file = target.section(QLatin1Char('#'), 0, 0);
            const QString anchor = target.section(QLatin1Char('#'), 1);
            const QString resolved = file.isEmpty() ? path : QFileInfo(path).dir().filePath(file);
            QVERIFY2(QFileInfo(resolved).isFile(), qPrintable(where));
            QVERIFY2(QFileInfo(resolved).canonicalFilePath().startsWith(QDir(helpDir()).canonicalPath()), qPrintable(where));
            if (!anchor.isEmpty())
                QVERIFY2(idsOf(readText(resolved)).contains(anchor), qPrintable(where));
            ++links;
            if (match.captured(1) == QLatin1String("src"))
                ++pictures;
        }
    }
    QCOMPARE(pages, 6);
    QVERIFY(links > 60);
    qInfo("%d pages, %d links of which %d pictures", pages, links, pictures);
}

void tst_Manual::everyMessageIsExplained()
{
    const QHash<QString, QString> manual = manualMessages();
    QSet<QString> keys;
    QSet<int> ids;
    for (const msg::Entry &e : msg::all()) {
        const QString key = QString::fromLatin1(e.key);
        QVERIFY2(!keys.contains(key), e.key);
        QVERIFY2(!ids.contains(int(e.id)), e.key);
        keys.insert(key);
        ids.insert(int(e.id));
        QCOMPARE(msg::text(e.id), e.text);
        QVERIFY2(manual.contains(key), qPrintable(QStringLiteral("no entry for %1: %2").arg(key, e.text)));
        QCOMPARE(manual.value(key), e.text);
    }
    // Every message of the list, and the manual explains no other.
    QCOMPARE(int(ids.size()), int(msg::Id::CallFailed) + 1);
    for (auto it = manual.cbegin(); it != manual.cend(); ++it)
        QVERIFY2(keys.contains(it.key()), qPrintable(QStringLiteral("not in the code's list: ") + it.key()));
}

void tst_Manual::messageCallsTakeTheirTextsFromTheList_data()
{
    QTest::addColumn<QString>("folder");
    for (const char *folder : {"batch", "engine", "find", "host", "plugin", "report", "ui", "wizard"})
        QTest::newRow(folder) << QString::fromLatin1(folder);
}

// A message call with a text written in place would reach an operator
// without its entry in the manual.
void tst_Manual::messageCallsTakeTheirTextsFromTheList()
{
    QFETCH(QString, folder);
    static const QRegularExpression inPlace(
        QStringLiteral("\\b(ShowMsgBox|showStandardError|info)\\s*\\([^;{}]*?(QStringLiteral|QString::fromUtf8|\")[^;{}]*;"));
    const QDir sources(QStringLiteral(MODULE_SOURCE_DIR "/") + folder);
    const QStringList files = sources.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString &name : files) {
        if (name.startsWith(QLatin1String("msgfrm.")) || name.startsWith(QLatin1String("KitCommon.")))
            continue; // the message box itself
        const QString text = readText(sources.filePath(name));
        const QRegularExpressionMatch m = inPlace.match(text);
        QVERIFY2(!m.hasMatch(), qPrintable(folder + QLatin1Char('/') + name + QStringLiteral(": ") + m.captured(0)));
    }
}

void tst_Manual::pagesRendered_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("shot");
    QTest::addColumn<QString>("heading");
    QTest::newRow("first page") << "GZ0038.htm" << "help_first_page" << "津补贴批量维护 使用说明";
    QTest::newRow("messages") << "messages.htm" << "help_messages" << "提示信息";
}

void tst_Manual::pagesRendered()
{
    QFETCH(QString, page);
    QFETCH(QString, shot);
    QFETCH(QString, heading);
    QTextBrowser browser;
    browser.setFrameShape(QFrame::NoFrame);
    browser.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browser.setSource(QUrl::fromLocalFile(helpDir() + QLatin1Char('/') + page));
    QVERIFY(browser.toPlainText().contains(heading));
    // The whole page at the width of a 1366-pixel screen's browser window.
    browser.resize(1300, 768);
    browser.document()->setTextWidth(browser.viewport()->width());
    browser.resize(1300, int(browser.document()->size().height()) + 4);
    QVERIFY(browser.height() > 768);
    const QString path = fixture::saveScreenshot(&browser, shot);
    if (!path.isEmpty())
        QVERIFY(!QImage(path).isNull());
}

QTEST_MAIN(tst_Manual)
#include "tst_manual.moc"
