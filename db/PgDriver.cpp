#include "db/PgDriver.h"

#include "db/ConnectionString.h"
#include "db/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <cmath>
#include <functional>

namespace db {

namespace {

// PostgreSQL type numbers of the columns read, as Qt's driver tells them apart.
enum PgType : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kRegproc = 24, kOid = 26, kXid = 28, kCid = 29,
    kFloat4 = 700, kFloat8 = 701, kAbstime = 702, kReltime = 703, kDate = 1082, kTime = 1083, kTimestamp = 1114,
    kTimestampTz = 1184, kTimeTz = 1266, kNumeric = 1700,
};

QMetaType metaType(Oid type)
{
    switch (type) {
    case kBool:
        return QMetaType::fromType<bool>();
    case kInt8:
        return QMetaType::fromType<qlonglong>();
    case kInt2:
    case kInt4:
    case kOid:
    case kRegproc:
    case kXid:
    case kCid:
        return QMetaType::fromType<int>();
    case kNumeric:
    case kFloat4:
    case kFloat8:
        return QMetaType::fromType<double>();
    case kAbstime:
    case kReltime:
    case kDate:
        return QMetaType::fromType<QDate>();
    case kTime:
    case kTimeTz:
        return QMetaType::fromType<QTime>();
    case kTimestamp:
    case kTimestampTz:
        return QMetaType::fromType<QDateTime>();
    case kBytea:
        return QMetaType::fromType<QByteArray>();
    default:
        return QMetaType::fromType<QString>();
    }
}

// A cell of a text-format result, as Qt's driver reads it on the other
// road: the same type for the same column, so that a query cannot tell
// which road answered it.
QVariant cell(const PGresult *result, int row, int column)
{
    const Oid type = PQftype(result, column);
    const QMetaType meta = metaType(type);
    if (PQgetisnull(result, row, column))
        return QVariant(meta);
    const char *value = PQgetvalue(result, row, column);
    switch (meta.id()) {
    case QMetaType::Bool:
        return QVariant(value[0] == 't');
    case QMetaType::LongLong:
        return value[0] == '-' ? QVariant(QString::fromLatin1(value).toLongLong())
                               : QVariant(QString::fromLatin1(value).toULongLong());
    case QMetaType::Int:
        return QVariant(atoi(value));
    case QMetaType::Double: {
        bool ok = false;
        const double number = QByteArray(value).toDouble(&ok);
        if (!ok) {
            const QByteArray text(value);
            if (text == "NaN")
                return QVariant(std::nan(""));
            if (text == "Infinity")
                return QVariant(HUGE_VAL);
            if (text == "-Infinity")
                return QVariant(-HUGE_VAL);
            return QVariant();
        }
        return QVariant(number);
    }
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(value), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(value), Qt::ISODate));
    case QMetaType::QDateTime:
        return QVariant(QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate));
    case QMetaType::QByteArray: {
        size_t length = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(value), &length);
        QVariant out(QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length)));
        PQfreemem(bytes);
        return out;
    }
    default:
        return QVariant(QString::fromUtf8(value, PQgetlength(result, row, column)));
    }
}

// The engine's text of a failed statement as Qt's driver gives it on the
// other road: the server's message followed by the state code in brackets.
QString errorText(const PGresult *result, PGconn *pg)
{
    QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(pg));
    if (result) {
        if (const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE))
            text += QStringLiteral("(%1)").arg(QString::fromLatin1(state));
    }
    text = text.trimmed();
    return text.isEmpty() ? QStringLiteral("The statement was not answered") : text;
}

// The connection's own error, or the text given when it has none.
DbError connectionError(PGconn *pg, const char *otherwise)
{
    const QString text = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    return DbError(text.isEmpty() ? QString::fromLatin1(otherwise) : text);
}

// Pipeline mode on an idle connection, with its socket not blocking, for
// the life of the object; blocking is restored and the mode left however the
// pipeline ends. entered() is false when the connection was busy or refused.
class PipelineMode
{
public:
    explicit PipelineMode(PGconn *pg) : m_pg(pg)
    {
        if (PQpipelineStatus(pg) != PQ_PIPELINE_OFF || PQisBusy(pg) || PQsetnonblocking(pg, 1) != 0)
            return;
        m_owned = true;
        m_entered = PQenterPipelineMode(pg) == 1;
    }
    ~PipelineMode()
    {
        if (!m_owned)
            return;
        if (PQpipelineStatus(m_pg) != PQ_PIPELINE_OFF)
            PQexitPipelineMode(m_pg);
        PQsetnonblocking(m_pg, 0);
    }
    PipelineMode(const PipelineMode &) = delete;
    PipelineMode &operator=(const PipelineMode &) = delete;
    bool entered() const { return m_entered; }

private:
    PGconn *m_pg;
    bool m_owned = false;
    bool m_entered = false;
};

