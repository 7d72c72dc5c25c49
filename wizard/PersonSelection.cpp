/*
 * Window-free helpers for the person lists. LoadCandidates reads the candidate query into
 * TCandidate rows, SortPersons orders a list with the grids' own sheet sort, and CollectGrades
 * builds a sorted list of distinct grades. The Build functions turn items, grades, values and
 * persons into TNamedList outputs. LoadCodeTypes must run on the code dictionary before
 * LoadCandidates, which looks up wage-type names in it.
 */
#include "wizard/PersonSelection.h"

#include "db/Query.h"
#include "grid/SheetModel.h"
#include "host/GetCodeClass.h"
#include "wizard/SelectionStatements.h"
#include "wizard/tObj.h"

#include <QSet>

#include <algorithm>

namespace {

// The single ordering CollectGrades uses both to find the insertion point and to detect
// duplicates.
bool lessNoCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

void TPersonSelection::LoadCodeTypes(TGetCodeClass &codes)
{
    codes.LoadCodes(QStringLiteral("GGSSYS004"));
    codes.LoadCodes(QStringLiteral("GGSSYS009"));
}

std::vector<TCandidate> TPersonSelection::LoadCandidates(db::Connection &connection, const TGetCodeClass &codes,
                                                         const QString &startDate, const QString &unitId,
                                                         const QStringList &leaveOut,
                                                         const std::function<void(int)> &started,
                                                         const std::function<void()> &eachRecord)
{
    // `started` receives the record count before any record is read.
    db::Query q(connection, selectionstatements::candidateStatement(startDate, unitId));
    if (started)
        started(q.rowCount());
    const QSet<QString> left(leaveOut.begin(), leaveOut.end());
    std::vector<TCandidate> out;
    out.reserve(std::size_t(q.rowCount()));
    for (q.first(); !q.eof(); q.next()) {
        // The key as stored: ids that differ by a blank are two persons.
        const QString id = q.text(u"SSSS002");
        // Blank ids and left-out ids are skipped, but eachRecord still runs for them, so its calls
        // match the count given to `started`.
        if (!id.trimmed().isEmpty() && !left.contains(id)) {
            TCandidate c;
            c.Order = q.text(u"GGU002001").trimmed();
            c.Department = q.text(u"GGU002002").trimmed();
            c.Name = q.text(u"GGU002003").trimmed();
            c.PersonId = id;
            c.WageType = q.text(u"GGU002013").trimmed();
            c.WageTypeName = codes.GetCodeName(c.WageType).trimmed();
            c.DepartmentOrder = q.text(u"GGU009001").trimmed();
            c.Grade = q.text(u"GGU004010").trimmed();
            out.push_back(std::move(c));
        }
        if (eachRecord)
            eachRecord();
    }
    return out;
}

void TPersonSelection::SortPersons(std::vector<TCandidate> &persons)
{
    // The grids' own sort decides, so that a list sorted here reads as the
    // selected grid of the wizard does.
    enum { order, departmentOrder, index };
    // Each sheet row carries the person's index. After the sort, the index column tells which
    // person belongs at each position; for example, department orders 2 and 1 sort to indexes 1,
    // 0.
    SheetModel sheet;
    sheet.setColumnCount(3);
    sheet.setRowCount(int(persons.size()));
    for (int i = 0; i < int(persons.size()); ++i) {
        sheet.setText(i, order, persons[std::size_t(i)].Order);
        sheet.setText(i, departmentOrder, persons[std::size_t(i)].DepartmentOrder);
        sheet.setText(i, index, QString::number(i));
    }
    sheet.sortRows(std::vector<int>{departmentOrder, order}, 0, int(persons.size()) - 1);
    std::vector<TCandidate> sorted;
    sorted.reserve(persons.size());
    for (int i = 0; i < int(persons.size()); ++i)
        sorted.push_back(std::move(persons[std::size_t(sheet.text(i, index).toInt())]));
    persons = std::move(sorted);
}

// Binary-search insertion keeps the list sorted. A grade equal to an existing one, ignoring case,
// is dropped, so the first spelling wins: "b", "A", "a" gives "A", "b".
QStringList TPersonSelection::CollectGrades(const std::vector<QString> &grades)
{
    QStringList list;
    for (const QString &grade : grades) {
        const auto at = std::lower_bound(list.begin(), list.end(), grade, lessNoCase);
        if (at != list.end() && at->compare(grade, Qt::CaseInsensitive) == 0)
            continue;
        list.insert(at, grade);
    }
    return list;
}

TNamedList TPersonSelection::BuildAdjustValues(const TNamedList &chosenItems, const QStringList &gradeList,
                                               const std::function<QString(int, int)> &valueOf)
{
    TNamedList values;
    for (int i = 0; i < chosenItems.count(); ++i) {
        for (int j = 0; j < int(gradeList.size()); ++j) {
            // Blank values produce no entry. For grade G1, item field F2 and value " 30 ", the
            // entry is named "G1.F2" with value "30".
            const QString value = valueOf(i, j).trimmed();
            if (!value.isEmpty())
                values.append(gradeList.at(j) + QLatin1Char('.') + chosenItems.name(i), value);
        }
    }
    return values;
}

TNamedList TPersonSelection::BuildSelectedPersons(const std::vector<TCandidate> &persons)
{
    TNamedList list;
    for (const TCandidate &c : persons) {
        // Each person's tObj passes to the list through the unique_ptr move.
        auto person = std::make_unique<tObj>();
        person->PersonId = c.PersonId;
        person->Department = c.Department;
        person->WageType = c.WageType;
        person->Name = c.Name;
        person->Grade = c.Grade;
        list.append(c.PersonId, c.Department, std::move(person));
    }
    return list;
}
