// The rank family of the change propagation engine (table GGU004): a rank
// row of the entry kind implies an on-post entry when the person's on-post
// history has none up to that month, and the basis row keeps two rank slots
// in step with the person's two latest qualifying rank rows before July 2006.

#include "engine/uAbnormityClassPub.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "host/HostServices.h"

namespace {

// Table prefix used by value() for the rank lists.
const QString kTable = QStringLiteral("GGU004");
// Compared as text against GGU004001, so rank months must be zero-padded 'yyyy-MM' strings.
const QString kCutoffMonth = QStringLiteral("2006-07");
// A rank row whose GGU004005 equals kEntryKind triggers the implied on-post row; the same code
// becomes that row's GGU003003.
const QString kEntryKind = QStringLiteral("00000_GGSSYS008_003");
// The status given to the implied on-post row. Its class '001' makes LibraryCode return the '_001'
// library for the master.
const QString kEntryStatus = QStringLiteral("00000_GGSSYS003_001001");

// Rank codes that never fill a slot.
const QStringList &excludedCodes()
{
    // Built once, on the first call, as a function-local static.
    static const QStringList codes{
        "00000_GGSSYS009_001002012", "00000_GGSSYS009_002007", "00000_GGSSYS009_003002", "00000_GGSSYS009_004012",
        "00000_GGSSYS009_005015",    "00000_GGSSYS009_006007", "00000_GGSSYS009_007002"};
    return codes;
}

const QString &excludedList()
{
    // The codes are quoted and joined with commas for the 'not GGU004011 in (...)' clauses. The
    // string is built once and shared by every query.
    static const QString list = [] {
        QStringList quoted;
        for (const QString &code : excludedCodes())
            quoted << db::quoted(code);
        return quoted.join(QLatin1Char(','));
    }();
    return list;
}

QString value(const QStringList &list, const char *field)
{
    return TAbnormityClass::GetListValue(list, kTable, QString::fromLatin1(field));
}

// With 'top N', yields the person's latest rank rows, with the sequence breaking ties within a
// month.
const QString kLatestFirst = QStringLiteral(" order by GGU004001 desc ,SSSS003 desc");

} // namespace

// The implied on-post row is added only when the person already has some on-post row but none of
// the entry-like statuses up to this month. A failure to add it returns false before the slots are
// touched.
bool TAbnormityClass::ApplyGGU004Change(const QStringList &oldValues, const QStringList &newValues, int state)
{
    if (state == 1 || state == 2) {
        if (value(newValues, "GGU004005") == kEntryKind) {
            const QString month = value(newValues, "GGU004001");
            const QString personId = value(newValues, "SSSS002");
            if (HasOnPostRecord(personId) && !HasEntryOnPostBefore(personId, month)
                && !InsertEntryOnPost(value(newValues, "SSSS001"), personId, month, kEntryStatus, kEntryKind))
                return false;
        }
        return UpdateRankSlots(newValues, oldValues, state);
    }
    // A deletion passes the old list as both arguments, since the deleted row identifies itself
    // only there.
    if (state == 3)
        return UpdateRankSlots(oldValues, oldValues, state);
    // Any other state changes nothing and reports success.
    return true;
}

bool TAbnormityClass::HasOnPostRecord(const QString &personId)
{
    db::Query any(m_connection, QStringLiteral(" Select top 1 SSSS002 from GGU003  where SSSS002=") + db::quoted(personId));
    return !any.isEmpty();
}

bool TAbnormityClass::HasEntryOnPostBefore(const QString &personId, const QString &month)
{
    // Counts the person's rows dated up to and including the month whose status ends in one of
    // five suffixes. kEntryStatus ends in '1001', so an implied row already inserted counts here.
    db::Query entries(m_connection, QStringLiteral(" Select count(SSSS002) as Number1 from GGU003  where SSSS002=")
                                       + db::quoted(personId) + QStringLiteral(" and GGU003001<=") + db::quoted(month)
                                       + QStringLiteral(" and right(GGU003002,4) in ('1001','1006','1007','1008','1009')"));
    return !entries.isEmpty() && entries.integer(u"Number1") != 0;
}

// True when a row lies later in the history: the same month with a higher sequence, or a later
// month.
bool TAbnormityClass::HasLaterOnPost(const QString &personId, const QString &month, int sequence)
{
    const QString m = db::quoted(month);
    db::Query later(m_connection, QStringLiteral(" Select top 1 SSSS002 from GGU003  where SSSS002=") + db::quoted(personId)
                                     + QStringLiteral(" and (((GGU003001=") + m + QStringLiteral(") and (SSSS003>")
                                     + db::quoted(QString::number(sequence)) + QStringLiteral(")) or (GGU003001>") + m
                                     + QStringLiteral("))"));
    return !later.isEmpty();
}

