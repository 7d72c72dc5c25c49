/*
 * Holds the whole result of one read in memory, lets callers browse it and read cells by name
 * through a case-insensitive hash of the column names, and stages an insert or an edit of the
 * current row. A read is answered from the connection's prefetched results when they hold it;
 * otherwise the statement is translated and fetched. append or edit fills a row buffer that the
 * setters mark dirty. post turns the dirty columns into a prepared INSERT or a GUID-keyed UPDATE,
 * then writes the buffer back into the cached cells.
 */
#include "db/Query.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Quoting.h"


namespace db {

size_t columnHash(QStringView name) noexcept
{
    // Only ASCII a to z are folded to upper case before mixing, so names that differ only in the
    // case of ASCII letters land in the same slot.
    size_t h = 1469598103934665603ull;
    for (QChar c : name) {
        char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            u = char16_t(u - 32);
        h = (h ^ u) * 1099511628211ull;
    }
    return h;
}

namespace {

// The table a statement reads: the first name after a top-level FROM.
QString tableOf(const QString &statement)
{
    const QString s = statement;
    int depth = 0;
    const qsizetype n = s.size();
    // Single-quoted literals are skipped and parentheses tracked, so a FROM inside a subquery is
    // passed over: in "select (select x from t) from u" the answer is u.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'')) {
            for (++i; i < n && s[i] != QLatin1Char('\''); ++i) {}
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && (c == QLatin1Char('f') || c == QLatin1Char('F'))
                 && (i == 0 || !s[i - 1].isLetterOrNumber())
                 && QStringView(s).mid(i, 4).compare(QLatin1StringView("from"), Qt::CaseInsensitive) == 0
                 && (i + 4 >= n || s[i + 4].isSpace())) {
            // FROM counts only as a whole word followed by whitespace or the end; the name runs to
            // whitespace, a comma or a parenthesis, and square brackets around it are dropped, so
            // "from [Person] p" gives Person.
            qsizetype j = i + 4;
            while (j < n && s[j].isSpace())
                ++j;
            qsizetype k = j;
            while (k < n && !s[k].isSpace() && s[k] != QLatin1Char(',') && s[k] != QLatin1Char('('))
                ++k;
            QString name = s.mid(j, k - j);
            if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    }
    return {};
}

} // namespace

Query::Query(Connection &connection, const QString &statement)
    : m_connection(&connection)
    , m_statement(statement)
{
    // A prefetched answer is taken as is; only a statement read now is first announced to the
    // connection and translated into its engine's dialect.
    if (!connection.takePrefetched(statement, m_names, m_cells, m_rows)) {
        connection.beforeStatement(statement);
        connection.fetch(translate(statement, connection.engine()), m_names, m_cells, m_rows);
    }
    const int columns = int(m_names.size());
    // The slot table is a power of two at least twice the column count and never below 8, so empty
    // slots always remain to end each probe: 5 columns give 16 slots, 3 give 8.
    size_t capacity = 8;
    while (capacity < size_t(columns) * 2)
        capacity *= 2;
    m_slots.assign(capacity, -1);
    for (int i = 0; i < columns; ++i) {
        size_t slot = columnHash(m_names[i]) & (capacity - 1);
        while (m_slots[slot] >= 0) {
            // The first of two equally named columns wins, as by name in ADO.
            if (QStringView(m_names[m_slots[slot]]).compare(m_names[i], Qt::CaseInsensitive) == 0)
                break;
            slot = (slot + 1) & (capacity - 1);
        }
        if (m_slots[slot] < 0)
            m_slots[slot] = i;
    }

}

Query::~Query() = default;

int Query::columnIndex(QStringView name) const noexcept
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    // Probes from the name's hash until it reaches an empty slot, which means no such column, or a
    // name that matches without regard to case.
    for (size_t slot = columnHash(name) & mask;; slot = (slot + 1) & mask) {
        const int index = m_slots[slot];
        if (index < 0)
            return -1;
        if (QStringView(m_names[index]).compare(name, Qt::CaseInsensitive) == 0)
            return index;
    }
}

int Query::requireColumn(QStringView column) const
{
    const int index = columnIndex(column);
    if (index < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(column));
    return index;
}

const QVariant &Query::cell(int position) const
{
    static const QVariant none;
    // While a row is being inserted or edited, every cell read sees the staged buffer rather than
    // the fetched row.
    if (m_state != State::Browse)
        return m_buffer[position];
    // Past the last row, or on an empty result, every cell reads as a null variant.
    if (m_current >= m_rows)
        return none;
    // Cells are stored row by row, so row 2 of a 4-column result starts at cell 8.
    return m_cells[m_current * m_names.size() + position];
}

QVariant Query::value(QStringView column) const
{
    return cell(requireColumn(column));
}

QVariant Query::value(int position) const
{
    if (position < 0 || position >= columnCount())
        throw DbError(QStringLiteral("Column %1 out of range").arg(position));
    return cell(position);
}

QString Query::text(QStringView column) const
{
    return textOf(cell(requireColumn(column)));
}

QString Query::text(int position) const
{
    return textOf(value(position));
}

QString Query::textOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.metaType().id() == QMetaType::Double)
        return numberText(v.toDouble());
    return v.toString();
}

qint64 Query::integer(QStringView column) const
{
    const QVariant &v = cell(requireColumn(column));
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 result = v.toLongLong(&ok);
    if (ok)
        return result;
    // Text that is not a plain integer is accepted when it parses as a whole number: "3.0" gives
    // 3, blank gives 0, "3.5" throws.
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return 0;
    const double d = t.toDouble(&ok);
    if (ok && d == double(qint64(d)))
        return qint64(d);
    throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(t));
}

