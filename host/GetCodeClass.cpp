/*
 * Caches code names from table S005 by code type. LoadCodes queries each type at most once and
 * adds its lower-cased codes to a single map shared by all types. GetCodeName then answers by a
 * lower-case lookup without touching the database. The connection is held by reference, so it must
 * outlive the object.
 */
#include "host/GetCodeClass.h"

#include "db/Query.h"
#include "db/Quoting.h"

TGetCodeClass::TGetCodeClass(db::Connection &connection)
    : m_connection(connection)
{
}

void TGetCodeClass::LoadCodes(const QString &codeType)
{
    if (codeType.isEmpty())
        return;
    const QString key = codeType.toLower();
    if (m_loadedTypes.contains(key))
        return;
    m_loadedTypes.insert(key);
    db::Query query(m_connection, QStringLiteral(" Select S005013,S005004,S005008 from S005 where S005001=")
                                     + db::quoted(codeType));
    m_names.reserve(m_names.size() + query.rowCount());
    for (query.first(); !query.eof(); query.next()) {
        const QString code = query.text(u"S005013").trimmed().toLower();
        // A code already loaded under an earlier type keeps its first name.
        if (!m_names.contains(code))
            m_names.insert(code, query.text(u"S005004").trimmed());
    }
}

QString TGetCodeClass::GetCodeName(const QString &code) const
{
    if (m_names.isEmpty())
        return {};
    return m_names.value(code.toLower());
}
