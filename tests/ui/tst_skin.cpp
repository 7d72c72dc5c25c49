// The default skin drawn at build time: every file the module reads is there,
// with the size the windows expect, decodable, in the kind its name says.
#include "tests/fixture/TestFixture.h"

#include "ui/Picture.h"
#include "ui/uBaseFrm.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "ui/xImageButton.h"
#include "ui/xImagePanel.h"

using namespace kit;

class tst_Skin : public QObject
{
    Q_OBJECT
private slots:
    void everyFileWithItsSize_data();
    void everyFileWithItsSize();
    void documentNamesTheStyle();
    void captionsAreDrawnIntoToolbarPictures();
    void toolbarAndPicturePagePreview();
    void contactSheet();
};

// Each row pairs a skin file name with its expected pixel size. An empty QSize() skips the size
// check. The rows add up to 89: 12 frame files, 2 single pictures, 40 toolbar states, 2 hint
// pictures, 5 MinFrm files, wiz_nav, 3 help states and 24 wizard button states. That total matches
// the file count in documentNamesTheStyle.
void tst_Skin::everyFileWithItsSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size"); // an empty size: any size
    // The data tag is the file name itself, so a failing row names the missing or wrong file.
    auto row = [](const QString &n, QSize s = QSize()) { QTest::newRow(n.toUtf8().constData()) << n << s; };
    row(QStringLiteral("BaseFrm_Img_Top.jpg"), QSize(256, 29));
    row(QStringLiteral("BaseFrm_Img_Left.jpg"));
    row(QStringLiteral("BaseFrm_Img_Right.jpg"));
    row(QStringLiteral("BaseFrm_Img_Button.jpg"));
    // The maximise/normal frame buttons are 34 x 29, while close and minimise are 29 x 27.
    for (const char *n : {"BaseFrm_Normal_Up.BMP", "BaseFrm_Normal_Hot.BMP", "BaseFrm_Max_Up.BMP", "BaseFrm_Max_Hot.BMP"})
        row(QLatin1String(n), QSize(34, 29));
    for (const char *n : {"BaseFrm_Close_Up.BMP", "BaseFrm_Close_Hot.BMP", "BaseFrm_Min_Up.BMP", "BaseFrm_Min_Hot.BMP"})
        row(QLatin1String(n), QSize(29, 27));
    row(QStringLiteral("RuzaRiRedAzudaZozede.jpg"));
    row(QStringLiteral("Menu_background.BMP"), QSize(16, 63));
    const struct {
        const char *name;
        int width;
    } toolbar[10] = {{"xImgSelectRy", 91}, {"xImgCsh", 62},    {"xImgSave", 62},    {"xImgFind", 62},
                     {"xImgExport", 62},   {"xImgPrint", 62},  {"xImgBrowse", 62},  {"xImgJournal", 62},
                     {"xImgHelp", 62},     {"xImgExit", 62}};
    // Ten stems times four states give 40 rows, such as batchOpp_xImgSave_Disable.bmp.
    for (const auto &b : toolbar)
        for (const char *s : {"_Up.bmp", "_Hot.bmp", "_Down.bmp", "_Disable.bmp"})
            row(QStringLiteral("batchOpp_") + QLatin1String(b.name) + QLatin1String(s), QSize(b.width, 63));
    row(QStringLiteral("Hint_Ico.bmp"), QSize(65, 63));
    row(QStringLiteral("Hint_title.bmp"), QSize(735, 63));
    row(QStringLiteral("MinFrm_ButtonImg.bmp"), QSize(800, 45));
    for (const char *n : {"MinFrm_Button_Null_Up.bmp", "MinFrm_Button_Null_Down.bmp", "MinFrm_Button_Null_Hot.bmp",
                          "MinFrm_Button_Null_Disable.bmp"})
        row(QLatin1String(n), QSize(79, 27));
    row(QStringLiteral("wiz_nav.bmp"), QSize(800, 45));
    for (const char *s : {"_up.bmp", "_hot.bmp", "_down.bmp"})
        row(QStringLiteral("wiz_help") + QLatin1String(s), QSize(72, 35));
    // Six stems times four states give 24 rows. Help has no disabled state, so it only adds three.
    for (const char *stem : {"wiz_cancel", "wiz_Back", "wiz_Next", "wiz_Finish", "wiz_Import", "wiz_Export"})
        for (const char *s : {"_up.bmp", "_hot.bmp", "_down.bmp", "_disable.bmp"})
            row(QLatin1String(stem) + QLatin1String(s), QSize(72, 35));
}

void tst_Skin::everyFileWithItsSize()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    // The folder is joined to the name with no separator added, so SkinFolder() must already end
    // with one.
    const QString folder = SkinFolder();
    // Spelled exactly as the module spells it.
    QVERIFY2(QFileInfo::exists(folder + name), qPrintable(folder + name));
    const TPicture pic = TPicture::fromFile(folder + name);
    QVERIFY(!pic.isEmpty());
    // The kind follows the extension: only a lowercase ".jpg" must load as Jpeg, and every other
    // row, whether ".BMP" or ".bmp", must load as Bitmap.
    if (name.endsWith(QLatin1String(".jpg")))
        QCOMPARE(pic.kind(), PictureKind::Jpeg);
    else
        QCOMPARE(pic.kind(), PictureKind::Bitmap);
    // Rows added without a size carry an empty QSize and skip this comparison.
    if (!size.isEmpty())
        QCOMPARE(pic.size(), size);
    // This check is case-insensitive, so the ".BMP" files get their header checked too.
    if (name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Thirty bytes cover the 14-byte BMP file header and the info header up to the bit-count
        // field at offset 28. Only its low byte is compared.
        const QByteArray head = f.read(30);
        QCOMPARE(head.left(2), QByteArray("BM"));
        QCOMPARE(int(quint8(head[28])), 24); // 24-bit bitmap
    }
}

