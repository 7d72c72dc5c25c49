#include "db/Dialect.h"

#include <vector>

namespace db {

namespace {

enum class Tok { Space, Word, Number, String, Bracket, DQuote, Punct };

struct Token {
    Tok kind;
    qsizetype begin;
    qsizetype length;
};

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@')
        || c == QLatin1Char('#') || c == QLatin1Char('$');
}

// Splits a statement into tokens. Unterminated literals run to the end of the
// text, so a broken statement still reaches the engine, which reports it.
std::vector<Token> tokenize(QStringView s)
{
    std::vector<Token> out;
    out.reserve(s.size() / 3 + 4);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        const QChar c = s[i];
        Tok kind;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            kind = Tok::Space;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = c == QLatin1Char('\'') ? Tok::String : Tok::DQuote;
        } else if (c == QLatin1Char('[')) {
            while (i < n && s[i] != QLatin1Char(']'))
                ++i;
            if (i < n)
                ++i;
            kind = Tok::Bracket;
        } else if (c.isDigit()) {
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                ++i;
            kind = Tok::Number;
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            kind = Tok::Word;
        } else {
            ++i;
            kind = Tok::Punct;
        }
        out.push_back({kind, start, i - start});
    }
    return out;
}

// True when the word starts at p[at], letters compared without regard to
// case; word is lower case.
bool wordAt(const char16_t *p, qsizetype at, qsizetype n, const char *word) noexcept
{
    for (qsizetype k = 0; word[k]; ++k) {
        if (at + k >= n)
            return false;
        char16_t c = p[at + k];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != char16_t(word[k]))
            return false;
    }
    return true;
}

