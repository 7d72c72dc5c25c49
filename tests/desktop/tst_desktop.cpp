// The module's windows on a real X desktop with a window manager (openbox on
// a 1366 x 768 Xvfb screen, started by the test command): the main window
// fills the screen, the wizard and the message box open centred over the
// main window whether it is maximised or not, over the host's window when
// the module's main window is not shown, and a wage-type name wider than
// its column is cut at its end with "…" and given whole as the cell's hint.
// Screenshots of the whole screen show what an operator sees.

#include "batch/BatchJobChangesFrm.h"
#include "db/Connection.h"
#include "grid/SheetGrid.h"
#include "plugin/unNewPlugDefine.h"
#include "tools/hostdb/HostDb.h"
#include "ui/HostWindow.h"
#include "ui/KitCommon.h"
#include "ui/msgfrm.h"
#include "ui/uBaseFrm.h"
#include "wizard/uBatchSelectRyFrm.h"
#include "wizard/uHintFrm.h"

#include "tests/batch/SheetFixture.h"
#include "tests/fixture/TestFixture.h"
#include "tests/wizard/WizardDriver.h"

#include <QFile>
#include <QFontMetrics>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

using fixture::click;
using fixture::whenShown;

// A few pixels for the odd pixel of integer halving and the window
// manager's rounding.
constexpr int kTolerance = 4;

QPoint centreOf(const QRect &r)
{
    return QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2);
}

bool near(const QPoint &a, const QPoint &b)
{
    return std::abs(a.x() - b.x()) <= kTolerance && std::abs(a.y() - b.y()) <= kTolerance;
}

// The window's frame as the X server has it (the window manager's frame
// included), asked of the server itself rather than of the toolkit, which
// may learn a position the window manager gave late.
QRect realFrame(const QWidget *window)
{
    const QString id = QString::number(window->winId());
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    if (!info.waitForFinished(5000) || info.exitCode() != 0)
        return {};
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    auto field = [&](const QString &name) {
        const QRegularExpressionMatch m = QRegularExpression(name + QStringLiteral(":\\s*(-?\\d+)")).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    QRect client(field(QStringLiteral("Absolute upper-left X")), field(QStringLiteral("Absolute upper-left Y")),
                 field(QStringLiteral("Width")), field(QStringLiteral("Height")));
    QProcess prop;
    prop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    if (prop.waitForFinished(5000) && prop.exitCode() == 0) {
        // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
        const QString extents = QString::fromUtf8(prop.readAllStandardOutput()).section(QLatin1Char('='), 1);
        const QStringList e = extents.split(QLatin1Char(','));
        if (e.size() == 4)
            client.adjust(-e[0].trimmed().toInt(), -e[2].trimmed().toInt(), e[1].trimmed().toInt(),
                          e[3].trimmed().toInt());
    }
    return client;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Waits until the window manager has mapped the window and the window sits
// centred over `over`; the geometry is the real one the window manager gave.
bool settlesCentred(QWidget *window, const QRect &over)
{
    if (!QTest::qWaitForWindowExposed(window, 5000))
        return false;
    return QTest::qWaitFor([&] { return near(centreOf(realFrame(window)), centreOf(over)); }, 3000);
}

// Fills page 1 as an operator does (工资调标 from 2010-10-01, 岗位津贴) and
// goes on to the persons' page.
void toPersonsPage(TfrmBatchSelectRy *f)
{
    wizarddriver::fillParametersPage(f, QStringLiteral("20101001"), {QStringLiteral("岗位津贴")});
}

} // namespace

class tst_Desktop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainWindowFillsTheScreen();
    void wizardCentredOverTheMainWindow_data();
    void wizardCentredOverTheMainWindow();
    void messageBoxCentredOverTheMainWindow_data();
    void messageBoxCentredOverTheMainWindow();
    void longWageTypeIsElidedWithItsHint();

private:
    std::unique_ptr<TfrmBatchJobChanges> openMainWindow();
    // The module's main window as Execute shows it: active and maximised.
    std::unique_ptr<TfrmBatchJobChanges> maximisedMainWindow();

    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_demo;
    QStringList m_errors;
};

