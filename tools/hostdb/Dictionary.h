#pragma once
// The host's system tables of the demo unit: the code table S005, the field
// definitions S003/S004, the find lists S034/GZS022 and the criterion tables
// GZS016-GZS018.

#include "tools/hostdb/Rows.h"

#include <QString>

#include <vector>

namespace hostdb {

class RowWriter;

// The code types the code table holds.
QStringList codeTypes();

// The allowance items of GZU009 offered for batch maintenance, in display
// order: field code and caption.
struct AllowanceItem {
    QString field;
    QString caption;
};
const std::vector<AllowanceItem> &allowanceItems();

// The formula of GZU009014, the total of the items: operands name columns
// as "{Table}.{Field}".
QString allowanceTotalFormula();

// Pay eras of the demo unit: the local reform of 2006-07, the standard
// raises of 2008-01, 2009-07 and 2010-10.
int payEra(const QString &startDate);
// Standard amount of an item (index into allowanceItems) for a grade level
// 1..7, a pay era and a hardship region class 0..6; 0 when the item is not
// paid then. Items 生活补贴 and 工作性津贴 are personal and not standard.
int standardAmount(std::size_t item, int level, int era, int regionClass);

void writeCodes(RowWriter &out);
void writeDefinitions(RowWriter &out);
// S034, GZS022 and GZS016-GZS018.
void writeLists(RowWriter &out);

} // namespace hostdb