// One turn of a pipeline's socket: what is still to be sent goes out as far
// as the server takes it, and what has come in is read. Both ways are driven
// without blocking, so that a long pipeline cannot stall with both sides
// waiting to write. False when the connection failed.
bool pump(PGconn *pg)
{
    const int flushed = PQflush(pg);
    if (flushed < 0)
        return false;
    pollfd fd{PQsocket(pg), short(POLLIN | (flushed == 1 ? POLLOUT : 0)), 0};
    if (poll(&fd, 1, -1) < 0 && errno != EINTR)
        return false;
    return !(fd.revents & (POLLIN | POLLERR | POLLHUP)) || PQconsumeInput(pg) == 1;
}

// Reads the results of a pipeline of `count` statements closed by a sync
// after each or by one after all, handing each result to `take` with the
// index of its statement and whether it is that statement's first (rows may
// come one result each, in the single-row mode Qt's driver leaves on, then
// an empty last one). False when the connection failed.
bool takeResults(PGconn *pg, size_t count, bool syncAfterEach,
                 const std::function<void(size_t statement, PGresult *result, bool first)> &take)
{
    const size_t syncs = syncAfterEach ? count : 1;
    size_t next = 0;         // the statement whose result comes next
    bool answered = false;   // that statement's result is in, its end not yet
    size_t synced = 0;
    while (synced < syncs) {
        if (!pump(pg))
            return false;
        while (synced < syncs && !PQisBusy(pg)) {
            PGresult *result = PQgetResult(pg);
            if (!result) {
                // The end of a statement's results.
                if (answered) {
                    answered = false;
                    ++next;
                }
                continue;
            }
            if (PQresultStatus(result) == PGRES_PIPELINE_SYNC) {
                ++synced;
                if (syncAfterEach && next < synced) {
                    // A statement without any result of its own.
                    next = synced;
                    answered = false;
                }
            } else if (next < count) {
                take(next, result, !answered);
                answered = true;
            }
            PQclear(result);
        }
    }
    return true;
}

// Sends the statements in one pipeline, each closed by a sync of its own so
// that an error ends that statement only, and reads every answer. False,
// with nothing kept, when the pipeline could not be run at all.
bool readAll(PGconn *pg, const std::vector<QByteArray> &texts, std::vector<Answer> &answers)
{
    const PipelineMode mode(pg);
    if (!mode.entered())
        return false;
    for (const QByteArray &text : texts) {
        if (PQsendQueryParams(pg, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1
            || PQpipelineSync(pg) != 1)
            return false;
    }
    answers.assign(texts.size(), {});
    return takeResults(pg, texts.size(), true, [&](size_t statement, PGresult *result, bool first) {
        Answer &a = answers[statement];
        if (first) {
            const int columns = PQnfields(result);
            a.names.reserve(size_t(columns));
            a.types.reserve(size_t(columns));
            for (int c = 0; c < columns; ++c) {
                a.names.push_back(QString::fromUtf8(PQfname(result, c)));
                a.types.push_back(metaType(PQftype(result, c)));
            }
        }
        const ExecStatusType status = PQresultStatus(result);
        if (a.failed) {
            // The statement's error is its answer.
        } else if (status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE || status == PGRES_COMMAND_OK) {
            const int columns = PQnfields(result), rows = PQntuples(result);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    a.cells.push_back(cell(result, r, c));
            a.rows += size_t(rows);
        } else {
            a.failed = true;
            a.error = errorText(result, pg);
            a.names.clear();
            a.types.clear();
            a.cells.clear();
            a.rows = 0;
        }
    });
}

// Sends the statements in one pipeline closed by one sync and reads every
// outcome. False when the pipeline could not be run at all.
bool writeAll(PGconn *pg, const std::vector<const WireStatement *> &statements, std::vector<WriteOutcome> &outcomes)
{
    const PipelineMode mode(pg);
    if (!mode.entered())
        return false;
    std::vector<const char *> values;
    for (const WireStatement *s : statements) {
        // The values as libpq takes them, null pointers for nulls.
        values.resize(s->values.size());
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = s->nulls[k] ? nullptr : s->values[k].constData();
        if (PQsendQueryParams(pg, s->text.constData(), int(values.size()), nullptr,
                              values.empty() ? nullptr : values.data(), nullptr, nullptr, 0)
            != 1)
            return false;
    }
    if (PQpipelineSync(pg) != 1)
        return false;
    outcomes.assign(statements.size(), {});
    return takeResults(pg, statements.size(), false, [&](size_t statement, PGresult *result, bool) {
        WriteOutcome &o = outcomes[statement];
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_PIPELINE_ABORTED) {
            o.state = WriteOutcome::Skipped;
        } else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) {
            if (o.state == WriteOutcome::Pending)
                o.state = WriteOutcome::Done;
            o.touched += atol(PQcmdTuples(result));
        } else {
            o.state = WriteOutcome::Failed;
            o.error = errorText(result, pg);
        }
    });
}

