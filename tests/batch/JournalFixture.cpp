/*
 * Builds the journal tests' starting data and one saved batch. fill() creates the host schema and
 * dictionary, writes allowance records for P1, P2 and P4 (P3 gets none), then marks each person's
 * latest record current. saveBatch() lays out the small sheet, builds a compiler on it, gives it a
 * start date, reason, basis, two chosen items and three grade amounts, then loads and computes the
 * persons and hands everything to TBatchRoad::Save. The returned SavedBatch owns both the grid and
 * the compiler, because the compiler holds only a raw pointer to the grid.
 */
#include "tests/batch/JournalFixture.h"

#include "batch/uGridOppClassPub_Jt.h"
#include "db/Connection.h"
#include "grid/SheetGrid.h"
#include "host/PlugContext.h"
#include "tools/hostdb/HostDb.h"

namespace journalfixture {

using namespace hostdb;
using namespace sheetfixture;

// P1: a record of 2009 and one of 2011 following it; the batch adds one
// between them. P2: a record of 2009 and one of the start date and reason,
// which the batch updates; it holds a NULL and an empty text. P3: nothing
// yet. P4: a record of 2009.
void fill(db::Connection &c)
{
    // The tables must exist before the dictionary rows and the records can be inserted.
    createSchema(c);
    fillDictionary(c);
    insert(c, allowance(QStringLiteral("P1"), 1, QStringLiteral("2009-01-01"), kReasonManual)
                  .set(u"GZU009021", 300)
                  .set(u"GZU009014", 300));
    // SSSS008 names P11 as the record this one follows, so the two P1 records form a chain for the
    // batch's new record to enter.
    insert(c, allowance(QStringLiteral("P1"), 2, QStringLiteral("2011-01-01"), kReasonManual)
                  .set(u"SSSS008", "P11")
                  .set(u"GZU009021", 700)
                  .set(u"GZU009014", 700)
                  .set(u"GZU009013", 400));
    // P2's older record precedes the one below, so after the update P2 still has a record earlier
    // than the start date.
    insert(c, allowance(QStringLiteral("P2"), 1, QStringLiteral("2009-01-01"), kReasonManual).set(u"GZU009014", 100));
    // Same date (kStart) and same reason (kReasonStandard) as saveBatch uses, so the batch updates
    // this row instead of adding one. Its version SSSS004 is 4, so an update should store 5.
    // GZU009019 holds an empty text, and GZU009024 is a column the batch never chooses.
    insert(c, allowance(QStringLiteral("P2"), 2, kStart, kReasonStandard)
                  .set(u"SSSS008", "P21")
                  .set(u"GZU009021", 200)
                  .set(u"GZU009014", 200)
                  .set(u"GZU009013", 100)
                  .set(u"GZU009020", "旧说明")
                  .set(u"GZU009019", "")
                  .set(u"GZU009024", 77.25)
                  .set(u"SSSS004", 4)
                  .set(u"SSSS012", "2010-10-02"));
    // P4 has only a 2009 record, so the batch adds P4's record after it with nothing following.
    insert(c, allowance(QStringLiteral("P4"), 1, QStringLiteral("2009-01-01"), kReasonManual).set(u"GZU009014", 50));
    // Each person's latest record is current, as the host keeps them.
    TGridCompileClass_Jt::UpdateCurrentFlags(c, kUnitId);
}

// Defaulted here rather than in the header, which only forward-declares SheetGrid and
// TGridCompileClass_Jt; a unique_ptr needs the complete types where it is destroyed or moved.
SavedBatch::SavedBatch() = default;
SavedBatch::SavedBatch(SavedBatch &&) noexcept = default;
SavedBatch::~SavedBatch() = default;

SavedBatch saveBatch(db::Connection &c, const TNamedList &persons, const QString &start, bool keep)
{
    // The members are filled one by one; the grid must be laid out before the compiler receives
    // its pointer.
    SavedBatch b;
    b.grid = std::make_unique<SheetGrid>();
    layOut(*b.grid);
    // 0 and 4 are the header row and the last fixed column, the same values the window gives its
    // compiler (formShowConfiguresTheSheet checks them).
    b.compiler = std::make_unique<TGridCompileClass_Jt>(c, kUnitId, QStringLiteral("op1"), b.grid.get(), 0, 4,
                                                        QStringLiteral("变动前"), QStringLiteral("变动后"), DbKindJet);
    TGridCompileClass_Jt &g = *b.compiler;
    // Every person loaded below is read as of this date.
    g.StartDate = start;
    g.ReasonCode = kReasonStandard;
    g.ChangeBasis = QStringLiteral("依据'1'");
    g.ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    g.ChosenItems.append(QStringLiteral("GZU009023"), QStringLiteral("交通补贴"));
    // Amounts are keyed "{grade}.{field}" and stored as text. Grade B gets no 交通补贴 entry, so only
    // its 岗位津贴 is set.
    g.AdjustValues.append(kGradeA + QStringLiteral(".GZU009021"), QStringLiteral("500"));
    g.AdjustValues.append(kGradeA + QStringLiteral(".GZU009023"), QStringLiteral("80"));
    g.AdjustValues.append(kGradeB + QStringLiteral(".GZU009021"), QStringLiteral("450"));
    // Loading has to come before computing, and computing before the save; each step takes the
    // person count.
    g.LoadPersons(persons, start);
    g.ComputeAdjustments(persons.count());
    // keep=false asks Save to roll back. The outcome is returned, so tests can check both the kept
    // and the undone path.
    b.outcome = TBatchRoad::Save(c, g, persons.count(), keep);
    return b;
}

TNamedList firstBatch()
{
    // Two persons per department and per grade, listed in department order.
    return selection({{"P1", "张三", "办公室", kGradeA},
                      {"P2", "李四", "办公室", kGradeA},
                      {"P3", "王五", "财务科", kGradeB},
                      {"P4", "赵六", "财务科", kGradeB}});
}


} // namespace journalfixture
