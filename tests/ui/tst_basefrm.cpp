// Skinned base form and skin folder: ImageStyle.XML with and without
// selectstyle, letter-case mismatches, broken documents, the missing-picture
// rule, the work-area clamp, caption buttons, dragging, and the skin
// procedures SkinToolbar and SkinDialog, and where the module's windows open.
#include "tests/ui/SkinFolderFixture.h"
#include "tests/ui/SkinnedDialogFixture.h"

#include "ui/HostWindow.h"
#include "ui/msgfrm.h"
#include "ui/uBaseFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace kit;

// Each test starts with no collected errors and no host folder or work-area override (see init);
// tests that need a changed skin point the host folder at a SkinFolderFixture copy, which is
// removed when the fixture goes out of scope.
class tst_BaseFrm : public QObject
{
    Q_OBJECT

    QStringList errors;

    // Drags the title panel from (200, 10) to `to` with the left button.
    static void dragTitle(TfrmBase &form, QPoint to)
    {
        // The press at (200, 10) and the move to `to` make the offset the window should move by;
        // for to = (240, 30) that is (40, 20).
        QTest::mousePress(form.xImgFrmTop, Qt::LeftButton, {}, QPoint(200, 10));
        // Built by hand so that the left button is reported as held during the move.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), form.xImgFrmTop->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.xImgFrmTop, &move);
        QTest::mouseRelease(form.xImgFrmTop, Qt::LeftButton, {}, to);
    }

private slots:
    void init();
    void cleanup();
    void skinFolderNextToExecutable();
    void selectStyleMissingOrEmpty();
    void selectStyleReadAfresh();
    void gbkDocument();
    void letterCaseMismatch();
    void missingPictureReportedOnce();
    void brokenOrMissingDocument();
    void missingSkinFolder();
    void clampedToWorkArea();
    void designLayout();
    void dragAndDoubleClickWithMaxHidden();
    void maximiseButton();

    // Every window opens centred over the module's main window (the first of
    // its windows still shown), else over the host's window, else on the
    // work area of 1024 x 738; it is kept inside the work area.
    void placedCentred_data();
    void placedCentred();
    void escapeDoesNotClose();
    void skinToolbar();
    void skinToolbarStopsAtFirstFailure();
    void skinDialogAndScreenshot();
    void baseFormScreenshot();
};

void tst_BaseFrm::init()
{
    // Errors from the previous test are dropped, and every report goes into `errors` so tests can
    // count them instead of seeing a message.
    errors.clear();
    setStandardErrorHandler([this](const QString &t) { errors << t; });
    // Empty values clear any override left by a failed test, so the real host folder and work area
    // apply.
    setHostFolderOverride(QString());
    setWorkAreaOverride(QRect());
}

void tst_BaseFrm::cleanup()
{
    // Clearing the handler keeps later code from writing into this object's list.
    setStandardErrorHandler({});
    setHostFolderOverride(QString());
    setWorkAreaOverride(QRect());
}

void tst_BaseFrm::skinFolderNextToExecutable()
{
    // The build draws the default skin next to the programs.
    QCOMPARE(hostFolder(), QDir(fixture::binDir()).absolutePath() + QLatin1Char('/'));
    // The build's own ImageStyle.XML selects the Default style.
    QCOMPARE(readSelectStyle(), QStringLiteral("Default"));
    QCOMPARE(SkinFolder(), hostFolder() + QStringLiteral("Images/Default/"));
}

void tst_BaseFrm::selectStyleMissingOrEmpty()
{
    // None of these gives a non-empty selectstyle: absent, empty, or on a root of another name.
    for (const QByteArray &xml : {QByteArray("<Skin/>"), QByteArray("<Skin selectstyle=\"\"/>"),
                                  QByteArray("<?xml version=\"1.0\"?>\n<root other=\"1\"><x/></root>")}) {
        SkinFolderFixture skin(QString(), xml);
        setHostFolderOverride(skin.hostFolder());
        QCOMPARE(readSelectStyle(), QString());
        // With no style the pictures are looked up in Images/ itself, which is where the fixture
        // copied them for an empty style, so the form loads without any error.
        QCOMPARE(SkinFolder(), skin.hostFolder() + QStringLiteral("Images/"));
        TfrmBase form;
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QVERIFY(!form.xImgClose->PictureHot().isEmpty());
    }
}

