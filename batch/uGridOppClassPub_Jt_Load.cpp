// Loading the persons of a selection into before/after row pairs under
// department rows, and computing the after rows from the batch's values.

#include "batch/uGridOppClassPub_Jt.h"

#include "batch/RecordReads.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/ReadsAhead.h"
#include "grid/SheetModel.h"
#include "host/FieldDefinitions.h"
#include "host/GetCodeClass.h"
#include "ui/ProgressDisplay.h"
#include "ui/ProgressSteps.h"
#include "wizard/tObj.h"

#include <algorithm>

namespace {

const QString kTable = QStringLiteral("GZU009");
const QString kStateNew = QStringLiteral("00000_GGSSYS002_001");
const QString kRemark = QStringLiteral("手工批量调整以下津补贴项：");
// Persons whose reads travel together, where the connection sends reads
// ahead: a round trip per block instead of one per person.
constexpr int kReadBlock = 500;

struct DepartmentRun
{
    QString department;
    TBmShorInfoObj seq;
};

// Per column of the sheet, what the load does with it; worked out once per
// load instead of once per person.
struct LoadColumn
{
    int column = 0;
    const TFieldObj *definition = nullptr;
    bool isPersonId = false; // RYID
    bool greyInAfter = false;
    bool fromRecord = false; // a GZU009 column
};

} // namespace

