// Field definitions: the kind maps, reading definitions from S003/S004,
// moving list entries and laying grid columns out from a definition list.

#include "db/Connection.h"
#include "grid/SheetGrid.h"
#include "host/FieldDefinitions.h"
#include "tools/hostdb/HostDb.h"

#include "tests/fixture/TestFixture.h"

#include <QFontMetrics>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using hostdb::FieldType;

QString typeCode(const char *lastThree)
{
    return QStringLiteral("00000_GGSSYS010_") + QLatin1String(lastThree);
}

// Builds one definition through MakeFieldObj from named fields; plain defaults to true, so a test
// passes false only where it needs a definition that is not plain, as for the fixed-width column
// and the marked header.
std::unique_ptr<TFieldObj> def(const QString &table, const QString &field, const QString &caption, bool visible,
                               int width, bool plain = true)
{
    return MakeFieldObj(
        {.table = table, .field = field, .caption = caption, .visible = visible, .width = width, .plain = plain});
}

// Builds a definition list whose keys are the given names, each with its own empty TFieldObj;
// moveListEntry uses it only to check that every object travels with its key.
TFieldList listOf(const QStringList &keys)
{
    TFieldList list;
    for (const QString &k : keys)
        list.append(k, std::make_unique<TFieldObj>());
    return list;
}

} // namespace

// Each _data slot feeds rows to the slot of the same name. initTestCase builds one database file
// that every load test then reads without changing it.
class tst_FieldDefinitions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void dataKinds_data();
    void dataKinds();
    void formatKinds_data();
    void formatKinds();
    void codesThatAreNoIntegers_data();
    void codesThatAreNoIntegers();

    void readsEveryField();
    void visibleFirstThenDisplayOrder();
    void orderClauseFollowsDbKind_data();
    void orderClauseFollowsDbKind();
    void emptyListUnlessAppend();
    void brokenTypeCodeKeepsWhatWasRead();

    void moveListEntry_data();
    void moveListEntry();

    void gridColumns();
    void headerMarks_data();
    void headerMarks();

private:
    // Declared before m_c, so the connection is destroyed first and the folder, with the file in
    // it, is removed afterwards.
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_c;
};

