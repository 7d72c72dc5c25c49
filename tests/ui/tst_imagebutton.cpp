// Image button: state pictures, check style, image lists, setter rules,
// the click order with ModalResult and OnCheckStateChanging, normal style.
#include "tests/fixture/TestFixture.h"

#include "ui/xImageButton.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace kit;

namespace {

QImage solid(const QColor &c, int w = 20, int h = 10)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

TPicture pic(const QColor &c, int w = 20, int h = 10)
{
    return TPicture(solid(c, w, h));
}

void enter(QWidget *w)
{
    // Sends the enter event straight to the widget at local (1, 1), so hot tracking can be driven
    // without moving a real cursor or showing a window.
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget *w)
{
    // The matching leave event needs no position.
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// A button with four coloured state pictures.
void giveStatePictures(TxImageButton &b)
{
    // Four distinct colours, one per state (up red, hot green, down blue, disabled gray), so
    // shownColour can tell which state picture the button chose.
    b.setPictureUp(pic(Qt::red));
    b.setPictureHot(pic(Qt::green));
    b.setPictureDown(pic(Qt::blue));
    b.setPictureDisable(pic(Qt::gray));
}

QColor shownColour(const TxImageButton &b)
{
    // An invalid QColor stands for "nothing shown", so comparing it with any real colour fails
    // instead of reading a pixel of an empty image.
    if (b.ShownPicture().isEmpty())
        return QColor();
    // Only pixel (0, 0) is read; the pictures used here are single-colour, so that pixel names the
    // state.
    return b.ShownPicture().image().pixelColor(0, 0);
}

} // namespace

class tst_ImageButton : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void statePictures();
    void onlyUpPicture();
    void checkStyle();
    void refusedCheckChangeStillClicks();
    void clickOrderAndModalResult();
    void releaseOutsideDoesNotClick();
    void imageLists();
    void pictureGroup2();
    void loadingIntoCurrentStateShowsIt();
    void autoSizeAndOpacity();
    void transparentPicture();
    void normalStyle();
    void grayGlyphWhenDisabled();
    void screenshot();
};

void tst_ImageButton::defaults()
{
    TxImageButton b;
    // A button that is never shown, checked against its initial property values; these tests set
    // no other state first.
    QCOMPARE(b.size(), QSize(105, 105));
    QCOMPARE(b.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(b.focusPolicy(), Qt::NoFocus);
    QVERIFY(b.ShowCaption());
    QCOMPARE(b.CaptionAligment(), CaptionAlignment::Center);
    QCOMPARE(b.CaptionDownOffset(), 1);
    QVERIFY(b.LaveAllControlFocuOnClick());
    QVERIFY(b.NormalButtonDrawBorder());
    QCOMPARE(b.NormalButtonImgLeftMargin(), 5);
    // Index -1 is also the value that imageLists shows leaves the state picture unchanged.
    QCOMPARE(b.imageIndex(PicState::Up), -1);
    QCOMPARE(b.imageIndex(PicState::Disable, true), -1);
    QCOMPARE(b.FontHot().font, b.Font().font);
    QCOMPARE(b.FontDisable().color, sysColor(SysColor::GrayText));
}

void tst_ImageButton::statePictures()
{
    TxImageButton b;
    giveStatePictures(b);
    QCOMPARE(shownColour(b), QColor(Qt::red));
    enter(&b);
    QVERIFY(b.Hot());
    QCOMPARE(shownColour(b), QColor(Qt::green));
    // (5, 5) lies inside the default 105 x 105 button, so press and release count as inside.
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(b.Pressed());
    QCOMPARE(shownColour(b), QColor(Qt::blue));
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!b.Pressed());
    // The click turned Hot off: the up picture until the mouse re-enters.
    QVERIFY(!b.Hot());
    QCOMPARE(shownColour(b), QColor(Qt::red));
    enter(&b);
    leave(&b);
    QCOMPARE(shownColour(b), QColor(Qt::red));
    // The disabled picture takes over from the up picture as soon as the widget is disabled.
    b.setEnabled(false);
    QCOMPARE(shownColour(b), QColor(Qt::gray));
    enter(&b); // a disabled button does not turn hot
    QVERIFY(!b.Hot());
    b.setEnabled(true);
    QCOMPARE(shownColour(b), QColor(Qt::red));
}

void tst_ImageButton::onlyUpPicture()
{
    // Hot and pressed with only PictureUp: nothing drawn, caption still.
    TxImageButton b;
    b.resize(60, 20);
    // The picture covers the whole 60 x 20 button, so if it were drawn in the hot or pressed
    // state, red pixels would appear in the render.
    b.setPictureUp(pic(Qt::red, 60, 20));
    b.setCaption(QStringLiteral("WWWW"));
    enter(&b);
    QVERIFY(b.ShownPicture().isEmpty());
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(b.ShownPicture().isEmpty());
    // Rendered offscreen onto white: red marks any trace of the up picture, and ink, a lightness
    // below 128, marks the dark caption text.
    QImage img(b.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    b.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    bool red = false, ink = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            red |= c == QColor(Qt::red);
            ink |= c.lightness() < 128;
        }
    QVERIFY(!red);
    QVERIFY(ink); // the caption
    // Ends the press begun above.
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
}

