// Recalculation of an after row: formula columns through the database's own
// arithmetic, then the increase column.

#include "batch/uGridOppClassPub_Jt.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "db/ReadsAhead.h"
#include "grid/SheetModel.h"
#include "host/FieldDefinitions.h"

#include <cmath>
#include <exception>

namespace {

const QString kTable = QStringLiteral("GZU009");

bool isOperator(QChar ch)
{
    switch (ch.unicode()) {
    case u'(': case u')': case u'+': case u'-': case u'*': case u'/':
        return true;
    default:
        return false;
    }
}

} // namespace

bool TGridCompileClass_Jt::ChangedCell(int row, int column, QString &newValue, const TFieldObj *&definition)
{
    // Only after rows.
    const int nameColumn = ColumnIndex(QString(), QStringLiteral("NAME"));
    if (nameColumn < 0)
        return false;
    const auto *info = Sheet.objectAs<TRyCellInfoObj>(row, nameColumn);
    if (!info || info->RowKind != rkAfter)
        return false;
    // Only columns of the allowance table.
    const TFieldObj *d = ColumnDefinition(column);
    if (!d || d->TableCode != kTable)
        return false;
    definition = d;
    const QString oldValue = storedValue(row, column);
    newValue = Sheet.text(row, column).trimmed();
    if (d->DataKind == dkDate && QString(newValue).remove(QLatin1Char('-')).trimmed().isEmpty()) {
        // An untouched date mask counts as no date.
        newValue.clear();
        Sheet.setText(row, column, QString());
    }
    // A coded or Yes/No cell shows a name; its value is the stored one.
    if (d->DataKind == dkCode || d->DataKind == dkYesNo)
        newValue = oldValue;
    return oldValue != newValue;
}

void TGridCompileClass_Jt::CellChanging(int oldRow, int oldColumn, int, int, bool &)
{
    QString newValue;
    const TFieldObj *d = nullptr;
    if (!ChangedCell(oldRow, oldColumn, newValue, d))
        return;
    if (d->DataKind == dkInteger || d->DataKind == dkDecimal)
        RecalculateRows({oldRow}, true);
    if (auto *value = CellValue(oldRow, oldColumn))
        value->Value = newValue;
}

void TGridCompileClass_Jt::RecalculateRow(int row)
{
    RecalculateRows({row}, false);
}

