/*
 * Reads field definitions from tables S003 and S004 into an ordered TFieldList that owns its
 * TFieldObj entries, reorders entries, and lays a list out as sheet columns. Type and format codes
 * become kinds by reading their last three characters as an integer. LoadFieldDefinitions fills
 * the list row by row, MoveListEntry shifts one entry through neighbour exchanges, and
 * SetUpGridColumns copies each definition onto its header cell, so the sheet's objects stay valid
 * after the list changes or is destroyed.
 */
#include "host/FieldDefinitions.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "grid/SheetModel.h"

#include <algorithm>
#include <utility>

namespace {

// The integer value of a text as the host's StrToInt reads it: leading
// blanks, an optional sign, then decimal digits or "$"/"0x" and hex digits.
int strToInt(const QString &text)
{
    // Only spaces are skipped, so a leading tab makes the parse fail. Example: " -$1A" skips one
    // blank, takes the sign, switches to base 16 and returns -(1*16+10) = -26.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < text.size() && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // When nothing follows the sign or prefix (an empty text, a lone "-", "$" or "0x"), ok starts
    // false, the loop never runs and the throw below fires.
    bool ok = i < text.size();
    qint64 value = 0;
    for (; ok && i < text.size(); ++i) {
        // Each character is read as a hex digit and then checked against the base, so "12A" fails
        // in base 10 because 'A' reads as 10. value may grow past a failure, but the throw
        // discards it.
        const int digit = QStringView(text).mid(i, 1).toInt(&ok, 16);
        ok = ok && digit < base;
        value = value * base + digit;
    }
    if (!ok)
        throw TConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int(negative ? -value : value);
}

int lastThree(const QString &code)
{
    // Only the last three characters count, so "GGSSYS004" gives "004", which is 4. A code shorter
    // than three characters is read whole.
    return strToInt(code.right(3));
}

} // namespace

TConversionError::TConversionError(const QString &text)
    : std::runtime_error(text.toStdString())
    , m_text(text)
{
}

quint8 DataKindOfTypeCode(const QString &typeCode)
{
    // Unmapped numbers return 0, which is also dkText, so an unknown type reads as text. The
    // numbers do not follow enum order: 5 gives dkCode (value 5), but 4 gives dkDate (value 3).
    switch (lastThree(typeCode)) {
    case 1: return dkText;
    case 2: return dkInteger;
    case 3: return dkDecimal;
    case 4: return dkDate;
    case 5: return dkCode;
    case 6: return dkTreeCode;
    case 7: return dkYesNo;
    case 8: return dkMemo;
    case 9: return dkFormula;
    case 10: return dkPicture;
    case 11: return dkNumeric;
    case 12: return dkBinary;
    default: return 0;
    }
}

quint8 FormatKindOfFormatCode(const QString &formatCode)
{
    // Each result from 0 to 9 appears exactly once, so code 1 and every unmapped number both give
    // 0.
    switch (lastThree(formatCode)) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 6: return 8;
    case 7: return 9;
    case 8: return 6;
    case 9: return 5;
    case 10: return 7;
    default: return 0;
    }
}

int DefaultWidthOfCodeType(const QString &codeType)
{
    // These are exact, case-sensitive matches. Every other code type gets 0, which
    // SetUpGridColumns turns into a width taken from the caption.
    if (codeType == QLatin1String("GGSSYS008"))
        return 90;
    if (codeType == QLatin1String("GGSSYS019") || codeType == QLatin1String("GGSSYS009")
        || codeType == QLatin1String("GGSSYS018") || codeType == QLatin1String("GGSSYS047"))
        return 110;
    return 0;
}

// ---- the definition list ---------------------------------------------------

QStringList TFieldList::keys() const
{
    QStringList out;
    out.reserve(count());
    for (const Entry &e : m_entries)
        out << e.key;
    return out;
}

int TFieldList::indexOf(const QString &key) const
{
    // This is a linear scan. append never rejects duplicates, so when keys repeat the first match
    // wins.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TFieldObj *TFieldList::find(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? nullptr : object(i);
}