void tst_ImageButton::checkStyle()
{
    TxImageButton b;
    giveStatePictures(b);
    b.setDown(true); // ignored without CheckStyle
    QVERIFY(!b.Down());
    QCOMPARE(shownColour(b), QColor(Qt::red));
    b.setCheckStyle(true);
    enter(&b);
    QCOMPARE(shownColour(b), QColor(Qt::red)); // CheckHotTrack off: up picture
    leave(&b);
    b.setCheckHotTrack(true);
    enter(&b);
    QCOMPARE(shownColour(b), QColor(Qt::green));
    leave(&b);
    // The down picture beats the hot picture, even while the mouse hovers over it.
    b.setDown(true);
    QCOMPARE(shownColour(b), QColor(Qt::blue));
    enter(&b);
    QCOMPARE(shownColour(b), QColor(Qt::blue)); // hovering a down button
    leave(&b);
    QList<QString> events;
    b.OnCheckStateChanged = [&](TxImageButton *, bool down) { events << QStringLiteral("changed %1").arg(down); };
    // click() on a down check-style button lifts it and reports the new state 0 through
    // OnCheckStateChanged.
    b.click();
    QVERIFY(!b.Down());
    QCOMPARE(events, QList<QString>{QStringLiteral("changed 0")});
}

void tst_ImageButton::refusedCheckChangeStillClicks()
{
    QDialog dlg;
    // The dialog is the button's parent, so deleting the dialog also deletes the button.
    auto *b = new TxImageButton(&dlg);
    b->setCheckStyle(true);
    QList<QString> events;
    b->OnCheckStateChanging = [&](TxImageButton *, bool isDown, bool &allow) {
        // From an up button the handler sees isDown 0, which is the state before any change.
        events << QStringLiteral("changing %1").arg(isDown);
        // The refusal keeps the button up and skips OnCheckStateChanged, but OnClick still runs,
        // as the expected event list shows.
        allow = false;
    };
    b->OnCheckStateChanged = [&](TxImageButton *, bool) { events << QStringLiteral("changed"); };
    b->OnClick = [&](TxImageButton *) { events << QStringLiteral("click"); };
    dlg.show();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(!b->Down());
    QCOMPARE(events, (QList<QString>{QStringLiteral("changing 0"), QStringLiteral("click")}));
}

void tst_ImageButton::clickOrderAndModalResult()
{
    QDialog dlg;
    // The line edit holds focus before the click, so the test can see that the button clears it.
    auto *edit = new QLineEdit(&dlg);
    auto *b = new TxImageButton(&dlg);
    // Moved down by 40 so the button does not overlap the line edit at the top left.
    b->move(0, 40);
    b->setCheckStyle(true);
    QList<QString> events;
    b->OnCheckStateChanging = [&](TxImageButton *, bool, bool &) {
        // Records whether the dialog still has any focus widget when the change is offered.
        events << QStringLiteral("changing focus=%1").arg(dlg.focusWidget() != nullptr);
    };
    b->OnCheckStateChanged = [&](TxImageButton *, bool d) { events << QStringLiteral("changed %1").arg(d); };
    b->OnClick = [&](TxImageButton *) { events << QStringLiteral("click result=%1").arg(dlg.result()); };
    b->OnMouseUp = [&](TxImageButton *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        events << QStringLiteral("up");
    };
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    edit->setFocus();
    // Result 5 is set beforehand so the reset to 0 by ModalResult 0 is visible in the click
    // record.
    dlg.setResult(5);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
    // Focus dropped before the check change; ModalResult 0 reset the
    // window's result before OnClick; the click comes before mouse-up.
    QCOMPARE(events, (QList<QString>{QStringLiteral("changing focus=0"), QStringLiteral("changed 1"),
                                     QStringLiteral("click result=0"), QStringLiteral("up")}));
    QVERIFY(dlg.isVisible());

    // A handler setting a result closes the window.
    b->OnClick = [&](TxImageButton *) { dlg.done(7); };
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), 7);

    // A non-zero ModalResult closes the shown window with that result.
    dlg.show();
    // Without a handler, only ModalResult can close the dialog.
    b->OnClick = nullptr;
    b->setModalResult(1);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), 1);
}

