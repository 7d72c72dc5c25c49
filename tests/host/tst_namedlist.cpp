// Named lists: order, look-up without regard to letter case, "Name=Value"
// texts, and ownership of the attached objects when the list moves.
#include "host/NamedList.h"

#include <QTest>

namespace {

// Counts live instances, so that ownership shows.
struct Counted : TNamedObject
{
    // A single counter shared by every instance, so a test can see when objects are deleted.
    static inline int alive = 0;
    explicit Counted(int v) : value(v) { ++alive; }
    ~Counted() override { --alive; }
    int value;
};

} // namespace

class tst_NamedList : public QObject
{
    Q_OBJECT

private slots:
    void lookUpIgnoresLetterCase_data();
    void lookUpIgnoresLetterCase();
    void textsKeepOrderAndSplitAtFirstEquals();
    void objectsLiveAsLongAsTheirOwner();
};

void tst_NamedList::lookUpIgnoresLetterCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("value");
    QTest::newRow("exact") << "GZU009012" << 0 << "岗位津贴";
    QTest::newRow("other case") << "gzu009012" << 0 << "岗位津贴";
    // The first of the two equal names wins: index 1 with "300", not index 2.
    QTest::newRow("first of two equal names") << "S01.GZU009013" << 1 << "300";
    QTest::newRow("absent") << "GZU009099" << -1 << "";
    // An empty name matches "=a=b", because the text splits at its first "=" and the value is
    // "a=b".
    QTest::newRow("empty name") << "" << 3 << "a=b";
}

void tst_NamedList::lookUpIgnoresLetterCase()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, value);
    TNamedList list;
    list.append(QStringLiteral("GZU009012"), QStringLiteral("岗位津贴"));
    list.appendText(QStringLiteral("s01.gzu009013=300"));
    list.appendText(QStringLiteral("S01.GZU009013=400"));
    list.appendText(QStringLiteral("=a=b"));
    QCOMPARE(list.indexOfName(name), index);
    QCOMPARE(list.value(name), value);
}

void tst_NamedList::textsKeepOrderAndSplitAtFirstEquals()
{
    TNamedList list;
    list.appendText(QStringLiteral("5200000001=办公室"));
    list.appendText(QStringLiteral(".GZU009012=120"));
    // A text without "=" becomes a name with an empty value, and texts() writes it back as
    // "noequals=".
    list.appendText(QStringLiteral("noequals"));
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.name(1), QStringLiteral(".GZU009012"));
    QCOMPARE(list.valueAt(1), QStringLiteral("120"));
    QCOMPARE(list.name(2), QStringLiteral("noequals"));
    QCOMPARE(list.texts(), QStringList({QStringLiteral("5200000001=办公室"), QStringLiteral(".GZU009012=120"),
                                        QStringLiteral("noequals=")}));
    // setValue finds "noequals" regardless of case and keeps the stored spelling; a name not yet
    // there is appended at the end.
    list.setValue(QStringLiteral("NOEQUALS"), QStringLiteral("x"));
    list.setValue(QStringLiteral("new"), QStringLiteral("y"));
    QCOMPARE(list.texts().mid(2), QStringList({QStringLiteral("noequals=x"), QStringLiteral("new=y")}));
}

void tst_NamedList::objectsLiveAsLongAsTheirOwner()
{
    Counted::alive = 0;
    TNamedList received;
    {
        TNamedList built;
        built.append(QStringLiteral("a"), QStringLiteral("1"), std::make_unique<Counted>(1));
        built.append(QStringLiteral("b"), QStringLiteral("2"));
        built.append(QStringLiteral("c"), QStringLiteral("3"), std::make_unique<Counted>(3));
        // Move assignment hands both objects to received, so built's destruction at the end of the
        // block deletes none of them.
        received = std::move(built);
    }
    QCOMPARE(Counted::alive, 2);
    QCOMPARE(received.objectAs<Counted>(2)->value, 3);
    QVERIFY(received.object(1) == nullptr);
    // takeObject gives the caller ownership and leaves an empty slot. clear() then deletes only
    // c's object, and resetting taken deletes the last one.
    std::unique_ptr<TNamedObject> taken = received.takeObject(0);
    QVERIFY(received.object(0) == nullptr);
    received.clear();
    QCOMPARE(Counted::alive, 1);
    taken.reset();
    QCOMPARE(Counted::alive, 0);
}

QTEST_GUILESS_MAIN(tst_NamedList)
#include "tst_namedlist.moc"