void tst_FieldDefinitions::initTestCase()
{
    const QString file = m_dir.filePath(QStringLiteral("defs.db"));
    m_c = fixture::openDatabaseFile(file);
    hostdb::createSchema(*m_c);

    // Table TT for subsystem GZ, inserted out of display order.
    auto add = [&](const QString &field, const QString &caption, FieldType type, int order, bool inUse,
                   const QString &flags, const std::function<void(hostdb::Row &)> &more = {}) {
        // Each definition row carries table, field, caption, type and display order; S003025 takes
        // inUse, and loading puts rows with it set ahead of the rest.
        hostdb::Row r = hostdb::definition(QStringLiteral("TT"), field, caption, type, order);
        r.setFlag(u"S003025", inUse);
        // The optional callback runs after the defaults are filled in, so it overrides only the
        // columns it names, and the other fields stay plain definitions.
        if (more)
            more(r);
        hostdb::insert(*m_c, r);
        // Every field also needs a GZ subsystem row; its flags come back untrimmed as
        // SubsystemFlags, and flags that begin with "0" hide the field.
        hostdb::insert(*m_c, hostdb::subsystemColumn(QStringLiteral("GZ"), QStringLiteral("TT"), field, flags));
    };
    // TT003 goes in first with display order 1, but its inUse is false, so it still sorts after
    // every field that is in use.
    add(QStringLiteral("TT003"), QStringLiteral("停用"), FieldType::Text, 1, false, QStringLiteral("1"));
    add(QStringLiteral("TT002"), QStringLiteral("变动原因"), FieldType::Code, 3, true, QStringLiteral("1"),
        [](hostdb::Row &r) { r.set(u"S003009", QStringLiteral(" GGSSYS008 ")); });
    // The caption and the flags are padded with blanks. The caption is read back trimmed, while
    // the flags " 1x " start with a blank rather than "0", so the field stays visible.
    add(QStringLiteral("TT001"), QStringLiteral("  金额 "), FieldType::Decimal, 2, true, QStringLiteral(" 1x "),
        [](hostdb::Row &r) {
            // String values are padded on both sides to show that loading trims them, and S003006
            // is left empty; readsEveryField checks each of these against the loaded object.
            r.set(u"S003006", QString())
                .set(u"S003007", QStringLiteral("00000_GGSSYS011_006"))
                .set(u"S003008", QStringLiteral(" d "))
                .setFlag(u"S003011", true)
                .set(u"S003013", 2)
                .setFlag(u"S003014", false)
                .set(u"S003015", QStringLiteral(" a15 "))
                .set(u"S003016", QStringLiteral(" a16 "))
                .set(u"S003017", QStringLiteral(" a17 "))
                .setFlag(u"S003018", true)
                .set(u"S003020", QStringLiteral(" TT.TT009+1 "))
                .set(u"S003023", QStringLiteral(" a23 "))
                .setFlag(u"S003026", false)
                .set(u"S003027", QStringLiteral(" a27 "))
                .setFlag(u"S003028", true)
                .setFlag(u"S003029", true);
        });
    // Defined and in use, but S004004 starting with "0" hides it.
    add(QStringLiteral("TT004"), QStringLiteral("职级"), FieldType::Code, 4, true, QStringLiteral("0"),
        [](hostdb::Row &r) { r.set(u"S003009", QStringLiteral("GGSSYS019")); });
    // Of another subsystem only.
    hostdb::insert(*m_c, hostdb::definition(QStringLiteral("TT"), QStringLiteral("TT005"), QStringLiteral("别的"),
                                           FieldType::Text, 5));
    // TT005 is defined for TT, but its subsystem row names GG. A GZ load skips it, and a GG load
    // finds only it.
    hostdb::insert(*m_c, hostdb::subsystemColumn(QStringLiteral("GG"), QStringLiteral("TT"), QStringLiteral("TT005"),
                                                QStringLiteral("1")));

    // Table BAD: the third definition's type code is no integer.
    for (int i = 1; i <= 4; ++i) {
        // Builds BAD001 to BAD004 with display orders 1 to 4 and the field code doubling as
        // caption.
        const QString field = QStringLiteral("BAD00%1").arg(i);
        hostdb::Row r = hostdb::definition(QStringLiteral("BAD"), field, field, FieldType::Text, i);
        // The third type code ends in "0x", which is no integer. Loading BAD therefore throws
        // TConversionError after BAD001 and BAD002 have been read.
        if (i == 3)
            r.set(u"S003003", QStringLiteral("00000_GGSSYS010_0x"));
        hostdb::insert(*m_c, r);
        hostdb::insert(*m_c, hostdb::subsystemColumn(QStringLiteral("GZ"), QStringLiteral("BAD"), field, QStringLiteral("1")));
    }
}

void tst_FieldDefinitions::cleanup()
{
    // The statement hook is static on Connection. If it were not cleared here, a hook that counts
    // or throws would carry over into the next test.
    db::Connection::setStatementHook({});
}

void tst_FieldDefinitions::dataKinds_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    // These are the kinds for the trailing numbers 001 to 012, in order. The map is not the
    // identity: "005" gives 5 but "006" gives 7 and "007" gives 4.
    const int expected[] = {0, 1, 2, 3, 5, 7, 4, 6, 8, 9, 11, 10};
    for (int i = 1; i <= 12; ++i) {
        // Pads i to three digits with zeros, so 7 becomes "007".
        const QString last = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        QTest::addRow("%s", qPrintable(last)) << typeCode(qPrintable(last)) << expected[i - 1];
    }
    // Numbers outside 1 to 12 give kind 0 rather than throwing.
    QTest::newRow("013 is outside the map") << typeCode("013") << 0;
    QTest::newRow("000 is outside the map") << typeCode("000") << 0;
    // The bare string "5" gives the same kind as "005", so only the trailing integer counts and
    // the prefix is not required.
    QTest::newRow("short code") << QStringLiteral("5") << 5;
}

void tst_FieldDefinitions::dataKinds()
{
    QFETCH(QString, code);
    QFETCH(int, kind);
    QCOMPARE(int(DataKindOfTypeCode(code)), kind);
}