void tst_Skin::documentNamesTheStyle()
{
    QCOMPARE(readSelectStyle(), QStringLiteral("Default"));
    // Exactly 89 files must be present, the same count as the rows of everyFileWithItsSize_data,
    // so the folder holds no file outside that list.
    QCOMPARE(QDir(SkinFolder()).entryList(QDir::Files).size(), 89);
}

void tst_Skin::captionsAreDrawnIntoToolbarPictures()
{
    // The toolbar hides captions: the pictures carry text (dark ink in
    // the lower part) and an icon (colour in the upper part).
    const QString folder = SkinFolder();
    // The Save button's Up picture serves as the sample for every toolbar picture.
    const QImage img = TPicture::fromFile(folder + QStringLiteral("batchOpp_xImgSave_Up.bmp")).image();
    int ink = 0, colour = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Rows below y 38 count strongly saturated pixels and rows above 40 count dark ones.
            // Rows 38 to 40 fall in neither band.
            if (y > 40 && c.lightness() < 110)
                ++ink;
            if (y < 38 && c.saturation() > 120)
                ++colour;
        }
    QVERIFY(ink > 20);
    QVERIFY(colour > 50);
}

void tst_Skin::toolbarAndPicturePagePreview()
{
    // The main window's toolbar skinned with SkinToolbar above its
    // picture page, as a person will see the empty state.
    QWidget window;
    window.resize(1000, 620);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *toolbar = new TxImagePanel(&window);
    toolbar->setShowImage(true);
    toolbar->setImageStyle(ImageStyle::isTiled);
    // These are the toolbar stems from the skin list without the batchOpp_ prefix, with
    // xImgJournal left out.
    const char *names[9] = {"xImgSelectRy", "xImgCsh",    "xImgSave", "xImgFind", "xImgExport",
                            "xImgPrint",    "xImgBrowse", "xImgHelp", "xImgExit"};
    TxImageButton *buttons[9];
    for (int i = 0; i < 9; ++i) {
        buttons[i] = new TxImageButton(toolbar);
        buttons[i]->setObjectName(QLatin1String(names[i]));
    }
    auto *page = new TxImagePanel(&window);
    page->setShowImage(true);
    page->setImageStyle(ImageStyle::isStretch);
    page->loadImage(SkinFolder() + QStringLiteral("RuzaRiRedAzudaZozede.jpg"));
    layout->addWidget(toolbar);
    layout->addWidget(page, 1);
    SkinToolbar(QStringLiteral("batchOpp"), toolbar);
    // After SkinToolbar the panel takes the 63-pixel height of the batchOpp pictures.
    QCOMPARE(toolbar->height(), 63);
    // The empty state: 重置 hidden, 保存/查找/导出/打印/人员信息 disabled; one hot.
    buttons[1]->hide();
    buttons[0]->move(0, 0);
    // Packing uses each button's current width, so it has to run after SkinToolbar. buttons[1] is
    // hidden and skipped, so its slot closes up.
    int left = buttons[0]->width();
    for (int i = 2; i < 9; ++i) {
        buttons[i]->move(left, 0);
        left += buttons[i]->width();
    }
    // Indices 2 to 6 are Save, Find, Export, Print and Browse.
    for (int i : {2, 3, 4, 5, 6})
        buttons[i]->setEnabled(false);
    // A synthetic enter event at (1,1) puts the first button into its hot state without a real
    // mouse.
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(buttons[0], &e);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fixture::saveScreenshot(&window, QStringLiteral("skin_main_window_empty_state"));
}

void tst_Skin::contactSheet()
{
    // Every picture of the skin with its name, for a person to review.
    const QString folder = SkinFolder();
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    // The large picture is left out of the sheet.
    files.removeAll(QStringLiteral("RuzaRiRedAzudaZozede.jpg"));
    QImage sheet(1000, 1400, QImage::Format_RGB32);
    sheet.fill(QColor(250, 250, 250));
    QPainter p(&sheet);
    p.setFont(tahomaFont(10));
    int x = 10, y = 10, rowH = 0;
    for (const QString &f : files) {
        const QImage img = TPicture::fromFile(folder + f).image();
        // Pictures wider than 480 are scaled into 480 x 60 with their aspect kept. For example,
        // 735 x 63 becomes 480 x 41 and 800 x 45 becomes 480 x 27.
        const QSize shown = img.width() > 480 ? img.size().scaled(480, 60, Qt::KeepAspectRatio) : img.size();
        // Each cell is at least 150 wide to leave room for the file name drawn under it.
        const int w = qMax(shown.width(), 150);
        // A cell that would pass x 990 starts a new row, 8 pixels below the tallest cell of the
        // current one.
        if (x + w > 990) {
            x = 10;
            y += rowH + 8;
            rowH = 0;
        }
        p.drawImage(QRect(QPoint(x, y), shown), img);
        p.setPen(Qt::darkGray);
        p.drawText(QPoint(x, y + shown.height() + 12), f);
        x += w + 12;
        // The row height includes 16 pixels for the caption line under the picture.
        rowH = qMax(rowH, shown.height() + 16);
    }
    p.end();
    const QString dir = qEnvironmentVariable("TEST_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(sheet.copy(0, 0, 1000, qMin(1400, y + rowH + 10)).save(dir + QStringLiteral("/skin_contact_sheet.png")));
}

QTEST_MAIN(tst_Skin)
#include "tst_skin.moc"
