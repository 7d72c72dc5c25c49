// The default skin drawn at build time: every file the module reads is there,
// with the size the windows expect, decodable, in the kind its name says.
#include "TestFixture.h"

#include "Picture.h"
#include "uBaseFrm.h"

#include <QDir>
#include <QTest>

using namespace kit;

class TestSkin : public QObject
{
    Q_OBJECT
private slots:
    void everyFileWithItsSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size"); // an empty size: any size
        auto row = [](const QString &n, QSize s = QSize()) { QTest::newRow(n.toUtf8().constData()) << n << s; };
        row(QStringLiteral("BaseFrm_Img_Top.jpg"), QSize(256, 29));
        row(QStringLiteral("BaseFrm_Img_Left.jpg"));
        row(QStringLiteral("BaseFrm_Img_Right.jpg"));
        row(QStringLiteral("BaseFrm_Img_Button.jpg"));
        for (const char *n : {"BaseFrm_Normal_Up.BMP", "BaseFrm_Normal_Hot.BMP", "BaseFrm_Max_Up.BMP", "BaseFrm_Max_Hot.BMP"})
            row(QLatin1String(n), QSize(34, 29));
        for (const char *n : {"BaseFrm_Close_Up.BMP", "BaseFrm_Close_Hot.BMP", "BaseFrm_Min_Up.BMP", "BaseFrm_Min_Hot.BMP"})
            row(QLatin1String(n), QSize(29, 27));
        row(QStringLiteral("RuzaRiRedAzudaZozede.jpg"));
        row(QStringLiteral("Menu_background.BMP"), QSize(16, 63));
        const struct {
            const char *name;
            int width;
        } toolbar[7] = {{"xImgSelectRy", 91}, {"xImgCsh", 62},    {"xImgSave", 62}, {"xImgFind", 62},
                        {"xImgBrowse", 62},   {"xImgHelp", 62}, {"xImgExit", 62}};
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
        for (const char *stem : {"wiz_cancel", "wiz_Back", "wiz_Next", "wiz_Finish", "wiz_Import", "wiz_Export"})
            for (const char *s : {"_up.bmp", "_hot.bmp", "_down.bmp", "_disable.bmp"})
                row(QLatin1String(stem) + QLatin1String(s), QSize(72, 35));
    }

    void everyFileWithItsSize()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QString folder = SkinFolder();
        // Spelled exactly as the module spells it.
        QVERIFY2(QFileInfo::exists(folder + name), qPrintable(folder + name));
        const TPicture pic = TPicture::fromFile(folder + name);
        QVERIFY(!pic.isEmpty());
        if (name.endsWith(QLatin1String(".jpg")))
            QCOMPARE(pic.kind(), PictureKind::Jpeg);
        else
            QCOMPARE(pic.kind(), PictureKind::Bitmap);
        if (!size.isEmpty())
            QCOMPARE(pic.size(), size);
        if (name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray head = f.read(30);
            QCOMPARE(head.left(2), QByteArray("BM"));
            QCOMPARE(int(quint8(head[28])), 24); // 24-bit bitmap
        }
    }

    void documentNamesTheStyle()
    {
        QCOMPARE(readSelectStyle(), QStringLiteral("Default"));
        QCOMPARE(QDir(SkinFolder()).entryList(QDir::Files).size(), 77);
    }

    void captionsAreDrawnIntoToolbarPictures()
    {
        // The toolbar hides captions: the pictures carry text (dark ink in
        // the lower part) and an icon (colour in the upper part).
        const QString folder = SkinFolder();
        const QImage img = TPicture::fromFile(folder + QStringLiteral("batchOpp_xImgSave_Up.bmp")).image();
        int ink = 0, colour = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (y > 40 && c.lightness() < 110)
                    ++ink;
                if (y < 38 && c.saturation() > 120)
                    ++colour;
            }
        QVERIFY(ink > 20);
        QVERIFY(colour > 50);
    }
};

QTEST_MAIN(TestSkin)
#include "tst_skin.moc"