void TGridCompileClass_Jt::LoadPersons(const TNamedList &selectedPersons, const QString &startDate)
{
    const int total = selectedPersons.count();
    const QString totalText = QString::number(total);

    // The progress display, shown before the first query.
    ProgressSteps progress(progressDisplay(), total,
                           QStringLiteral("正在加载参与津补贴批量维护的人员:共 ") + totalText + QStringLiteral(" 人 "));

    // No notification (nor repainting) until the sheet is complete.
    UpdateLock lock(*this);

    // The department nodes of the previous load.
    for (const QString &row : std::as_const(NodeRows))
        if (Sheet.isNode(row.toInt()))
            Sheet.removeNode(row.toInt());
    NodeRows.clear();

    const int orderColumn = ColumnIndex(QString(), QStringLiteral("ORDER"));
    const int nameColumn = ColumnIndex(QString(), QStringLiteral("NAME"));
    const int flagColumn = ColumnIndex(QString(), QStringLiteral("RECORDFLAG"));
    const int shortColumn = ColumnIndex(QString(), QStringLiteral("SHORT"));

    std::vector<LoadColumn> columns;
    for (int c = 0; c < Sheet.columnCount(); ++c) {
        const TFieldObj *d = ColumnDefinition(c);
        if (!d)
            continue;
        LoadColumn lc;
        lc.column = c;
        lc.definition = d;
        lc.isPersonId = d->FieldCode == QLatin1String("RYID");
        lc.greyInAfter = d->FieldCode == QLatin1String("GZU009004") || d->FieldCode == QLatin1String("GZU009014")
                         || d->FieldCode == QLatin1String("GZU009013") || d->FieldCode == QLatin1String("GZU009005");
        lc.fromRecord = d->TableCode == kTable;
        if (lc.isPersonId || lc.greyInAfter || lc.fromRecord)
            columns.push_back(lc);
    }

    int seq = 0;
    int count = 0;
    int firstSeq = 1;
    QString dept;
    std::vector<DepartmentRun> departments;

    const auto personOf = [&](int i) {
        const tObj *person = selectedPersons.objectAs<tObj>(i);
        return person ? person->PersonId : selectedPersons.name(i);
    };
    // Where the connection can, one read answers a block of persons: the
    // load writes nothing, so each answers as it would on its own.
    db::ReadsAhead readsAhead(Connection);

    // One pair per person.
    for (int i = 0; i < total; ++i) {
        if (i % kReadBlock == 0 && readsAhead.canReadInBlocks()) {
            QStringList block;
            for (int k = i; k < std::min(total, i + kReadBlock); ++k)
                block << personOf(k);
            readsAhead.readInBlocks({recordreads::latestReads(block, startDate)});
        }
        const tObj *person = selectedPersons.objectAs<tObj>(i);
        const QString personId = personOf(i);
        db::Query record(Connection, recordreads::latestStatement(personId, startDate));
        const bool hasRecord = !record.isEmpty();
        ++count;
        const QString department = selectedPersons.valueAt(i);
        if (department != dept && !dept.isEmpty()) {
            departments.push_back({dept, {firstSeq, seq}});
            firstSeq = seq + 1;
        }

        if (Sheet.rowCount() != HeaderRow + 2)
            Sheet.appendRow();
        Sheet.appendRow();
        const int after = Sheet.rowCount() - 1;
        const int before = after - 1;

        Sheet.setRowBackground(before, SheetGrey);
        const QString countText = QStringLiteral("\r\n") + QString::number(count);
        const QString nameText = QStringLiteral("\r\n") + (person ? person->Name : QString());
        Sheet.setText(before, orderColumn, countText);
        Sheet.setText(after, orderColumn, countText);
        Sheet.setText(before, nameColumn, nameText);
        Sheet.setText(after, nameColumn, nameText);
        Sheet.setText(before, shortColumn, QString::number(seq + 1));
        Sheet.setText(after, shortColumn, QString::number(seq + 2));
        seq += 2;

        auto beforeInfo = std::make_unique<TRyCellInfoObj>();
        beforeInfo->RowKind = rkBefore;
        auto afterInfo = std::make_unique<TRyCellInfoObj>();
        afterInfo->RowKind = rkAfter;
        afterInfo->PersonId = personId;
        if (person) {
            afterInfo->PersonName = person->Name;
            afterInfo->WageType = person->WageType;
            afterInfo->Grade = person->Grade;
        }
        afterInfo->Department = department;
        Sheet.setText(before, flagColumn, BeforeCaption);
        Sheet.setText(after, flagColumn, AfterCaption);
        dept = afterInfo->Department;
        beforeInfo->SourceGuid = hasRecord ? record.text(u"GUID") : QString();
        beforeInfo->SourceStart = hasRecord ? record.text(u"GZU009004").trimmed() : QString();
        Sheet.setObject(before, nameColumn, std::move(beforeInfo));
        Sheet.setObject(after, nameColumn, std::move(afterInfo));

        for (const LoadColumn &lc : columns) {
            const TFieldObj &d = *lc.definition;
            const int c = lc.column;
            if (lc.isPersonId) {
                Sheet.setText(before, c, personId);
                Sheet.setText(after, c, personId);
            }
            if (lc.greyInAfter)
                Sheet.setBackground(after, c, SheetGrey);
            if (!lc.fromRecord)
                continue;
            const QString value = hasRecord ? record.text(d.FieldCode).trimmed() : QString();
            switch (d.DataKind) {
            case dkCode: {
                const QString name = Codes->GetCodeName(value);
                Sheet.setObject(before, c, std::make_unique<TGridCellObj>(value));
                Sheet.setText(before, c, name);
                if (d.Visible) {
                    Sheet.setObject(after, c, std::make_unique<TGridCellObj>(value));
                    Sheet.setText(after, c, name);
                } else {
                    Sheet.setObject(after, c, std::make_unique<TGridCellObj>());
                }
                break;
            }
            case dkInteger:
            case dkDecimal: {
                Sheet.setObject(before, c, std::make_unique<TGridCellObj>());
                Sheet.setObject(after, c, std::make_unique<TGridCellObj>());
                // Read as a number: a stored text that is none ends the load.
                if (hasRecord && record.number(d.FieldCode) > 0) {
                    Sheet.setText(before, c, value);
                    if (d.Visible)
                        Sheet.setText(after, c, value);
                }
                CellValue(after, c)->Value = Sheet.text(after, c);
                break;
            }
            case dkYesNo: {
                // The cell shows 是/否; its value stays as stored, so that the
                // save writes back the truth the record held.
                const QString shown = yesNoText(value);
                Sheet.setObject(before, c, std::make_unique<TGridCellObj>(value));
                Sheet.setText(before, c, shown);
                if (d.Visible) {
                    Sheet.setObject(after, c, std::make_unique<TGridCellObj>(value));
                    Sheet.setText(after, c, shown);
                } else {
                    Sheet.setObject(after, c, std::make_unique<TGridCellObj>());
                }
                break;
            }
            default:
                Sheet.setObject(before, c, std::make_unique<TGridCellObj>());
                Sheet.setObject(after, c, std::make_unique<TGridCellObj>());
                Sheet.setText(before, c, value);
                if (d.Visible)
                    Sheet.setText(after, c, value);
                CellValue(after, c)->Value = Sheet.text(after, c);
                break;
            }
        }

        progress.step([&](int done) {
            return QStringLiteral("正在加载参与津补贴批量维护的人员:共 ") + totalText + QStringLiteral(" 人,已加载 ")
                   + QString::number(done) + QStringLiteral(" 人");
        });
    }

    if (!dept.isEmpty())
        departments.push_back({dept, {firstSeq, seq}});
    LastRowIndex = int(departments.size()) + Sheet.rowCount() - 1;

    // The department rows, below the pairs until the sort.
    const int visible = VisibleColumnCount();
    for (const DepartmentRun &run : departments) {
        const int r = Sheet.appendRow();
        const QString label = run.department.trimmed();
        auto info = std::make_unique<TRyCellInfoObj>();
        info->RowKind = rkDepartment;
        info->Department = label;
        info->Span = run.seq.LastSeq - run.seq.FirstSeq + 2;
        Sheet.setObject(r, nameColumn, std::move(info));
        Sheet.merge(r, 1, 1, 4);
        if (visible - 5 > 0)
            Sheet.merge(r, 5, 1, visible - 5);
        Sheet.setText(r, 1, label + QStringLiteral("     共[") + QString::number((run.seq.LastSeq - run.seq.FirstSeq + 1) / 2)
                                + QStringLiteral("]人"));
        Sheet.setText(r, shortColumn, QString::number(run.seq.FirstSeq - 0.5, 'f', 1));
    }

    // Every department row above its first person, every after row below
    // its before row.
    Sheet.sortRows(shortColumn, HeaderRow + 1, Sheet.rowCount() - 1);

    // Number and name once per pair; department rows become nodes.
    for (int r = HeaderRow + 1; r < Sheet.rowCount(); ++r) {
        const TRyCellInfoObj *info = RowInfo(r);
        if (!info)
            continue;
        if (info->RowKind == rkBefore) {
            for (int c = 0; c <= 3; ++c)
                Sheet.merge(r, c, 2, 1);
        } else if (info->RowKind == rkDepartment) {
            NodeRows << QString::number(r);
            Sheet.setNode(r, info->Span);
        }
    }
    // The progress window stays for the computation.
}

