#pragma once
// A small allowance table for the tests of the batch journal and its undo:
// four persons whose records a batch adds between others, updates (a row
// holding a NULL and an empty text), or adds as their first; and a batch
// saved through the road the windows and the command take.

#include "batch/BatchRoad.h"
#include "host/NamedList.h"

#include "tests/batch/SheetFixture.h"

#include <QString>

#include <memory>

class SheetGrid;
class TGridCompileClass_Jt;
namespace db {
class Connection;
}

namespace journalfixture {

// The host schema and dictionary with the four persons' records; each
// person's latest record current.
void fill(db::Connection &c);

// A batch saved on `c` by operator op1: 工资调标 at `start`, 岗位津贴 500 for
// grade A, 450 for grade B, 交通补贴 80 for grade A; kept or rolled back.
struct SavedBatch
{
    std::unique_ptr<SheetGrid> grid;
    std::unique_ptr<TGridCompileClass_Jt> compiler;
    TBatchRoad::SaveOutcome outcome;
    SavedBatch();
    SavedBatch(SavedBatch &&) noexcept;
    ~SavedBatch();
};
SavedBatch saveBatch(db::Connection &c, const TNamedList &persons, const QString &start = sheetfixture::kStart,
                     bool keep = true);

// P1 and P2 of grade A, P3 and P4 of grade B.
TNamedList firstBatch();

} // namespace journalfixture
