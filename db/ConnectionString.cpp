/*
 * Turns a connection string into a ConnectionSpec and picks the engine kind from its form. A
 * postgres URI is read through QUrl. A string without semicolons that names dbname or host is read
 * as space-separated keyword pairs. Any other string is split on semicolons into lower-cased keys.
 * Driver or DSN passes the text through as ODBC; otherwise the Provider value chooses PostgreSQL,
 * SQL Server rewritten as a FreeTDS ODBC string, or a database file. Anything else throws DbError.
 */
#include "db/ConnectionString.h"

#include "db/DbError.h"

#include <QHash>
#include <QUrl>
#include <QUrlQuery>

namespace db {

namespace {

// "Key=Value;Key={Value;with;semicolons};Key='quoted'" -> lower-case keys.
QHash<QString, QString> splitPairs(const QString &text, QChar separator)
{
    // Keys are lower-cased; a repeated key keeps its last value, since insert replaces.
    QHash<QString, QString> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == separator))
            ++i;
        const qsizetype keyStart = i;
        while (i < n && text[i] != QLatin1Char('=') && text[i] != separator)
            ++i;
        const QString key = text.mid(keyStart, i - keyStart).trimmed().toLower();
        QString value;
        if (i < n && text[i] == QLatin1Char('=')) {
            ++i;
            while (i < n && text[i].isSpace() && text[i] != separator)
                ++i;
            // A braced or quoted value may hold separators, and a doubled closing character stands
            // for one, so {a;b}};c} yields a;b};c. Text after the closing character up to the next
            // separator is dropped. An unclosed quote takes the rest of the string.
            if (i < n && (text[i] == QLatin1Char('{') || text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
                const QChar close = text[i] == QLatin1Char('{') ? QLatin1Char('}') : text[i];
                ++i;
                while (i < n) {
                    if (text[i] == close) {
                        if (i + 1 < n && text[i + 1] == close) {
                            value += close;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value += text[i++];
                }
                while (i < n && text[i] != separator)
                    ++i;
            } else {
                const qsizetype valueStart = i;
                while (i < n && text[i] != separator)
                    ++i;
                value = text.mid(valueStart, i - valueStart).trimmed();
            }
        }
        // A pair with no key, such as "=x", is skipped. A key with no '=' is kept with an empty
        // value.
        if (!key.isEmpty())
            pairs.insert(key, value);
    }
    return pairs;
}

// Returns the value of the first alias present, even if that value is empty. Returns an empty
// string when none of the aliases is present.
QString first(const QHash<QString, QString> &pairs, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        auto it = pairs.constFind(QLatin1StringView(k));
        if (it != pairs.cend())
            return it.value();
    }
    return {};
}

ConnectionSpec fromUri(const QString &text)
{
    const QUrl url(text);
    if (!url.isValid())
        throw DbError(QStringLiteral("Invalid PostgreSQL connection URI: ") + url.errorString());
    ConnectionSpec spec;
    spec.kind = ConnectionSpec::Kind::PostgreSql;
    spec.host = url.host();
    // The port is 0 when the URI has none. mid(1) drops the path's leading slash to leave the
    // database name. A host query item replaces the URI's host.
    spec.port = url.port(0);
    spec.database = url.path().mid(1);
    spec.user = url.userName();
    spec.password = url.password();
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("host")))
        spec.host = query.queryItemValue(QStringLiteral("host"));
    return spec;
}

} // namespace

QString odbcValue(const QString &value)
{
    // A value stays as it is only when it has no leading or trailing space and none of ; { } =.
    // Otherwise it is wrapped in braces with each } doubled, so p;w} becomes {p;w}}}.
    bool plain = value.trimmed() == value;
    for (QChar c : value)
        plain = plain && c != QLatin1Char(';') && c != QLatin1Char('{') && c != QLatin1Char('}')
                && c != QLatin1Char('=');
    if (plain)
        return value;
    QString out = value;
    out.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + out + QLatin1Char('}');
}

