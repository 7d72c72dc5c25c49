#pragma once
// Names of code values ("00000_GGSSYS004_001" -> its name), loaded from the
// host's code table S005 one code type at a time and answered from memory.

#include <QHash>
#include <QSet>
#include <QString>

namespace db {
class Connection;
}

class TGetCodeClass
{
public:
    explicit TGetCodeClass(db::Connection &connection);

    // Makes the codes of CodeType available. Nothing for an empty type or a
    // type already loaded (letter case ignored). A database error reaches the
    // caller; the type then counts as loaded.
    void LoadCodes(const QString &codeType);

    // The name of Code, letter case ignored; empty when it is not among the
    // loaded codes. Constant time: the sheet asks for every coded cell.
    QString GetCodeName(const QString &code) const;

    int LoadedCodeCount() const { return int(m_names.size()); }

private:
    db::Connection &m_connection;
    QSet<QString> m_loadedTypes;        // lower case
    QHash<QString, QString> m_names;    // lower-case code -> name; the first loaded wins
};
