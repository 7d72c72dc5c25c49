// Recalculation of an after row: formula columns through the database's own
// arithmetic, then the increase column.

#include "batch/uGridOppClassPub_Jt.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "host/FieldDefinitions.h"

#include <cmath>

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

void TGridCompileClass_Jt::CellChanging(int oldRow, int oldColumn, int, int, bool &)
{
    // Only after rows.
    const int nameColumn = ColumnIndex(QString(), QStringLiteral("NAME"));
    if (nameColumn < 0)
        return;
    const auto *info = Grid->sheet().objectAs<TRyCellInfoObj>(oldRow, nameColumn);
    if (!info || info->RowKind != rkAfter)
        return;
    // Only columns of the allowance table.
    const TFieldObj *d = ColumnDefinition(oldColumn);
    if (!d || d->TableCode != kTable)
        return;
    const QString oldValue = storedValue(oldRow, oldColumn);
    QString newValue = Grid->text(oldRow, oldColumn).trimmed();
    if (d->DataKind == dkDate && QString(newValue).remove(QLatin1Char('-')).trimmed().isEmpty()) {
        // An untouched date mask counts as no date.
        newValue.clear();
        Grid->setText(oldRow, oldColumn, QString());
    }
    // A coded or Yes/No cell shows a name; its value is the stored one.
    if (d->DataKind == dkCode || d->DataKind == dkYesNo)
        newValue = oldValue;
    if (oldValue == newValue)
        return;
    if (d->DataKind == dkInteger || d->DataKind == dkDecimal) {
        RecalculateRow(oldRow);
        ApplyIncreaseRule(oldRow);
    }
    if (auto *value = CellValue(oldRow, oldColumn))
        value->Value = newValue;
}

void TGridCompileClass_Jt::RecalculateRow(int row)
{
    for (const int column : formulaColumns_) {
        const TFieldObj *d = ColumnDefinition(column);
        const QString expression = SubstituteOperands(d ? d->Formula : QString(), row);
        QString result;
        if (!expression.isEmpty()) {
            // One statement per formula and row; nothing is cached, so the
            // engine's arithmetic (whole-number division included) decides.
            try {
                db::Query query(Connection, QStringLiteral("Select ") + expression + QStringLiteral(" as AA"));
                result = query.text(u"AA").trimmed();
            } catch (const db::DbError &e) {
                // A division by zero or a broken formula: the operator
                // learns which column's formula it was.
                throw db::DbError(QStringLiteral("%1（%2）：%3").arg(d ? d->Caption : QString(), expression, e.text()));
            }
            if (db::isPlainNumber(result) && result.toDouble() == 0)
                result.clear();
        }
        setStoredText(row, column, result);
    }
}

const std::vector<TGridCompileClass_Jt::FormulaPiece> &TGridCompileClass_Jt::parsedFormula(const QString &formula) const
{
    if (auto it = parsedFormulas_.constFind(formula); it != parsedFormulas_.cend())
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
    return *parsedFormulas_.insert(formula, std::move(pieces));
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
            piece.column < 0 ? QString() : plainNumberText(Grid->text(row, piece.column), d ? d->Caption : piece.operand);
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
    const double after = plainNumberText(Grid->text(row, c14), caption).toDouble();
    const TRyCellInfoObj *info = RowInfo(row);
    const QString beforeText = info && info->UpdatesRecord ? info->PredecessorTotal : Grid->text(row - 1, c14);
    const double before = plainNumberText(beforeText, caption).toDouble();
    const double diff = after - before;
    // After differs from the difference only when Before is not 0.
    QString text;
    if (after != diff && diff > 0)
        text = QString::number(qint64(std::round(diff)));
    setStoredText(row, c13, text);
}