void tst_BaseFrm::selectStyleReadAfresh()
{
    SkinFolderFixture skin(QStringLiteral("Blue"), "<ImageStyle selectstyle=\"Blue\"/>");
    setHostFolderOverride(skin.hostFolder());
    // The fixture made only Images/Blue/, so Green below is taken from the rewritten document
    // alone.
    QCOMPARE(SkinFolder(), skin.hostFolder() + QStringLiteral("Images/Blue/"));
    QFile f(skin.hostFolder() + QStringLiteral("ImageStyle.XML"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<ImageStyle selectstyle=\"Green\"/>");
    f.close();
    // SkinFolder reads the document again on each call instead of keeping the first answer.
    QCOMPARE(SkinFolder(), skin.hostFolder() + QStringLiteral("Images/Green/"));
}

void tst_BaseFrm::gbkDocument()
{
    // A GB2312 declaration with a root name that is not ASCII; the attribute must still be found.
    SkinFolderFixture skin(QStringLiteral("Blue"),
                           "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<\xc6\xa4\xb7\xf4 selectstyle=\"Blue\"/>");
    setHostFolderOverride(skin.hostFolder());
    // Only the style name is compared, not the root element's name.
    QCOMPARE(readSelectStyle(), QStringLiteral("Blue"));
}

void tst_BaseFrm::letterCaseMismatch()
{
    // Files, the style folder and the document spelled in other cases.
    SkinFolderFixture skin(QStringLiteral("blue"), "<ImageStyle selectstyle=\"Blue\"/>");
    QVERIFY(QFile::rename(skin.hostFolder() + QStringLiteral("ImageStyle.XML"),
                          skin.hostFolder() + QStringLiteral("imagestyle.xml")));
    // The names as the form asks for them differ from these only in letter case.
    QVERIFY(skin.rename(QStringLiteral("BaseFrm_Close_Up.BMP"), QStringLiteral("basefrm_close_up.bmp")));
    QVERIFY(skin.rename(QStringLiteral("BaseFrm_Img_Top.jpg"), QStringLiteral("BASEFRM_IMG_TOP.JPG")));
    setHostFolderOverride(skin.hostFolder());
    TfrmBase form;
    // Every lookup matches regardless of case: the document, the style folder "blue" against
    // "Blue", and the pictures.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    QVERIFY(!form.xImgClose->PictureUp().isEmpty());
    QVERIFY(!form.xImgFrmTop->Image().isEmpty());
    QVERIFY(!form.xImgMin->PictureHot().isEmpty());
}

void tst_BaseFrm::missingPictureReportedOnce()
{
    SkinFolderFixture skin(QStringLiteral("Default"), "<ImageStyle selectstyle=\"Default\"/>");
    QVERIFY(skin.remove(QStringLiteral("BaseFrm_Close_Hot.BMP")));
    setHostFolderOverride(skin.hostFolder());
    TfrmBase form;
    // One missing picture gives exactly one report, naming that file.
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().contains(QStringLiteral("BaseFrm_Close_Hot.BMP")));
    // Frame panels and the maximise button have their pictures...
    QVERIFY(!form.xImgFrmTop->Image().isEmpty());
    QVERIFY(!form.xImgFrmLeft->Image().isEmpty());
    QVERIFY(!form.xImgFrmRight->Image().isEmpty());
    QVERIFY(!form.xImgFrmButton->Image().isEmpty());
    for (bool group2 : {false, true})
        for (PicState s : {PicState::Up, PicState::Hot, PicState::Down})
            QVERIFY(!form.xImgMax->picture(s, group2).isEmpty());
    // ...the close button only its up picture, the minimise button none.
    QVERIFY(!form.xImgClose->PictureUp().isEmpty());
    // The close button's hot and down pictures and the minimise button's up picture are the ones
    // checked as empty after the missing file.
    QVERIFY(form.xImgClose->PictureHot().isEmpty());
    QVERIFY(form.xImgClose->PictureDown().isEmpty());
    QVERIFY(form.xImgMin->PictureUp().isEmpty());
    // The window is still usable.
    form.setFormCaption(QStringLiteral("查找"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Even without its hot and down pictures, the close button still closes the window with
    // mrCancel.
    form.xImgClose->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(mrCancel));
}

void tst_BaseFrm::brokenOrMissingDocument()
{
    // Entry 0 writes no ImageStyle.XML at all, because the fixture skips a null array; "" writes
    // an empty file; the last is a declaration with no root element.
    const QList<QByteArray> docs = {QByteArray(), QByteArray("this is not xml <"), QByteArray(""),
                                    QByteArray("<?xml version=\"1.0\"?>")};
    for (int i = 0; i < docs.size(); ++i) {
        errors.clear();
        SkinFolderFixture skin(QString(), i == 0 ? QByteArray() : docs[i]);
        setHostFolderOverride(skin.hostFolder());
        // No usable document makes SkinFolder throw.
        QVERIFY_THROWS_EXCEPTION(KitError, SkinFolder());
        TfrmBase form;
        // The form catches that failure itself and reports it once, then shows without a title
        // picture.
        QCOMPARE(errors.size(), 1);
        QVERIFY(form.xImgFrmTop->Image().isEmpty());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        fixture::saveScreenshot(&form, QStringLiteral("basefrm_without_skin"));
        form.close();
    }
}

void tst_BaseFrm::missingSkinFolder()
{
    QTemporaryDir empty;
    // No ImageStyle.XML at all: the form reports once, naming the document.
    setHostFolderOverride(empty.path());
    TfrmBase form;
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().contains(QStringLiteral("ImageStyle.XML")));
    // The skin procedures fail silently.
    TxImagePanel bar;
    SkinToolbar(QStringLiteral("batchOpp"), &bar);
    SkinDialog(&bar, nullptr, nullptr);
    // Still one: neither skin procedure added a report.
    QCOMPARE(errors.size(), 1);
}

