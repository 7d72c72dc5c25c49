// Image panel: the five image styles, the empty picture, bevel mapping and
// the caption shown on request.
#include "tests/fixture/TestFixture.h"

#include "ui/xImagePanel.h"

#include <QTest>

using namespace kit;

namespace {

QImage render(TxImagePanel &p)
{
    QImage img(p.size(), QImage::Format_RGB32);
    // Black fill, so any pixel the panel leaves unpainted shows as black rather than the panel
    // colour.
    img.fill(Qt::black);
    p.render(&img);
    return img;
}

TPicture picture(int w, int h, const QColor &c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return TPicture(img);
}

} // namespace

class tst_ImagePanel : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void targets();
    void centreClipFillPixels();
    void tiled();
    void emptyPictureShowsColourOnly();
    void bevelMapping();
    void captionOnRequest();
};

void tst_ImagePanel::defaults()
{
    TxImagePanel p;
    QCOMPARE(p.imageStyle(), ImageStyle::isCenter);
    QVERIFY(!p.ShowImage());
    QVERIFY(!p.ShowCaption());
    QCOMPARE(p.BevelInner(), Bevel::bvNone);
    QCOMPARE(p.BevelOuter(), Bevel::bvNone);
}

void tst_ImagePanel::targets()
{
    // 100 x 50 on 300 x 300.
    QCOMPARE(imagePanelTarget(ImageStyle::isCenter, 300, 300, 100, 50), QRect(100, 125, 100, 50));
    // Fill scales by the smaller ratio, min(300/100, 300/50) = 3, giving 300 x 150 at the origin.
    QCOMPARE(imagePanelTarget(ImageStyle::isFill, 300, 300, 100, 50), QRect(0, 0, 300, 150));
    QCOMPARE(imagePanelTarget(ImageStyle::isClip, 300, 300, 100, 50), QRect(0, 0, 100, 50));
    QCOMPARE(imagePanelTarget(ImageStyle::isStretch, 300, 300, 100, 50), QRect(0, 0, 300, 300));
    // 50 x 100 on 300 x 100 with isFill.
    QCOMPARE(imagePanelTarget(ImageStyle::isFill, 300, 100, 50, 100), QRect(0, 0, 50, 100));
    // Negative offsets crop a centred picture.
    QCOMPARE(imagePanelTarget(ImageStyle::isCenter, 50, 50, 101, 10), QRect(-25, 20, 101, 10));
    // A zero-width picture gives an empty target for Fill.
    QVERIFY(imagePanelTarget(ImageStyle::isFill, 10, 10, 0, 10).isEmpty());
}

void tst_ImagePanel::centreClipFillPixels()
{
    TxImagePanel p;
    p.resize(300, 300);
    p.setColor(Qt::white);
    p.setImage(picture(100, 50, Qt::red));
    p.setShowImage(true);
    QImage img = render(p);
    // The red area runs over x 100-199 and y 125-174; the following checks look one pixel outside
    // each edge.
    QCOMPARE(img.pixelColor(100, 125), QColor(Qt::red));
    QCOMPARE(img.pixelColor(199, 174), QColor(Qt::red));
    QCOMPARE(img.pixelColor(99, 125), QColor(Qt::white));
    QCOMPARE(img.pixelColor(200, 175), QColor(Qt::white));
    p.setImageStyle(ImageStyle::isClip);
    img = render(p);
    // Clip draws at natural size from the origin, over x 0-99 and y 0-49.
    QCOMPARE(img.pixelColor(99, 49), QColor(Qt::red));
    QCOMPARE(img.pixelColor(100, 10), QColor(Qt::white));
    QCOMPARE(img.pixelColor(10, 50), QColor(Qt::white));
    p.setImageStyle(ImageStyle::isFill);
    img = render(p);
    QCOMPARE(img.pixelColor(299, 149), QColor(Qt::red));
    // Fill covers 300 x 150, so row 151 keeps the panel colour.
    QCOMPARE(img.pixelColor(150, 151), QColor(Qt::white));
    p.setImageStyle(ImageStyle::isStretch);
    img = render(p);
    QCOMPARE(img.pixelColor(299, 299), QColor(Qt::red));
}

