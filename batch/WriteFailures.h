#pragma once
// WriteFailures: how a save or an undo tells the failure of its writes, one
// place for both. A relinking or archive statement that fails inside its
// guard lets the change propagation engine go on; the work must end there
// all the same. On a server the writes of a block of persons travel
// together (see db::DeferredWrites); a failure among them is told as the
// same failure is told when the write goes out alone: whose write it was
// (the tag it was written under) and why. Made before the first write.

#include <QString>

#include <optional>

namespace db {
class Connection;
}

class WriteFailures
{
public:
    explicit WriteFailures(db::Connection &connection);

    // A guarded statement failed since: the relinking's failure, thrown.
    void throwIfGuardFailed() const;

    // Sends the writes waiting; a failure is thrown as it is told, person
    // set to whose write it was.
    void flush(QString &person) const;

    // After an error, the writes of persons before, still waiting, go out:
    // a failure of theirs is the one met first, and its text is returned
    // (person set to whose it was). Nothing when they go out well, or when
    // the transaction is aborted: after a failed read the server takes no
    // more, and the read's failure is the one to tell.
    std::optional<QString> earlierFailure(QString &person) const;

private:
    QString sentText(const QString &error, QString &person) const;

    db::Connection &m_connection;
    int m_failuresBefore;
};