void tst_BaseFrm::clampedToWorkArea()
{
    // Sizes are clamped to this 1024 x 738 area.
    setWorkAreaOverride(QRect(0, 0, 1024, 738));
    TfrmBase form;
    form.resize(1280, 1024);
    // 1280 x 1024 is larger in both directions, so both are cut to the work area.
    QCOMPARE(form.size(), QSize(1024, 738));
    form.resize(600, 400);
    QCOMPARE(form.size(), QSize(600, 400));
}

void tst_BaseFrm::designLayout()
{
    TfrmBase form;
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    // The design size, used again in placedCentred for the dialog.
    QCOMPARE(form.size(), QSize(506, 475));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.xImgFrmTop->geometry(), QRect(0, 0, 506, 29));
    QCOMPARE(form.xImgFrmLeft->width(), 2);
    QCOMPARE(form.xImgFrmRight->width(), 2);
    // The bottom frame panel is 2 pixels high at y = 475 - 2 = 473.
    QCOMPARE(form.xImgFrmButton->geometry(), QRect(0, 473, 506, 2));
    // The close button ends at x 505, one pixel short of the right edge.
    QCOMPARE(form.xImgClose->geometry(), QRect(476, 2, 29, 27));
    // Maximise and minimise start hidden; maximiseButton shows the maximise button by hand.
    QVERIFY(!form.xImgMax->isVisible());
    QVERIFY(!form.xImgMin->isVisible());
    QCOMPARE(form.lbFormCaption->pos(), QPoint(8, 9));
    // Caption buttons keep their distance from the right edge.
    form.resize(700, 500);
    QTRY_COMPARE(form.xImgFrmTop->width(), 700);
    // Offsets from the right edge are fixed: 30 for close, 64 for maximise, 94 for minimise,
    // whatever the width.
    QCOMPARE(form.xImgClose->x(), 700 - 30);
    QCOMPARE(form.xImgMax->x(), 700 - 64);
    QCOMPARE(form.xImgMin->x(), 700 - 94);
}