void tst_FieldDefinitions::formatKinds_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    // These are the format kinds for 001 to 010. For example, "006" maps to 8, which is the
    // FormatKind that readsEveryField expects for TT001.
    const int expected[] = {0, 1, 2, 3, 4, 8, 9, 6, 5, 7};
    for (int i = 1; i <= 10; ++i)
        QTest::addRow("%03d", i) << QStringLiteral("00000_GGSSYS011_%1").arg(i, 3, 10, QLatin1Char('0'))
                                 << expected[i - 1];
    // As with data kinds, a number past the map gives 0.
    QTest::newRow("011 is outside the map") << QStringLiteral("00000_GGSSYS011_011") << 0;
}

void tst_FieldDefinitions::formatKinds()
{
    QFETCH(QString, code);
    QFETCH(int, kind);
    QCOMPARE(int(FormatKindOfFormatCode(code)), kind);
}

void tst_FieldDefinitions::codesThatAreNoIntegers_data()
{
    QTest::addColumn<QString>("code");
    // An empty code, letters, and a separator inside the number are not integers, so both
    // conversions throw instead of falling back to 0.
    QTest::newRow("empty") << QString();
    QTest::newRow("letters") << QStringLiteral("00000_GGSSYS010_abc");
    QTest::newRow("separator inside") << QStringLiteral("00000_GGSSYS010_0_1");
}

void tst_FieldDefinitions::codesThatAreNoIntegers()
{
    QFETCH(QString, code);
    QVERIFY_THROWS_EXCEPTION(TConversionError, DataKindOfTypeCode(code));
    QVERIFY_THROWS_EXCEPTION(TConversionError, FormatKindOfFormatCode(code));
}

void tst_FieldDefinitions::readsEveryField()
{
    std::unique_ptr<TFieldList> list;
    // The request "TT=GZ" asks for table TT within subsystem GZ. Kind 2 is the database-file kind,
    // and false replaces the contents rather than appending. The list starts null, and the call
    // allocates it.
    LoadFieldDefinitions(*m_c, {QStringLiteral("TT=GZ")}, 2, false, list);
    QVERIFY(list);
    // Keys have the form "table=field".
    const TFieldObj *d = list->find(QStringLiteral("TT=TT001"));
    QVERIFY(d);
    QCOMPARE(d->TableCode, QStringLiteral("TT"));
    QCOMPARE(d->FieldCode, QStringLiteral("TT001"));
    QCOMPARE(d->Caption, QStringLiteral("金额"));
    QCOMPARE(d->TypeCode, hostdb::fieldTypeCode(FieldType::Decimal));
    QCOMPARE(int(d->DataKind), int(dkDecimal));
    QCOMPARE(d->MaxLength, QStringLiteral("10"));
    QCOMPARE(d->Decimals, QStringLiteral("0")); // empty reads as "0"
    QCOMPARE(d->CodeType, QString());
    QVERIFY(d->NotWritten);
    QVERIFY(!d->Plain);
    QCOMPARE(d->FormatCode, QStringLiteral("00000_GGSSYS011_006"));
    QCOMPARE(int(d->FormatKind), 8);
    QCOMPARE(d->Attr008, QStringLiteral("d"));
    QCOMPARE(d->Attr023, QStringLiteral("a23"));
    QCOMPARE(d->DisplayOrder, QStringLiteral("2"));
    QVERIFY(d->Visible);
    QCOMPARE(d->Attr016, QStringLiteral("a16"));
    QCOMPARE(d->Attr017, QStringLiteral("a17"));
    QCOMPARE(d->Attr015, QStringLiteral("a15"));
    QVERIFY(d->Attr018);
    QCOMPARE(d->Formula, QStringLiteral("TT.TT009+1"));
    // The rows do not set widths; the loaded widths are 0 here, 90 for TT002 and 110 for TT004.
    QCOMPARE(d->Width, 0);
    QVERIFY(!d->Attr026);
    QCOMPARE(d->Attr027, QStringLiteral("a27"));
    QVERIFY(d->Attr028);
    QCOMPARE(d->Reserved, QString());
    QVERIFY(d->Attr029);
    // SubsystemFlags is the one string kept exactly as stored; every other string attribute
    // checked above comes back trimmed.
    QCOMPARE(d->SubsystemFlags, QStringLiteral(" 1x ")); // untrimmed

    // Look-up ignores letter case in both the table part and the field part of the key.
    const TFieldObj *reason = list->find(QStringLiteral("tt=tt002")); // letter case ignored
    QVERIFY(reason);
    QCOMPARE(reason->CodeType, QStringLiteral("GGSSYS008"));
    QCOMPARE(reason->Width, 90);
    QCOMPARE(reason->Decimals, QStringLiteral("0"));
    QCOMPARE(int(reason->DataKind), int(dkCode));

    // S003025 set, but S004004 begins with "0": not visible.
    const TFieldObj *rank = list->find(QStringLiteral("TT=TT004"));
    QVERIFY(rank);
    QVERIFY(!rank->Visible);
    QCOMPARE(rank->Width, 110);
    // The field is absent because its only subsystem row belongs to GG.
    QVERIFY(!list->find(QStringLiteral("TT=TT005"))); // another subsystem's
}

