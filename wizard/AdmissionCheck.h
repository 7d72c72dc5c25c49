#pragma once
// TAdmissionCheck: whether a person may enter a batch of a start date and
// change reason, apart from any window. A person is refused when the
// allowance table already holds a final-approved record of the same start
// date and reason (any of them, when there are several), or else a
// final-approved record after the start date, or on it with a higher
// sequence number than the record of the same reason a save would update
// (the highest numbered). The wizard's moves and the batch without windows
// check with it; moving every person reads the checks of a block of persons
// with one statement each where the connection can, with the same answers
// as one by one.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Connection;
class ReadsAhead;
}

class TAdmissionCheck
{
public:
    enum class Refusal { None, SameReasonFinal, LaterFinal };
    // Persons whose checks travel together when every person is checked.
    static constexpr int kBlock = 500;

    TAdmissionCheck(db::Connection &connection, const QString &startDate, const QString &reasonCode,
                    const QString &table = QStringLiteral("GZU009"));
    ~TAdmissionCheck();
    TAdmissionCheck(const TAdmissionCheck &) = delete;
    TAdmissionCheck &operator=(const TAdmissionCheck &) = delete;

    // The person's records of the start date and reason: whether there is
    // one, whether any of them is final-approved, and the sequence number of
    // the one a save would update, the highest ("0" without one).
    bool FindSameReasonRecord(const QString &personId, const QString &startDate, const QString &table,
                              QString &seqNo, bool &approved);
    // A final-approved record after the start date, or on it above seqNo.
    bool HasLaterApprovedRecord(const QString &personId, const QString &startDate, const QString &seqNo,
                                const QString &table);

    // Both checks of one person, in their order; the answer of a block read
    // ahead when one holds it.
    Refusal Check(const QString &personId);

    // Every person of rows `last` down to `first`, as moving all takes them:
    // personAt gives a row's person (empty: the row is passed over), each
    // decided row is reported, `eachRow` runs before every row. The checks
    // of every kBlock rows are read for all of them at once where the
    // connection reads in blocks (the database file, PostgreSQL through
    // libpq); elsewhere each person's go out on their own. An error ends
    // the walk where it ends one by one (the rows decided so far stay
    // decided) and nothing read ahead outlives it.
    void CheckRows(int last, int first, const std::function<QString(int row)> &personAt,
                   const std::function<void(int row, Refusal refusal)> &decided,
                   const std::function<void()> &eachRow = {});

    // The texts of a refusal: the message for one person, and the line of
    // the list of persons refused while moving all.
    static QString RefusalMessage(Refusal refusal, const QString &startDate);
    static QString RefusalLine(Refusal refusal, const QString &name, const QString &startDate);

private:
    // Decides the given persons, all different, ahead of their turn: the
    // first check of all of them in one read, then the second of those who
    // need it, one read per sequence number they share. A person whose
    // check could not be read this way is left to be checked alone at his
    // turn, so that an error is raised where it is raised one by one.
    void readBlock(db::ReadsAhead &reads, const QStringList &persons);

    db::Connection &m_connection;
    QString m_startDate;
    QString m_reasonCode;
    QString m_table;
    QHash<QString, Refusal> m_decided;
};
