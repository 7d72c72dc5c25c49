#include "host/GetCodeClass.h"

#include "db/Query.h"
#include "db/Quoting.h"

TGetCodeClass::TGetCodeClass(db::Connection &connection)
    : connection_(connection)
{
}

void TGetCodeClass::LoadCodes(const QString &codeType)
{
    if (codeType.isEmpty())
        return;
    const QString key = codeType.toLower();
    if (loadedTypes_.contains(key))
        return;
    loadedTypes_.insert(key);
    db::Query query(connection_, QStringLiteral(" Select S005013,S005004,S005008 from S005 where S005001=")
                                     + db::quoted(codeType));
    names_.reserve(names_.size() + query.rowCount());
    for (query.first(); !query.eof(); query.next()) {
        const QString code = query.text(u"S005013").trimmed().toLower();
        if (!names_.contains(code))
            names_.insert(code, query.text(u"S005004").trimmed());
    }
}

QString TGetCodeClass::GetCodeName(const QString &code) const
{
    if (names_.isEmpty())
        return {};
    return names_.value(code.toLower());
}
