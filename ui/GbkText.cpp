/*
 * Converts text between QString and the GBK code page through iconv and counts a text's length in
 * GBK bytes. toGbk and fromGbk both run one buffer through convert, which writes "?" in place of
 * each character that cannot be converted and then carries on. gbkCharBytes converts one code
 * point with toGbk and caches the byte count, and gbkByteLength adds these counts over a whole
 * text. textCharacters splits a text into code points and keeps each surrogate pair together as
 * one entry.
 */
#include "ui/GbkText.h"

#include <QHash>

#include <cerrno>
#include <iconv.h>

namespace kit {

namespace {

// Converts one whole buffer with iconv; characters that cannot be converted
// are replaced by `replacement` and the walk goes on after them.
QByteArray convert(const char *to, const char *from, const QByteArray &in, const QByteArray &replacement,
                   int inputStep)
{
    // If iconv cannot open this pair of encodings, the input comes back unconverted.
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return in;
    QByteArray out;
    out.reserve(in.size() * 2 + 8);
    char buf[4096];
    char *src = const_cast<char *>(in.constData());
    size_t left = size_t(in.size());
    while (left > 0) {
        char *dst = buf;
        size_t room = sizeof buf;
        // iconv moves src, left, dst and room forward, so the bytes converted before an error or a
        // full buffer are appended before the error is handled.
        const size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, int(dst - buf));
        if (rc == size_t(-1)) {
            // E2BIG only means the 4096-byte buffer is full; it has just been flushed, so the loop
            // calls iconv again.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: skip one input character.
            size_t skip = size_t(inputStep);
            // For UTF-8 input, the lead byte gives the length of the sequence to skip: for
            // example, 0xE4 is at least 0xE0 and below 0xF0, so 3 bytes are skipped.
            if (inputStep == 0) { // UTF-8: skip a whole sequence
                const unsigned char c = static_cast<unsigned char>(*src);
                skip = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            } else if (inputStep == -1) { // GBK: a lead byte takes its trail byte
                const unsigned char c = static_cast<unsigned char>(*src);
                // A GBK lead byte from 0x81 to 0xFE takes its trail byte with it, but only when
                // two bytes remain.
                skip = (c >= 0x81 && c <= 0xFE && left >= 2) ? 2 : 1;
            }
            // The clamp keeps a sequence cut off at the end of the input from stepping past the
            // buffer.
            skip = qMin(skip, left);
            src += skip;
            left -= skip;
            out.append(replacement);
            // Called with all null arguments, iconv resets its shift state before the walk goes on
            // after the replacement.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

int gbkCharBytes(char32_t cp)
{
    if (cp < 0x80)
        return 1;
    // Results are cached per code point, so each character is converted at most once.
    static QHash<char32_t, int> cache;
    auto it = cache.constFind(cp);
    if (it != cache.constEnd())
        return *it;
    const QByteArray gbk = toGbk(QString::fromUcs4(&cp, 1));
    // A character outside GBK comes back as "?" and counts as 1 byte, while a GBK Chinese
    // character gives 2; qMax keeps an empty result at 1.
    const int n = (gbk == "?") ? 1 : qMax(1, int(gbk.size()));
    cache.insert(cp, n);
    return n;
}

int gbkByteLength(const QString &text)
{
    int n = 0;
    // toUcs4 joins each surrogate pair, so a character outside the BMP is counted once.
    for (char32_t cp : text.toUcs4())
        n += gbkCharBytes(cp);
    return n;
}

QByteArray toGbk(const QString &text)
{
    return convert("GBK", "UTF-8", text.toUtf8(), QByteArrayLiteral("?"), 0);
}

QString fromGbk(const QByteArray &bytes)
{
    return QString::fromUtf8(convert("UTF-8", "GBK", bytes, QByteArrayLiteral("?"), -1));
}

QList<QString> textCharacters(const QString &text)
{
    QList<QString> chars;
    chars.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // A lone surrogate, or a high surrogate at the very end of the text, becomes an entry of
        // its own.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            chars.append(text.mid(i, 2));
            ++i;
        } else {
            chars.append(QString(text.at(i)));
        }
    }
    return chars;
}

} // namespace kit
