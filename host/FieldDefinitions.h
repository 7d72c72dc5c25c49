#pragma once
// Field definitions: the host's description of a table column
// (definition table S003, subsystem lists S004) read into TFieldObj, the
// definition list that carries them, and the three helpers that read,
// reorder and lay out such lists: LoadFieldDefinitions, MoveListEntry and
// SetUpGridColumns. The layout works on a sheet without windows; its form
// for a grid on screen is built with the grid (FieldDefinitions_Grid.cpp).

#include "grid/CellObject.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace db {
class Connection;
}
class SheetGrid;
class SheetModel;

// DataKind values: how the sheet, the save and the find dialog
// treat a column.
enum TDataKind : quint8 {
    dkText = 0,
    dkInteger = 1,
    dkDecimal = 2,
    dkDate = 3,
    dkYesNo = 4,
    dkCode = 5,
    dkMemo = 6,
    dkTreeCode = 7,
    dkFormula = 8,
    dkPicture = 9,
    dkBinary = 10,
    dkNumeric = 11,
};

// One column's definition. Copies travel to the header cells of the grids
// (SetUpGridColumns), so it is a cell object.
class TFieldObj : public CellObject
{
public:
    QString TableCode;      // S003001
    QString FieldCode;      // S003002
    QString Caption;        // S003004
    QString TypeCode;       // S003003
    quint8 DataKind = 0;    // from TypeCode
    QString MaxLength;      // S003005
    QString Decimals;       // S003006, "0" when empty
    QString CodeType;       // S003009
    bool NotWritten = false; // S003011
    bool Plain = false;     // S003014
    QString FormatCode;     // S003007
    quint8 FormatKind = 0;  // from FormatCode
    QString Attr008;        // S003008
    QString Attr023;        // S003023
    QString DisplayOrder;   // S003013
    bool Visible = false;   // S003025, false when S004004 starts with "0"
    QString Attr016;        // S003016
    QString Attr017;        // S003017
    QString Attr015;        // S003015
    bool Attr018 = false;   // S003018
    QString Formula;        // S003020
    int Width = 0;          // 0: caption width + 20, -1: zero width, else pixels
    bool Attr026 = false;   // S003026
    QString Attr027;        // S003027
    bool Attr028 = false;   // S003028
    QString Reserved;       // never filled
    bool Attr029 = false;   // S003029
    QString SubsystemFlags; // S004004, untrimmed

    // "{TableCode}={FieldCode}"
    QString ColumnKey() const { return TableCode + QLatin1Char('=') + FieldCode; }
};

// What a column made by a window or a test (rather than read from S003)
// sets; every other attribute keeps TFieldObj's default.
struct FieldSpec
{
    QString table{};
    QString field{};
    QString caption{};
    quint8 dataKind = dkText;
    bool visible = true;
    int width = 0;
    QString codeType{};
    bool plain = true;
};

// The one way to make such a column's definition.
std::unique_ptr<TFieldObj> MakeFieldObj(const FieldSpec &spec);

// The conversion error of a type or format code whose last three characters
// are not an integer: the text names the offending characters.
class TConversionError : public std::runtime_error
{
public:
    explicit TConversionError(const QString &text);
    const QString &text() const noexcept { return m_text; }

private:
    QString m_text;
};

// The type and format maps: the integer value of the last three characters of a
// type or format code, mapped to its kind (0 for numbers outside the map).
// Throw TConversionError when those characters are not an integer.
quint8 DataKindOfTypeCode(const QString &typeCode);
quint8 FormatKindOfFormatCode(const QString &formatCode);
// The starting Width of a definition of that code type: 90 for the change
// reason, 110 for the grade, rank, region class and work region lists, else 0.
int DefaultWidthOfCodeType(const QString &codeType);

// A definition list: entries "{TableCode}={FieldCode}" (an empty table part
// for a window's own columns), each with its TFieldObj. Keys are found
// without regard to letter case, as the host's string lists find them.
// The list owns its objects (the builder of a list keeps the list).
class TFieldList
{
public:
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const QString &key(int index) const { return m_entries.at(std::size_t(index)).key; }
    TFieldObj *object(int index) const { return m_entries.at(std::size_t(index)).object.get(); }
    QStringList keys() const;

    // Index of the entry whose whole text is `key`, or -1.
    int indexOf(const QString &key) const;
    // The object of the entry `key`, or nullptr.
    TFieldObj *find(const QString &key) const;

    // Appends "{TableCode}={FieldCode}" of the object, or `key` when given.
    int append(std::unique_ptr<TFieldObj> object);
    int append(const QString &key, std::unique_ptr<TFieldObj> object);
    void exchange(int a, int b);
    void clear() { m_entries.clear(); }

private:
    struct Entry
    {
        QString key;
        std::unique_ptr<TFieldObj> object;
    };
    std::vector<Entry> m_entries;
};

// Reads the definitions of every request "{TableCode}={SubsystemCode}", in
// order, into `result` (created when absent, cleared first unless `append`).
// DbKind 1 and 2 order by S003025 (set first) and S003013. A type or format
// code that is not an integer stops the reading with TConversionError, the
// definitions read so far staying in `result`; database errors go to the
// caller as db::DbError.
void LoadFieldDefinitions(db::Connection &connection, const QStringList &requests, int dbKind, bool append,
                          std::unique_ptr<TFieldList> &result);

// Moves the entry whose whole text equals `key` to the 1-based `position`
// by neighbour exchanges, keeping the order of the other entries. Nothing
// happens for a position beyond the count or a key that is not there.
void MoveListEntry(const QString &key, int position, TFieldList &list);
void MoveListEntry(const QString &key, int position, QStringList &list);

// The pixels a column's caption takes, as the sheet's columns are sized.
using CaptionWidth = std::function<int(const QString &caption)>;

// One sheet column per entry, in list order: clears the sheet, sizes it to
// the list (header row + 2 rows, header row + 1 fixed rows, `fixedColumns`
// fixed columns when fewer than the columns), attaches a copy of each
// definition to its header cell, writes the headers (marking definitions
// that are not Plain with "* " or, with markInRed, in red) and sets the
// widths (captionWidth of the caption + 20 for Width 0).
void SetUpGridColumns(SheetModel &sheet, const TFieldList &list, int fixedColumns, int headerRow, bool markNotPlain,
                      bool markInRed, const CaptionWidth &captionWidth);
// The same on the sheet of a grid, its repaints held, the captions measured
// in the grid's font (GridCaptionWidth).
void SetUpGridColumns(SheetGrid &grid, const TFieldList &list, int fixedColumns, int headerRow, bool markNotPlain,
                      bool markInRed);
CaptionWidth GridCaptionWidth(const SheetGrid &grid);