ConnectionSpec parseConnectionString(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.startsWith(QLatin1StringView("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1StringView("postgres://"), Qt::CaseInsensitive))
        return fromUri(text);

    ConnectionSpec spec;
    // The keyword form is tried only without semicolons and only when dbname or host is present.
    // Otherwise the text falls through to the semicolon split.
    if (!text.contains(QLatin1Char(';'))) {
        // libpq's own "host=... dbname=..." form.
        const auto pairs = splitPairs(text, QLatin1Char(' '));
        if (pairs.contains(QStringLiteral("dbname")) || pairs.contains(QStringLiteral("host"))) {
            spec.kind = ConnectionSpec::Kind::PostgreSql;
            spec.host = first(pairs, {"host", "hostaddr"});
            // toInt returns 0 for a missing or non-numeric port.
            spec.port = first(pairs, {"port"}).toInt();
            spec.database = first(pairs, {"dbname"});
            spec.user = first(pairs, {"user"});
            spec.password = first(pairs, {"password"});
            return spec;
        }
    }

    const auto pairs = splitPairs(text, QLatin1Char(';'));
    // The trimmed text goes to the ODBC driver unchanged, with no keys rewritten.
    if (pairs.contains(QStringLiteral("driver")) || pairs.contains(QStringLiteral("dsn"))) {
        spec.kind = ConnectionSpec::Kind::Odbc;
        spec.odbc = text;
        return spec;
    }
    const QString provider = first(pairs, {"provider"});
    // PostgreSQL providers are tested before SQL Server ones, and both before the file case, so
    // the first match wins.
    if (provider.contains(QLatin1StringView("postgres"), Qt::CaseInsensitive)
        || provider.contains(QLatin1StringView("pgnp"), Qt::CaseInsensitive)) {
        spec.kind = ConnectionSpec::Kind::PostgreSql;
        spec.host = first(pairs, {"host", "server", "data source"});
        spec.port = first(pairs, {"port"}).toInt();
        spec.database = first(pairs, {"database", "initial catalog", "location", "dbname"});
        spec.user = first(pairs, {"user id", "uid", "user", "username"});
        spec.password = first(pairs, {"password", "pwd"});
        return spec;
    }
    if (provider.contains(QLatin1StringView("sqloledb"), Qt::CaseInsensitive)
        || provider.contains(QLatin1StringView("sqlncli"), Qt::CaseInsensitive)
        || provider.contains(QLatin1StringView("msoledbsql"), Qt::CaseInsensitive)) {
        // SQL Server: the same server reached through unixODBC and FreeTDS.
        QString server = first(pairs, {"data source", "server"});
        QString port;
        // A server given as "host,1433" is split into Server=host and a separate Port=1433.
        if (const auto comma = server.indexOf(QLatin1Char(',')); comma >= 0) {
            port = server.mid(comma + 1).trimmed();
            server = server.left(comma).trimmed();
        }
        spec.kind = ConnectionSpec::Kind::Odbc;
        spec.odbc = QStringLiteral("Driver={FreeTDS};Server=%1;Database=%2;UID=%3;PWD=%4;ClientCharset=UTF-8")
                        .arg(odbcValue(server), odbcValue(first(pairs, {"initial catalog", "database"})),
                             odbcValue(first(pairs, {"user id", "uid"})), odbcValue(first(pairs, {"password", "pwd"})));
        if (!port.isEmpty())
            spec.odbc += QStringLiteral(";Port=") + odbcValue(port);
        return spec;
    }
    const QString file = first(pairs, {"data source", "dbq", "database"});
    // An empty provider is read as a database file, but only when a file key is also present.
    if ((provider.isEmpty() || provider.contains(QLatin1StringView("jet"), Qt::CaseInsensitive)
         || provider.contains(QLatin1StringView("ace"), Qt::CaseInsensitive)
         || provider.contains(QLatin1StringView("sqlite"), Qt::CaseInsensitive))
        && !file.isEmpty()) {
        spec.kind = ConnectionSpec::Kind::DatabaseFile;
        spec.file = file;
        return spec;
    }
    throw DbError(QStringLiteral("Provider cannot be found. It may not be properly installed."));
}

} // namespace db
