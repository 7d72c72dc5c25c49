/*
 * Keeps the text both as what() and, unconverted, as text().
 */
#include "db/DbError.h"

namespace db {

DbError::DbError(const QString &text)
    : std::runtime_error(text.toStdString())
    , m_text(text)
{
}

} // namespace db
