#include "db/DbError.h"

namespace db {

DbError::DbError(const QString &text)
    : std::runtime_error(text.toStdString())
    , text_(text)
{
}

} // namespace db