bool TAbnormityClass::InsertEntryOnPost(const QString &unitId, const QString &personId, const QString &month,
                                        const QString &status, const QString &reason)
{
    const QString now = GetServerNow();
    // The new row's sequence is fetched first, so a same-month row counts as later only if its
    // sequence exceeds the one about to be used.
    const int sequence = GetNextSequence(m_connection, QStringLiteral("GGU003"), personId);
    const bool later = HasLaterOnPost(personId, month, sequence);

    // The 'where 1=2' query returns no rows and serves only as a row shape to append to.
    db::Query row(m_connection, QStringLiteral(" Select top 1 * from GGU003 where 1=2"));
    row.append();
    // The GUID is the person id followed by the sequence, so person 'P01' with sequence 3 gives
    // 'P013'.
    row.setText(u"GUID", personId + QString::number(sequence));
    row.setText(u"SSSS001", unitId);
    row.setText(u"SSSS002", personId);
    row.setInteger(u"SSSS003", sequence);
    row.setInteger(u"SSSS004", 0);
    StampChange(row, now);
    row.setText(u"GGU003001", month);
    row.setText(u"GGU003002", status);
    row.setText(u"GGU003003", reason);
    // Without its row the entry cannot become current: marking the latest
    // row and copying the entry into the person master would leave the
    // master naming a status the history does not hold.
    if (!m_connection.guarded([&] { row.post(); }))
        return false;
    // When a later row exists, the new row is not the latest, so neither the current mark nor the
    // master changes.
    if (later)
        return true;
    QString current;
    // The current value that MarkCurrentRecord reports back is not used here.
    if (!MarkCurrentRecord(QStringLiteral("GGU003"), personId, QStringLiteral("GGU003001"), current))
        return false;
    return UpdatePersonFromEntry(personId, month, status);
}

bool TAbnormityClass::UpdatePersonFromEntry(const QString &personId, const QString &month, const QString &status)
{
    const QString now = GetServerNow();
    const QString library = LibraryCode(status);
    db::Query master(m_connection, QStringLiteral(" Select top 1 * from GGU002 where SSSS002=") + db::quoted(personId));
    // A person without a master row has nothing to follow the entry.
    if (master.isEmpty())
        return true;
    // The version is advanced and the change stamped before the fields are set, and all of it goes
    // out in one guarded post.
    EditNextVersion(master);
    StampChange(master, now);
    master.setText(u"GGU002011", status);
    master.setText(u"GGU002012", month);
    master.setText(u"SSSS011", library);
    return m_connection.guarded([&] { master.post(); });
}

// ---------------------------------------------------------------------------
// Rank slots

int TAbnormityClass::RankYearCount(const QString &personId, const QString &month)
{
    // For example, month '2001-03' with 18 period months from then on: YearsOfMonths gives 1 plus
    // 1 (since 6 > 5), that is 2, so the count is 2007 - 2001 - 2 = 4.
    return 2007 - TextToInteger(month.left(4)) - CountGGU019Years(personId, month, QString());
}

// Code and month are trimmed. An empty month gives 0 years without querying the periods.
TAbnormityClass::TRankSlot TAbnormityClass::RankSlotOf(const db::Query &row, const QString &personId)
{
    TRankSlot slot;
    slot.Code = row.text(u"GGU004011").trimmed();
    slot.Month = row.text(u"GGU004001").trimmed();
    slot.Years = slot.Month.isEmpty() ? 0 : RankYearCount(personId, slot.Month);
    return slot;
}

// All six slot columns are written together, so a default TRankSlot clears whichever slot it
// fills.
bool TAbnormityClass::WriteRankSlots(const QString &personId, const QString &unitId, const TRankSlot &first,
                                     const TRankSlot &second)
{
    db::Query basis = OpenBasisRow(personId, false);
    return WriteBasisRow(basis, personId, unitId, false, [&](db::Query &row) {
        row.setText(u"GZU012006", first.Code);
        row.setText(u"GZU012010", first.Month);
        row.setNumber(u"GZU012007", first.Years);
        row.setText(u"GZU012008", second.Code);
        row.setText(u"GZU012011", second.Month);
        row.setNumber(u"GZU012009", second.Years);
    });
}

