// The on-post family of the change propagation engine (table GGU003): which
// change makes another row the person's current status, the question the
// user confirms when the person changes library, and the person master that
// follows the current row.

#include "engine/uAbnormityClassPub.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"

#include <stdexcept>

namespace {

// Table prefix that value() and position() put before field names.
const QString kTable = QStringLiteral("GGU003");

// The three questions are placed in the caller's prompt only alongside the codes that signal a
// library class change: 2 for an insert, 2 or 4 for a modification, and 6 for a deletion.
const QString kInsertQuestion =
    QStringLiteral("新增的在岗情况,将作为该人员当前的在岗情况,同时会引起该人员转库,是否保存?");
const QString kModifyQuestion =
    QStringLiteral("更改的在岗情况将作为当前的在岗情况,同时会引起该人员转库,是否保存?");
const QString kDeleteQuestion = QStringLiteral(
    "删除所选在岗情况后,将会以删除后最新的在岗情况作为当前在岗情况,同时会引起该人员转库,是否删除?");

QString value(const QStringList &list, const char *field)
{
    return TAbnormityClass::GetListValue(list, kTable, QString::fromLatin1(field));
}

// Position of a named entry, for reading the other list at the same place.
qsizetype position(const QStringList &list, const char *field)
{
    // An entry matches when the text before its first '=' equals 'GGU003.<field>', ignoring case.
    // The first match wins, and -1 means no entry has that name.
    const QString name = kTable + QLatin1Char('.') + QString::fromLatin1(field);
    for (qsizetype i = 0; i < list.size(); ++i) {
        // An entry without '=' can never match and is skipped.
        const qsizetype eq = list[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(list[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The value of the entry at a position of the list; the old list of a
// modification is read where the new list has the field.
QString valueAt(const QStringList &list, qsizetype i)
{
    // A field that is missing from the new list reads as empty text from the old list.
    if (i < 0)
        return {};
    // The old list must be at least as long as the position found in the new list; a shorter old
    // list throws std::out_of_range instead of returning empty text.
    if (i >= list.size())
        throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(i).toStdString());
    const qsizetype eq = list[i].indexOf(QLatin1Char('='));
    // Only the first '=' splits the entry, so 'GGU003.X=a=b' yields 'a=b'.
    return eq < 0 ? QString() : list[i].mid(eq + 1);
}

// The person's rows after the position (date, sequence), as SQL condition.
QString laterThan(const QString &date, const QString &sequence)
{
    // The date and sequence are pasted in as given, so callers pass an already quoted date and a
    // sequence literal. For date D and sequence 4, this matches rows dated after D, or dated D
    // with a sequence above 4.
    return QStringLiteral("(    ( GGU003001>") + date + QStringLiteral(") or ( ( GGU003001=") + date
         + QStringLiteral(" ) and ( SSSS003>") + sequence + QStringLiteral(")))");
}

// The mirror of laterThan: rows dated before D, or dated D with a lower sequence.
QString earlierThan(const QString &date, const QString &sequence)
{
    return QStringLiteral("(    ( GGU003001<") + date + QStringLiteral(") or ( ( GGU003001=") + date
         + QStringLiteral(" ) and ( SSSS003<") + sequence + QStringLiteral(")))");
}

// Combined with 'top 1', this order yields the person's latest row, with the sequence breaking
// ties within a day.
const QString kLatestFirst = QStringLiteral(" order by GGU003001 desc,SSSS003 desc");

} // namespace

// Takes the last six characters, then the first three of those. For example,
// '00000_GGSSYS003_002001' gives '002001' and then '002'. An empty status gives an empty class.
QString TAbnormityClass::LibraryClass(const QString &status)
{
    return status.right(6).left(3);
}

// Class '002' converts to 2 and maps to the code ending in '_002'. A class outside 1 to 5,
// including an empty one, yields empty text.
QString TAbnormityClass::LibraryCode(const QString &status)
{
    switch (TextToInteger(LibraryClass(status))) {
    case 1:
        return QStringLiteral("00000_GGSSYS001_001");
    case 2:
        return QStringLiteral("00000_GGSSYS001_002");
    case 3:
        return QStringLiteral("00000_GGSSYS001_003");
    case 4:
        return QStringLiteral("00000_GGSSYS001_004");
    case 5:
        return QStringLiteral("00000_GGSSYS001_005");
    default:
        return {};
    }
}

// Returns 1 when the person master stays as it is. Otherwise the new row becomes current: code 2
// means its library class differs from the latest stored row's class and sets the prompt, and code
// 3 means the class stays the same.
int TAbnormityClass::ClassifyOnPostInsert(const QStringList &newValues, QString &prompt)
{
    // Cleared first, so every code except 2 leaves the prompt empty.
    prompt.clear();
    const QString person = db::quoted(value(newValues, "SSSS002"));
    const QString date = db::quoted(value(newValues, "GGU003001"));
    const QString status = value(newValues, "GGU003002");

    if (OpenShared(QStringLiteral(" Select top 1 * from GGU003 where SSSS002=") + person).isEmpty())
        return 1;  // the person's first on-post row
    if (!OpenShared(QStringLiteral(" Select top 1 * from GGU003 where SSSS002=") + person
                    + QStringLiteral(" and GGU003001>") + date + kLatestFirst)
             .isEmpty())
        return 1;  // a later status stays current
    // Dated on or after the latest row: the new row is the latest (a row of
    // the same day gets the higher sequence number).
    const db::Query &latest = OpenShared(QStringLiteral(" Select top 1 * from GGU003 where SSSS002=") + person
                                         + kLatestFirst);
    // The stored status is trimmed before its class is taken, while the listed status is used as
    // it stands.
    if (LibraryClass(latest.text(u"GGU003002").trimmed()) != LibraryClass(status)) {
        prompt = kInsertQuestion;
        return 2;
    }
    return 3;
}

// Codes 1, 2 and 3 have the same meanings as for an insert. Codes 4 and 5 mean another row takes
// over as current, with 4 for a library class change that sets the prompt.
int TAbnormityClass::ClassifyOnPostModify(const QStringList &oldValues, const QStringList &newValues, QString &prompt)
{
    prompt.clear();
    const QString personId = value(newValues, "SSSS002");
    const QString newDate = value(newValues, "GGU003001");
    const QString newStatus = value(newValues, "GGU003002");
    // The old values are read at the positions where the new list holds these fields, so both
    // lists must share one layout.
    const QString oldDate = valueAt(oldValues, position(newValues, "GGU003001"));
    const QString oldStatus = valueAt(oldValues, position(newValues, "GGU003002"));

    // A change that leaves both date and status alone returns 1, even if other fields changed.
    if (newStatus == oldStatus && newDate == oldDate)
        return 1;
    // The old row's SSSS007 flag tells whether the modified row was the current one.
    const bool wasCurrent = TextToBoolean(value(oldValues, "SSSS007"));
    const QString person = db::quoted(personId);
    // Shared by the cases where the modified row itself stays or becomes current: code 2 with the
    // prompt on a class change, otherwise code 3.
    const auto sameRowStaysCurrent = [&] {
        if (LibraryClass(newStatus) != LibraryClass(oldStatus)) {
            prompt = kModifyQuestion;
            return 2;
        }
        return 3;
    };

    if (wasCurrent) {
        // Moving the current row to a later date cannot put another row ahead of it.
        if (newDate > oldDate)
            return sameRowStaysCurrent();
        // Moved back: the latest row between its old and its new place, if
        // any, takes over.
        const QString seq = SequenceLiteral(value(newValues, "SSSS003"));
        // The same sequence bounds both ends of the window, which runs from before the old place
        // to after the new place.
        const db::Query &between = OpenShared(
            QStringLiteral(" Select top 1 *  from GGU003 where SSSS002=") + person + QStringLiteral(" and ")
            + earlierThan(db::quoted(oldDate), seq) + QStringLiteral(" and ") + laterThan(db::quoted(newDate), seq)
            + kLatestFirst);
        // When no row lies between the two places, the moved row is still the latest.
        if (between.isEmpty())
            return sameRowStaysCurrent();
        if (LibraryClass(newStatus) != LibraryClass(between.text(u"GGU003002").trimmed())) {
            prompt = kModifyQuestion;
            return 4;
        }
        return 5;
    }

    // A row that was not current and did not move later stays behind the current row.
    if (newDate <= oldDate)
        return 1;
    const QString seq = SequenceLiteral(value(newValues, "SSSS003"));
    if (!OpenShared(QStringLiteral(" Select top 1 *  from GGU003 where SSSS002=") + person + QStringLiteral(" and ")
                    + laterThan(db::quoted(newDate), seq) + kLatestFirst)
             .isEmpty())
        return 1;  // still behind another row
    // This compares against the stored latest row, which is the row the modified one overtakes.
    const db::Query &latest = OpenShared(QStringLiteral(" Select top 1 *  from GGU003 where SSSS002=") + person
                                         + kLatestFirst);
    if (LibraryClass(newStatus) != LibraryClass(latest.text(u"GGU003002").trimmed())) {
        prompt = kModifyQuestion;
        return 2;
    }
    return 3;
}

// Returns 1 when a later row exists, 6 when the row that takes over differs in library class (and
// sets the prompt), and 7 otherwise.
int TAbnormityClass::ClassifyOnPostDelete(const QStringList &oldValues, QString &prompt)
{
    prompt.clear();
    const QString person = db::quoted(value(oldValues, "SSSS002"));
    const QString date = db::quoted(value(oldValues, "GGU003001"));
    const QString seq = SequenceLiteral(value(oldValues, "SSSS003"));
    const QString status = value(oldValues, "GGU003002");

    if (!OpenShared(QStringLiteral(" Select top 1 *  from GGU003 where SSSS002=") + person + QStringLiteral(" and ")
                    + laterThan(date, seq))
             .isEmpty())
        return 1;  // the deleted row was not the current one
    const db::Query &previous = OpenShared(QStringLiteral(" Select top 1 *  from GGU003 where SSSS002=") + person
                                           + QStringLiteral(" and ") + earlierThan(date, seq) + kLatestFirst);
    // With no earlier row, the previous status is empty and its class is empty. Deleting the last
    // row of a nonempty class therefore asks the question.
    const QString previousStatus = previous.isEmpty() ? QString() : previous.text(u"GGU003002").trimmed();
    if (LibraryClass(status) != LibraryClass(previousStatus)) {
        prompt = kDeleteQuestion;
        return 6;
    }
    return 7;
}

// Code 1 leaves the master alone. Codes 2 and 3 copy the changed row's new date and status. Codes
// 4 to 7 copy from the latest row other than the changed one.
bool TAbnormityClass::ApplyOnPostChange(const QStringList &oldValues, const QStringList &newValues, int changeCode)
{
    QString personId, date, status;
    switch (changeCode) {
    case 1:
        return true;
    case 2:
    case 3:
        // The changed row is the new current one.
        personId = value(newValues, "SSSS002");
        date = value(newValues, "GGU003001");
        status = value(newValues, "GGU003002");
        break;
    case 4:
    case 5:
    case 6:
    case 7: {
        // Another row becomes current: the latest of the others.
        personId = value(oldValues, "SSSS002");
        // When no other row exists, the date and status stay empty, and so does the library code
        // written to the master.
        const db::Query &other = OpenShared(QStringLiteral("Select top 1 * from GGU003 where SSSS002=")
                                            + db::quoted(personId) + QStringLiteral(" and GUID<>")
                                            + db::quoted(value(oldValues, "GUID")) + kLatestFirst
                                            + QLatin1Char(' '));
        if (!other.isEmpty()) {
            date = other.text(u"GGU003001").trimmed();
            status = other.text(u"GGU003002").trimmed();
        }
        break;
    }
    default:
        break;
    }
    return UpdatePersonOnPostStatus(personId, date, status);
}

bool TAbnormityClass::UpdatePersonOnPostStatus(const QString &personId, const QString &date, const QString &status)
{
    // The server time is read once, before the update, and used as its SSSS016 stamp.
    const QString now = GetServerNow();
    const QString library = LibraryCode(status);
    // Every GGU002 row of the person is updated in one statement: SSSS004 goes up by one, SSSS005
    // becomes 0, SSSS013 becomes -1, and user, time, library, date and status are set. A failing
    // statement is caught by guarded() and reported as false.
    return m_connection.guarded([&] {
        m_connection.execute(QStringLiteral(" Update GGU002 set SSSS004=SSSS004+1,SSSS005=0,SSSS011=")
                            + db::quoted(library) + QStringLiteral(",SSSS013=-1,SSSS015=") + db::quoted(m_userId)
                            + QStringLiteral(",SSSS016=") + db::quoted(now) + QStringLiteral(",GGU002012=")
                            + db::quoted(date) + QStringLiteral(",GGU002011=") + db::quoted(status)
                            + QStringLiteral(" where SSSS002=") + db::quoted(personId));
    });
}

// Each of the five listed codes has library class '002' by LibraryClass; any one of them among the
// person's rows makes this true.
bool TAbnormityClass::HasClass002OnPost(const QString &personId)
{
    return !OpenShared(QStringLiteral(" Select top 1 GGU003002 from GGU003  where SSSS002=") + db::quoted(personId)
                       + QStringLiteral(" and GGU003002 in ('00000_GGSSYS003_002001','00000_GGSSYS003_002002',"
                                        "'00000_GGSSYS003_002003','00000_GGSSYS003_002004',"
                                        "'00000_GGSSYS003_002005')"))
                .isEmpty();
}