std::unique_ptr<TFieldObj> MakeFieldObj(const FieldSpec &spec)
{
    auto d = std::make_unique<TFieldObj>();
    d->TableCode = spec.table;
    d->FieldCode = spec.field;
    d->Caption = spec.caption;
    d->DataKind = spec.dataKind;
    d->Visible = spec.visible;
    d->Width = spec.width;
    d->CodeType = spec.codeType;
    d->Plain = spec.plain;
    return d;
}

int TFieldList::append(std::unique_ptr<TFieldObj> object)
{
    const QString key = object->ColumnKey();
    return append(key, std::move(object));
}

int TFieldList::append(const QString &key, std::unique_ptr<TFieldObj> object)
{
    // Nothing here checks for duplicate or empty keys. The returned index stays meaningful only
    // until the next exchange or clear.
    m_entries.push_back({key, std::move(object)});
    return count() - 1;
}

void TFieldList::exchange(int a, int b)
{
    // at() throws std::out_of_range for any index outside the list, including negative ones, and
    // the list is then left unchanged.
    std::swap(m_entries.at(std::size_t(a)), m_entries.at(std::size_t(b)));
}

// ---- LoadFieldDefinitions ----------------------------------------------------

void LoadFieldDefinitions(db::Connection &connection, const QStringList &requests, int dbKind, bool append,
                          std::unique_ptr<TFieldList> &result)
{
    // A null result is always created, even when append is set. An existing list keeps its entries
    // only when append is true.
    if (!result)
        result = std::make_unique<TFieldList>();
    else if (!append)
        result->clear();

    for (const QString &request : requests) {
        // Only the first "=" splits the request. A request without one uses the whole text as the
        // table and an empty subsystem.
        const qsizetype eq = request.indexOf(QLatin1Char('='));
        const QString table = eq < 0 ? request : request.left(eq);
        const QString subsystem = eq < 0 ? QString() : request.mid(eq + 1);
        QString sql = QStringLiteral(" Select * from S003,S004  where S003001=S004002  and S003002=S004003"
                                     " and S003001=%1 and S004001=%2 and S004002=%1")
                          .arg(db::quoted(table), db::quoted(subsystem));
        // Any other dbKind adds no order by clause, so the row order is whatever the database
        // returns.
        if (dbKind == 1)
            sql += QStringLiteral(" order by S003025 desc ,S003013");
        else if (dbKind == 2)
            sql += QStringLiteral(" order by S003025 ,S003013");

        db::Query q(connection, sql);
        for (q.first(); !q.eof(); q.next()) {
            auto d = std::make_unique<TFieldObj>();
            d->TableCode = q.text(u"S003001").trimmed();
            d->FieldCode = q.text(u"S003002").trimmed();
            d->Caption = q.text(u"S003004").trimmed();
            d->TypeCode = q.text(u"S003003").trimmed();
            d->DataKind = DataKindOfTypeCode(d->TypeCode);
            d->MaxLength = q.text(u"S003005").trimmed();
            d->Decimals = q.text(u"S003006").trimmed();
            // After loading, Decimals is never empty.
            if (d->Decimals.isEmpty())
                d->Decimals = QStringLiteral("0");
            d->CodeType = q.text(u"S003009").trimmed();
            d->NotWritten = q.boolean(u"S003011");
            d->Plain = q.boolean(u"S003014");
            d->FormatCode = q.text(u"S003007").trimmed();
            d->FormatKind = FormatKindOfFormatCode(d->FormatCode);
            d->Attr008 = q.text(u"S003008").trimmed();
            d->Attr023 = q.text(u"S003023").trimmed();
            d->DisplayOrder = q.text(u"S003013").trimmed();
            d->SubsystemFlags = q.text(u"S004004");
            // S004004 is read untrimmed, so a leading blank before "0" keeps the column visible.
            // An empty S004004 leaves S003025 alone to decide.
            d->Visible = q.boolean(u"S003025") && !d->SubsystemFlags.startsWith(QLatin1Char('0'));
            d->Attr016 = q.text(u"S003016").trimmed();
            d->Attr017 = q.text(u"S003017").trimmed();
            d->Attr015 = q.text(u"S003015").trimmed();
            d->Attr018 = q.boolean(u"S003018");
            d->Formula = q.text(u"S003020").trimmed();
            // Width comes only from the code type and never from a database column.
            d->Width = DefaultWidthOfCodeType(d->CodeType);
            d->Attr026 = q.boolean(u"S003026");
            d->Attr027 = q.text(u"S003027").trimmed();
            d->Attr028 = q.boolean(u"S003028");
            d->Attr029 = q.boolean(u"S003029");
            result->append(std::move(d));
        }
    }
}

