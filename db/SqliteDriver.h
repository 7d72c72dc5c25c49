#pragma once
// The database file, driven through SQLite's own interface on the handle
// Qt's driver opened: the generic road costs more than the statement itself
// for the point selects the sheet runs per person. Here live SQLite's cell
// conversion and error texts, its cache of prepared posts, and the division
// the file's dialect puts under every "/", which divides as Jet does.

#include "db/QtSqlDriver.h"

#include <memory>

struct sqlite3;

namespace db {

class SqliteDriver : public QtSqlDriver
{
public:
    // The database file, which must exist: it is never created here.
    explicit SqliteDriver(const QString &file);
    ~SqliteDriver() override;

    void fetch(const QString &statement, std::vector<QString> &names, std::vector<QVariant> &cells,
               size_t &rows) override;
    int execute(const QString &statement) override;
    int executePrepared(const QString &statement, const std::vector<QVariant> &values, qint64 &messages) override;
    void control(const QString &statement) override;

    bool inProcess() const noexcept override { return m_lite != nullptr; }

private:
    struct Prepared;

    // Null when Qt's driver does not hand out its handle: then the generic
    // road runs every statement.
    sqlite3 *m_lite = nullptr;
    std::unique_ptr<Prepared> m_prepared;
};

} // namespace db
