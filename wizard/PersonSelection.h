#pragma once
// The persons and values of one batch, apart from any window: the unit's
// candidates as the candidate list shows them, the order of a person list,
// the allowance grades of the selected persons, the adjustment values
// looked up per grade and item, and the SelectedPersons list handed to the
// grid compiler. The wizard's pages 2 and 3 and the batch without windows
// build their outputs with these.

#include "host/NamedList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TGetCodeClass;
namespace db {
class Connection;
}

// One row of a person list: the eight columns of the wizard's person grids.
struct TCandidate
{
    QString Order;           // display order GGU002001
    QString Department;      // department name GGU002002
    QString Name;            // GGU002003
    QString PersonId;        // SSSS002
    QString WageTypeName;    // name of the wage type code
    QString DepartmentOrder; // GGU009001
    QString WageType;        // wage type code GGU002013
    QString Grade;           // allowance grade GGU004010 at the start date
};

// What a selection hands to the grid compiler (a successful Finish of the
// wizard, or a batch described without windows); the receiver owns it.
struct TBatchSelection
{
    QString StartDate;      // "YYYY-MM-DD"
    QString ReasonCode;     // "00000_GGSSYS008_..."
    QString ChangeBasis;    // trimmed, may be empty
    TNamedList ChosenItems; // "{FieldName}={Caption}"
    TNamedList AdjustValues; // "{GradeCode}.{FieldName}={Value}"
    TNamedList SelectedPersons; // "{PersonId}={Department}", each with a tObj
};

class TPersonSelection
{
public:
    // The code types the candidate list names (wage types, grades).
    static void LoadCodeTypes(TGetCodeClass &codes);
    // The unit's candidates at the start date in query order, texts trimmed,
    // without persons of an empty id or of an id in `leaveOut`. `eachRecord`
    // runs after every record read. The code types must be loaded.
    static std::vector<TCandidate> LoadCandidates(db::Connection &connection, const TGetCodeClass &codes,
                                                  const QString &startDate, const QString &unitId,
                                                  const QStringList &leaveOut = {},
                                                  const std::function<void(int records)> &started = {},
                                                  const std::function<void()> &eachRecord = {});

    // Puts persons in the order of the person grids: department order, then
    // display order, numbers compared as numbers, equal ones kept in turn.
    static void SortPersons(std::vector<TCandidate> &persons);

    // The distinct allowance grades of the persons, sorted without regard to
    // letter case (equal codes collapse).
    static QStringList CollectGrades(const std::vector<QString> &grades);

    // AdjustValues: "{GradeCode}.{FieldName}={Value}" for every item (in
    // ChosenItems order) and, within it, every grade (in gradeList order)
    // that has a value; valueOf gives the value, trimmed, or empty.
    static TNamedList BuildAdjustValues(const TNamedList &chosenItems, const QStringList &gradeList,
                                        const std::function<QString(int item, int grade)> &valueOf);

    // SelectedPersons: "{PersonId}={Department}" with a tObj, in order.
    static TNamedList BuildSelectedPersons(const std::vector<TCandidate> &persons);
};