// ---- MoveListEntry -----------------------------------------------------------

namespace {

template<class Exchange>
void moveEntry(int index, int position, int count, Exchange exchange)
{
    // Positions are 1-based. A position of 0 or less, a position above the count, or a missing key
    // (index -1) changes nothing.
    if (position > count || index < 0)
        return;
    const int target = position - 1;
    if (target < 0)
        return;
    // Only one of the two loops runs. Starting from A,B,C,D, moving A to position 3 exchanges 0-1
    // then 1-2 and gives B,C,A,D. Moving D to position 1 exchanges 3-2, 2-1 and 1-0 and gives
    // D,A,B,C.
    for (int i = index; i < target; ++i)
        exchange(i, i + 1);
    for (int i = index; i > target; --i)
        exchange(i, i - 1);
}

} // namespace

void MoveListEntry(const QString &key, int position, TFieldList &list)
{
    moveEntry(list.indexOf(key), position, list.count(),
                                      [&](int a, int b) { list.exchange(a, b); });
}

void MoveListEntry(const QString &key, int position, QStringList &list)
{
    qsizetype index = -1;
    // This takes the first case-insensitive match, the same rule TFieldList::indexOf follows.
    for (qsizetype i = 0; i < list.size() && index < 0; ++i)
        if (list.at(i).compare(key, Qt::CaseInsensitive) == 0)
            index = i;
    moveEntry(int(index), position, int(list.size()),
                                       [&](int a, int b) { list.swapItemsAt(a, b); });
}

// ---- SetUpGridColumns ----------------------------------------------------------

void SetUpGridColumns(SheetModel &sheet, const TFieldList &list, int fixedColumns, int headerRow, bool markNotPlain,
                      bool markInRed, const CaptionWidth &captionWidth)
{
    sheet.beginBatch();
    sheet.clear();
    sheet.setColumnCount(list.count());
    // This leaves one data row below the header and makes rows 0 to headerRow fixed. With
    // headerRow 0 the sheet has two rows, one of them fixed.
    sheet.setRowCount(headerRow + 2);
    sheet.setFixedRows(headerRow + 1);
    // setFixedColumns is called only when at least one column would remain unfixed.
    if (fixedColumns < list.count())
        sheet.setFixedColumns(fixedColumns);

    for (int i = 0; i < list.count(); ++i) {
        const TFieldObj &d = *list.object(i);
        // Each header cell gets its own copy, so later edits to the list's objects do not reach
        // the sheet.
        sheet.setObject(headerRow, i, std::make_unique<TFieldObj>(d));

        // The "* " prefix appears only when markNotPlain is on, the definition is not Plain and
        // markInRed is off. With markInRed the caption keeps its plain text and is coloured red
        // instead.
        if (!markNotPlain || d.Plain || markInRed)
            sheet.setText(headerRow, i, d.Caption);
        else
            sheet.setText(headerRow, i, QStringLiteral("* ") + d.Caption);
        if (markNotPlain && markInRed && !d.Plain)
            sheet.setForeground(headerRow, i, Qt::red);

        int width = 0;
        // Hidden columns get width 0. Width 0 measures the caption, so a caption 60 pixels wide
        // gives 80. Width -1 gives 0. Any other value is used as pixels, and std::max clamps other
        // negative values to 0.
        if (d.Visible) {
            if (d.Width == 0)
                width = captionWidth(d.Caption) + 20;
            else if (d.Width == -1)
                width = 0;
            else
                width = d.Width;
        }
        sheet.setColumnWidth(i, std::max(0, width));
    }
    sheet.endBatch();
}
