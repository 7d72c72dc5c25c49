#pragma once
// The lists that carry data between the module's steps: entries "Name=Value"
// looked up by name without regard to letter case, each entry optionally
// carrying one object that the list owns. A list is a value: it moves to
// whoever receives it, and the objects move with it.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Base of the objects a list entry can carry.
class TNamedObject
{
public:
    virtual ~TNamedObject() = default;
};

class TNamedList
{
public:
    struct Entry {
        QString name;
        QString value;
        std::unique_ptr<TNamedObject> object;
    };

    TNamedList() = default;
    TNamedList(TNamedList &&) noexcept = default;
    TNamedList &operator=(TNamedList &&) noexcept = default;
    TNamedList(const TNamedList &) = delete;
    TNamedList &operator=(const TNamedList &) = delete;

    // Appends an entry; the index of the new entry.
    int append(const QString &name, const QString &value, std::unique_ptr<TNamedObject> object = {});
    // Appends "Name=Value" split at its first "="; a text without "=" is a
    // name with an empty value.
    int appendText(const QString &text);
    void clear() noexcept { m_entries.clear(); }

    int count() const noexcept { return int(m_entries.size()); }
    bool isEmpty() const noexcept { return m_entries.empty(); }

    const Entry &at(int index) const { return m_entries.at(std::size_t(index)); }
    const QString &name(int index) const { return at(index).name; }
    const QString &valueAt(int index) const { return at(index).value; }
    TNamedObject *object(int index) const { return at(index).object.get(); }
    template <class T>
    T *objectAs(int index) const
    {
        return dynamic_cast<T *>(object(index));
    }
    // Gives the entry's object to the caller; the entry keeps no object.
    std::unique_ptr<TNamedObject> takeObject(int index) { return std::move(m_entries.at(std::size_t(index)).object); }

    // "Name=Value" of an entry.
    QString text(int index) const { return at(index).name + QLatin1Char('=') + at(index).value; }
    QStringList texts() const;

    // First entry of that name, letter case ignored; -1 when there is none.
    int indexOfName(const QString &name) const;
    bool contains(const QString &name) const { return indexOfName(name) >= 0; }
    // Value of the first entry of that name; empty when there is none.
    QString value(const QString &name) const;
    // Sets the value of the first entry of that name, appending one when
    // there is none.
    void setValue(const QString &name, const QString &value);

    auto begin() const noexcept { return m_entries.cbegin(); }
    auto end() const noexcept { return m_entries.cend(); }

private:
    std::vector<Entry> m_entries;
};