void TGridCompileClass_Jt::RecalculateRows(const std::vector<int> &rows, bool withIncrease)
{
    // The rows before the first that failed go on; the failure kept is the
    // one of the earliest row, each row's steps taken in their order.
    size_t failedAt = rows.size();
    std::exception_ptr failure;
    const auto fail = [&](size_t i) {
        if (i < failedAt) {
            failedAt = i;
            failure = std::current_exception();
        }
    };
    // Answers of a column not taken after a failure are not kept.
    db::ReadsAhead readsAhead(Connection);
    for (const int column : m_formulaColumns) {
        const TFieldObj *d = ColumnDefinition(column);
        std::vector<QString> expressions(rows.size()), statements(rows.size());
        QStringList ahead;
        for (size_t i = 0; i < failedAt; ++i) {
            try {
                expressions[i] = SubstituteOperands(d ? d->Formula : QString(), rows[i]);
                if (!expressions[i].isEmpty()) {
                    statements[i] = QStringLiteral("Select ") + expressions[i] + QStringLiteral(" as AA");
                    ahead << statements[i];
                }
            } catch (...) {
                fail(i);
            }
        }
        if (ahead.size() > 1 && readsAhead.canSendAhead())
            readsAhead.sendAhead(ahead);
        for (size_t i = 0; i < failedAt; ++i) {
            QString result;
            if (!statements[i].isEmpty()) {
                // One statement per formula and row; nothing is cached, so
                // the engine's arithmetic (whole-number division included)
                // decides.
                try {
                    try {
                        db::Query query(Connection, statements[i]);
                        result = query.text(u"AA").trimmed();
                    } catch (const db::DbError &e) {
                        // A division by zero or a broken formula: the
                        // operator learns which column's formula it was.
                        throw db::DbError(QStringLiteral("%1（%2）：%3")
                                              .arg(d ? d->Caption : QString(), expressions[i], e.text()));
                    }
                } catch (...) {
                    fail(i);
                    continue;
                }
                if (db::isPlainNumber(result) && result.toDouble() == 0)
                    result.clear();
            }
            setStoredText(rows[i], column, result);
        }
    }
    if (withIncrease) {
        for (size_t i = 0; i < failedAt; ++i) {
            try {
                ApplyIncreaseRule(rows[i]);
            } catch (...) {
                fail(i);
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

const std::vector<TGridCompileClass_Jt::FormulaPiece> &TGridCompileClass_Jt::parsedFormula(const QString &formula) const
{
    if (auto it = m_parsedFormulas.constFind(formula); it != m_parsedFormulas.cend())
        return *it;
    // Operator characters split the operands; blanks are dropped. An operand
    // "{Table}.{Field}" names a column of the table, one without "." a
    // window's own column.
    std::vector<FormulaPiece> pieces;
    QString current;
    const auto operand = [&] {
        if (current.isEmpty())
            return;
        const qsizetype dot = current.indexOf(QLatin1Char('.'));
        const QString table = dot < 0 ? QString() : current.left(dot);
        const QString field = dot < 0 ? current : current.mid(dot + 1);
        pieces.push_back({QChar(), ColumnIndex(table, field), current});
        current.clear();
    };
    for (const QChar ch : formula.trimmed()) {
        if (isOperator(ch)) {
            operand();
            pieces.push_back({ch, -1, {}});
        } else if (ch != QLatin1Char(' ')) {
            current += ch;
        }
    }
    operand();
    return *m_parsedFormulas.insert(formula, std::move(pieces));
}

QString TGridCompileClass_Jt::SubstituteOperands(const QString &formula, int row) const
{
    QString result;
    for (const FormulaPiece &piece : parsedFormula(formula)) {
        if (!piece.op.isNull()) {
            result += piece.op;
            continue;
        }
        // The text of the cell the operand names; "0" when it is empty or no
        // column has that name. A text that is not a plain number would be
        // executed as part of the statement, so it ends the recalculation; a
        // negative number is bracketed, as "a--5" would read as a comment.
        const TFieldObj *d = piece.column < 0 ? nullptr : ColumnDefinition(piece.column);
        const QString text =
            piece.column < 0 ? QString() : plainNumberText(Sheet.text(row, piece.column), d ? d->Caption : piece.operand);
        if (text.isEmpty()) {
            result += QLatin1Char('0');
        } else if (text.startsWith(QLatin1Char('-'))) {
            result += QLatin1Char('(') + text + QLatin1Char(')');
        } else {
            result += text;
        }
    }
    return result;
}

void TGridCompileClass_Jt::ApplyIncreaseRule(int row)
{
    const int c13 = ColumnIndex(kTable, QStringLiteral("GZU009013"));
    if (c13 < 0)
        return;
    const int c14 = ColumnIndex(kTable, QStringLiteral("GZU009014"));
    if (c14 < 0)
        return;
    const TFieldObj *d = ColumnDefinition(c14);
    const QString caption = d ? d->Caption : QString();
    // Empty counts as 0.
    const double after = plainNumberText(Sheet.text(row, c14), caption).toDouble();
    const TRyCellInfoObj *info = RowInfo(row);
    const QString beforeText = info && info->UpdatesRecord ? info->PredecessorTotal : Sheet.text(row - 1, c14);
    const double before = plainNumberText(beforeText, caption).toDouble();
    const double diff = after - before;
    // After differs from the difference only when Before is not 0.
    QString text;
    if (after != diff && diff > 0)
        text = QString::number(qint64(std::round(diff)));
    setStoredText(row, c13, text);
}
