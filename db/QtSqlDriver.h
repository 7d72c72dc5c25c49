#pragma once
// The road through Qt's SQL module that every driver starts from: Qt's
// connection opened under a name of its own, queries and commands through
// QSqlQuery, the posts' statements prepared once per text and kept, and
// transactions through Qt's driver. The engine drivers derive from it and
// take over what their own C interface does better.

#include "db/Driver.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <initializer_list>
#include <memory>

namespace db {

class QtSqlDriver : public Driver
{
public:
    ~QtSqlDriver() override;

    QtSqlDriver(const QtSqlDriver &) = delete;
    QtSqlDriver &operator=(const QtSqlDriver &) = delete;

    Engine engine() const noexcept override { return m_engine; }

    void fetch(const QString &statement, std::vector<QString> &names, std::vector<QVariant> &cells,
               size_t &rows) override;
    int execute(const QString &statement) override;
    int executePrepared(const QString &statement, const std::vector<QVariant> &values, qint64 &messages) override;
    void control(const QString &statement) override;
    // On a database file the transaction takes the write lock at its start.
    void begin() override;
    void commit() override;
    void rollback() override;

protected:
    // Prepared statements kept per connection.
    static constexpr size_t kPreparedKept = 64;

    // Qt's connection through its driver of that name (QSQLITE, QPSQL,
    // QODBC), to be set up and then opened.
    QtSqlDriver(const QString &qtDriver, Engine engine);
    // Opens the connection without login prompt; DbError with the engine's
    // text when it cannot be opened.
    void open();
    // Reads the schema, so that a file that is no database fails now: SQLite
    // opens lazily and would fail only at the first read.
    void readSchema();
    void setEngine(Engine engine) noexcept { m_engine = engine; }
    QSqlDatabase &database() noexcept { return m_db; }
    // Qt's driver's own handle, when it is of the type named.
    template <typename Handle>
    Handle *nativeHandle(std::initializer_list<const char *> typeNames) const;

private:
    // Prepared posts, keyed by their text, oldest dropped first.
    struct Prepared;

    QString m_name;
    QSqlDatabase m_db;
    Engine m_engine;
    std::unique_ptr<Prepared> m_prepared;
};

template <typename Handle>
Handle *QtSqlDriver::nativeHandle(std::initializer_list<const char *> typeNames) const
{
    const QVariant handle = m_db.driver()->handle();
    if (!handle.isValid())
        return nullptr;
    for (const char *name : typeNames)
        if (qstrcmp(handle.typeName(), name) == 0)
            return *static_cast<Handle *const *>(handle.constData());
    return nullptr;
}

} // namespace db
