#pragma once
// Picture objects of the kit: a decoded image with the kind its file had,
// image lists, and file look-up that tolerates a letter-case mismatch.

#include <QImage>
#include <QList>
#include <QString>

class QPainter;
class QRect;
class QPoint;

namespace kit {

// The kind of a picture, taken from its file's extension.
enum class PictureKind {
    None,     // empty
    Bitmap,   // .bmp, and .png (held as a bitmap)
    Jpeg,     // .jpg, .jpeg
    Icon,     // .ico
    Metafile, // .wmf, .emf
};

// Finds a file whose path matches `path` with every component compared
// without regard to letter case, when the exact spelling does not exist.
// Returns the path as it exists on disk, or an empty text.
QString findFileNoCase(const QString &path);

class TPicture
{
public:
    TPicture() = default;
    explicit TPicture(const QImage &image, PictureKind kind = PictureKind::Bitmap);

    // Loads a picture file; the kind follows the extension (compared without
    // regard to case). Throws KitError with the reason when the file is
    // missing, of an unknown kind or cannot be decoded. A file whose name
    // differs only in letter case is found too.
    void loadFromFile(const QString &fileName);
    static TPicture fromFile(const QString &fileName);

    void clear();
    bool isEmpty() const { return m_image.isNull() || m_image.width() == 0 || m_image.height() == 0; }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QSize size() const { return m_image.size(); }
    PictureKind kind() const { return m_kind; }
    bool isBitmap() const { return m_kind == PictureKind::Bitmap; }
    const QImage &image() const { return m_image; }

    // Drawing with the bottom-left pixel's colour as transparent colour.
    bool transparent() const { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; }
    QColor transparentColor() const;

    // Draws the picture unscaled at `topLeft`, or stretched into `target`;
    // `keyed` draws with the bottom-left pixel's colour left out.
    void draw(QPainter &p, const QPoint &topLeft, bool keyed) const;
    void drawStretched(QPainter &p, const QRect &target, bool keyed) const;

    // The picture with its transparent colour turned into alpha 0.
    QImage keyedImage() const;

    bool operator==(const TPicture &o) const
    {
        return m_kind == o.m_kind && m_image == o.m_image && m_transparent == o.m_transparent;
    }

private:
    QImage m_image;
    PictureKind m_kind = PictureKind::None;
    bool m_transparent = false;
    mutable QImage m_keyed; // cache of keyedImage()
};

// An image list: images of one size, addressed by index.
class TImageList
{
public:
    int count() const { return int(m_images.size()); }
    void add(const QImage &image) { m_images.append(image); }
    void clear() { m_images.clear(); }
    QImage image(int index) const { return m_images.value(index); }

private:
    QList<QImage> m_images;
};

} // namespace kit