void tst_ImagePanel::tiled()
{
    // 40 x 30 tiled on 100 x 70: copies at x 0, 40, 80 and y 0, 30, 60.
    QImage tile(40, 30, QImage::Format_RGB32);
    tile.fill(Qt::green);
    // A blue pixel marks each tile's origin, so every copy can be found.
    tile.setPixelColor(0, 0, Qt::blue);
    TxImagePanel p;
    p.resize(100, 70);
    p.setColor(Qt::white);
    p.setImage(TPicture(tile));
    p.setImageStyle(ImageStyle::isTiled);
    p.setShowImage(true);
    const QImage img = render(p);
    for (int x : {0, 40, 80})
        for (int y : {0, 30, 60})
            QCOMPARE(img.pixelColor(x, y), QColor(Qt::blue));
    // The last column and row of tiles are cut off at x 99 and y 69 but still drawn.
    QCOMPARE(img.pixelColor(99, 69), QColor(Qt::green));
    QCOMPARE(img.pixelColor(41, 31), QColor(Qt::green));
}

void tst_ImagePanel::emptyPictureShowsColourOnly()
{
    TxImagePanel p;
    p.resize(50, 30);
    p.setColor(QColor(10, 20, 30));
    p.setBevelOuter(Bevel::bvRaised);
    p.setCaption(QStringLiteral("标题"));
    p.setShowCaption(true);
    // ShowImage is on but no image is set; the test expects every pixel in the panel colour, with
    // no bevel and no caption, even though both are requested.
    p.setShowImage(true);
    const QImage img = render(p);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x)
            QCOMPARE(img.pixelColor(x, y), QColor(10, 20, 30));
}

void tst_ImagePanel::bevelMapping()
{
    TxImagePanel p;
    p.setBevelOuter(Bevel::bvRaised);
    QCOMPARE(p.BorderOuter(), FrameStyle::fsRaised);
    // bvSpace does not change the stored border, so BevelOuter still reads bvRaised.
    p.setBevelOuter(Bevel::bvSpace); // leaves the border unchanged
    QCOMPARE(p.BevelOuter(), Bevel::bvRaised);
    p.setBevelInner(Bevel::bvLowered);
    QCOMPARE(p.BorderInner(), FrameStyle::fsLowered);
    p.setBorderInner(FrameStyle::fsGroove);
    // fsGroove maps to no bevel of its own, so reading it gives bvSpace.
    QCOMPARE(p.BevelInner(), Bevel::bvSpace);
    p.setBevelInner(Bevel::bvNone);
    QCOMPARE(p.BorderInner(), FrameStyle::fsNone);
    // Drawn without ShowImage.
    p.resize(20, 20);
    p.setColor(QColor(128, 128, 128));
    // The outer raised bevel still applies with ShowImage off: a highlight at the top left and a
    // shadow at the bottom right.
    const QImage img = render(p);
    QCOMPARE(img.pixelColor(0, 0).rgb(), sysColor(SysColor::BtnHighlight).rgb());
    QCOMPARE(img.pixelColor(19, 19).rgb(), sysColor(SysColor::BtnShadow).rgb());
}

void tst_ImagePanel::captionOnRequest()
{
    TxImagePanel p;
    p.setCaption(QStringLiteral("面板"));
    // The caption is stored but shows only once ShowCaption is on.
    QCOMPARE(p.panelText(), QString());
    p.setShowCaption(true);
    QCOMPARE(p.panelText(), QStringLiteral("面板"));
    // While shown, a new caption is only stored; turning ShowCaption off and on again picks it up.
    p.setCaption(QStringLiteral("新标题")); // stored only
    QCOMPARE(p.panelText(), QStringLiteral("面板"));
    p.setShowCaption(false);
    QCOMPARE(p.panelText(), QString());
    p.setShowCaption(true);
    QCOMPARE(p.panelText(), QStringLiteral("新标题"));
}

QTEST_MAIN(tst_ImagePanel)
#include "tst_imagepanel.moc"
