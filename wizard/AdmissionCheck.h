#pragma once
// TAdmissionCheck: whether a person may enter a batch of a start date and
// change reason, apart from any window. A person is refused when the
// allowance table already holds a final-approved record of the same start
// date and reason (any of them, when there are several), or else a
// final-approved record after the start date, or on it with a higher
// sequence number than the record of the same reason a save would update
// (the highest numbered). The
// wizard's moves and the batch without windows check with it; moving every
// person sends the checks ahead in blocks where the connection can, with
// the same answers as one by one.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Connection;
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

    // Both checks of one person, in their order; the first check's answer
    // comes from a block sent ahead when one holds it.
    Refusal Check(const QString &personId);

    // Every person of rows `last` down to `first`, as moving all takes them:
    // personAt gives a row's person (empty: the row is passed over), each
    // decided row is reported, `eachRow` runs before every row. The checks
    // of every kBlock rows travel together where the connection can send
    // reads ahead; an error ends the walk (the rows decided so far stay
    // decided) and nothing sent ahead outlives it.
    void CheckRows(int last, int first, const std::function<QString(int row)> &personAt,
                   const std::function<void(int row, Refusal refusal)> &decided,
                   const std::function<void()> &eachRow = {});

    // The texts of a refusal: the message for one person, and the line of
    // the list of persons refused while moving all.
    static QString RefusalMessage(Refusal refusal, const QString &startDate);
    static QString RefusalLine(Refusal refusal, const QString &name, const QString &startDate);

private:
    // Sends the checks of the given persons ahead of their turn: the first
    // check of every person together, then the second of those who need it.
    // A person named twice is checked one by one from there on.
    void prefetch(const QStringList &persons);
    void forget();

    struct FirstCheck
    {
        bool found = false;
        bool approved = false;
        QString seqNo;
        bool failed = false;
        QString error;
    };

    db::Connection &m_connection;
    QString m_startDate;
    QString m_reasonCode;
    QString m_table;
    QHash<QString, FirstCheck> m_firstChecks;
};
