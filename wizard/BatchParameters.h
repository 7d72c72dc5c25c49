#pragma once
// The parameters of one batch and their checks, apart from any window: the
// three change reasons, the reading of the start-of-pay date with the
// module's own messages, the allowance items a batch may change, the whole
// numbers the value grid takes and the terms of a name search. The wizard's
// pages and the batch without windows decide with these, so that a rule
// changes once.

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

// Change reason attached to each entry of the reason combo.
struct TBdyyObj
{
    QString Code;
    QString Caption;
};

// Allowance item attached to each node of the item tree (the root's field
// name is empty).
struct TTzFieldObj
{
    QString FieldName;
    QString Caption;
    // The column's size in the field dictionary: digits in all and of them
    // decimals; 0 length when the dictionary sets none.
    int Length = 0;
    int Decimals = 0;
};

class TBatchParameters
{
public:
    // The reasons a batch may carry, in the order offered; the first is the
    // one preselected.
    static const std::vector<TBdyyObj> &Reasons();

    // Why a typed start date is refused.
    enum class DateFault { None, Empty, Invalid, TooEarly };
    // Reads the start date as typed (blanks and "-" separators; blanks
    // stand for places not typed). With no fault, startDate is the date as
    // "YYYY-MM-DD".
    static DateFault ReadStartDate(const QString &typed, QString &startDate);
    // The message the operator gets for a refused date.
    static QString DateFaultMessage(DateFault fault);
    // The first start date a batch may have.
    static QDate EarliestStart() { return QDate(2006, 7, 1); }

    // The allowance items a batch may change, in the order offered, trimmed.
    static std::vector<TTzFieldObj> AllowanceItems(db::Connection &connection);
    // The length the field dictionary gives the basis column GZU009006, 0
    // when it gives none.
    static int BasisLength(db::Connection &connection);

    // The messages of a batch without items, persons or values.
    static QString NoItemsMessage();
    static QString NoPersonsMessage();
    static QString NoValuesMessage();
    // The message for a value that is not a whole number.
    static QString NotWholeNumberMessage(const QString &grade, const QString &item, const QString &value);
};

// Reads "Y-M-D" (blanks around the parts allowed); an invalid date when the
// text is not a calendar date, or its year has more than four digits or its
// month or day more than two (no column holds such a date).
QDate readYearMonthDay(const QString &text);

// True for a whole number as the value grid takes it: an optional "-"
// followed by digits.
bool isWholeNumber(const QString &text);

// The terms of a comma-delimited text, as a name search of the person lists
// takes them: "," and blanks separate terms, a term may be enclosed in
// double quotes (a doubled quote inside stands for one), a "," at the very
// end adds an empty term.
QStringList commaTextTerms(const QString &text);
