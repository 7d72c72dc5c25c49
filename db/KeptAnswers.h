#pragma once
// The answers of reads sent ahead, kept by the text of their statement as
// built until a query of that text takes them, each text's in the order
// they were sent. The answer of a read for a block of keys is split here
// into the answers of the reads of each key alone. Those a caller keeps
// across its own writes are held apart, as a write forgets only the others.

#include "db/Driver.h"
#include "db/KeyedRead.h"

#include <QString>

#include <deque>
#include <unordered_map>

namespace db {

class KeptAnswers
{
public:
    void keep(const QString &statement, Answer answer, bool acrossWrites);
    // The answer of each key of the read, from the answer of the read for
    // the block (see ReadsAhead::readInBlocks): an error becomes the answer
    // of each key; a row whose key is none of the block's, byte for byte,
    // leaves every key unanswered.
    void keepSplit(const KeyedRead &read, const Answer &block, bool acrossWrites);
    // The first answer kept for the text, taken; false when none is kept.
    bool take(const QString &statement, Answer &answer);
    // Forgets the answers kept until a write, and with acrossWrites the
    // others too.
    void forget(bool acrossWrites) noexcept;

private:
    using ByText = std::unordered_map<QString, std::deque<Answer>>;
    ByText &of(bool acrossWrites) { return acrossWrites ? m_acrossWrites : m_untilWrite; }

    ByText m_untilWrite;
    ByText m_acrossWrites;
};

} // namespace db
