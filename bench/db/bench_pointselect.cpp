// The sheet load reads each person's record in force with one point select.
// This runs the same 10,000 selects through the database layer and straight
// through the sqlite3 C API on the same file, reading every column of the
// row as text both ways, and prints the ratio (goal: at most 1.5).

#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace {

// Each person gets three rows, so the table holds 30,000 rows and each timed pass runs 10,000
// selects.
constexpr int kPersons = 10000;
// Item columns are named GZU009020 to GZU009055. With the 15 fixed columns this gives the 51
// columns per row printed at the end.
constexpr int kItems = 36;  // allowance columns besides the common ones

// Picks the person's latest row dated on or before 2011-01-01, with ties going to the highest
// SSSS003. The rows are dated 2009-07-01, 2010-07-01 and 2011-07-01, so the seq 2 row is returned.
QString statementFor(int person)
{
    return QStringLiteral(" Select top 1 * from GZU009  where SSSS002=") + db::quoted(QString::number(100000 + person))
        + QStringLiteral(" and GZU009004<=") + db::quoted(QStringLiteral("2011-01-01"))
        + QStringLiteral(" order by GZU009004 desc,SSSS003 desc ");
}

void fill(db::Connection &c)
{
    QString columns = QStringLiteral("GUID varchar(60) not null unique, SSSS001 varchar(20), SSSS002 varchar(20), "
                                     "SSSS003 integer, SSSS004 integer, SSSS007 integer, SSSS008 varchar(60), "
                                     "SSSS009 varchar(40), SSSS016 varchar(20), SSSS022 varchar(200), "
                                     "GZU009004 varchar(10), GZU009005 varchar(40), GZU009006 varchar(200), "
                                     "GZU009013 numeric, GZU009014 numeric");
    for (int i = 0; i < kItems; ++i)
        columns += QStringLiteral(", GZU0090%1 numeric").arg(20 + i);
    c.execute(QStringLiteral("create table GZU009 (") + columns + QLatin1Char(')'));
    // The index columns follow the where clause and then the order by, so each lookup is an index
    // seek.
    c.execute(QStringLiteral("create index GZU009_person on GZU009 (SSSS002, GZU009004, SSSS003)"));
    // One transaction wraps all 30,000 inserts, so they are committed once at the end.
    db::Transaction tx(c);
    for (int p = 0; p < kPersons; ++p) {
        const QString person = QString::number(100000 + p);
        for (int seq = 1; seq <= 3; ++seq) {
            // The query returns no rows. It is opened only so append and post can insert a row
            // against its columns.
            db::Query q(c, QStringLiteral("select * from GZU009 where 1=2"));
            q.append();
            q.setText(u"GUID", person + QString::number(seq));
            q.setText(u"SSSS001", QStringLiteral("520000000000000"));
            q.setText(u"SSSS002", person);
            q.setInteger(u"SSSS003", seq);
            q.setInteger(u"SSSS004", 0);
            q.setText(u"SSSS009", QStringLiteral("00000_GGSSYS002_004"));
            q.setText(u"SSSS022", QStringLiteral("手工批量调整以下津补贴项：岗位津贴"));
            // The year is 8+seq zero-padded to two digits: 09, 10 or 11. The padding keeps the
            // text dates in the same order as the real dates.
            q.setText(u"GZU009004", QStringLiteral("20%1-07-01").arg(8 + seq, 2, 10, QLatin1Char('0')));
            q.setText(u"GZU009005", QStringLiteral("00000_GGSSYS008_010"));
            for (int i = 0; i < kItems; ++i)
                q.setText(QStringLiteral("GZU0090%1").arg(20 + i), QString::number((p * 7 + i * 13) % 900 + 100));
            q.post();
        }
    }
    tx.commit();
}

// Returns the fastest of the runs in seconds, measured on the monotonic clock.
template <typename F>
double bestOf(int runs, F &&f)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("unit.db"));
    { QFile f(file); f.open(QIODevice::WriteOnly); }
    const QString cs = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file;
    db::Connection c(cs);
    fill(c);

    // The statements are built before timing, so string building is not counted for either path.
    QStringList statements;
    for (int p = 0; p < kPersons; ++p)
        statements << statementFor(p);

    size_t layerChars = 0;
    const double layer = bestOf(3, [&] {
        // The count is reset on every run, so only the last run's total is compared at the end.
        layerChars = 0;
        for (const QString &s : statements) {
            db::Query q(c, s);
            for (int i = 0; i < q.columnCount(); ++i)
                layerChars += size_t(q.text(q.columnName(i)).size());
        }
    });

    sqlite3 *raw = nullptr;
    // The file is opened without SQLITE_OPEN_CREATE, so this reads the rows the layer wrote above.
    sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    size_t rawChars = 0;
    const double direct = bestOf(3, [&] {
        rawChars = 0;
        for (const QString &s : statements) {
            // The engine needs the statement in its own dialect either way.
            const QByteArray sql = db::translate(s, db::Engine::Sqlite).toUtf8();
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &stmt, nullptr);
            // Only the first row is read, matching top 1. A person with no matching row adds
            // nothing.
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                const int n = sqlite3_column_count(stmt);
                for (int i = 0; i < n; ++i) {
                    const auto *text = sqlite3_column_text(stmt, i);
                    // Columns never set, such as SSSS007, come back as a null pointer and add no
                    // characters.
                    if (text)
                        rawChars += QString::fromUtf8(reinterpret_cast<const char *>(text),
                                                      sqlite3_column_bytes(stmt, i)).size();
                }
            }
            // Each statement is prepared and finalized once per select, with no reuse between
            // selects.
            sqlite3_finalize(stmt);
        }
    });
    sqlite3_close(raw);

    std::printf("point selects: %d persons, %d columns per row\n", kPersons, kItems + 15);
    std::printf("  database layer : %8.1f ms  (%.1f us per select)\n", layer * 1e3, layer * 1e6 / kPersons);
    std::printf("  sqlite3 C API  : %8.1f ms  (%.1f us per select)\n", direct * 1e3, direct * 1e6 / kPersons);
    // The character totals act as a check. If they differ, the two paths did not read the same
    // text.
    std::printf("  ratio layer/raw: %.2f  (goal <= 1.5)%s\n", layer / direct,
                layerChars == rawChars ? "" : "  [WARNING: different text read]");
    return 0;
}