void tst_FieldDefinitions::visibleFirstThenDisplayOrder()
{
    std::unique_ptr<TFieldList> list;
    LoadFieldDefinitions(*m_c, {QStringLiteral("TT=GZ")}, 2, false, list);
    // S003025 set first (TT001 2, TT002 3, TT004 4), then the unset TT003.
    QCOMPARE(list->keys(), (QStringList{"TT=TT001", "TT=TT002", "TT=TT004", "TT=TT003"}));
}

void tst_FieldDefinitions::orderClauseFollowsDbKind_data()
{
    QTest::addColumn<int>("dbKind");
    QTest::addColumn<QString>("tail");
    // Kinds 1 and 2 differ only in "desc" on S003025. Any other kind gets no order by at all, yet
    // still loads all four rows.
    QTest::newRow("SQL Server") << 1 << " and S004002='TT' order by S003025 desc ,S003013";
    QTest::newRow("database file") << 2 << " and S004002='TT' order by S003025 ,S003013";
    QTest::newRow("other kind") << 0 << " and S004002='TT'";
}

void tst_FieldDefinitions::orderClauseFollowsDbKind()
{
    QFETCH(int, dbKind);
    QFETCH(QString, tail);
    QStringList statements;
    // Records each statement text. One request must cost exactly one statement.
    db::Connection::setStatementHook([&](const QString &s) { statements << s; });
    std::unique_ptr<TFieldList> list;
    LoadFieldDefinitions(*m_c, {QStringLiteral("TT=GZ")}, dbKind, false, list);
    QCOMPARE(statements.size(), 1);
    // The hooked text shows the table and subsystem inline between quotes, joined to the filters
    // that S003 and S004 share.
    QCOMPARE(statements.first(),
             QStringLiteral(" Select * from S003,S004  where S003001=S004002  and S003002=S004003 and S003001='TT'"
                            " and S004001='GZ'")
                 + tail);
    QCOMPARE(list->count(), 4);
}

void tst_FieldDefinitions::emptyListUnlessAppend()
{
    std::unique_ptr<TFieldList> list;
    LoadFieldDefinitions(*m_c, {QStringLiteral("TT=GZ")}, 2, false, list);
    QCOMPARE(list->count(), 4);
    // Kept so the next load can be checked to reuse this same list object rather than make a new
    // one.
    TFieldList *same = list.get();

    // No definitions for the subsystem: an empty list, cleared first.
    LoadFieldDefinitions(*m_c, {QStringLiteral("TT=XX")}, 2, false, list);
    QCOMPARE(list.get(), same);
    QVERIFY(list->isEmpty());

    // Append keeps what is there; requests are read in order.
    LoadFieldDefinitions(*m_c, {QStringLiteral("TT=GZ")}, 2, true, list);
    LoadFieldDefinitions(*m_c, {QStringLiteral("TT=GG"), QStringLiteral("TT=XX")}, 2, true, list);
    QCOMPARE(list->keys(), (QStringList{"TT=TT001", "TT=TT002", "TT=TT004", "TT=TT003", "TT=TT005"}));

    // A quote in a request is data, not statement text.
    LoadFieldDefinitions(*m_c, {QStringLiteral("TT' or ''='=GZ")}, 2, false, list);
    QVERIFY(list->isEmpty());
}

