#include "host/HostServices.h"

#include "db/Query.h"
#include "db/Quoting.h"

QString GetServerDateTime(db::Connection &connection, int dbKind)
{
    switch (dbKind) {
    case 1: {
        db::Query query(connection, QStringLiteral("SELECT GETDATE() as AA"));
        return db::timeText(query.dateTime(u"AA"));
    }
    case 2:
        return db::timeText(QDateTime::currentDateTime());
    default:
        return {};
    }
}

int GetNextSequence(db::Connection &connection, const QString &table, const QString &personId)
{
    const QString person = db::quoted(personId);
    int next = 1;
    {
        db::Query query(connection, QStringLiteral(" Select max(SSSS003) as MaxID from ") + table
                                        + QStringLiteral(" where SSSS002=") + person);
        if (!query.isEmpty())
            next = int(query.integer(u"MaxID")) + 1;
    }
    db::Query archive(connection, QStringLiteral(" Select max(SSSS003) as MaxID from ") + table
                                      + QStringLiteral("_ where SSSS002=") + person);
    if (!archive.isEmpty()) {
        const int archived = int(archive.integer(u"MaxID"));
        if (archived >= next)
            next = archived + 1;
    }
    return next;
}
