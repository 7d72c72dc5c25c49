#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// Every failure of the database layer: the text is the engine's own message
// (or the layer's, for conversions), so that callers can show it unchanged.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &text);

    const QString &text() const noexcept { return text_; }

private:
    QString text_;
};

} // namespace db