// The row is identified by values. oldValues is read only for a modification's old month.
bool TAbnormityClass::UpdateRankSlots(const QStringList &values, const QStringList &oldValues, int state)
{
    const QString personId = value(values, "SSSS002");
    const QString unitId = value(values, "SSSS001");
    const QString person = db::quoted(personId);
    const QString seq = SequenceLiteral(value(values, "SSSS003"));
    const QString guid = db::quoted(value(values, "GUID"));
    const QString month = value(values, "GGU004001");
    const QString code = value(values, "GGU004011");
    // %1 is filled with 2 when looking for rows ahead of this one, and with 1 for the single
    // previous row.
    const QString qualifying = QStringLiteral(" Select top %1 * from GGU004  where SSSS002=");
    // A row with an excluded code never takes a slot; it leaves the slots as
    // a row moved past July 2006 does.
    const bool qualifies = month < kCutoffMonth && !excludedCodes().contains(code.trimmed());

    // An insert that cannot take a slot leaves the slots unchanged.
    if (state == 1 && !qualifies)
        return true;
    if ((state == 1 || state == 2) && qualifies) {
        // A modification orders the later rows by GGU004009 instead of by month. That order
        // decides which single later row fills the first slot below.
        const QString order = state == 2 ? QStringLiteral(" order by GGU004009 desc ,SSSS003 desc") : kLatestFirst;
        const QString m = db::quoted(month);
        db::Query later(m_connection, qualifying.arg(2) + person
                                         + QStringLiteral(" and GGU004001<'2006-07' and (not GGU004011 in (")
                                         + excludedList() + QStringLiteral(")) and ((GGU004001>") + m
                                         + QStringLiteral(") or ((GGU004001=") + m + QStringLiteral(") and (SSSS003>")
                                         + seq + QStringLiteral("))) and GUID<>") + guid + order);
        // The slots hold only the two latest qualifying rows, so two or more rows ahead push this
        // one out.
        if (later.rowCount() >= 2)
            return true;  // third or lower
        const TRankSlot own{code, month, RankYearCount(personId, month)};
        // With no row ahead, this row takes the first slot, and the latest other qualifying row,
        // or an empty slot, takes the second.
        if (later.isEmpty()) {
            db::Query previous(m_connection, qualifying.arg(1) + person
                                                + QStringLiteral(" and GGU004001<'2006-07' and (not GGU004011 in (")
                                                + excludedList() + QStringLiteral(")) and GUID<>") + guid + kLatestFirst);
            return WriteRankSlots(personId, unitId, own, previous.isEmpty() ? TRankSlot{} : RankSlotOf(previous, personId));
        }
        // Exactly one row ahead: that row takes the first slot and this row the second.
        later.first();
        return WriteRankSlots(personId, unitId, RankSlotOf(later, personId), own);
    }

    // The row leaves the window: rebuild both slots when it held one.
    const QString oldMonth = state == 2 ? value(oldValues, "GGU004001") : month;
    // Reached by a deletion, or by a modification where the row no longer qualifies. A row whose
    // old month was already from July 2006 on never held a slot.
    if (!(oldMonth < kCutoffMonth))
        return true;
    const QString om = db::quoted(oldMonth);
    // This uses the sequence from values, which for a modification is the new list's sequence
    // placed against the old month.
    db::Query laterThanOld(m_connection, qualifying.arg(2) + person
                                            + QStringLiteral(" and GGU004001<'2006-07' and ((GGU004001>") + om
                                            + QStringLiteral(") or ((GGU004001=") + om + QStringLiteral(") and (SSSS003>")
                                            + seq + QStringLiteral("))) and (not GGU004011 in (") + excludedList()
                                            + QStringLiteral("))") + kLatestFirst);
    // Two or more qualifying rows ahead of the old place mean the row held no slot, so nothing
    // changes.
    if (laterThanOld.rowCount() > 1)
        return true;
    // Both slots are rebuilt from the two latest qualifying rows other than this one. A missing
    // row leaves its slot default.
    db::Query twoLatest(m_connection, qualifying.arg(2) + person + QStringLiteral(" and GGU004001<'2006-07' and GUID<>")
                                         + guid + QStringLiteral(" and (not GGU004011 in (") + excludedList()
                                         + QStringLiteral("))") + kLatestFirst);
    TRankSlot first, second;
    twoLatest.first();
    if (!twoLatest.eof()) {
        first = RankSlotOf(twoLatest, personId);
        twoLatest.next();
        if (!twoLatest.eof())
            second = RankSlotOf(twoLatest, personId);
    }
    return WriteRankSlots(personId, unitId, first, second);
}