bool mayNeedRewrite(const QString &s, Engine engine)
{
    // Cheap screen: most statements carry none of the constructs at all. One
    // pass over the text, as every statement sent passes here.
    const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        switch (p[i]) {
        case u't': case u'T':
            if (wordAt(p, i, n, "top"))
                return true;
            break;
        case u'g': case u'G':
            if (wordAt(p, i, n, "getdate"))
                return true;
            break;
        case u'r': case u'R':
            if (wordAt(p, i, n, "right"))
                return true;
            break;
        case u'i': case u'I':
            if (wordAt(p, i, n, "isnull"))
                return true;
            break;
        case u'l': case u'L':
            if (wordAt(p, i, n, "len"))
                return true;
            break;
        case u'/':
            if (engine == Engine::Sqlite)
                return true;
            break;
        case u'[':
            if (engine == Engine::PostgreSql)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

class Rewriter
{
public:
    Rewriter(const QString &text, Engine engine)
        : m_text(text), m_engine(engine), m_tokens(tokenize(text))
    {
    }

    QString run()
    {
        m_out.reserve(m_text.size() + 16);
        emitRange(0, m_tokens.size());
        return m_out;
    }

private:
    QStringView tokText(size_t i) const { return QStringView(m_text).mid(m_tokens[i].begin, m_tokens[i].length); }

    bool isWord(size_t i, QLatin1StringView w) const
    {
        return i < m_tokens.size() && m_tokens[i].kind == Tok::Word
            && tokText(i).compare(w, Qt::CaseInsensitive) == 0;
    }
    bool isPunct(size_t i, char c) const
    {
        return i < m_tokens.size() && m_tokens[i].kind == Tok::Punct && m_text[m_tokens[i].begin] == QLatin1Char(c);
    }
    size_t skipSpace(size_t i) const
    {
        while (i < m_tokens.size() && m_tokens[i].kind == Tok::Space)
            ++i;
        return i;
    }
    // Index of the ')' matching the '(' at open, or the end.
    size_t matching(size_t open) const
    {
        int depth = 0;
        for (size_t i = open; i < m_tokens.size(); ++i) {
            if (isPunct(i, '('))
                ++depth;
            else if (isPunct(i, ')') && --depth == 0)
                return i;
        }
        return m_tokens.size();
    }
    // End of the select that starts at i: the ')' closing its level, or the end.
    size_t selectEnd(size_t i, size_t limit) const
    {
        int depth = 0;
        for (; i < limit; ++i) {
            if (isPunct(i, '('))
                ++depth;
            else if (isPunct(i, ')')) {
                if (depth == 0)
                    return i;
                --depth;
            }
        }
        return limit;
    }

    // Emits tokens [from, to), rewriting what the engine does not accept.
    void emitRange(size_t from, size_t to)
    {
        for (size_t i = from; i < to;) {
            const Token &t = m_tokens[i];
            if (t.kind == Tok::Word && isWord(i, QLatin1StringView("select"))) {
                i = emitSelect(i, to);
                continue;
            }
            if (t.kind == Tok::Word) {
                const size_t open = skipSpace(i + 1);
                if (isPunct(open, '(')) {
                    if (size_t next = emitFunction(i, open, to); next != 0) {
                        i = next;
                        continue;
                    }
                }
            }
            if (m_engine == Engine::Sqlite && isPunct(i, '/')) {
                if (const size_t next = emitDivision(i, to); next != 0) {
                    i = next;
                    continue;
                }
            }
            if (t.kind == Tok::Bracket && m_engine == Engine::PostgreSql) {
                emitBracketName(i);
                ++i;
                continue;
            }
            m_out += tokText(i);
            ++i;
        }
    }

    // "select [distinct] top n ..." -> "select [distinct] ... limit n".
    size_t emitSelect(size_t i, size_t to)
    {
        const size_t end = selectEnd(i + 1, to);
        size_t j = skipSpace(i + 1);
        size_t distinct = 0;
        if (isWord(j, QLatin1StringView("distinct"))) {
            distinct = j;
            j = skipSpace(j + 1);
        }
        if (!isWord(j, QLatin1StringView("top"))) {
            m_out += tokText(i);
            return i + 1;
        }
        const size_t count = skipSpace(j + 1);
        if (count >= end || m_tokens[count].kind != Tok::Number) {
            m_out += tokText(i);
            return i + 1;
        }
        m_out += tokText(i);
        if (distinct) {
            m_out += QLatin1Char(' ');
            m_out += tokText(distinct);
        }
        // Keep the blank that followed "top n", drop "top n" itself.
        size_t rest = count + 1;
        emitRange(rest, end);
        // The limit goes before trailing blanks so the statement reads naturally.
        qsizetype trimmed = m_out.size();
        while (trimmed > 0 && m_out[trimmed - 1].isSpace())
            --trimmed;
        const QString tail = m_out.mid(trimmed);
        m_out.truncate(trimmed);
        m_out += QStringLiteral(" LIMIT ");
        m_out += tokText(count);
        m_out += tail;
        return end;
    }

    // Rewrites a function call; returns the index after it, or 0 when the
    // function is not one we rewrite.
    size_t emitFunction(size_t name, size_t open, size_t to)
    {
        const size_t close = matching(open);
        if (close >= to)
            return 0;
        if (isWord(name, QLatin1StringView("getdate"))) {
            if (skipSpace(open + 1) != close)
                return 0;
            m_out += m_engine == Engine::Sqlite ? QStringLiteral("datetime('now','localtime')")
                                              : QStringLiteral("LOCALTIMESTAMP(0)");
            return close + 1;
        }
        if (isWord(name, QLatin1StringView("isnull"))) {
            m_out += QStringLiteral("COALESCE(");
            emitRange(open + 1, close);
            m_out += QLatin1Char(')');
            return close + 1;
        }
        if (isWord(name, QLatin1StringView("len"))) {
            m_out += QStringLiteral("LENGTH(");
            emitRange(open + 1, close);
            m_out += QLatin1Char(')');
            return close + 1;
        }
        if (isWord(name, QLatin1StringView("right")) && m_engine == Engine::Sqlite) {
            // right(x, n) -> substr(x, -(n), n): the last n characters, all of
            // a shorter text, nothing for n = 0.
            const size_t comma = topLevelComma(open + 1, close);
            if (comma >= close)
                return 0;
            m_out += QStringLiteral("substr(");
            emitRange(open + 1, comma);
            const qsizetype countStart = m_out.size();
            emitRange(comma + 1, close);
            const QString countText = m_out.mid(countStart).trimmed();
            m_out.truncate(countStart);
            m_out += QStringLiteral(", -(") + countText + QStringLiteral("), ") + countText + QLatin1Char(')');
            return close + 1;
        }
        return 0;
    }

    // The database file stands in for Jet, whose "/" always divides exactly
    // (7/2 is 3.5) and fails on a zero divisor; SQLite divides whole numbers
    // as whole numbers and answers NULL for a zero divisor. "a/b" becomes
    // "a/jet_divisor(b)": the connection's function hands b on as a real
    // number and raises Jet's error for 0. Returns the index after the
    // divisor, or 0 to leave the "/" as it is (a comment mark, or a divisor
    // that is no single operand).
    size_t emitDivision(size_t slash, size_t to)
    {
        if (isPunct(slash + 1, '*') || (slash > 0 && isPunct(slash - 1, '*')))
            return 0;
        size_t i = skipSpace(slash + 1);
        // Signs bind tighter than "/": they belong to the divisor.
        const size_t begin = i;
        while (isPunct(i, '-') || isPunct(i, '+'))
            i = skipSpace(i + 1);
        if (i >= to)
            return 0;
        size_t end;
        if (isPunct(i, '(')) {
            end = matching(i);
            if (end >= to)
                return 0;
            ++end;
        } else if (m_tokens[i].kind == Tok::Number || m_tokens[i].kind == Tok::String) {
            end = i + 1;
        } else if (m_tokens[i].kind == Tok::Word || m_tokens[i].kind == Tok::Bracket || m_tokens[i].kind == Tok::DQuote) {
            if (isWord(i, QLatin1StringView("case")) || isWord(i, QLatin1StringView("select"))
                || isWord(i, QLatin1StringView("not")))
                return 0;
            end = i + 1;
            // A qualified name, or a function call.
            while (isPunct(end, '.') && end + 1 < to
                   && (m_tokens[end + 1].kind == Tok::Word || m_tokens[end + 1].kind == Tok::Bracket
                       || m_tokens[end + 1].kind == Tok::DQuote))
                end += 2;
            const size_t open = skipSpace(end);
            if (isPunct(open, '(')) {
                end = matching(open);
                if (end >= to)
                    return 0;
                ++end;
            }
        } else {
            return 0;
        }
        m_out += QStringLiteral("/jet_divisor(");
        emitRange(begin, end);
        m_out += QLatin1Char(')');
        return end;
    }

    size_t topLevelComma(size_t from, size_t to) const
    {
        int depth = 0;
        for (size_t i = from; i < to; ++i) {
            if (isPunct(i, '('))
                ++depth;
            else if (isPunct(i, ')'))
                --depth;
            else if (depth == 0 && isPunct(i, ','))
                return i;
        }
        return to;
    }

    // PostgreSQL folds bare names to lower case, as the host schema is created;
    // [GUID] becomes GUID. Names that are not plain identifiers are quoted.
    void emitBracketName(size_t i)
    {
        QStringView inner = tokText(i).mid(1);
        if (inner.endsWith(QLatin1Char(']')))
            inner.chop(1);
        bool plain = !inner.isEmpty() && isWordStart(inner[0]);
        for (QChar c : inner)
            plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('_')) && c.unicode() < 128;
        if (plain) {
            m_out += inner;
        } else {
            m_out += QLatin1Char('"');
            m_out += inner.toString().toLower().replace(QLatin1Char('"'), QStringLiteral("\"\""));
            m_out += QLatin1Char('"');
        }
    }

    const QString &m_text;
    Engine m_engine;
    std::vector<Token> m_tokens;
    QString m_out;
};

} // namespace

QString engineName(Engine engine)
{
    switch (engine) {
    case Engine::SqlServer: return QStringLiteral("SQL Server");
    case Engine::Sqlite: return QStringLiteral("SQLite");
    case Engine::PostgreSql: return QStringLiteral("PostgreSQL");
    }
    return {};
}

bool hasSecondStatement(const QString &statement)
{
    if (!statement.contains(QLatin1Char(';')))
        return false;
    const auto tokens = tokenize(statement);
    bool ended = false;
    for (const Token &t : tokens) {
        if (t.kind == Tok::Space)
            continue;
        if (t.kind == Tok::Punct && statement[t.begin] == QLatin1Char(';')) {
            ended = true;
            continue;
        }
        if (ended)
            return true;
    }
    return false;
}

QString translate(const QString &statement, Engine engine)
{
    if (engine == Engine::SqlServer || !mayNeedRewrite(statement, engine))
        return statement;
    return Rewriter(statement, engine).run();
}

} // namespace db