void tst_ImageButton::releaseOutsideDoesNotClick()
{
    TxImageButton b;
    // At 20 x 20, the release point (50, 50) falls outside the button.
    b.resize(20, 20);
    int clicks = 0;
    b.OnClick = [&](TxImageButton *) { ++clicks; };
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(3, 3));
    // A release outside gives no click but still clears Pressed.
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(clicks, 0);
    QVERIFY(!b.Pressed());
    // A right-button click never counts as a click.
    QTest::mouseClick(&b, Qt::RightButton, {}, QPoint(3, 3));
    QCOMPARE(clicks, 0);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(clicks, 1);
}

void tst_ImageButton::imageLists()
{
    TImageList list;
    // Three images, at indexes 0, 1 and 2.
    list.add(solid(Qt::cyan));
    list.add(solid(Qt::magenta));
    list.add(solid(Qt::yellow));
    TxImageButton b;
    b.setPictureUp(pic(Qt::red));
    b.setImageList(PicState::Up, &list);
    // 3 is one past the last index, so the picture stays red.
    b.setImageIndex(PicState::Up, 3); // out of range: ignored
    QCOMPARE(shownColour(b), QColor(Qt::red));
    b.setImageIndex(PicState::Up, -1);
    QCOMPARE(shownColour(b), QColor(Qt::red));
    b.setImageIndex(PicState::Up, 1);
    QCOMPARE(shownColour(b), QColor(Qt::magenta));
    // The list's image was copied into the state picture.
    QCOMPARE(b.PictureUp().image().pixelColor(0, 0), QColor(Qt::magenta));
    // Group 2 has its own indexes.
    b.setImageIndex(PicState::Up, 2, true);
    b.setUsingPictureGroup2(true);
    QCOMPARE(shownColour(b), QColor(Qt::yellow));
}

void tst_ImageButton::pictureGroup2()
{
    TxImageButton b;
    b.setPictureUp(pic(Qt::red));
    // The true argument stores the picture in group 2, so group 1's red stays on show.
    b.setPicture(PicState::Up, pic(Qt::darkGreen), true);
    QCOMPARE(shownColour(b), QColor(Qt::red));
    b.setUsingPictureGroup2(true);
    QCOMPARE(shownColour(b), QColor(Qt::darkGreen));
    b.setUsingPictureGroup2(false);
    QCOMPARE(shownColour(b), QColor(Qt::red));
}