void tst_Desktop::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X desktop with a window manager (the test command provides one)");
    const QString file = m_dir.filePath(QStringLiteral("unit.db"));
    m_demo = fixture::openDatabaseFile(file);
    hostdb::createSchema(*m_demo);
    hostdb::fillDemoUnit(*m_demo, {40, 1});
}

void tst_Desktop::init()
{
    m_errors.clear();
    kit::setStandardErrorHandler([this](const QString &text) { m_errors << text; });
}

void tst_Desktop::cleanup()
{
    kit::setStandardErrorHandler({});
    kit::setMsgBoxHandler({});
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

std::unique_ptr<TfrmBatchJobChanges> tst_Desktop::openMainWindow()
{
    return sheetfixture::shownMainWindow(*m_demo, DbKindJet);
}

std::unique_ptr<TfrmBatchJobChanges> tst_Desktop::maximisedMainWindow()
{
    auto w = openMainWindow();
    if (!QTest::qWaitForWindowActive(w.get(), 5000))
        return nullptr;
    const QRect available = w->screen()->availableGeometry();
    if (!QTest::qWaitFor([&] { return w->isMaximized() && realFrame(w.get()) == available; }, 5000))
        return nullptr;
    return w;
}

void tst_Desktop::mainWindowFillsTheScreen()
{
    auto w = maximisedMainWindow();
    QVERIFY(w);
    QCOMPARE(realFrame(w.get()), w->screen()->availableGeometry());

    // Loaded through the wizard as an operator fills it: every candidate
    // the checks admit, a value per grade, Finish.
    whenShown<TfrmBatchSelectRy>(this, [](TfrmBatchSelectRy *f) {
        toPersonsPage(f);
        whenShown<TfrmHint>(f, [](TfrmHint *hint) { click(hint->xImgNo); });
        click(f->btn_ToRightALL);
        click(f->wz_Guid->NextButton());
        for (int r = 1; r < f->advRzGrid->rowCount(); ++r)
            f->advRzGrid->setText(r, 1, QString::number(400 + 10 * r));
        click(f->wz_Guid->FinishButton());
    });
    click(w->xImgSelectRy);
    QVERIFY(w->isLoaded());
    // Back from the wizard the window is active and maximised again.
    QVERIFY(QTest::qWaitForWindowActive(w.get(), 5000));
    QTRY_COMPARE(realFrame(w.get()), w->screen()->availableGeometry());
    QTest::qWait(100); // the last repaint reaches the screen
    QVERIFY(!fixture::saveScreenGrab(QStringLiteral("desktop_main_window_loaded")).isEmpty());
}

void tst_Desktop::wizardCentredOverTheMainWindow_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("main window maximised") << true;
    QTest::newRow("host's window, not maximised") << false;
}

// Maximised: the module's main window as Execute shows it. Not maximised:
// the host's window, off the screen's centre, when the module's main window
// is not shown (the wizard opened on its own).
void tst_Desktop::wizardCentredOverTheMainWindow()
{
    QFETCH(bool, maximised);
    std::unique_ptr<TfrmBatchJobChanges> main;
    std::unique_ptr<QWidget> host;
    std::optional<kit::HostWindowBinding> binding;
    QRect over;
    if (maximised) {
        main = maximisedMainWindow();
        QVERIFY(main);
        over = realFrame(main.get());
    } else {
        host = std::make_unique<QWidget>();
        host->setWindowTitle(QStringLiteral("host"));
        host->setGeometry(90, 120, 760, 520);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get(), 5000));
        // Framed by the window manager.
        QVERIFY(QTest::qWaitFor([&] { return realFrame(host.get()).size() != host->size(); }, 3000));
        binding.emplace(quintptr(host->winId()));
        over = realFrame(host.get());
    }

    QRect seen;
    bool centred = false;
    bool onPage2 = false;
    whenShown<TfrmBatchSelectRy>(this, [&](TfrmBatchSelectRy *f) {
        centred = settlesCentred(f, over);
        seen = realFrame(f);
        if (maximised) {
            toPersonsPage(f);
            onPage2 = f->wz_Guid->ActivePageIndex() == 1;
            // Page 2 as it stands on the screen, over the maximised window.
            QTest::qWait(100);
            fixture::saveScreenGrab(QStringLiteral("desktop_wizard_page2"));
            // Still where it opened: turning the page does not move it.
            centred = centred && near(centreOf(realFrame(f)), centreOf(over));
        }
        click(f->wz_Guid->CancelButton());
    });
    if (maximised) {
        click(main->xImgSelectRy);
        QVERIFY(onPage2);
    } else {
        TfrmBatchSelectRy wizard;
        wizard.Prepare(*m_demo, hostdb::kUnitId, DbKindJet);
        wizard.ShowModal();
    }
    QVERIFY2(centred, qPrintable(QStringLiteral("wizard at %1 over %2").arg(describe(seen), describe(over))));
    // It opens whole on the screen.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(seen));
}

