#pragma once
// The module's statements are written in the host's dialect (SQL Server and
// Jet): "top n", [bracketed] names, right(), GETDATE(). Engines that do not
// accept that dialect get the statement rewritten here, token by token, so
// that quoted literals are never touched.

#include <QString>

namespace db {

enum class Engine {
    SqlServer,  // and every engine we do not know: statements go out as written
    Sqlite,
    PostgreSql,
};

QString engineName(Engine engine);

// The statement as the engine accepts it. Identity for SqlServer.
QString translate(const QString &statement, Engine engine);

// True when the text holds more than one statement: a ';' outside quoted
// literals followed by anything but blanks. The module sends one statement
// at a time, so such a text is refused before it reaches any engine.
bool hasSecondStatement(const QString &statement);

} // namespace db
