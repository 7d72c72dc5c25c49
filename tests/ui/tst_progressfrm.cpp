// Progress window: layout, counters, reuse through frmProgress, closing only
// hides it, the bar's proportion.
#include "tests/fixture/TestFixture.h"

#include "ui/uProgressFrm.h"

#include <QApplication>
#include <QTest>

using namespace kit;

class tst_ProgressFrm : public QObject
{
    Q_OBJECT
private slots:
    void layout();
    void callersSteps();
    void oddCounters();
};

void tst_ProgressFrm::layout()
{
    // A freshly built window has both counters at zero, so the bar reads 0 percent before any
    // caller sets a total.
    TfrmProgress f;
    QCOMPARE(f.size(), QSize(561, 103));
    QCOMPARE(f.windowTitle(), QStringLiteral("进度"));
    QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.lbCaption->pos(), QPoint(13, 20));
    QCOMPARE(f.rzProgressRecord->geometry(), QRect(14, 39, 539, 26));
    QCOMPARE(f.rzProgressRecord->BarColor(), QColor(164, 207, 242));
    QCOMPARE(f.TotalParts(), 0);
    QCOMPARE(f.PartsComplete(), 0);
    QCOMPARE(f.rzProgressRecord->percent(), 0);
}

void tst_ProgressFrm::callersSteps()
{
    // progressWindow() must hand back the object the global frmProgress holds, both on first use
    // here and again after the window is closed.
    TfrmProgress *f = progressWindow();
    QCOMPARE(frmProgress.data(), f);
    const int total = 240;
    f->setTotalParts(total);
    f->setPartsComplete(0);
    f->setCaptionText(QStringLiteral("正在加载人员信息，共 %1 人").arg(total));
    f->show();
    QApplication::processEvents();
    QVERIFY(!f->isModal());
    for (int i = 1; i <= 90; ++i) {
        f->setCaptionText(QStringLiteral("正在加载人员信息，共 %1 人，已完成 %2 人").arg(total).arg(i));
        f->setPartsComplete(f->PartsComplete() + 1);
        QApplication::processEvents();
    }
    // 90 of 240 parts is 37.5 percent, and the bar reports 37, so the percentage is truncated, not
    // rounded.
    QCOMPARE(f->rzProgressRecord->percent(), 37);
    QVERIFY(QTest::qWaitForWindowExposed(f));
    fixture::saveScreenshot(f, QStringLiteral("progress_window"));
    // The bar is filled in proportion: 90 / 240 of 537 inner pixels.
    const QImage img = f->rzProgressRecord->grab().toImage();
    // The fill edge is at 1 + 537 * 90 / 240 = 1 + 201 = 202 in integer arithmetic. Pixel 200 must
    // be bar colour and pixel 204 white, both on row 4.
    QCOMPARE(img.pixelColor(1 + 537 * 90 / 240 - 2, 4), QColor(164, 207, 242));
    QCOMPARE(img.pixelColor(1 + 537 * 90 / 240 + 2, 4), QColor(Qt::white));
    // Closing only hides the window. The object survives, so the next progressWindow() call
    // returns the same pointer.
    f->close();
    QVERIFY(!f->isVisible());
    // Later steps reuse it.
    QCOMPARE(progressWindow(), f);
    QVERIFY(frmProgress);
}

void tst_ProgressFrm::oddCounters()
{
    TfrmProgress f;
    // With a zero total, a positive count must not divide by zero and leaves 0 percent. Counts
    // above the total read 100 and negative counts read 0.
    f.setTotalParts(0);
    f.setPartsComplete(5);
    QCOMPARE(f.rzProgressRecord->percent(), 0);
    f.setTotalParts(3);
    f.setPartsComplete(9);
    QCOMPARE(f.rzProgressRecord->percent(), 100);
    f.setPartsComplete(-2);
    QCOMPARE(f.rzProgressRecord->percent(), 0);
    // Painting with the clamped values must not fail.
    f.grab(); // paints without trouble
}

QTEST_MAIN(tst_ProgressFrm)
#include "tst_progressfrm.moc"
