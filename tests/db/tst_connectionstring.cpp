// ODBC connection values: names and passwords with the characters that end
// a value or start a key are enclosed as the ODBC rules say, so that the
// string handed to the driver manager holds exactly the keys the module put
// there.

#include "db/ConnectionString.h"

#include <QtTest>

namespace {

// Reads an ODBC connection string by the ODBC rules: "key=value" pairs
// separated by ";", a value in braces runs to the "}" that is not doubled,
// "}}" inside braces stands for "}". Keys in lower case, in order.
QList<std::pair<QString, QString>> odbcPairs(const QString &text)
{
    QList<std::pair<QString, QString>> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype equals = text.indexOf(QLatin1Char('='), i);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // A key without a value: the reader keeps it, so that a test sees it.
            const qsizetype end = semicolon < 0 ? n : semicolon;
            pairs.append({text.mid(i, end - i).toLower(), QString()});
            i = end + 1;
            continue;
        }
        const QString key = text.mid(i, equals - i).toLower();
        i = equals + 1;
        QString value;
        if (i < n && text[i] == QLatin1Char('{')) {
            for (++i; i < n; ++i) {
                if (text[i] == QLatin1Char('}')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
            // Only the separator may follow a braced value.
            if (i < n && text[i] != QLatin1Char(';'))
                value += QStringLiteral("<junk after brace>");
            while (i < n && text[i] != QLatin1Char(';'))
                ++i;
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, (end < 0 ? n : end) - i);
            i = end < 0 ? n : end;
        }
        pairs.append({key, value});
        ++i;
    }
    return pairs;
}

// An OLE DB value in single quotes, a quote doubled.
QString oleDbQuoted(const QString &value)
{
    return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

class tst_ConnectionString : public QObject
{
    Q_OBJECT
private slots:
    void odbcValue_data();
    void odbcValue();
    void sqlServerValuesCannotAddKeys_data();
    void sqlServerValuesCannotAddKeys();
};

void tst_ConnectionString::odbcValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "secret" << "secret";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("inner blank") << "my db" << "my db";
    QTest::newRow("chinese") << "工资库" << "工资库";
    QTest::newRow("semicolon") << "p;w" << "{p;w}";
    QTest::newRow("closing brace doubled") << "p}w" << "{p}}w}";
    QTest::newRow("opening brace") << "{p" << "{{p}";
    QTest::newRow("equals") << "a=b" << "{a=b}";
    QTest::newRow("leading blank") << " p" << "{ p}";
    QTest::newRow("trailing blank") << "p " << "{p }";
    QTest::newRow("everything") << " }};x=1{ " << "{ }}}};x=1{ }";
}

void tst_ConnectionString::odbcValue()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(db::odbcValue(value), expected);
    // Read back by the ODBC rules, the value is the one given.
    const auto pairs = odbcPairs(QStringLiteral("PWD=") + db::odbcValue(value));
    QCOMPARE(pairs.size(), 1);
    QCOMPARE(pairs[0].second, value);
}

void tst_ConnectionString::sqlServerValuesCannotAddKeys_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "db" << "u" << "secret";
    QTest::newRow("semicolon and brace in the password") << "db" << "u" << "p;w}d";
    QTest::newRow("password adding a key") << "db" << "u" << "x;Trusted_Connection=yes";
    QTest::newRow("password closing a brace early") << "db" << "u" << "a};UID=sa;PWD={b";
    QTest::newRow("blanks around the password") << "db" << "u" << " p ";
    QTest::newRow("user and database with separators") << "pay;roll" << "dom=ain}" << "p'w";
}

void tst_ConnectionString::sqlServerValuesCannotAddKeys()
{
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    const QString text = QStringLiteral("Provider=SQLOLEDB;Data Source=srv,1433;Initial Catalog=%1;User ID=%2;Password=%3")
                             .arg(oleDbQuoted(database), oleDbQuoted(user), oleDbQuoted(password));
    const db::ConnectionSpec spec = db::parseConnectionString(text);
    QCOMPARE(spec.kind, db::ConnectionSpec::Kind::Odbc);
    const auto pairs = odbcPairs(spec.odbc);
    QStringList keys;
    QHash<QString, QString> values;
    for (const auto &[key, value] : pairs) {
        keys << key;
        values.insert(key, value);
    }
    QCOMPARE(keys, QStringList({"driver", "server", "database", "uid", "pwd", "clientcharset", "port"}));
    QCOMPARE(values.value("driver"), QStringLiteral("FreeTDS"));
    QCOMPARE(values.value("server"), QStringLiteral("srv"));
    QCOMPARE(values.value("port"), QStringLiteral("1433"));
    QCOMPARE(values.value("database"), database);
    QCOMPARE(values.value("uid"), user);
    QCOMPARE(values.value("pwd"), password);
}

QTEST_GUILESS_MAIN(tst_ConnectionString)
#include "tst_connectionstring.moc"
