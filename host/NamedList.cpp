/*
 * Keeps an ordered list of name/value entries, each optionally owning an object, and looks up the
 * first entry of a name without regard to case; setValue uses that lookup to update an entry or
 * append one.
 */
#include "host/NamedList.h"

int TNamedList::append(const QString &name, const QString &value, std::unique_ptr<TNamedObject> object)
{
    m_entries.push_back(Entry{name, value, std::move(object)});
    return count() - 1;
}

int TNamedList::appendText(const QString &text)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return append(text, QString());
    // Only the first "=" splits the text: "a=b=c" gives name "a" and value "b=c".
    return append(text.left(eq), text.mid(eq + 1));
}

QStringList TNamedList::texts() const
{
    QStringList result;
    result.reserve(count());
    for (int i = 0; i < count(); ++i)
        result << text(i);
    return result;
}

int TNamedList::indexOfName(const QString &name) const
{
    // The scan runs from the front, so when names repeat, the earliest entry wins.
    for (int i = 0; i < count(); ++i)
        if (m_entries[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TNamedList::value(const QString &name) const
{
    const int i = indexOfName(name);
    return i < 0 ? QString() : m_entries[std::size_t(i)].value;
}

void TNamedList::setValue(const QString &name, const QString &value)
{
    const int i = indexOfName(name);
    if (i < 0)
        append(name, value);
    else
        m_entries[std::size_t(i)].value = value;
}