void tst_BaseFrm::dragAndDoubleClickWithMaxHidden()
{
    TfrmBase form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint before = form.pos();
    // Dragging the title panel moves the window (by hand where the
    // platform has no system move).
    dragTitle(form, QPoint(240, 30));
    // The window moves by exactly the mouse offset, (240, 30) - (200, 10).
    QCOMPARE(form.pos(), before + QPoint(40, 20));
    // Double-clicking does nothing while the maximise button is hidden.
    QTest::mouseDClick(form.xImgFrmTop, Qt::LeftButton, {}, QPoint(200, 10));
    QVERIFY(!form.isMaximized());
    QVERIFY(!form.isMaximisedByButton());
}

void tst_BaseFrm::maximiseButton()
{
    TfrmBase form;
    form.xImgMax->show();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.xImgMaxClick();
    // Maximising switches the button to its second picture group, which marks the maximised state.
    QVERIFY(form.xImgMax->UsingPictureGroup2());
    // Maximised: dragging does nothing; double-click restores.
    const QPoint before = form.pos();
    dragTitle(form, QPoint(260, 40));
    // A maximised window ignores dragging, so its position is unchanged.
    QCOMPARE(form.pos(), before);
    QTest::mouseDClick(form.xImgFrmTop, Qt::LeftButton, {}, QPoint(200, 10));
    // Double-clicking the title restores, switching back to the first picture group.
    QVERIFY(!form.xImgMax->UsingPictureGroup2());
}

void tst_BaseFrm::placedCentred_data()
{
    QTest::addColumn<QString>("over");
    QTest::addColumn<QRect>("ownerGeometry");
    QTest::addColumn<QPoint>("dialogAt"); // a 506 x 475 skinned dialog
    QTest::addColumn<QPoint>("boxCentre"); // a message box
    // Centred over 700 x 560 at (20, 30): x = 20 + (700 - 506) / 2 = 117, y = 30 + (560 - 475) / 2
    // = 72; the box centre is the owner's centre, (370, 310).
    QTest::newRow("main window") << QStringLiteral("main") << QRect(20, 30, 700, 560) << QPoint(117, 72)
                                 << QPoint(370, 310);
    // Centring over 300 x 200 gives (-103, -137), which the work-area clamp moves to (0, 0).
    QTest::newRow("main window in the corner") << QStringLiteral("main") << QRect(0, 0, 300, 200) << QPoint(0, 0)
                                               << QPoint(150, 100);
    // x = 600 + (300 - 506) / 2 = 497 and y = 200 + (300 - 475) / 2 = 113, with integer division
    // truncating toward zero.
    QTest::newRow("host's window") << QStringLiteral("host") << QRect(600, 200, 300, 300) << QPoint(497, 113)
                                   << QPoint(750, 350);
    // No owner: centred on the work area, (1024 - 506) / 2 = 259 and (738 - 475) / 2 = 131.
    QTest::newRow("none") << QString() << QRect() << QPoint(259, 131) << QPoint(512, 369);
}

