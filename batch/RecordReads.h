#pragma once
// The reads of allowance records that the load and the save send per person,
// each beside its form for a block of persons (one statement answering every
// person of the block as the read of each alone would).

#include "db/KeyedRead.h"

namespace db {
class Query;
}

#include <QString>
#include <QStringList>

namespace recordreads {

// A person's latest record dated on or before the start date: the record the
// sheet's before row shows.
QString latestStatement(const QString &personId, const QString &startDate);
db::KeyedRead latestReads(const QStringList &personIds, const QString &startDate);

// A person's record of the start date and change reason in the table: the
// record a save updates, when there is one.
QString ofStartStatement(const QString &table, const QString &personId, const QString &startDate,
                         const QString &reason);
db::KeyedRead ofStartReads(const QString &table, const QStringList &personIds, const QString &startDate,
                           const QString &reason);

// A person's record of the start date and change reason with the total of
// the record it follows: whether the save will update a record, and the
// amount its increase is measured against.
QString updatedStatement(const QString &personId, const QString &startDate, const QString &reason);
db::KeyedRead updatedReads(const QStringList &personIds, const QString &startDate, const QString &reason);

// The person holding a record key in a table or in its archive.
QString keyHolderStatement(const QString &source, const QString &guid);
db::KeyedRead keyHolderReads(const QString &source, const QStringList &guids);

// A record of the table by its key, every column: the record a batch wrote,
// as its undo finds it.
QString byKeyStatement(const QString &table, const QString &guid);
db::KeyedRead byKeyReads(const QString &table, const QStringList &guids);

// "{Table}.{Field}={Value}" for every column of the query's current row (the
// edit buffer while editing), values trimmed but the keys, in the order the
// record is read: a record as the change propagation engine is told of it.
QStringList changeValues(const db::Query &record, const QString &table);

} // namespace recordreads