void tst_FieldDefinitions::brokenTypeCodeKeepsWhatWasRead()
{
    std::unique_ptr<TFieldList> list;
    // BAD comes first and fails at BAD003, so the TT request after it is never read.
    QVERIFY_THROWS_EXCEPTION(TConversionError, LoadFieldDefinitions(*m_c, {QStringLiteral("BAD=GZ"), QStringLiteral("TT=GZ")}, 2, false, list));
    QVERIFY(list);
    // The rows read before the failure stay in the list, in display order.
    QCOMPARE(list->keys(), (QStringList{"BAD=BAD001", "BAD=BAD002"}));
}

void tst_FieldDefinitions::moveListEntry_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("expected");
    const QStringList abcde{"A", "B", "C", "D", "E"};
    // Positions are one-based, and a position past the count of 5 leaves the order unchanged.
    QTest::newRow("beyond the count") << "B" << 6 << abcde;
    QTest::newRow("last to first") << "E" << 1 << QStringList{"E", "A", "B", "C", "D"};
    QTest::newRow("first to last") << "A" << 5 << QStringList{"B", "C", "D", "E", "A"};
    // "B" at position 2 goes to position 4: A C D B E.
    QTest::newRow("forward") << "B" << 4 << QStringList{"A", "C", "D", "B", "E"};
    QTest::newRow("backward") << "D" << 2 << QStringList{"A", "D", "B", "C", "E"};
    QTest::newRow("to its own place") << "C" << 3 << abcde;
    QTest::newRow("letter case ignored") << "d" << 1 << QStringList{"D", "A", "B", "C", "E"};
    // An unknown key leaves the list as it was and does not throw.
    QTest::newRow("key not there") << "X" << 1 << abcde;
}

void tst_FieldDefinitions::moveListEntry()
{
    QFETCH(QString, key);
    QFETCH(int, position);
    QFETCH(QStringList, expected);
    QStringList plain{"A", "B", "C", "D", "E"};
    // The same operation is applied to a plain QStringList and to a TFieldList.
    MoveListEntry(key, position, plain);
    QCOMPARE(plain, expected);

    // Definition lists move their objects along with the keys.
    TFieldList list = listOf({"A", "B", "C", "D", "E"});
    // Stores each key's object pointer before the move.
    QHash<QString, TFieldObj *> objects;
    for (int i = 0; i < list.count(); ++i)
        objects.insert(list.key(i), list.object(i));
    MoveListEntry(key, position, list);
    QCOMPARE(list.keys(), expected);
    for (int i = 0; i < list.count(); ++i)
        QCOMPARE(list.object(i), objects.value(list.key(i)));
}

