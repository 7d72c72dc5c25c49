#pragma once
// A small salary sheet for the grid compiler's tests: the window's fixed
// columns and a handful of allowance columns of every kind the compiler
// treats apart, a selection of persons as the wizard returns it, and a dump
// of the host tables for comparing a database before and after.

#include "host/NamedList.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>

class SheetGrid;
class TfrmBatchJobChanges;
namespace db {
class Connection;
}

namespace sheetfixture {

// The batch's start-of-pay date and two allowance grades (科员, 主任科员).
inline const QString kStart = QStringLiteral("2010-10-01");
inline const QString kGradeA = QStringLiteral("00000_GGSSYS009_001002007");
inline const QString kGradeB = QStringLiteral("00000_GGSSYS009_001002005");

// Columns of the sheet laid out by layOut().
enum Col {
    FLAG, BMNAME, ORDER, NAME, RECORDFLAG, REASON, START, POST, TRAFFIC, TOTAL, RAISE, NOTE, BASIS, REMARK,
    STATE, PHONE, CHECKSUM, GRADE, APPROVED, HARDSHIP, SHORT, RYID
};

// The five fixed columns; 变动原因 (code), 起薪时间 (date), 岗位津贴 and 交通补贴
// (decimals), 津补贴合计 (formula: their sum), 增资额 (whole number), 说明
// (memo), 变动依据, 备注 (texts); hidden 审核状态 (code) and 通讯补贴
// (decimal); 系统校验码, shown but never written; 津贴享受职级 (code),
// 批准时间 (date) and 享受艰边津贴 (Yes/No), which no batch changes; hidden
// SHORT and RYID.
void layOut(SheetGrid &grid);

struct Person
{
    QString id;
    QString name;
    QString department;
    QString grade;
};
// Entries "{PersonId}={Department}", each with its tObj, in the given order.
TNamedList selection(std::initializer_list<Person> persons);

// Every row of every host table (archives included) as text, rows sorted,
// one line per row: equal dumps mean equal contents. Columns named in
// leftOut (the time of the last write, say) are left out.
QStringList dumpTables(db::Connection &connection, const QStringList &leftOut = {});

// One GZU009 record by its GUID, as text by column name (upper case),
// trimmed; NULL reads as empty; no record gives an empty hash.
QHash<QString, QString> record(db::Connection &connection, const QString &guid);

// The module's main window on the connection, shown, as the host opens it
// for unit 520000000000000 of the demo database: system GZ, module GZ0038.
std::unique_ptr<TfrmBatchJobChanges> shownMainWindow(db::Connection &connection, int dbKind,
                                                     const QString &userId = QStringLiteral("system"));

} // namespace sheetfixture
