#pragma once
// The demo unit: departments, persons with their on-post, grade and
// allowance histories, the code table and the field definitions, made from
// a seed. The same seed and size give the same rows, byte for byte.
//
// Person i (from 1) has the id demoPersonId(i); its case, demoCase(i),
// depends on i only, so every unit holds the same cases at the same ids.
// The cases are made for a batch of the standard raise 工资调标 starting at
// kDemoStartDate.

#include <QString>

#include <cstdint>
#include <map>

namespace db {
class Connection;
}

namespace hostdb {

inline const QString kDemoStartDate = QStringLiteral("2010-10-01");
// A neighbouring unit: only departments, some named as the demo unit's.
inline const QString kNeighbourUnitId = QStringLiteral("520000000000001");

struct DemoOptions {
    int persons = 300;
    std::uint64_t seed = 1;
};

enum class DemoCase {
    InService,             // candidate at kDemoStartDate, admitted
    Retired,               // last on-post record 退休 (2008-2009): not a candidate
    NoOnPost,              // no on-post record at all: not a candidate
    LeftAfterService,      // in service until 调出 in 2010-08: candidate in 2010-07, not in 2010-10
    EntersLater,           // first on-post record 2011-03: not a candidate at kDemoStartDate
    LaterFinal,            // final-approved record dated 2011-01-01: refused (later record)
    SameReasonFinal,       // final-approved 工资调标 record at kDemoStartDate: refused (same reason)
    SameReasonDraft,       // 工资调标 record at kDemoStartDate not approved: admitted
    SameDateLaterFinal,    // draft 工资调标 and a later-numbered final 手工添加 at kDemoStartDate: refused
    NoAllowance,           // no allowance record: admitted, empty "before" row
    NoGrade,               // no grade record: not a candidate
    BackInService,         // 长期病休 in 2008, back 在岗 in 2009: candidate
    BackDated,             // its 2008 allowance record was entered last (highest SSSS003)
    QuotedName,            // a name and texts holding a single quote; otherwise InService
};

DemoCase demoCase(int index);
QString demoCaseName(DemoCase c);
QString demoPersonId(int index);

// Rows written per table, by table code.
using DemoCounts = std::map<QString, int>;

// Fills the system tables of an empty host schema (codes, field
// definitions, find lists, criterion tables) and nothing else: enough for a
// fixture that adds its own persons with the row builders.
void fillDictionary(db::Connection &connection);

// Fills an empty host schema with the demo unit in one transaction.
// Throws db::DbError; nothing is kept then.
DemoCounts fillDemoUnit(db::Connection &connection, const DemoOptions &options);

} // namespace hostdb
