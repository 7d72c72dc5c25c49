// skingen: draws the default skin of the module.
//   skingen --out FOLDER [--style NAME] [--stamp FILE]
// writes FOLDER/ImageStyle.XML (selectstyle = NAME) and FOLDER/Images/NAME/...
#include "ui/KitCommon.h"
#include "tools/skingen/SkinPainter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

// Each option takes the next argument as its value; an unknown argument, or an option given last
// with no value, prints the usage and ends with exit code 2.
int main(int argc, char **argv)
{
    // The offscreen platform lets the tool run with no display; a platform already chosen in the
    // environment is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Fonts asked for by name are mapped to installed fonts before any picture is drawn.
    kit::installFontSubstitutions();

    QString out, style = QStringLiteral("Default"), stamp;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QLatin1String("--style") && i + 1 < args.size())
            style = args[++i];
        else if (args[i] == QLatin1String("--stamp") && i + 1 < args.size())
            stamp = args[++i];
        else {
            std::fprintf(stderr, "usage: skingen --out FOLDER [--style NAME] [--stamp FILE]\n");
            return 2;
        }
    }
    // --out is the one required option, so a missing folder also gives exit code 2.
    if (out.isEmpty()) {
        std::fprintf(stderr, "usage: skingen --out FOLDER [--style NAME] [--stamp FILE]\n");
        return 2;
    }
    // For example, "--out skin" with the default style gives the folder skin/Images/Default;
    // mkpath also creates any missing parent folders.
    const QString folder = QDir(out).filePath(QStringLiteral("Images/") + style);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "skingen: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    int written = 0;
    for (const skin::SkinFile &f : skin::drawSkin()) {
        const QString path = QDir(folder).filePath(f.name);
        // The lowercased suffix picks the writer: "Back.JPG" gives "jpg" and JPEG at quality 95,
        // and any other suffix is written as BMP.
        const QString ext = QFileInfo(f.name).suffix().toLower();
        QImageWriter writer(path, ext == QLatin1String("jpg") ? "jpeg" : "bmp");
        if (ext == QLatin1String("jpg"))
            writer.setQuality(95);
        // RGB32 holds no alpha channel, so every picture is written fully opaque.
        const QImage img = f.image.convertToFormat(QImage::Format_RGB32);
        // The first failed write ends the run with exit code 1, and pictures already written stay
        // on disk.
        if (!writer.write(img)) {
            std::fprintf(stderr, "skingen: cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
            return 1;
        }
        ++written;
    }
    // ImageStyle.XML is written only after every picture succeeded, and it names the chosen style
    // as selectstyle.
    QFile xml(QDir(out).filePath(QStringLiteral("ImageStyle.XML")));
    if (!xml.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(xml.fileName()));
        return 1;
    }
    xml.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ImageStyle selectstyle=\"%1\"/>\n")
                  .arg(style)
                  .toUtf8());
    xml.close();
    // The stamp holds the picture count; if it cannot be opened it is skipped, and the exit code
    // stays 0.
    if (!stamp.isEmpty()) {
        QFile s(stamp);
        if (s.open(QIODevice::WriteOnly | QIODevice::Truncate))
            s.write(QByteArray::number(written) + '\n');
    }
    std::printf("skingen: %d pictures in %s\n", written, qPrintable(folder));
    return 0;
}