void TGridCompileClass_Jt::FindUpdatedRecords()
{
    // The after rows whose person has a record of the start date.
    std::vector<int> rows;
    for (int r = HeaderRow + 2; r < Sheet.rowCount(); ++r) {
        TRyCellInfoObj *info = RowInfo(r);
        if (!info || info->RowKind != rkAfter)
            continue;
        info->UpdatesRecord = false;
        info->PredecessorTotal.clear();
        // The record in force at the start date is the latest one dated on
        // or before it: a record of the start date itself exists only when
        // that one is of the start date.
        const TRyCellInfoObj *before = RowInfo(r - 1);
        if (!before || before->SourceStart.isEmpty() || before->SourceStart != StartDate)
            continue;
        rows.push_back(r);
    }
    // Where the connection can, one read answers a block of persons;
    // nothing is written in between.
    db::ReadsAhead readsAhead(Connection);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i % kReadBlock == 0 && readsAhead.canReadInBlocks()) {
            QStringList block;
            for (std::size_t k = i; k < std::min(rows.size(), i + kReadBlock); ++k)
                block << RowInfo(rows[k])->PersonId;
            readsAhead.readInBlocks({recordreads::updatedReads(block, StartDate, ReasonCode)});
        }
        TRyCellInfoObj *info = RowInfo(rows[i]);
        // The record the save will update, as the save looks it up, with
        // the amount of the record it follows.
        db::Query q(Connection, recordreads::updatedStatement(info->PersonId, StartDate, ReasonCode));
        if (q.isEmpty())
            continue;
        info->UpdatesRecord = true;
        info->PredecessorTotal = q.text(u"PREVIOUSTOTAL").trimmed();
    }
}

