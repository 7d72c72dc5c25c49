/*
 * Reads cell texts as numbers with std::from_chars and orders row positions with a stable sort
 * over a flat array of keys.
 */
#include "grid/NumericOrder.h"

#include <algorithm>
#include <charconv>
#include <numeric>

double numericSortKey(QStringView text)
{
    // Cell texts are short, mostly plain numbers: read them without the
    // locale machinery of QString::toDouble.
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('+')))
        text = text.mid(1);
    char buffer[64];
    // Empty text, and text of 64 or more characters (which would not fit the buffer), counts as 0.
    if (text.isEmpty() || text.size() >= qsizetype(sizeof buffer))
        return 0.0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Any character outside ASCII makes the whole text count as 0; every other character is
        // copied over as one byte.
        if (c > 0x7f)
            return 0.0;
        buffer[i] = static_cast<char>(c);
    }
    double value = 0.0;
    const char *end = buffer + text.size();
    const auto [stop, error] = std::from_chars(buffer, end, value);
    // A number counts only if the text is read to its end: "12abc" stops early and gives 0.
    return error == std::errc() && stop == end ? value : 0.0;
}

std::vector<int> numericOrder(const std::vector<double> &keys, std::size_t keyCount, bool descending)
{
    // A keyCount of 0 gives no positions; otherwise there is one position per keyCount keys, so 6
    // keys with keyCount 2 give positions 0, 1 and 2.
    std::vector<int> order(keyCount ? keys.size() / keyCount : 0);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (std::size_t k = 0; k < keyCount; ++k) {
            const double ka = keys[a * keyCount + k];
            const double kb = keys[b * keyCount + k];
            if (ka != kb)
                return descending ? ka > kb : ka < kb;
        }
        return false;
    });
    return order;
}
