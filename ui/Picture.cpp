/*
 * Loads picture files into a TPicture. The extension picks the decoder, and findFileNoCase finds
 * the file even when its name on disk differs in letter case. A picture holds a QImage and its
 * kind. keyedImage() builds and caches a copy in which every pixel of the bottom-left pixel's
 * colour is made fully transparent, and draw() and drawStretched() paint either the plain image or
 * that copy. Loading and clearing both drop the cache.
 */
#include "ui/Picture.h"

#include "ui/KitCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace kit {

QString findFileNoCase(const QString &path)
{
    // An empty path counts as not found.
    if (path.isEmpty())
        return {};
    // If the exact spelling exists, it is returned without listing any folder.
    if (QFileInfo::exists(path))
        return path;
    // A relative path is made absolute against the current folder and cleaned, so ".." and doubled
    // slashes are gone before the split. The walk then starts at the root.
    const QString clean = QDir::cleanPath(QDir(path).isAbsolute() ? path : QDir::current().absoluteFilePath(path));
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    for (const QString &part : parts) {
        QString next = QDir(current).filePath(part);
        // A folder is listed only when a component's exact spelling is missing. Example: with
        // "/data/pics/a.png" on disk, "/data/Pics/a.PNG" matches "pics" and then "a.png", and that
        // spelling is returned.
        if (!QFileInfo::exists(next)) {
            const QStringList entries =
                QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            QString found;
            for (const QString &e : entries) {
                // When several names differ only in case, the first one in listing order is taken.
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
            }
            // One component with no match makes the whole look-up fail.
            if (found.isEmpty())
                return {};
            next = QDir(current).filePath(found);
        }
        current = next;
    }
    return current;
}

// A null image always gives the kind None, whatever kind is passed.
TPicture::TPicture(const QImage &image, PictureKind kind)
    : m_image(image)
    , m_kind(image.isNull() ? PictureKind::None : kind)
{
}

void TPicture::loadFromFile(const QString &fileName)
{
    // The suffix after the last dot, lowercased, so "PHOTO.JPG" gives "jpg".
    const QString ext = QFileInfo(fileName).suffix().toLower();
    PictureKind kind = PictureKind::None;
    QByteArray format;
    if (ext == QLatin1String("bmp")) {
        kind = PictureKind::Bitmap;
        format = "bmp";
    } else if (ext == QLatin1String("png")) {
        kind = PictureKind::Bitmap;
        format = "png";
    } else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
        kind = PictureKind::Jpeg;
        format = "jpeg";
    } else if (ext == QLatin1String("ico")) {
        kind = PictureKind::Icon;
        format = "ico";
    } else if (ext == QLatin1String("wmf") || ext == QLatin1String("emf")) {
        // Metafile extensions throw, so loadFromFile never produces PictureKind::Metafile.
        throw KitError(QStringLiteral("Metafile pictures are not supported on this system (%1)").arg(fileName));
    } else {
        // The extension is checked before the file is looked for, so a missing file with an
        // unknown extension reports the extension.
        throw KitError(QStringLiteral("Unknown picture file extension (.%1)").arg(QFileInfo(fileName).suffix()));
    }
    const QString real = findFileNoCase(fileName);
    if (real.isEmpty())
        throw KitError(QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(fileName));
    QFile file(real);
    if (!file.open(QIODevice::ReadOnly))
        throw KitError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // The format comes from the extension, not from the file's content. A .png file that holds
    // JPEG data fails to decode and reports "Bitmap image is not valid".
    QImageReader reader(&file, format);
    // Orientation stored in the file is not applied, so the pixels are used as stored.
    reader.setAutoTransform(false);
    QImage img = reader.read();
    if (img.isNull()) {
        const QString why = kind == PictureKind::Jpeg ? QStringLiteral("JPEG error")
                                                     : QStringLiteral("Bitmap image is not valid");
        throw KitError(QStringLiteral("%1: \"%2\" (%3)").arg(why, fileName, reader.errorString()));
    }
    // Bitmaps and JPEGs are brought to a 32-bit format, keeping alpha when there is any; icons
    // keep the format the reader gave.
    if (kind == PictureKind::Bitmap || kind == PictureKind::Jpeg)
        img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The state is replaced only after a successful decode, so a load that throws leaves the
    // previous picture untouched.
    m_image = img;
    m_kind = kind;
    m_keyed = QImage();
}

TPicture TPicture::fromFile(const QString &fileName)
{
    TPicture p;
    p.loadFromFile(fileName);
    return p;
}

void TPicture::clear()
{
    m_image = QImage();
    m_kind = PictureKind::None;
    m_keyed = QImage();
}

QColor TPicture::transparentColor() const
{
    if (isEmpty())
        return {};
    // The bottom-left pixel, at x 0 and y height−1.
    return QColor::fromRgb(m_image.pixel(0, m_image.height() - 1));
}

QImage TPicture::keyedImage() const
{
    if (isEmpty())
        return {};
    // The cache is reused only while it has the image's size; load and clear reset it.
    if (!m_keyed.isNull() && m_keyed.size() == m_image.size())
        return m_keyed;
    QImage img = m_image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off, so only RGB is compared: a key of 0xFF00FF00 becomes 0x0000FF00 and
    // matches that green at any alpha.
    const QRgb key = m_image.pixel(0, m_image.height() - 1) & 0x00FFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if ((line[x] & 0x00FFFFFF) == key)
                line[x] = 0;
        }
    }
    m_keyed = img;
    return m_keyed;
}

void TPicture::draw(QPainter &p, const QPoint &topLeft, bool keyed) const
{
    if (isEmpty())
        return;
    // Only the caller's `keyed` flag counts here; m_transparent is not consulted.
    p.drawImage(topLeft, keyed ? keyedImage() : m_image);
}

void TPicture::drawStretched(QPainter &p, const QRect &target, bool keyed) const
{
    if (isEmpty() || target.isEmpty())
        return;
    p.drawImage(target, keyed ? keyedImage() : m_image);
}

} // namespace kit
