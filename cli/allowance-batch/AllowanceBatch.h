#pragma once
// TAllowanceBatch: runs a batch file unit by unit along the road the
// windows take: the candidates of the unit at the start date, the persons
// the file names among them, the admission checks, the values per grade,
// the sheet loaded and computed by the grid compiler, and the save in a
// transaction of its own, kept (save) or rolled back (preview). A unit that
// fails is rolled back and reported; the next one goes on.

#include "report/ReviewSheet.h"

#include <QString>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class SheetModel;
class TBatchFile;
class TGridCompileClass_Jt;
namespace db {
class Connection;
}

// What one unit of a batch came to.
struct TUnitOutcome
{
    enum class Status {
        Previewed, // computed and saved inside a transaction rolled back
        Saved,     // committed
        Nothing,   // no person to change
        Failed,    // rolled back
    };
    QString Unit;
    Status State = Status::Nothing;
    QString Message; // why it failed, or why there was nothing to do
    int Candidates = 0;
    struct Refusal
    {
        QString PersonId;
        QString Name;
        QString Text;
    };
    std::vector<Refusal> Refused;
    struct Person
    {
        QString PersonId;
        QString Name;
        QString Department;
        bool Updates = false; // updates the record of the start date and reason
    };
    std::vector<Person> Persons;   // the persons saved (or that a save would keep)
    QStringList GradesWithoutValue; // grades of selected persons the file gives no value for
    ReviewSheet::Sums Sums;
    qint64 JournalId = 0; // the unit's entry in the batch journal, once saved
    // The loaded sheet, kept for the review file when asked.
    std::unique_ptr<SheetModel> Sheet;
    std::unique_ptr<TGridCompileClass_Jt> Compiler;
    ReviewSheetContext Context;

    TUnitOutcome();
    ~TUnitOutcome();
    TUnitOutcome(TUnitOutcome &&) noexcept;
    TUnitOutcome &operator=(TUnitOutcome &&) noexcept;
};

class TAllowanceBatch
{
public:
    struct Options
    {
        bool Save = false;       // commit each unit; otherwise roll back
        bool Strict = false;     // refused persons (or grades without a value) fail their unit
        bool KeepSheets = false; // keep each unit's sheet for the review file
    };

    TAllowanceBatch(db::Connection &connection, int dbKind, const QString &userId, const TBatchFile &file,
                    const Options &options);

    // Called when a unit starts, for progress reports.
    std::function<void(const QString &unit, int index, int count)> UnitStarted;

    // Runs every unit of the file in order.
    std::vector<TUnitOutcome> Run();
    // Person ids named in the file that were a candidate in no unit.
    const QStringList &NotCandidates() const { return m_notCandidates; }

private:
    TUnitOutcome runUnit(const QString &unit, QSet<QString> &matched);

    db::Connection &m_connection;
    int m_dbKind;
    QString m_userId;
    const TBatchFile &m_file;
    Options m_options;
    QStringList m_notCandidates;
};
