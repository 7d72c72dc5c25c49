/*
 * Wraps one named Qt SQL connection and runs statements through QSqlQuery, turning each failure
 * into a DbError with the engine's own text where it gave one. Reads collect every row into a flat
 * row-major cell vector, and writes report the rows they touched. Prepared statements are cached
 * per text up to a fixed count, the oldest evicted first. Transactions go through Qt, except on
 * SQLite, where explicit statements are issued.
 */
#include "db/QtSqlDriver.h"

#include "db/DbError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <deque>
#include <unordered_map>

namespace db {

namespace {

// The engine's own text of an error, Qt's where the engine gave none.
QString errorText(const QSqlError &error)
{
    const QString engineText = error.databaseText().trimmed();
    return engineText.isEmpty() ? error.text().trimmed() : engineText;
}

} // namespace

// Eviction follows insertion order only: a cache hit does not move its text to the back of order.
struct QtSqlDriver::Prepared {
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> queries;
    std::deque<QString> order;
};

QtSqlDriver::QtSqlDriver(const QString &qtDriver, Engine engine)
    : m_engine(engine)
    , m_prepared(std::make_unique<Prepared>())
{
    // A process-wide counter gives each connection its own name, so several drivers, even on
    // different threads, never share an entry in Qt's connection registry.
    static std::atomic<int> serial{0};
    m_name = QStringLiteral("hostdb-%1").arg(++serial);
    m_db = QSqlDatabase::addDatabase(qtDriver, m_name);
}

QtSqlDriver::~QtSqlDriver()
{
    // Prepared statements go before the handle they belong to.
    m_prepared.reset();
    // The local handle is emptied before removeDatabase, so no copy of the connection is still
    // held when Qt removes it.
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void QtSqlDriver::open()
{
    if (!m_db.isValid())
        throw DbError(QStringLiteral("Database driver not loaded"));
    if (!m_db.open())
        throw DbError(errorText(m_db.lastError()));
}

void QtSqlDriver::readSchema()
{
    QSqlQuery probe(m_db);
    if (!probe.exec(QStringLiteral("PRAGMA schema_version")))
        throw DbError(errorText(probe.lastError()));
}

void QtSqlDriver::fetch(const QString &statement, std::vector<QString> &names, std::vector<QVariant> &cells,
                        size_t &rows)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(statement))
        throw DbError(errorText(query.lastError()));
    const QSqlRecord record = query.record();
    const int columns = record.count();
    // Names and cells are appended and rows counted on from their current value, so callers pass
    // empty vectors and zero; two columns and three rows yield six cells, row by row.
    names.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names.push_back(record.fieldName(i));
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            cells.push_back(query.value(i));
        ++rows;
    }
}

int QtSqlDriver::execute(const QString &statement)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(statement))
        throw DbError(errorText(query.lastError()));
    return query.numRowsAffected();
}

int QtSqlDriver::executePrepared(const QString &statement, const std::vector<QVariant> &values, qint64 &messages)
{
    auto it = m_prepared->queries.find(statement);
    if (it == m_prepared->queries.end()) {
        auto query = std::make_unique<QSqlQuery>(m_db);
        query->setForwardOnly(true);
        // A server prepares the text in a message of its own, and releases
        // it in another when the cache drops it.
        ++messages;
        if (!query->prepare(statement))
            throw DbError(errorText(query->lastError()));
        // The oldest text is dropped only after the new one prepared; with 64 kept, the 65th
        // distinct text evicts the first and counts two messages in all.
        if (m_prepared->order.size() >= kPreparedKept) {
            ++messages;
            m_prepared->queries.erase(m_prepared->order.front());
            m_prepared->order.pop_front();
        }
        m_prepared->order.push_back(statement);
        it = m_prepared->queries.emplace(statement, std::move(query)).first;
    }
    QSqlQuery &query = *it->second;
    for (size_t i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec())
        throw DbError(errorText(query.lastError()));
    return query.numRowsAffected();
}

void QtSqlDriver::control(const QString &statement)
{
    QSqlQuery query(m_db);
    if (!query.exec(statement))
        throw DbError(errorText(query.lastError()));
}

void QtSqlDriver::begin()
{
    if (m_engine == Engine::Sqlite) {
        control(QStringLiteral("BEGIN IMMEDIATE"));
        return;
    }
    if (!m_db.transaction())
        throw DbError(errorText(m_db.lastError()));
}

void QtSqlDriver::commit()
{
    if (m_engine == Engine::Sqlite) {
        control(QStringLiteral("COMMIT"));
        return;
    }
    if (!m_db.commit())
        throw DbError(errorText(m_db.lastError()));
}

void QtSqlDriver::rollback()
{
    if (m_engine == Engine::Sqlite) {
        control(QStringLiteral("ROLLBACK"));
        return;
    }
    if (!m_db.rollback())
        throw DbError(errorText(m_db.lastError()));
}

} // namespace db