void tst_Desktop::messageBoxCentredOverTheMainWindow_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("main window maximised") << true;
    QTest::newRow("main window not maximised") << false;
}

void tst_Desktop::messageBoxCentredOverTheMainWindow()
{
    QFETCH(bool, maximised);
    std::unique_ptr<QWidget> main;
    if (maximised) {
        auto w = maximisedMainWindow();
        QVERIFY(w);
        main = std::move(w);
    } else {
        // A skinned window in its normal state, off the screen's centre.
        auto w = std::make_unique<TfrmBase>();
        w->setFormCaption(QStringLiteral("津补贴批量维护"));
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get(), 5000));
        w->move(60, 50);
        QTRY_COMPARE(realFrame(w.get()).topLeft(), QPoint(60, 50));
        main = std::move(w);
    }
    const QRect over = realFrame(main.get());

    QRect seen;
    bool centred = false;
    whenShown<TfrmMsg>(this, [&](TfrmMsg *m) {
        // The window manager's frame is known once the box is mapped; the
        // box is centred with it.
        centred = QTest::qWaitFor([&] { return realFrame(m).size() != m->size(); }, 3000)
            && settlesCentred(m, over);
        seen = realFrame(m);
        if (maximised) {
            // The X server shows what the box last painted: let it paint
            // at its settled size before the screen is grabbed.
            QTest::qWait(300);
            fixture::saveScreenGrab(QStringLiteral("desktop_message_box"));
        }
        click(m->btnOk);
    });
    QCOMPARE(kit::ShowMsgBox(kit::mkInformation, QStringLiteral("保存成功！"), 0), qint32(kit::mrOk));
    QVERIFY2(centred, qPrintable(QStringLiteral("message box at %1 over %2").arg(describe(seen), describe(over))));
}

// 工资类型 "事业单位专业技术人员" in the candidate grid's 95-pixel column.
void tst_Desktop::longWageTypeIsElidedWithItsHint()
{
    const QString wageType = QStringLiteral("事业单位专业技术人员");
    TfrmBatchSelectRy wizard;
    wizard.Prepare(*m_demo, hostdb::kUnitId, DbKindJet);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard, 5000));
    toPersonsPage(&wizard);
    QCOMPARE(wizard.wz_Guid->ActivePageIndex(), 1);
    const SheetGrid &g = *wizard.advBxGrid;
    int row = -1;
    for (int r = 1; r < g.rowCount() && row < 0; ++r)
        if (g.text(r, 4) == wageType)
            row = r;
    QVERIFY2(row > 0, "the demo unit has a person of that wage type");
    QCOMPARE(g.columnWidth(4), 95);

    const QString shown = g.shownText(row, 4);
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    const QString kept = shown.chopped(1);
    QVERIFY(!kept.isEmpty());
    QVERIFY(wageType.startsWith(kept));
    const QFontMetrics metrics(g.cellFont(row, 4));
    QVERIFY(metrics.horizontalAdvance(shown) <= 95);
    QCOMPARE(g.cellHint(row, 4), wageType);
    // A name that fits is shown whole and has no hint.
    QCOMPARE(g.shownText(0, 4), QStringLiteral("工资类型"));
    QCOMPARE(g.cellHint(0, 4), QString());

    wizard.wz_Guid->CancelButton()->click();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_Desktop test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_desktop.moc"