void tst_BaseFrm::placedCentred()
{
    QFETCH(QString, over);
    QFETCH(QRect, ownerGeometry);
    QFETCH(QPoint, dialogAt);
    QFETCH(QPoint, boxCentre);
    // Fixed so the expected positions do not depend on the test machine's screen.
    setWorkAreaOverride(QRect(0, 0, 1024, 738));
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<HostWindowBinding> binding;
    if (over == QLatin1String("main")) {
        auto main = std::make_unique<TfrmBase>();
        main->resize(ownerGeometry.size());
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        // Moved only after it is exposed, because showing a module window centres it and would
        // undo an earlier move.
        main->move(ownerGeometry.topLeft());
        owner = std::move(main);
    } else if (over == QLatin1String("host")) {
        owner = std::make_unique<QWidget>();
        owner->setGeometry(ownerGeometry);
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
        // A plain window becomes the host's window only through this binding on its native id; the
        // binding is released at the end of the row.
        binding = std::make_unique<HostWindowBinding>(quintptr(owner->winId()));
    }
    // The owner must really sit where the row says, or the expected positions mean nothing.
    if (owner)
        QCOMPARE(owner->geometry(), ownerGeometry);

    TfrmBase dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.frameGeometry(), QRect(dialogAt, QSize(506, 475)));
    // Hidden so the message box is not placed over the dialog as the module's first shown window.
    dialog.hide();

    TfrmMsg box(mkInformation, QStringLiteral("保存成功！"), 0);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QRect frame = box.frameGeometry();
    // The box size depends on its text and font, so only its centre is compared, within one pixel.
    QVERIFY2(std::abs(frame.x() + frame.width() / 2 - boxCentre.x()) <= 1
                 && std::abs(frame.y() + frame.height() / 2 - boxCentre.y()) <= 1,
             qPrintable(QStringLiteral("box at %1,%2").arg(frame.x()).arg(frame.y())));
}

void tst_BaseFrm::escapeDoesNotClose()
{
    TfrmBase form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_Escape);
    // Escape is ignored, and the form stays shown.
    QVERIFY(form.isVisible());
}

void tst_BaseFrm::skinToolbar()
{
    // A label first, then three image buttons: only the buttons get
    // pictures, at left 0 and then 2 pixels apart.
    TxImagePanel panel;
    // Only the width matters: SkinToolbar sets the height to the pictures' 63.
    panel.resize(600, 10);
    auto *label = new QLabel(QStringLiteral("工具"), &panel);
    // A non-button child placed in the middle must neither move nor shift the buttons.
    label->move(300, 0);
    TxImageButton *buttons[3];
    const char *names[3] = {"xImgSelectRy", "xImgSave", "xImgFind"};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new TxImageButton(&panel);
        buttons[i]->setObjectName(QLatin1String(names[i]));
        buttons[i]->setCaption(QStringLiteral("x"));
    }
    // A descendant class is not skinned.
    auto *nav = new TNavigatorButton(&panel);
    // Same name as a real button, so only its class keeps it from being skinned.
    nav->setObjectName(QStringLiteral("xImgFind"));
    SkinToolbar(QStringLiteral("batchOpp"), &panel);
    QCOMPARE(panel.height(), 63);
    QVERIFY(!panel.Image().isEmpty());
    QCOMPARE(buttons[0]->geometry(), QRect(0, 0, 91, 63));
    // Buttons follow each other 2 pixels apart: 0 + 91 + 2 = 93, then 93 + 62 + 2 = 157, each as
    // wide as its picture.
    QCOMPARE(buttons[1]->geometry(), QRect(93, 0, 62, 63));
    QCOMPARE(buttons[2]->geometry(), QRect(157, 0, 62, 63));
    for (TxImageButton *b : buttons) {
        // Picture buttons drop their caption once skinned.
        QVERIFY(!b->ShowCaption());
        QVERIFY(!b->PictureDisable().isEmpty());
    }
    QVERIFY(nav->PictureUp().isEmpty());
    QCOMPARE(label->pos(), QPoint(300, 0));
}

void tst_BaseFrm::skinToolbarStopsAtFirstFailure()
{
    SkinFolderFixture skin(QStringLiteral("Default"), "<ImageStyle selectstyle=\"Default\"/>");
    // Removes the down picture of the second button only.
    QVERIFY(skin.remove(QStringLiteral("batchOpp_xImgSave_Down.bmp")));
    setHostFolderOverride(skin.hostFolder());
    TxImagePanel panel;
    auto *a = new TxImageButton(&panel);
    a->setObjectName(QStringLiteral("xImgSelectRy"));
    auto *b = new TxImageButton(&panel);
    b->setObjectName(QStringLiteral("xImgSave"));
    auto *c = new TxImageButton(&panel);
    c->setObjectName(QStringLiteral("xImgFind"));
    SkinToolbar(QStringLiteral("batchOpp"), &panel);
    // No report: SkinToolbar fails silently.
    QVERIFY(errors.isEmpty());
    QVERIFY(!a->PictureDisable().isEmpty());
    // The first button is fully skinned; the second keeps the pictures loaded before the missing
    // down picture.
    QVERIFY(!b->PictureHot().isEmpty());
    QVERIFY(b->PictureDown().isEmpty());
    // Nothing is loaded for the third button after the failure.
    QVERIFY(c->PictureUp().isEmpty());
}

