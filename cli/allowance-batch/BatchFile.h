#pragma once
// TBatchFile: one batch of allowance changes as an administrator describes
// it in a JSON file, for one unit or many: the units, the change reason, the
// start-of-pay date, the basis, the allowance items, the value of each item
// per allowance grade and the persons. Reading checks the file's form;
// resolving checks its names against the database (reasons, items, grades,
// units, departments, persons) with the rules the wizard applies. Every
// fault is a TBatchFileError naming the key and the value at fault.

#include "host/NamedList.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace db {
class Connection;
}

class TBatchFileError : public std::runtime_error
{
public:
    // key: the key at fault ("values.科员.岗位津贴"), empty for the file as a
    // whole; value: the value as written.
    TBatchFileError(QString key, QString value, QString message);
    const QString &key() const { return m_key; }
    const QString &value() const { return m_value; }
    const QString &message() const { return m_message; }

private:
    QString m_key;
    QString m_value;
    QString m_message;
};

class TBatchFile
{
public:
    // Reads and checks the file's form. Throws TBatchFileError.
    static TBatchFile Read(const QString &path);

    // Resolves the names of the file against the database. Throws
    // TBatchFileError; a database error reaches the caller.
    void Resolve(db::Connection &connection);

    enum class PersonsKind { All, Ids, Departments };

    // As written.
    QString Path;
    bool AllUnits = false;
    QStringList UnitIds;
    QString ReasonText;
    QString StartDateText;
    QString Basis;
    QStringList ItemTexts;
    // grade as written -> item as written -> whole number as text, in the
    // file's order.
    QList<QPair<QString, QList<QPair<QString, QString>>>> Values;
    PersonsKind Persons = PersonsKind::All;
    QStringList PersonIds;
    QStringList Departments;

    // Resolved.
    QString ReasonCode;
    QString StartDate;          // "YYYY-MM-DD"
    TNamedList ChosenItems;     // "{FieldName}={Caption}", in the order the module offers them
    QStringList Units;          // the units the batch runs for, in order
    // Lower-case grade code -> field name -> value.
    QHash<QString, QHash<QString, QString>> GradeValues;
    // Names of grade codes, for messages.
    QHash<QString, QString> GradeNames;

    // The value of an item for a grade, empty when the file gives none.
    QString ValueOf(const QString &gradeCode, const QString &fieldName) const;
};
