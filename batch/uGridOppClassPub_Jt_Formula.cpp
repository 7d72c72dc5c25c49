// Recalculation of an after row: formula columns through the database's own
// arithmetic, then the increase column.

#include "batch/uGridOppClassPub_Jt.h"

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

// A number read from a cell; empty counts as 0. Anything but a plain decimal
// number is a conversion error naming the column.
double cellNumber(const QString &text, const TFieldObj *d)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    if (!db::isPlainNumber(t))
        throw TConversionError(QStringLiteral("'%1' is not a valid floating point value (%2)")
                                   .arg(t, d ? d->Caption : QString()));
    return t.toDouble();
}

} // namespace

void TGridCompileClass_Jt::CellChanging(int oldRow, int oldColumn, int, int, bool &)
{
    // 1. Only after rows.
    const int nameColumn = ColumnIndex(QString(), QStringLiteral("NAME"));
    if (nameColumn < 0)
        return;
    const auto *info = Grid->sheet().objectAs<TRyCellInfoObj>(oldRow, nameColumn);
    if (!info || info->RowKind != rkAfter)
        return;
    // 2. Only columns of the allowance table.
    const TFieldObj *d = ColumnDefinition(oldColumn);
    if (!d || d->TableCode != kTable)
        return;
    // 3.-5.
    const QString oldValue = storedValue(oldRow, oldColumn);
    QString newValue = Grid->text(oldRow, oldColumn).trimmed();
    if (d->DataKind == dkDate && QString(newValue).remove(QLatin1Char('-')).trimmed().isEmpty()) {
        // An untouched date mask counts as no date.
        newValue.clear();
        Grid->setText(oldRow, oldColumn, QString());
    }
    if (d->DataKind == dkCode)
        newValue = oldValue;
    // 6.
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
    for (const QString &key : std::as_const(FormulaKeys)) {
        const qsizetype eq = key.indexOf(QLatin1Char('='));
        const int column = ColumnIndex(key.left(eq), key.mid(eq + 1));
        if (column < 0)
            continue;
        const TFieldObj *d = ColumnDefinition(column);
        const QString expression = SubstituteOperands(d ? d->Formula : QString(), row);
        if (expression.isEmpty()) {
            Grid->setText(row, column, QString());
        } else {
            // One statement per formula and row; nothing is cached, so the
            // engine's arithmetic (whole-number division included) decides.
            db::Query query(Connection, QStringLiteral("Select ") + expression + QStringLiteral(" as AA"));
            const QString result = query.text(u"AA").trimmed();
            const bool zero = result.isEmpty() || (db::isPlainNumber(result) && result.toDouble() == 0);
            Grid->setText(row, column, zero ? QString() : result);
        }
        if (auto *value = CellValue(row, column))
            value->Value = Grid->text(row, column);
    }
}

QString TGridCompileClass_Jt::SubstituteOperands(const QString &formula, int row) const
{
    // The value of one operand: the text of the cell it names, "0" when the
    // cell is empty or no column has that name. A text that is not a plain
    // number would be executed as part of the statement, so it ends the
    // recalculation; a negative number is bracketed, as "a--5" would read
    // as a comment.
    const auto operandValue = [&](const QString &operand) -> QString {
        const qsizetype dot = operand.indexOf(QLatin1Char('.'));
        const QString table = dot < 0 ? QString() : operand.left(dot);
        const QString field = dot < 0 ? operand : operand.mid(dot + 1);
        const int column = ColumnIndex(table, field);
        if (column < 0)
            return QStringLiteral("0");
        const QString text = Grid->text(row, column).trimmed();
        if (text.isEmpty())
            return QStringLiteral("0");
        if (!db::isPlainNumber(text))
            throw TConversionError(QStringLiteral("'%1' is not a valid floating point value (%2)")
                                       .arg(text, ColumnDefinition(column) ? ColumnDefinition(column)->Caption
                                                                           : operand));
        return text.startsWith(QLatin1Char('-')) ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    };

    QString result;
    QString current;
    for (const QChar ch : formula.trimmed()) {
        if (!isOperator(ch)) {
            if (ch != QLatin1Char(' '))
                current += ch;
            continue;
        }
        if (!current.isEmpty())
            result += operandValue(current);
        result += ch;
        current.clear();
    }
    if (!current.isEmpty())
        result += operandValue(current);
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
    const double after = cellNumber(Grid->text(row, c14), d);
    const double before = cellNumber(Grid->text(row - 1, c14), d);
    const double diff = after - before;
    // After differs from the difference only when Before is not 0.
    QString text;
    if (after != diff && diff > 0)
        text = QString::number(qint64(std::round(diff)));
    Grid->setText(row, c13, text);
    if (auto *value = CellValue(row, c13))
        value->Value = text;
}