void tst_BaseFrm::skinDialogAndScreenshot()
{
    // A small dialog on the base form: header pictures, a memo and the
    // bottom bar with one blank picture button carrying its caption.
    SkinnedDialogFixture dialog(QStringLiteral("操作提示"), QSize(722, 452));
    TfrmBase &form = dialog.form;
    QWidget *header = dialog.header;
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    auto *icon = new TImage(header);
    auto *title = new TImage(header);
    title->setStretch(true);
    hl->addWidget(icon);
    hl->addWidget(title, 1);
    auto *tip = new QLabel(QStringLiteral("操作提示:  下列人员不允许作当前业务"), title);
    tip->setFont(songTiFont(14, true));
    QPalette tp = tip->palette();
    tp.setColor(QPalette::WindowText, Qt::white);
    tip->setPalette(tp);
    tip->move(12, 22);
    tip->adjustSize();
    auto *memo = new QPlainTextEdit(form.clientArea());
    memo->setPlainText(QStringLiteral("张三　　财务科\n李四　　人事科\n王五　　办公室"));
    auto *bar = new TxImagePanel(form.clientArea());
    bar->setImageStyle(ImageStyle::isStretch);
    bar->setShowImage(true);
    dialog.column->addWidget(memo, 1);
    dialog.column->addWidget(bar);
    auto *other = new TxImageButton(bar);
    other->setObjectName(QStringLiteral("xImgOk"));
    other->setCaption(QStringLiteral("确定"));
    auto *no = new TxImageButton(bar);
    no->setObjectName(QStringLiteral("xImgNo"));
    no->setCaption(QStringLiteral("取消"));
    // Both buttons get a font so their captions show on the blank pictures.
    no->setKitFont(KitFont{songTiFont(12), Qt::black});
    other->setKitFont(KitFont{songTiFont(12), Qt::black});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Called after showing so the layout has given the bar and header their widths.
    SkinDialog(bar, icon, title);
    QVERIFY(errors.isEmpty());
    // SkinDialog sets these heights from the pictures: bar 45, header and title 63, icon 65 x 63.
    QCOMPARE(bar->height(), 45);
    QCOMPARE(header->height(), 63);
    QCOMPARE(icon->size(), QSize(65, 63));
    QCOMPARE(title->height(), 63);
    // 722 less the 2-pixel left and right frame panels.
    QTRY_COMPARE(bar->width(), 718);
    // From the last child to the first: the rightmost first.
    QCOMPARE(no->geometry(), QRect(bar->width() - 79 - 2, 0, 79, 27));
    QCOMPARE(other->geometry(), QRect(no->x() - 79 - 2, 0, 79, 27));
    // The blank picture keeps the caption, unlike the toolbar buttons.
    QCOMPARE(no->Caption(), QStringLiteral("取消"));
    // Keep the buttons off the bar's top line for the picture.
    no->move(no->x() - 8, 9);
    other->move(other->x() - 8, 9);
    // Gives the moves time to paint before the screenshot.
    QTest::qWait(20);
    fixture::saveScreenshot(&form, QStringLiteral("basefrm_dialog"));
}

void tst_BaseFrm::baseFormScreenshot()
{
    TfrmBase form;
    form.setFormCaption(QStringLiteral("津补贴批量维护"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(errors.isEmpty());
    fixture::saveScreenshot(&form, QStringLiteral("basefrm"));
    // With the hot close picture, as under the mouse.
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(form.xImgClose, &e);
    fixture::saveScreenshot(&form, QStringLiteral("basefrm_close_hot"));
}

QTEST_MAIN(tst_BaseFrm)
#include "tst_basefrm.moc"
