#pragma once
// The one exception of the database layer, so that callers catch a single
// type and show its text unchanged: the engine's own message wherever an
// engine refused something.

#include <QString>
#include <stdexcept>

namespace db {

// Every failure of the database layer: the text is the engine's own message
// (or the layer's, for conversions), so that callers can show it unchanged.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &text);

    const QString &text() const noexcept { return m_text; }

private:
    QString m_text;
};

} // namespace db