// A value bound to a post, as text the server reads into the column's type:
// the same text Qt's driver puts into the statement on the other road.
bool parameter(const QVariant &v, QByteArray &text)
{
    if (v.isNull())
        return false;
    // Qt's driver binds a null text or time as NULL, not as an empty one.
    switch (v.metaType().id()) {
    case QMetaType::QString:
        if (static_cast<const QString *>(v.constData())->isNull())
            return false;
        break;
    case QMetaType::QByteArray:
        if (static_cast<const QByteArray *>(v.constData())->isNull())
            return false;
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        if (!v.toDateTime().isValid() && !v.toDate().isValid() && !v.toTime().isValid())
            return false;
        break;
    default:
        break;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        text = v.toBool() ? "true" : "false";
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        text = QByteArray::number(v.toLongLong());
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        text = QByteArray::number(v.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toUtf8();
        break;
    case QMetaType::QDateTime:
        text = v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
        break;
    case QMetaType::QDate:
        text = v.toDate().toString(Qt::ISODate).toUtf8();
        break;
    case QMetaType::QTime:
        text = v.toTime().toString(Qt::ISODateWithMs).toUtf8();
        break;
    default:
        text = v.toString().toUtf8();
    }
    return true;
}

// "?" placeholders outside quoted texts numbered as the server takes them.
QByteArray numberedPlaceholders(const QString &statement)
{
    QString out;
    out.reserve(statement.size() + 16);
    int number = 0;
    QChar quote;
    for (const QChar c : statement) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++number);
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

} // namespace

PgDriver::PgDriver(const ConnectionSpec &spec)
    : QtSqlDriver(QStringLiteral("QPSQL"), Engine::PostgreSql)
{
    QSqlDatabase &db = database();
    db.setHostName(spec.host);
    if (spec.port > 0)
        db.setPort(spec.port);
    db.setDatabaseName(spec.database);
    db.setUserName(spec.user);
    db.setPassword(spec.password);
    open();
    m_pg = nativeHandle<PGconn>({"pg_conn*", "PGconn*"});
}

Driver::PipelineState PgDriver::pipelineState() const noexcept
{
    if (!m_pg)
        return PipelineState::None;
    if (PQstatus(m_pg) != CONNECTION_OK)
        return PipelineState::Down;
    if (PQtransactionStatus(m_pg) == PQTRANS_ACTIVE || PQisBusy(m_pg))
        return PipelineState::Busy;
    return PipelineState::Ready;
}

bool PgDriver::transactionAborted() const noexcept
{
    return m_pg && PQtransactionStatus(m_pg) == PQTRANS_INERROR;
}

std::vector<Answer> PgDriver::readPipeline(const std::vector<QByteArray> &texts)
{
    std::vector<Answer> answers;
    if (!m_pg || !readAll(m_pg, texts, answers))
        throw connectionError(m_pg, "The reads sent ahead were not answered");
    return answers;
}

WireStatement PgDriver::wireStatement(const QString &statement, const std::vector<QVariant> *values) const
{
    WireStatement wire;
    wire.text = values ? numberedPlaceholders(statement) : statement.toUtf8();
    if (values) {
        wire.values.resize(values->size());
        wire.nulls.resize(values->size());
        for (size_t i = 0; i < values->size(); ++i)
            wire.nulls[i] = !parameter((*values)[i], wire.values[i]);
    }
    return wire;
}

std::vector<WriteOutcome> PgDriver::writePipeline(const std::vector<const WireStatement *> &statements)
{
    std::vector<WriteOutcome> outcomes;
    if (!m_pg || !writeAll(m_pg, statements, outcomes))
        throw connectionError(m_pg, "The writes sent together were not answered");
    return outcomes;
}

} // namespace db
