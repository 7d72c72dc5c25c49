#pragma once
// A query on the host database: the rows of a statement, read by column name,
// and, for statements over one table, an editable row that posts back through
// a parameterised INSERT or UPDATE keyed by the record key GUID.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace db {

class Connection;

// Hash of a column name without regard to ASCII letter case, as the layer
// finds columns; column codes are ASCII, so this never allocates.
size_t columnHash(QStringView name) noexcept;

class Query
{
public:
    // Runs the statement; throws DbError with the engine's text.
    Query(Connection &connection, const QString &statement);

    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;
    Query(Query &&) noexcept = default;
    ~Query();

    // Cursor over the rows read.
    bool isEmpty() const noexcept { return m_rows == 0; }
    int rowCount() const noexcept { return int(m_rows); }
    bool eof() const noexcept { return m_current >= m_rows; }
    void first() noexcept { m_current = 0; }
    void next() noexcept { if (m_current < m_rows) ++m_current; }

    int columnCount() const noexcept { return int(m_names.size()); }
    QString columnName(int position) const { return m_names.at(position); }
    // Position of a column, found without regard to letter case; -1 if absent.
    int columnIndex(QStringView name) const noexcept;
    bool hasColumn(QStringView name) const noexcept { return columnIndex(name) >= 0; }

    // Values of the current row (the edit buffer while editing). An absent
    // row or a NULL reads as empty text, 0 or false. A column that does not
    // exist is an error, as is a text that is not a number when a number is
    // asked for.
    QVariant value(QStringView column) const;
    QVariant value(int position) const;
    // Texts: numbers as plain decimals ("1000000000000000", never "1e+15"),
    // so that they pass the plain-number checks; times as "YYYY-MM-DD HH:MM:SS".
    QString text(QStringView column) const;
    QString text(int position) const;
    qint64 integer(QStringView column) const;
    double number(QStringView column) const;
    bool boolean(QStringView column) const;
    QDateTime dateTime(QStringView column) const;

    // Editing. The table is the first one after the statement's FROM unless
    // set. append() starts a new row with every column NULL; edit() copies the
    // current row. Only the columns set are written by post().
    enum class State { Browse, Insert, Edit };
    State state() const noexcept { return m_state; }
    void setTable(const QString &table) { m_table = table; }
    void append();
    void edit();
    // An empty text, null or not, is written as '' on every engine.
    void setText(QStringView column, const QString &value);
    void setInteger(QStringView column, qint64 value);
    void setNumber(QStringView column, double value);
    void setBoolean(QStringView column, bool value);
    // NULL itself, for a row put back exactly as it was stored.
    void setNull(QStringView column);
    void post();
    void cancel() noexcept;

private:
    static QString textOf(const QVariant &value);
    int requireColumn(QStringView column) const;
    const QVariant &cell(int position) const;
    void setValue(QStringView column, QVariant value);

    Connection *m_connection;
    QString m_statement;
    QString m_table;
    std::vector<QString> m_names;
    // Column lookup: open addressing over case-folded hashes, built once.
    std::vector<int> m_slots;
    std::vector<QVariant> m_cells;  // m_rows x m_names.size(), row-major
    size_t m_rows = 0;
    size_t m_current = 0;
    State m_state = State::Browse;
    std::vector<QVariant> m_buffer;
    std::vector<bool> m_dirty;
};

} // namespace db
