// Where the module's windows open with two screens side by side: a skinned
// dialog and a message box open on the screen of the window they belong to
// and stay inside that screen's work area; only with nothing to open over do
// they go to the primary screen. A message is measured for the screen it
// opens on.
#include "tests/fixture/TestFixture.h"

#include "ui/msgfrm.h"
#include "ui/uBaseFrm.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kit;

namespace {

// The offscreen screens: the primary on the left, a wider, lower one on its
// right.
const QRect kLeft(0, 0, 1280, 1024);
const QRect kRight(1280, 0, 1600, 900);

// The screens at half their size with the shown windows where they are, so
// that the picture shows which screen each window opened on.
void saveDesktop(const QString &name, const QList<QWidget *> &windows)
{
    const QString dir = qEnvironmentVariable("TEST_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QRect all;
    for (const QScreen *s : QGuiApplication::screens())
        all |= s->geometry();
    QImage image(all.size() / 2, QImage::Format_RGB32);
    image.fill(QColor(40, 40, 40));
    {
        QPainter p(&image);
        p.scale(0.5, 0.5);
        p.translate(-all.topLeft());
        for (const QScreen *s : QGuiApplication::screens()) {
            p.fillRect(s->geometry().adjusted(4, 4, -4, -4), QColor(58, 110, 165));
            p.setPen(Qt::white);
            p.setFont(QFont(QFont().family(), 28));
            p.drawText(s->geometry().adjusted(16, 16, -16, -16), Qt::AlignLeft | Qt::AlignBottom, s->name());
        }
        for (QWidget *w : windows)
            if (w && w->isVisible())
                p.drawPixmap(w->geometry().topLeft(), w->grab());
        // Outlined, so that a window under another still shows.
        p.setPen(QPen(QColor(255, 200, 0), 4));
        for (QWidget *w : windows)
            if (w && w->isVisible())
                p.drawRect(w->frameGeometry());
    }
    QDir().mkpath(dir);
    image.save(QDir(dir).filePath(name + QStringLiteral(".png")), "PNG");
}

QString longText()
{
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("以下人员的津贴享受职级在起薪时间没有有效记录，");
    return text;
}

} // namespace

class tst_WindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { setWorkAreaOverride(QRect()); }

    void opensOnTheOwnersScreen_data();
    void opensOnTheOwnersScreen();
};

void tst_WindowPlacement::initTestCase()
{
    if (QGuiApplication::screens().size() < 2)
        QSKIP("the platform gives one screen (the offscreen run gives two)");
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), kLeft);
    QCOMPARE(QGuiApplication::screens().at(1)->geometry(), kRight);
}

void tst_WindowPlacement::opensOnTheOwnersScreen_data()
{
    QTest::addColumn<QString>("over");    // main: the module's main window; parent: the dialogs' parent
    QTest::addColumn<QRect>("ownerGeometry");
    QTest::addColumn<QRect>("screen");    // where the dialogs open
    QTest::addColumn<QPoint>("dialogAt"); // a 506 x 475 skinned dialog
    QTest::addColumn<QPoint>("boxCentre");
    QTest::newRow("main window on the right screen")
        << QStringLiteral("main") << QRect(1680, 150, 700, 560) << kRight << QPoint(1777, 192) << QPoint(2030, 430);
    QTest::newRow("main window in the right screen's corner")
        << QStringLiteral("main") << QRect(2580, 700, 300, 200) << kRight << QPoint(2374, 425) << QPoint(2730, 800);
    QTest::newRow("parent on the right screen")
        << QStringLiteral("parent") << QRect(1480, 100, 800, 600) << kRight << QPoint(1627, 162) << QPoint(1880, 400);
    QTest::newRow("main window on the left screen")
        << QStringLiteral("main") << QRect(100, 200, 700, 560) << kLeft << QPoint(197, 242) << QPoint(450, 480);
    QTest::newRow("none") << QString() << QRect() << kLeft << QPoint(387, 274) << QPoint(640, 512);
}

void tst_WindowPlacement::opensOnTheOwnersScreen()
{
    QFETCH(QString, over);
    QFETCH(QRect, ownerGeometry);
    QFETCH(QRect, screen);
    QFETCH(QPoint, dialogAt);
    QFETCH(QPoint, boxCentre);

    std::unique_ptr<QWidget> owner;
    if (over == QLatin1String("main")) {
        owner = std::make_unique<TfrmBase>();
        owner->resize(ownerGeometry.size());
        owner->show();
        QVERIFY(QTest::qWaitForWindowActive(owner.get()));
        owner->move(ownerGeometry.topLeft());
    } else if (over == QLatin1String("parent")) {
        owner = std::make_unique<QWidget>();
        owner->setGeometry(ownerGeometry);
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
    }
    if (owner)
        QTRY_COMPARE(owner->geometry(), ownerGeometry);
    QWidget *parent = over == QLatin1String("parent") ? owner.get() : nullptr;

    TfrmBase dialog(parent);
    dialog.setFormCaption(QStringLiteral("选择人员"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.frameGeometry(), QRect(dialogAt, QSize(506, 475)));

    TfrmMsg box(mkInformation, QStringLiteral("保存成功！"), 0, parent);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QRect frame = box.frameGeometry();
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("box at %1,%2").arg(frame.x()).arg(frame.y())));
    QVERIFY2(std::abs(frame.center().x() - boxCentre.x()) <= 1 && std::abs(frame.center().y() - boxCentre.y()) <= 1,
             qPrintable(QStringLiteral("box at %1,%2").arg(frame.x()).arg(frame.y())));
    QString shot = QStringLiteral("placement_") + QString::fromLatin1(QTest::currentDataTag());
    shot.replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char('\''));
    saveDesktop(shot, {owner.get(), &dialog, &box});

    // A long message wraps at two thirds of its own screen's width.
    const TfrmMsg wide(mkInformation, longText(), 0, parent);
    QCOMPARE(wide.metrics().MsgMaxWidth, (screen.width() / 3) * 2);
}

// Offscreen, two screens side by side (the platform reads them from a
// configuration file named in its options).
int main(int argc, char **argv)
{
    QTemporaryDir screenDir;
    fixture::useOffscreenScreens(screenDir.path(), {{QStringLiteral("left"), kLeft}, {QStringLiteral("right"), kRight}});
    QApplication app(argc, argv);
    tst_WindowPlacement test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowplacement.moc"
