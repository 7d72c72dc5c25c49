#pragma once
// The unit the sheet benchmarks measure: 20,000 persons in departments of
// 100 on a sheet of 40 columns, and the texts the load writes into the
// cells every such sheet has. Each benchmark adds the columns of its own.

#include <QString>
#include <QStringList>

namespace bench {

constexpr int persons = 20000;
constexpr int perDepartment = 100;
constexpr int departments = persons / perDepartment;
constexpr int columns = 40;
constexpr int fixedColumns = 5;

inline QString personName(int person)
{
    static const QStringList names{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                                   QStringLiteral("赵六"), QStringLiteral("钱七"), QStringLiteral("孙八")};
    return names.at(person % names.size());
}

// The text of a person's cell in the window's own columns (0 to 4: flag,
// department, number, name, before or after) and in an amount column, made
// the way the load makes it from a record.
inline QString personText(int person, int column, bool after)
{
    switch (column) {
    case 0:
    case 1:
        return {};
    case 2:
        return QStringLiteral("\r\n") + QString::number(person + 1);
    case 3:
        return QStringLiteral("\r\n") + personName(person);
    case 4:
        return after ? QStringLiteral("变动后") : QStringLiteral("变动前");
    default:
        return QString::number(100 + (person * 7 + column * 13) % 900);
    }
}

// The text of a department's node row.
inline QString departmentText(int department)
{
    return QStringLiteral("部门%1     共[%2]人").arg(department).arg(perDepartment);
}

} // namespace bench