void TGridCompileClass_Jt::ComputeAdjustments(int count)
{
    kit::ProgressDisplay *display = progressDisplay();
    const QString totalText = QString::number(count);
    ProgressSteps progress(display, count,
                           QStringLiteral("正在计算参与津补贴批量维护的人员:共 ") + totalText + QStringLiteral(" 人 "));

    {
        UpdateLock lock(*this);
        FindUpdatedRecords();

        // The chosen items that have a column, and the remark naming them,
        // are the same for every row.
        struct Item
        {
            QString foldedField;
            int column;
        };
        std::vector<Item> items;
        QString captions;
        int triggerColumn = -1;
        for (const TNamedList::Entry &entry : ChosenItems) {
            const int c = ColumnIndex(kTable, entry.name);
            if (c < 0)
                continue;
            items.push_back({entry.name.toCaseFolded(), c});
            captions = captions.isEmpty() ? entry.value : captions + QLatin1Char(',') + entry.value;
            // The recalculation starts from the last chosen item that is a
            // number: started from a text item it would leave the totals
            // and the increase at the values of the record before.
            const TFieldObj *d = ColumnDefinition(c);
            if (d && (d->DataKind == dkInteger || d->DataKind == dkDecimal))
                triggerColumn = c;
        }
        const QString remark = kRemark + captions;
        const int remarkColumn = ColumnIndex(kTable, QStringLiteral("SSSS022"));
        const int startColumn = ColumnIndex(kTable, QStringLiteral("GZU009004"));
        const int reasonColumn = ColumnIndex(kTable, QStringLiteral("GZU009005"));
        const int basisColumn = ColumnIndex(kTable, QStringLiteral("GZU009006"));
        const int stateColumn = ColumnIndex(kTable, QStringLiteral("SSSS009"));
        const QString reasonName = Codes->GetCodeName(ReasonCode);
        const QString basisName = Codes->GetCodeName(ChangeBasis);
        const QString stateName = Codes->GetCodeName(kStateNew);
        // The values by name, letter case ignored, the first of a name counting.
        QHash<QString, QString> adjustValues;
        for (const TNamedList::Entry &entry : AdjustValues)
            if (const QString name = entry.name.toCaseFolded(); !adjustValues.contains(name))
                adjustValues.insert(name, entry.value);

        // Every after row, in blocks: the values of a block first, then the
        // recalculation its trigger starts, whose formula statements go out
        // together where the connection can send reads ahead. Rows do not
        // read each other, so each ends as it would on its own.
        std::vector<int> afterRows;
        for (int r = HeaderRow + 1; r < Sheet.rowCount(); ++r) {
            const TRyCellInfoObj *info = RowInfo(r);
            if (info && info->RowKind == rkAfter)
                afterRows.push_back(r);
        }
        for (size_t b = 0; b < afterRows.size(); b += kReadBlock) {
            const size_t e = std::min(afterRows.size(), b + kReadBlock);
            struct Moved
            {
                int row;
                QString newValue;
            };
            std::vector<Moved> moved;
            std::vector<int> recalculated;
            for (size_t i = b; i < e; ++i) {
                const int r = afterRows[i];
                const TRyCellInfoObj *info = RowInfo(r);
                const QString gradePrefix = (info->Grade + QLatin1Char('.')).toCaseFolded();
                for (const Item &item : items)
                    setStoredText(r, item.column, adjustValues.value(gradePrefix + item.foldedField));
                setStoredText(r, remarkColumn, remark);
                setStoredText(r, startColumn, StartDate);
                setStoredText(r, reasonColumn, reasonName, ReasonCode);
                setStoredText(r, basisColumn, basisName, ChangeBasis);
                setStoredText(r, stateColumn, stateName, kStateNew);
                if (triggerColumn >= 0) {
                    // A stored value that differs from any text makes the
                    // move off the cell recalculate the row.
                    if (TGridCellObj *stored = CellValue(r, triggerColumn))
                        stored->Value = QStringLiteral("-1000");
                    QString newValue;
                    const TFieldObj *d = nullptr;
                    if (ChangedCell(r, triggerColumn, newValue, d)) {
                        if (d->DataKind == dkInteger || d->DataKind == dkDecimal)
                            recalculated.push_back(r);
                        moved.push_back({r, newValue});
                    }
                }
            }
            RecalculateRows(recalculated, true);
            for (const Moved &m : moved)
                if (auto *value = CellValue(m.row, triggerColumn))
                    value->Value = m.newValue;
            for (size_t i = b; i < e; ++i) {
                const int r = afterRows[i];
                // A coded trigger keeps its stored value through the move;
                // in every case it ends as the cell's text.
                if (triggerColumn >= 0) {
                    TGridCellObj *stored = CellValue(r, triggerColumn);
                    if (stored && stored->Value == QLatin1String("-1000"))
                        stored->Value = Sheet.text(r, triggerColumn);
                }
                progress.step([&](int done) {
                    return QStringLiteral("正在计算参与津补贴批量维护的人员:共 ") + totalText
                           + QStringLiteral(" 人,已计算 ") + QString::number(done) + QStringLiteral(" 人");
                });
            }
        }

        if (m_view && Sheet.rowCount() > HeaderRow + 1)
            m_view->setCurrentCell(HeaderRow + 1,
                                   m_view->currentColumn() < 0 ? LastFixedColumn + 1 : m_view->currentColumn());
        if (display)
            display->hideProgress();
    }
    // Repainting resumes as the lock goes.
}