void tst_FieldDefinitions::gridColumns()
{
    SheetGrid grid;
    grid.setFont(QFont(QStringLiteral("Tahoma"), 8));
    grid.setColumnCount(3);
    grid.setRowCount(9);
    // This text sits in a row that the new layout drops, and every cell must be cleared anyway.
    grid.setText(5, 1, QStringLiteral("old"));

    TFieldList list;
    // The computed columns have an empty table and are given explicit keys.
    list.append(QStringLiteral("=FLAG"), def({}, QStringLiteral("FLAG"), {}, true, 25));
    list.append(QStringLiteral("=BMNAME"), def({}, QStringLiteral("BMNAME"), QStringLiteral("部门名称"), true, 0));
    // The remaining columns cover a width of -1, a hidden field, and a fixed width of 110 that is
    // not plain and carries a formula.
    list.append(def(QStringLiteral("T"), QStringLiteral("T1"), QStringLiteral("零宽"), true, -1));
    list.append(def(QStringLiteral("T"), QStringLiteral("T2"), QStringLiteral("隐藏"), false, 80));
    list.append(def(QStringLiteral("T"), QStringLiteral("T3"), QStringLiteral("定宽"), true, 110, false));
    list.object(4)->Formula = QStringLiteral("T.T1+1");

    // The fourth argument places the caption row: 1 puts captions in row 1 with 2 fixed rows and 3
    // rows in all, leaving one data row. The third argument, 2, gives the fixed columns.
    SetUpGridColumns(grid, list, 2, 1, false, false);
    QCOMPARE(grid.columnCount(), 5);
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.fixedRows(), 2);
    QCOMPARE(grid.fixedColumns(), 2);
    // Row 2 is the data row; the old text from row 5 is gone with the rows.
    QCOMPARE(grid.text(2, 1), QString()); // every cell cleared

    // Copies that belong to the header cells.
    for (int c = 0; c < list.count(); ++c) {
        // Each caption cell owns a copy of its definition, not the list's object. The grid
        // therefore keeps working after the list changes or goes away.
        const TFieldObj *copy = grid.sheet().objectAs<TFieldObj>(1, c);
        QVERIFY(copy);
        QVERIFY(copy != list.object(c));
        QCOMPARE(copy->ColumnKey(), list.object(c)->ColumnKey());
        QCOMPARE(copy->Caption, list.object(c)->Caption);
        QCOMPARE(grid.text(1, c), list.object(c)->Caption);
    }
    QCOMPARE(grid.sheet().objectAs<TFieldObj>(1, 4)->Formula, QStringLiteral("T.T1+1"));

    const QFontMetrics metrics(grid.font());
    QCOMPARE(grid.columnWidth(0), 25);
    // A width of 0 becomes the caption's text width plus 20; a caption measuring 48 pixels gives
    // 68.
    QCOMPARE(grid.columnWidth(1), metrics.horizontalAdvance(QStringLiteral("部门名称")) + 20);
    // A width of -1 gives 0, and the hidden T2 gets 0 and is hidden, while T3 keeps its 110.
    QCOMPARE(grid.columnWidth(2), 0);
    QCOMPARE(grid.columnWidth(3), 0);
    QCOMPARE(grid.columnWidth(4), 110);
    QVERIFY(grid.isColumnHidden(3));

    // Fixed columns only when fewer than the columns.
    SetUpGridColumns(grid, list, 7, 0, false, false);
    QCOMPARE(grid.fixedColumns(), 2);
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.fixedRows(), 1);

    // An empty list: no columns, the rows of the header.
    SetUpGridColumns(grid, TFieldList(), 0, 0, false, false);
    QCOMPARE(grid.columnCount(), 0);
    QCOMPARE(grid.rowCount(), 2);
}

void tst_FieldDefinitions::headerMarks_data()
{
    QTest::addColumn<bool>("markNotPlain");
    QTest::addColumn<bool>("markInRed");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("red");
    // Only the field that is not plain is marked: "* " with the star flag alone, red text without
    // the star when both are set, and nothing when only the red flag is set.
    QTest::newRow("no marks") << false << false << "金额" << false;
    QTest::newRow("star") << true << false << "* 金额" << false;
    QTest::newRow("red") << true << true << "金额" << true;
    QTest::newRow("red without marks") << false << true << "金额" << false;
}

void tst_FieldDefinitions::headerMarks()
{
    QFETCH(bool, markNotPlain);
    QFETCH(bool, markInRed);
    QFETCH(QString, header);
    QFETCH(bool, red);
    SheetGrid grid;
    TFieldList list;
    list.append(def(QStringLiteral("T"), QStringLiteral("T1"), QStringLiteral("姓名"), true, 0, true));
    list.append(def(QStringLiteral("T"), QStringLiteral("T2"), QStringLiteral("金额"), true, 0, false));
    SetUpGridColumns(grid, list, 1, 0, markNotPlain, markInRed);
    QCOMPARE(grid.text(0, 0), QStringLiteral("姓名"));
    QCOMPARE(grid.text(0, 1), header);
    // The plain T1 never gets a foreground colour.
    QVERIFY(!grid.sheet().look(0, 0).foreground.isValid());
    QCOMPARE(grid.sheet().look(0, 1).foreground == QColor(Qt::red), red);
}

QTEST_MAIN(tst_FieldDefinitions)
#include "tst_fielddefinitions.moc"