double Query::number(QStringView column) const
{
    const QVariant &v = cell(requireColumn(column));
    if (v.isNull())
        return 0;
    bool ok = false;
    const double result = v.toDouble(&ok);
    if (ok)
        return result;
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return 0;
    throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(t));
}

bool Query::boolean(QStringView column) const
{
    const QVariant &v = cell(requireColumn(column));
    if (v.isNull())
        return false;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.isEmpty() || t.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Any other numeric text counts as true unless it is zero, so "-1" gives true and "0.0" false.
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' is not a valid boolean value").arg(t));
    return d != 0;
}

QDateTime Query::dateTime(QStringView column) const
{
    const QVariant &v = cell(requireColumn(column));
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return {};
    // The formats are tried in this order, then ISO with milliseconds; text that none of them
    // parses throws.
    for (const auto &format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"),
                               QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime dt = QDateTime::fromString(t, format);
        if (dt.isValid())
            return dt;
    }
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (iso.isValid())
        return iso;
    throw DbError(QStringLiteral("'%1' is not a valid date and time").arg(t));
}

void Query::append()
{
    // The new row starts as all nulls with no column dirty; only the columns set afterwards are
    // written by post.
    m_buffer.assign(m_names.size(), QVariant());
    m_dirty.assign(m_names.size(), false);
    m_state = State::Insert;
}

void Query::edit()
{
    // With no current row, as past the end or on an empty result, editing is refused.
    if (m_current >= m_rows)
        throw DbError(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    // The buffer starts as a copy of the current row, so cells left unset keep their fetched
    // values when written back.
    m_buffer.assign(m_cells.begin() + m_current * m_names.size(), m_cells.begin() + (m_current + 1) * m_names.size());
    m_dirty.assign(m_names.size(), false);
    m_state = State::Edit;
}

void Query::setValue(QStringView column, QVariant value)
{
    if (m_state == State::Browse)
        throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
    const int index = requireColumn(column);
    m_buffer[index] = std::move(value);
    m_dirty[index] = true;
}

// An empty text is stored as '' on every engine, as the host's own rows hold
// it and as the chain statements match an empty predecessor; a null QString
// would reach the servers' bindings as NULL.
void Query::setText(QStringView column, const QString &value)
{
    setValue(column, value.isNull() ? QString(QLatin1StringView("")) : value);
}
void Query::setInteger(QStringView column, qint64 value) { setValue(column, value); }
void Query::setNumber(QStringView column, double value) { setValue(column, value); }
void Query::setBoolean(QStringView column, bool value)
{
    setValue(column, value ? m_connection->trueValue() : 0);
}

void Query::setNull(QStringView column) { setValue(column, QVariant()); }

void Query::cancel() noexcept
{
    m_state = State::Browse;
    m_buffer.clear();
    m_dirty.clear();
}

void Query::post()
{
    if (m_state == State::Browse)
        throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
    // An explicit table wins; otherwise the table is taken from the read's own statement.
    const QString table = m_table.isEmpty() ? tableOf(m_statement) : m_table;
    if (table.isEmpty())
        throw DbError(QStringLiteral("Cannot tell which table to update"));
    const int key = columnIndex(u"GUID");

    QString sql;
    std::vector<int> bound;
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_dirty[i])
            bound.push_back(int(i));
    if (m_state == State::Insert) {
        QString columns, marks;
        for (int i : bound) {
            if (!columns.isEmpty()) {
                columns += QLatin1Char(',');
                marks += QLatin1Char(',');
            }
            columns += m_names[i];
            marks += QLatin1Char('?');
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, marks);
    } else {
        if (key < 0)
            throw DbError(QStringLiteral("Cannot update %1: the query has no GUID column").arg(table));
        // An edit that set nothing is dropped without sending any statement.
        if (bound.empty()) {
            cancel();
            return;
        }
        QString sets;
        for (int i : bound) {
            if (!sets.isEmpty())
                sets += QLatin1Char(',');
            sets += m_names[i] + QStringLiteral("=?");
        }
        // Editing Name and Age of Person gives "UPDATE Person SET Name=?,Age=? WHERE GUID=?" with
        // three bound values.
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=?").arg(table, sets, m_names[key]);
    }

    std::vector<QVariant> values;
    values.reserve(bound.size() + 1);
    for (int i : bound)
        values.push_back(m_buffer[i]);
    // The key is bound from the fetched row, not the buffer, so even an edited GUID still locates
    // the row as it was read.
    if (m_state == State::Edit)
        values.push_back(m_cells[m_current * m_names.size() + key]);
    m_connection->beforeStatement(sql);
    // An edited row that is gone fails the post (where writes travel
    // together, when they are sent).
    m_connection->executePrepared(
        sql, values,
        m_state == State::Edit ? QStringLiteral("Row cannot be located for updating. Some values may have been changed "
                                               "since it was last read.")
                              : QString());

    // The posted row becomes the current row of the query.
    if (m_state == State::Insert) {
        m_cells.insert(m_cells.end(), m_buffer.begin(), m_buffer.end());
        // The appended row becomes current: with 3 rows, the insert sets current to 3 and the
        // count to 4.
        m_current = m_rows++;
    } else {
        std::copy(m_buffer.begin(), m_buffer.end(), m_cells.begin() + m_current * m_names.size());
    }
    // Browse resumes only after the write returned; a thrown error leaves the query in its edit or
    // insert state with the buffer intact.
    m_state = State::Browse;
    m_buffer.clear();
    m_dirty.clear();
}

} // namespace db