void tst_ImageButton::loadingIntoCurrentStateShowsIt()
{
    // The directory and its files are removed when dir goes out of scope.
    QTemporaryDir dir;
    solid(Qt::blue).save(dir.filePath(QStringLiteral("up.bmp")), "BMP");
    solid(Qt::green).save(dir.filePath(QStringLiteral("Hot.PNG")), "PNG");
    solid(Qt::yellow).save(dir.filePath(QStringLiteral("x.jpg")), "JPEG");
    TxImageButton b;
    b.loadPicture(PicState::Up, dir.filePath(QStringLiteral("up.bmp")));
    QCOMPARE(shownColour(b), QColor(Qt::blue));
    // The file was saved as Hot.PNG; the test expects this differently cased path to load, and
    // expects PNG to count as a bitmap.
    b.loadPicture(PicState::Hot, dir.filePath(QStringLiteral("hot.png"))); // letter case differs
    QVERIFY(b.PictureHot().isBitmap());
    // A JPEG is not a bitmap: the button draws nothing for it.
    b.loadPicture(PicState::Up, dir.filePath(QStringLiteral("x.jpg")));
    QCOMPARE(b.PictureUp().kind(), PictureKind::Jpeg);
    // 20 x 10 matches the JPEG, so its centre (10, 5) staying white shows that neither the picture
    // nor a background was painted there.
    b.resize(20, 10);
    QImage img(b.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    b.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(img.pixelColor(10, 5), QColor(Qt::white));
    // none.bmp was never written, so the load throws KitError.
    QVERIFY_THROWS_EXCEPTION(KitError, b.loadPicture(PicState::Up, dir.filePath(QStringLiteral("none.bmp"))));
    // a.gif was never created either; KitError is expected for it too.
    QVERIFY_THROWS_EXCEPTION(KitError, b.loadPicture(PicState::Up, dir.filePath(QStringLiteral("a.gif"))));
}

void tst_ImageButton::autoSizeAndOpacity()
{
    TxImageButton b;
    // With AutoSize on, setting the picture resizes the button to the picture's 79 x 27.
    b.setAutoSize(true);
    b.setPictureUp(pic(Qt::red, 79, 27));
    QCOMPARE(b.size(), QSize(79, 27));
    QVERIFY(b.isOpaque());
    // Transparency makes the widget non-opaque and carries over to the picture on show.
    b.setTransparent(true);
    QVERIFY(!b.isOpaque());
    QVERIFY(b.ShownPicture().transparent());
}

void tst_ImageButton::transparentPicture()
{
    // Transparent: the bottom-left pixel's colour is left out.
    QImage img = solid(Qt::magenta, 10, 10);
    // Everything except (5, 5) is magenta, the bottom-left colour, so only the blue pixel should
    // cover the white background.
    img.setPixelColor(5, 5, Qt::blue);
    TxImageButton b;
    b.resize(10, 10);
    b.setTransparent(true);
    b.setPictureUp(TPicture(img));
    QImage out(10, 10, QImage::Format_RGB32);
    out.fill(Qt::white);
    b.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(out.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(out.pixelColor(5, 5), QColor(Qt::blue));
}

void tst_ImageButton::normalStyle()
{
    TxImageButton b;
    // NormalPicKind is refused while normal style is off, so it stays bkCustom.
    b.setNormalPicKind(NormalPicKind::bkOK); // ignored outside normal style
    QCOMPARE(b.normalPicKind(), NormalPicKind::bkCustom);
    b.setNormalButtonStyle(true);
    QCOMPARE(b.cursor().shape(), Qt::ArrowCursor);
    // In normal style, bkOK puts a built-in picture into PictureUp.
    b.setNormalPicKind(NormalPicKind::bkOK);
    QVERIFY(!b.PictureUp().isEmpty());
    // Leaving normal style resets the kind to bkCustom and brings back the pointing-hand cursor.
    b.setNormalButtonStyle(false);
    QCOMPARE(b.normalPicKind(), NormalPicKind::bkCustom);
    QCOMPARE(b.cursor().shape(), Qt::PointingHandCursor);
}

void tst_ImageButton::grayGlyphWhenDisabled()
{
    QImage g = grayGlyph(solid(QColor(200, 100, 50), 2, 2));
    // The weights 28, 151 and 77 (blue, green, red) sum to 256, so >> 8 gives a weighted average:
    // (1400 + 15100 + 15400) >> 8 = 31900 >> 8 = 124.
    const int v = (50 * 28 + 100 * 151 + 200 * 77) >> 8;
    QCOMPARE(g.pixelColor(0, 0), QColor(v, v, v));
    TxImageButton b;
    b.resize(40, 30);
    b.setNormalButtonStyle(true);
    // A 16 x 16 magenta glyph with a dark red 8 x 8 centre.
    QImage glyph = solid(Qt::magenta, 16, 16);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            glyph.setPixelColor(x, y, QColor(200, 0, 0));
    b.setPictureUp(TPicture(glyph));
    b.setEnabled(false);
    QImage out(b.size(), QImage::Format_RGB32);
    b.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    // (20, 15) is the centre of the 40 x 30 button; equal channels there show that the disabled
    // glyph was drawn in gray.
    const QColor c = out.pixelColor(20, 15);
    QCOMPARE(c.red(), c.green());
    QCOMPARE(c.green(), c.blue());
}

void tst_ImageButton::screenshot()
{
    // A row of buttons in their looks, for a person to look at.
    QWidget row;
    // A white window background, so the transparent buttons show against a known colour.
    row.setAutoFillBackground(true);
    QPalette pal = row.palette();
    pal.setColor(QPalette::Window, Qt::white);
    row.setPalette(pal);
    auto *layout = new QHBoxLayout(&row);
    auto add = [&](const QString &caption) {
        auto *b = new TxImageButton(&row);
        b->setAutoSize(true);
        b->setTransparent(true);
        QImage up(79, 27, QImage::Format_RGB32);
        up.fill(Qt::white);
        {
            // The painter is scoped so it finishes drawing before the image is copied into a
            // TPicture.
            QPainter p(&up);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(232, 238, 245));
            p.setPen(QColor(184, 199, 217));
            // The 0.5 offset puts the one-pixel pen on whole pixel rows and columns inside the 79
            // x 27 image.
            p.drawRoundedRect(QRectF(0.5, 0.5, 78, 26), 4, 4);
        }
        b->setPictureUp(TPicture(up));
        // The disabled picture is the same as the up picture, so in the disabled look only the
        // caption differs.
        b->setPictureDisable(TPicture(up));
        b->setKitFont(KitFont{songTiFont(12), Qt::black});
        b->setCaption(caption);
        layout->addWidget(b);
        return b;
    };
    add(QStringLiteral("确  定(&Y)"));
    add(QStringLiteral("否(&N)"))->setEnabled(false);
    auto *normal = add(QStringLiteral("完成(&F)"));
    // AutoSize is switched off so the fixed 100 x 26 size holds for the normal-style button.
    normal->setAutoSize(false);
    normal->resize(100, 26);
    normal->setNormalButtonStyle(true);
    normal->setNormalPicKind(NormalPicKind::bkOK);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    fixture::saveScreenshot(&row, QStringLiteral("imagebutton_looks"));
}

QTEST_MAIN(tst_ImageButton)
#include "tst_imagebutton.moc"
