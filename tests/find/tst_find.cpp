// The find dialog driven as an operator drives it, with clicks and keys:
// on the main window's loaded sheet with its department groups collapsed
// (the first search from the top, wrap-around both ways, the only match
// being the current row, exact and substring matching, empty values, groups
// opened by the search, 查找 of the main window), and on a small sheet with a
// column of every kind (editors and lists, the key rules, the checks on
// leaving the value cell, the check mark and the code picker).

#include "batch/BatchJobChangesFrm.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "find/CodeInfo.h"
#include "find/ExecQuery.h"
#include "find/uFind.h"
#include "grid/EllipsisEditor.h"
#include "host/CodeTree.h"
#include "host/FieldDefinitions.h"
#include "db/Query.h"
#include "tools/hostdb/HostDb.h"
#include "ui/KitCommon.h"
#include "ui/msgfrm.h"

#include "tests/batch/SheetFixture.h"
#include "tests/fixture/TestFixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

#include <functional>

namespace {

using fixture::click;
using fixture::whenShown;

const QString kCodes = QStringLiteral("TSTFIND");


// Types text where the keyboard focus is, one key at a time.
void typeText(const QString &text)
{
    // Each character becomes one press and one release. The focus widget is looked up again for
    // every character and again for the release, so the keys follow the focus if a press moves it,
    // for example into a cell editor opened by the first key.
    for (const QChar ch : text) {
        QWidget *target = QApplication::focusWidget();
        // QVERIFY on failure returns from this helper only. The calling test goes on and fails
        // later on its own checks.
        QVERIFY(target);
        // Digits map to Key_0 plus the digit and '.' maps to Key_Period. ASCII letters map through
        // their upper case, so 'b' gives 'B' - 'A' = 1, which is Key_B. Any other character, such
        // as '-' or 张, is sent as Key_unknown.
        const Qt::Key key = ch.isDigit() ? Qt::Key(Qt::Key_0 + ch.digitValue())
                            : ch == QLatin1Char('.') ? Qt::Key_Period
                            : ch.isLetter() && ch.unicode() < 128 ? Qt::Key(Qt::Key_A + ch.toUpper().unicode() - 'A')
                                                                  : Qt::Key_unknown;
        // The event text always carries the real character, so a Chinese name typed here reaches
        // the editor even though its key is Key_unknown.
        QTest::sendKeyEvent(QTest::Press, target, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), key, QString(ch), Qt::NoModifier);
    }
}

void clickCell(TFrm_Find &f, int row, int column)
{
    // The click lands at the centre of the cell's rectangle in viewport coordinates, which is
    // where the grid takes its mouse events.
    QTest::mouseClick(f.advsg_Find->viewport(), Qt::LeftButton, {}, f.advsg_Find->cellRect(row, column).center());
}

void doubleClickCell(TFrm_Find &f, int row, int column)
{
    // A plain click first makes the cell current, and then the double-click follows at the same
    // point. The tests use this to open an editor or, on the yes/no column, to flip the check
    // mark.
    const QPoint at = f.advsg_Find->cellRect(row, column).center();
    QTest::mouseClick(f.advsg_Find->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f.advsg_Find->viewport(), Qt::LeftButton, {}, at);
}

// Picks an entry of the drop-down list open in the search grid.
void pickInList(TFrm_Find &f, const QString &text)
{
    // The cell must already have been clicked so that the grid shows a combo box as its editor.
    // With no list open, the helper fails instead of clicking into nothing.
    auto *combo = qobject_cast<QComboBox *>(f.advsg_Find->cellEditor());
    QVERIFY2(combo, "no list open");
    const int i = combo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    // Waits for the popup, which may only become visible once events have been processed.
    QTRY_VERIFY(combo->view()->isVisible()); // the list opened on the click
    QAbstractItemView *view = combo->view();
    const QModelIndex item = view->model()->index(i, 0);
    view->scrollTo(item);
    view->setCurrentIndex(item);
    // Return on the popup view takes the current index as the choice. The wait below then makes
    // sure the grid has closed its editor, so the cell holds the chosen text when the helper
    // returns.
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!f.advsg_Find->isEditing());
}

// The entries of the list opened by a click on the cell.
QStringList listOf(TFrm_Find &f, int row)
{
    // A click on the cell is expected to open a list. When it does not, the sentinel below is
    // returned so a QCOMPARE prints a readable difference.
    clickCell(f, row, TFrm_Find::InputColumn);
    auto *combo = qobject_cast<QComboBox *>(f.advsg_Find->cellEditor());
    if (!combo)
        return {QStringLiteral("<no list>")};
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    // The popup is hidden and Escape ends the edit, so listing entries does not pick one.
    combo->hidePopup();
    QTest::keyClick(combo, Qt::Key_Escape);
    return out;
}

void chooseField(TFrm_Find &f, const QString &caption)
{
    // The field selector is the input cell of the field row, and a click on it opens its list of
    // captions.
    clickCell(f, TFrm_Find::FieldRow, TFrm_Find::InputColumn);
    pickInList(f, caption);
    QCOMPARE(f.advsg_Find->text(TFrm_Find::FieldRow, TFrm_Find::InputColumn), caption);
}

// Enters a value into the value cell by typing.
void typeValue(TFrm_Find &f, const QString &text)
{
    // Only clicks the value cell. The first typed key is then expected to start editing, which
    // nothingFound and keyRules check with isEditing.
    clickCell(f, TFrm_Find::ValueRow, TFrm_Find::InputColumn);
    typeText(text);
}

// Leaves the value cell for the field selector.
void leaveValue(TFrm_Find &f)
{
    // Moving the current cell to the field selector is what makes the dialog check and take the
    // value. The list that opens there is dismissed again, so the chosen field stays as it was.
    clickCell(f, TFrm_Find::FieldRow, TFrm_Find::InputColumn);
    if (auto *combo = qobject_cast<QComboBox *>(f.advsg_Find->cellEditor())) {
        combo->hidePopup();
        QTest::keyClick(combo, Qt::Key_Escape);
    }
}

const QString &valueText(TFrm_Find &f)
{
    // Reads the text stored in the grid cell, not the text of an open editor, so it shows only
    // what was taken on leaving or picking.
    return f.advsg_Find->text(TFrm_Find::ValueRow, TFrm_Find::InputColumn);
}

// The small sheet: one column of every kind the dialog tells apart, after
// the label column, and three rows under a group.
struct KindColumn
{
    // Field code given to the column's definition. column() finds a sheet column by this code.
    const char *field;
    const char *caption;
    // One of the dk constants. It decides which editor, list or picker the dialog offers for the
    // column.
    quint8 dataKind;
    // Used only for dates. editorsByKind_data pairs 2, 3 and 4 with the date, year-month and year
    // masks, and 0 with a plain editor.
    quint8 formatKind;
    // Kept as text because TFieldObj takes MaxLength and Decimals as strings. An empty string
    // leaves the value unset, which for 小数零位 gives the five-digit limit in keyRules.
    const char *maxLength;
    const char *decimals;
    const char *codeType;
};
// S005009, GZS024002 and GGU002002 are the columns valueLists expects to be filled from database
// lists. CODE and TREE carry kCodes as their code type for the picker. HIDDEN is the only
// definition made invisible.
const KindColumn kKinds[] = {
    {"TXT", "文本", dkText, 0, "6", "", ""},
    {"INT", "整数", dkInteger, 0, "12", "", ""},
    {"DEC0", "小数零位", dkDecimal, 0, "", "0", ""},
    {"DEC2", "小数两位", dkDecimal, 0, "8", "2", ""},
    {"DAY", "日期", dkDate, 2, "", "", ""},
    {"MON", "年月", dkDate, 3, "", "", ""},
    {"YEAR", "年份", dkDate, 4, "", "", ""},
    {"DATEPLAIN", "日期无格式", dkDate, 0, "", "", ""},
    {"YN", "是否", dkYesNo, 0, "", "", ""},
    {"CODE", "代码", dkCode, 0, "", "", "TSTFIND"},
    {"S005009", "工资类别", dkCode, 0, "", "", ""},
    {"GZS024002", "工资项目分类", dkCode, 0, "", "", ""},
    {"MEMO", "说明", dkMemo, 0, "", "", ""},
    {"TREE", "树代码", dkTreeCode, 0, "", "", "TSTFIND"},
    {"GGU002002", "部门", dkTreeCode, 0, "", "", ""},
    {"FORMULA", "公式", dkFormula, 0, "4", "", ""},
    {"HIDDEN", "隐藏列", dkText, 0, "", "", ""},
};

void layOutKinds(SheetGrid &grid)
{
    // The label column comes first with only a code and a caption, so fieldSelectorLists can check
    // that column 0 is never offered.
    TFieldList list;
    auto label = std::make_unique<TFieldObj>();
    label->FieldCode = QStringLiteral("LABEL");
    label->Caption = QStringLiteral("标签");
    label->Visible = true;
    list.append(std::move(label));
    for (const KindColumn &k : kKinds) {
        auto d = std::make_unique<TFieldObj>();
        d->TableCode = QStringLiteral("TST");
        d->FieldCode = QLatin1String(k.field);
        d->Caption = QString::fromUtf8(k.caption);
        d->DataKind = k.dataKind;
        d->FormatKind = k.formatKind;
        d->MaxLength = QLatin1String(k.maxLength);
        d->Decimals = QLatin1String(k.decimals);
        d->CodeType = QLatin1String(k.codeType);
        // Every definition except HIDDEN is visible, which keeps HIDDEN out of the field selector.
        d->Visible = d->FieldCode != QLatin1String("HIDDEN");
        list.append(std::move(d));
    }
    SetUpGridColumns(grid, list, 1, 0, false, false);
    // Row 0 is the header that column() reads definitions from, row 1 is made a group node, and
    // rows 2 to 4 are the rows under it.
    grid.setRowCount(5);
    grid.sheet().setNode(1, 4);
    // The group starts collapsed so that checkMark can show a match opening it.
    grid.sheet().setCollapsed(1, true);
}


} // namespace

// QtTest runs the private slots in declaration order and calls init before each test and cleanup
// after it. Each slot ending in _data supplies the rows for the slot of the same name.
class tst_Find : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // On the loaded salary sheet.
    void sheetAsLoaded();
    void components();
    void firstSearchRunsDownFromTheTop();
    void successiveSearchesWrapAround_data();
    void successiveSearchesWrapAround();
    void onlyMatchIsTheCurrentRow_data();
    void onlyMatchIsTheCurrentRow();
    void exactAndSubstring_data();
    void exactAndSubstring();
    void nothingFound();
    void noFieldChosen();
    void changedValueNoticedOnLeaving();
    void matchUpwardsInsideACollapsedGroup();
    void mainWindowFind();

    // On the sheet of every kind.
    void fieldSelectorLists();
    void editorsByKind_data();
    void editorsByKind();
    void valueLists_data();
    void valueLists();
    void keyRules_data();
    void keyRules();
    void leavingTheValueCell_data();
    void leavingTheValueCell();
    void untouchedMaskEmptiedSilently_data();
    void untouchedMaskEmptiedSilently();
    void checkMark();
    void codePicker_data();
    void codePicker();
    void execQuery();

private:
    std::unique_ptr<TFrm_Find> openDialog(SheetGrid *grid);
    std::unique_ptr<TfrmBatchJobChanges> loadedWindow();

    // Holds the database file for the whole run and is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // One connection, opened once in initTestCase and shared by every dialog, window and query in
    // the tests.
    std::unique_ptr<db::Connection> m_c;
    // Texts of the ordinary message boxes shown during a test, filled through m_capture. Tests
    // compare it against the dialog's notices such as 未查找到！.
    QStringList m_messages;
    // Texts of error boxes. cleanup fails any test that leaves an entry here.
    QStringList m_errors;
    // Optional so that init can construct a fresh capture for each test and cleanup can drop it
    // before the checks.
    std::optional<fixture::MessageCapture> m_capture;
};

void tst_Find::initTestCase()
{
    // The database lives in the temporary directory, so each run starts from a new file.
    m_c = fixture::openDatabaseFile(m_dir.filePath(QStringLiteral("unit.db")));
    hostdb::createSchema(*m_c);
    hostdb::fillDemoUnit(*m_c, {40, 1});
    // Codes for the picker: a branch with a leaf and a level-1 code under
    // it, and a leaf at the first level.
    auto code = [&](const QString &code, const QString &name, bool hasSub, int level = 0) {
        hostdb::Row r = hostdb::code(kCodes, code, name);
        r.setFlag(u"S005008", hasSub);
        if (level > 0)
            r.set(u"S005006", level);
        hostdb::insert(*m_c, r);
    };
    // 甲类 is marked as having sub-codes and 全部 is given level 1. codePicker expects the picker to
    // refuse both and to accept the leaf 子一.
    code(QStringLiteral("001"), QStringLiteral("甲类"), true);
    code(QStringLiteral("001001"), QStringLiteral("子一"), false);
    code(QStringLiteral("001002"), QStringLiteral("全部"), false, 1);
    code(QStringLiteral("002"), QStringLiteral("乙类"), false);
}

void tst_Find::init()
{
    // Each test records into its own capture, constructed here before the test body runs.
    m_capture.emplace(m_messages, m_errors, true);
}

void tst_Find::cleanup()
{
    // The capture is dropped before the hook is cleared and the errors are checked. The throwing
    // hook set in valueLists therefore never reaches the next test.
    m_capture.reset();
    db::Connection::setStatementHook({});
    // Any error box not cleared by the test itself fails the test here, with all the texts joined
    // in the failure message.
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

std::unique_ptr<TFrm_Find> tst_Find::openDialog(SheetGrid *grid)
{
    // The last argument is the header row, which mainWindowFind expects to see as HeaderRow 0 when
    // the main window opens the dialog itself.
    auto f = std::make_unique<TFrm_Find>(*m_c, grid, hostdb::kUnitId, 0);
    f->show();
    // A window that does not become active only produces a warning, so the test goes on and fails
    // on its own checks if input really is lost.
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("the find dialog is not active");
    return f;
}

// The main window with seven persons in three departments, every group
// collapsed:
//   1 办公室 (node)   2/3 张三   4/5 张    6/7 李四
//   8 财务科 (node)   9/10 王五  11/12 张三
//  13 人事科 (node)  14/15 赵六  16/17 (no name)
std::unique_ptr<TfrmBatchJobChanges> tst_Find::loadedWindow()
{
    auto w = sheetfixture::shownMainWindow(*m_c, DbKindJet);
    // Maps a person number 1 to 7 to the demo unit's person id.
    auto id = [](int i) { return hostdb::demoPersonId(i); };
    w->GridCompiler->LoadPersons(sheetfixture::selection({{id(1), "张三", "办公室", {}},
                                                          {id(2), "张", "办公室", {}},
                                                          {id(3), "李四", "办公室", {}},
                                                          {id(4), "王五", "财务科", {}},
                                                          {id(5), "张三", "财务科", {}},
                                                          {id(6), "赵六", "人事科", {}},
                                                          {id(7), "", "人事科", {}}}),
                                 hostdb::kDemoStartDate);
    w->SetLoadedState(true);
    // Every department node is collapsed, so the tests can see which groups a search opens.
    for (int node : w->advBatchJt->sheet().nodeRows())
        w->advBatchJt->sheet().setCollapsed(node, true);
    return w;
}

namespace {

QList<int> collapsedNodes(const SheetGrid &g)
{
    // Lists the collapsed node rows in the order nodeRows gives them, so comparisons such as {1,
    // 8, 13} depend on that order.
    QList<int> out;
    for (int node : g.sheet().nodeRows())
        if (g.sheet().isCollapsed(node))
            out << node;
    return out;
}

int column(const SheetGrid &g, const QString &field)
{
    // The column definitions sit as TFieldObj objects in row 0. Cells without one are skipped, and
    // -1 means no column carries the field.
    for (int c = 0; c < g.columnCount(); ++c)
        if (const auto *d = g.sheet().objectAs<TFieldObj>(0, c); d && d->FieldCode == field)
            return c;
    return -1;
}

} // namespace

void tst_Find::sheetAsLoaded()
{
    auto w = loadedWindow();
    const SheetGrid &g = *w->advBatchJt;
    // 18 rows: one header, three department nodes and two rows for each of the seven persons, so 1
    // + 3 + 14.
    QCOMPARE(g.rowCount(), 18);
    QCOMPARE(collapsedNodes(g), (QList<int>{1, 8, 13}));
    const int name = column(g, QStringLiteral("NAME"));
    // 姓名 is column 3 while the first five columns are fixed. That is why a match in 姓名 is expected
    // to make column 5 current.
    QCOMPARE(name, 3);
    QCOMPARE(g.text(2, name).trimmed(), QStringLiteral("张三"));
    QCOMPARE(g.text(12, name).trimmed(), QStringLiteral("张三"));
    // Person 7 has no name, so row 16 is the first empty name cell, the one the empty exact search
    // finds.
    QCOMPARE(g.text(16, name).trimmed(), QString());
    QCOMPARE(g.fixedColumns(), 5);
}

void tst_Find::components()
{
    auto w = loadedWindow();
    {
        // The design sizes, before the skin gives the panels its pictures' heights.
        TFrm_Find unshown(*m_c, w->advBatchJt, hostdb::kUnitId, 0);
        QCOMPARE(unshown.RzPanel5->height(), 65);
        QCOMPARE(unshown.xImagePanel3->height(), 45);
        QCOMPARE(unshown.imgIco->size(), QSize(65, 65));
    }
    auto f = openDialog(w->advBatchJt);
    QCOMPARE(f->windowTitle(), QStringLiteral("查找"));
    QCOMPARE(f->lbFormCaption->text(), QStringLiteral("查找"));
    QCOMPARE(f->clientArea()->size(), QSize(390, 387));
    // Once shown, the panels take the heights of their pictures instead of the design sizes.
    QCOMPARE(f->RzPanel5->height(), f->imgIco->Picture().height());
    QVERIFY(!f->imgTitle->Picture().isEmpty());
    QCOMPARE(f->xImagePanel3->height(), f->xImagePanel3->Image().height());
    QCOMPARE(f->lbl3->text(), QStringLiteral("操作提示:"));
    QCOMPARE(f->lbl9->text(), QStringLiteral("请指定查找的指标和要查找的值"));
    QCOMPARE(f->chk_MHFind->text(), QStringLiteral("模糊查找"));
    QVERIFY(!f->chk_MHFind->isChecked());
    QCOMPARE(f->rg_Way->title(), QStringLiteral("查找方向"));
    QCOMPARE(f->rbUp->text(), QStringLiteral("向上"));
    QCOMPARE(f->rbDown->text(), QStringLiteral("向下"));
    QVERIFY(f->rbDown->isChecked());
    QVERIFY(!f->rg_Way->isEnabled());
    QCOMPARE(f->xImgOk->Caption(), QStringLiteral("查找"));
    QCOMPARE(f->xImgNo->Caption(), QStringLiteral("取消"));
    const SheetGrid &s = *f->advsg_Find;
    QCOMPARE(s.rowCount(), 2);
    QCOMPARE(s.columnCount(), 2);
    QCOMPARE(s.fixedColumns(), 1);
    QCOMPARE(s.fixedRows(), 0);
    QCOMPARE(s.columnWidth(0), 100);
    QCOMPARE(s.columnWidth(1), 100);
    QCOMPARE(s.text(0, 0), QStringLiteral("查找指标"));
    QCOMPARE(s.text(1, 0), QStringLiteral("查找内容"));
    QVERIFY(s.enterMovesNext());
    // A fresh dialog starts with RestartSearch set, so the first search begins at the top.
    QVERIFY(f->RestartSearch);
    QVERIFY(f->RememberedText.isEmpty());
    QCOMPARE(f->Tree()->LeafImage, 14);
    QCOMPARE(f->Tree()->LeafSelectedImage, 15);
    QCOMPARE(f->Tree()->BranchImage, 12);
    QCOMPARE(f->Tree()->BranchSelectedImage, 13);
    QVERIFY(!f->ImageList1.value(12).isNull());
    // 取消 closes with Cancel.
    click(f->xImgNo);
    QVERIFY(!f->isVisible());
    QCOMPARE(f->result(), int(kit::mrCancel));
}

void tst_Find::firstSearchRunsDownFromTheTop()
{
    auto w = loadedWindow();
    auto f = openDialog(w->advBatchJt);
    chooseField(*f, QStringLiteral("姓名"));
    typeValue(*f, QStringLiteral("张三"));
    click(f->xImgOk);
    QVERIFY(m_messages.isEmpty());
    QVERIFY(f->Found);
    QCOMPARE(w->advBatchJt->currentRow(), 2);
    QCOMPARE(w->advBatchJt->currentColumn(), 5); // 姓名 is fixed: the first column that is not
    QVERIFY(!f->RestartSearch);
    QVERIFY(f->rg_Way->isEnabled());
    // Only the group the search passed opened.
    QCOMPARE(collapsedNodes(*w->advBatchJt), (QList<int>{8, 13}));

    // 向上 chosen, then 模糊查找 toggled: the next search starts afresh at the
    // top and runs downwards all the same.
    w->advBatchJt->setCurrentCell(12, 5); // away from the top
    // 向上 is set directly, and the click on 模糊查找 is the change that makes the dialog set
    // RestartSearch again.
    f->rbUp->setChecked(true);
    click(f->chk_MHFind);
    QVERIFY(f->RestartSearch);
    click(f->xImgOk);
    // A restarted search ignores both the current row 12 and the 向上 choice and finds row 2 from
    // the top.
    QCOMPARE(w->advBatchJt->currentRow(), 2);
    QVERIFY(!f->RestartSearch);
}

void tst_Find::successiveSearchesWrapAround_data()
{
    QTest::addColumn<bool>("upwards");
    QTest::addColumn<QList<int>>("rows");
    // Both rows of a pair carry the name.
    QTest::newRow("向下") << false << QList<int>{2, 3, 11, 12, 2, 3};
    QTest::newRow("向上") << true << QList<int>{2, 12, 11, 3, 2, 12};
}

void tst_Find::successiveSearchesWrapAround()
{
    QFETCH(bool, upwards);
    QFETCH(QList<int>, rows);
    auto w = loadedWindow();
    auto f = openDialog(w->advBatchJt);
    chooseField(*f, QStringLiteral("姓名"));
    typeValue(*f, QStringLiteral("张三"));
    // The first search always runs from the top, so the direction is switched only after it.
    click(f->xImgOk); // the first one from the top
    QList<int> seen{w->advBatchJt->currentRow()};
    if (upwards)
        click(f->rbUp);
    for (int i = 1; i < rows.size(); ++i) {
        click(f->xImgOk);
        QVERIFY(f->Found);
        seen << w->advBatchJt->currentRow();
    }
    QCOMPARE(seen, rows);
    QVERIFY(m_messages.isEmpty());
    // Between them, the wrapped searches pass every department node, and the test expects all
    // groups to be open at the end.
    QVERIFY(collapsedNodes(*w->advBatchJt).isEmpty());
}

void tst_Find::onlyMatchIsTheCurrentRow_data()
{
    QTest::addColumn<bool>("upwards");
    QTest::newRow("向下") << false;
    QTest::newRow("向上") << true;
}

void tst_Find::onlyMatchIsTheCurrentRow()
{
    QFETCH(bool, upwards);
    auto w = loadedWindow();
    const int remark = column(*w->advBatchJt, QStringLiteral("SSSS022"));
    // The remark column lies past the five fixed columns, so the match is expected to land on that
    // column itself.
    QVERIFY(remark > 5);
    // Row 10 is the second row of 王五 and is the only cell holding 核对.
    w->advBatchJt->setText(10, remark, QStringLiteral("核对"));
    auto f = openDialog(w->advBatchJt);
    chooseField(*f, QStringLiteral("备注"));
    typeValue(*f, QStringLiteral("核对"));
    click(f->xImgOk);
    QCOMPARE(w->advBatchJt->currentRow(), 10);
    QCOMPARE(w->advBatchJt->currentColumn(), remark);
    if (upwards)
        click(f->rbUp);
    click(f->xImgOk); // round the whole sheet back to the same row
    QVERIFY(f->Found);
    QCOMPARE(w->advBatchJt->currentRow(), 10);
    QVERIFY(m_messages.isEmpty());
}

void tst_Find::exactAndSubstring_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("substring");
    QTest::addColumn<int>("row");           // -1: nothing found
    QTest::addColumn<QList<int>>("closed"); // groups still collapsed
    // Row 4 is person 2, whose name is exactly 张. A substring search for 张 stops earlier at 张三 on
    // row 2.
    QTest::newRow("张 exact") << QStringLiteral("张") << false << 4 << QList<int>{8, 13};
    QTest::newRow("张 substring") << QStringLiteral("张") << true << 2 << QList<int>{8, 13};
    QTest::newRow("张三 exact") << QStringLiteral("张三") << false << 2 << QList<int>{8, 13};
    QTest::newRow("三 substring") << QStringLiteral("三") << true << 2 << QList<int>{8, 13};
    // A search that finds nothing still leaves every group it passed open, so no group is expected
    // to stay collapsed.
    QTest::newRow("王 exact") << QStringLiteral("王") << false << -1 << QList<int>{};
    // Only 王五 contains 王. Reaching row 9 opens group 8, while group 13 further down stays
    // collapsed.
    QTest::newRow("王 substring") << QStringLiteral("王") << true << 9 << QList<int>{13};
    // With no value typed, the exact search matches the empty name on row 16, and getting there
    // opens every group. The same empty value in a substring search is expected to find nothing.
    QTest::newRow("empty exact: the first empty cell") << QString() << false << 16 << QList<int>{};
    QTest::newRow("empty substring: nothing") << QString() << true << -1 << QList<int>{};
}

void tst_Find::exactAndSubstring()
{
    QFETCH(QString, value);
    QFETCH(bool, substring);
    QFETCH(int, row);
    QFETCH(QList<int>, closed);
    auto w = loadedWindow();
    // The current cell is moved away from the top. The not-found rows can then show that nothing
    // moves, and the found rows show that the first search ignores it.
    w->advBatchJt->setCurrentCell(6, 5);
    auto f = openDialog(w->advBatchJt);
    chooseField(*f, QStringLiteral("姓名"));
    if (substring)
        click(f->chk_MHFind);
    // An empty value is left untyped, so the value cell keeps its empty text.
    if (!value.isEmpty())
        typeValue(*f, value);
    click(f->xImgOk);
    if (row < 0) {
        QCOMPARE(m_messages, QStringList{"未查找到！"});
        QVERIFY(!f->Found);
        QVERIFY(f->RestartSearch);
        QVERIFY(!f->rg_Way->isEnabled());
        QCOMPARE(w->advBatchJt->currentRow(), 6); // nothing moves
    } else {
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(w->advBatchJt->currentRow(), row);
    }
    QCOMPARE(collapsedNodes(*w->advBatchJt), closed);
}

void tst_Find::nothingFound()
{
    auto w = loadedWindow();
    auto f = openDialog(w->advBatchJt);
    chooseField(*f, QStringLiteral("姓名"));
    typeValue(*f, QStringLiteral("张三"));
    click(f->xImgOk);
    QCOMPARE(w->advBatchJt->currentRow(), 2);
    // Without a fresh start an unsuccessful search says nothing.
    typeValue(*f, QStringLiteral("无此人"));
    QVERIFY(f->advsg_Find->isEditing());
    click(f->xImgOk);
    QVERIFY(!f->Found);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(w->advBatchJt->currentRow(), 2);
    // Leaving the changed value starts afresh: now it is reported.
    leaveValue(*f);
    QVERIFY(f->RestartSearch);
    click(f->xImgOk);
    QCOMPARE(m_messages, QStringList{"未查找到！"});
}

void tst_Find::noFieldChosen()
{
    auto w = loadedWindow();
    auto f = openDialog(w->advBatchJt);
    clickCell(*f, TFrm_Find::ValueRow, TFrm_Find::InputColumn);
    QVERIFY(!f->advsg_Find->isEditing()); // nothing to edit before a field is chosen
    click(f->xImgOk);
    QCOMPARE(m_messages, QStringList{"请选择指标！"});
    // After the 请选择指标！ notice, the dialog is expected to put its current cell back on the field
    // selector.
    QCOMPARE(f->advsg_Find->currentRow(), TFrm_Find::FieldRow);
    QCOMPARE(f->advsg_Find->currentColumn(), TFrm_Find::InputColumn);
    QCOMPARE(collapsedNodes(*w->advBatchJt), (QList<int>{1, 8, 13}));
}

void tst_Find::changedValueNoticedOnLeaving()
{
    auto w = loadedWindow();
    auto f = openDialog(w->advBatchJt);
    chooseField(*f, QStringLiteral("姓名"));
    typeValue(*f, QStringLiteral("王五"));
    click(f->xImgOk);
    QCOMPARE(w->advBatchJt->currentRow(), 9);
    // A new value typed and searched without leaving the cell: the search
    // goes on from the current row in the chosen direction.
    click(f->rbUp);
    typeValue(*f, QStringLiteral("张"));
    click(f->xImgOk);
    QVERIFY(!f->RestartSearch);
    QCOMPARE(w->advBatchJt->currentRow(), 5); // 张's after row, the first one above
    QVERIFY(f->rbUp->isChecked());
    // Leaving the cell notices the change: the next search starts at the top
    // and the direction is 向下 again.
    leaveValue(*f);
    QVERIFY(f->RestartSearch);
    QVERIFY(!f->rg_Way->isEnabled());
    QVERIFY(f->rbDown->isChecked());
    // RememberedText is expected to hold the chosen field's caption once the value has been taken.
    QCOMPARE(f->RememberedText, QStringLiteral("姓名"));
    click(f->xImgOk);
    // The restarted search runs down from the top, and the first exact 张 is person 2 on row 4.
    QCOMPARE(w->advBatchJt->currentRow(), 4);
    QVERIFY(f->rg_Way->isEnabled());
    // Moving between cells without a change keeps the search going on.
    clickCell(*f, TFrm_Find::ValueRow, TFrm_Find::InputColumn);
    leaveValue(*f);
    QVERIFY(!f->RestartSearch);
}

// Upwards the rows of a group come before its node row: a match among them
// opens its group all the same.
void tst_Find::matchUpwardsInsideACollapsedGroup()
{
    auto w = loadedWindow();
    auto f = openDialog(w->advBatchJt);
    chooseField(*f, QStringLiteral("姓名"));
    typeValue(*f, QStringLiteral("李四"));
    click(f->xImgOk);
    // Row 6 is 李四's first row, and finding it opens group 1 on the way.
    QCOMPARE(w->advBatchJt->currentRow(), 6);
    QCOMPARE(collapsedNodes(*w->advBatchJt), (QList<int>{8, 13}));
    w->advBatchJt->sheet().setCollapsed(1, true);
    // Upwards from row 6, rows 5 to 2 hold no 李四. The search wraps to the bottom and climbs to row
    // 7 without passing node row 1.
    click(f->rbUp);
    click(f->xImgOk);
    QCOMPARE(w->advBatchJt->currentRow(), 7);
    QVERIFY(!w->advBatchJt->sheet().isCollapsed(1));
    QVERIFY(w->advBatchJt->sheet().isRowShown(7));
}

void tst_Find::mainWindowFind()
{
    auto w = loadedWindow();
    // The window is kept short so that row 14 starts out of view and the search has to scroll to
    // it.
    w->resize(900, 300); // a short sheet: the match lies below the visible rows
    SheetGrid &g = *w->advBatchJt;
    g.setCurrentCell(2, 5);
    QCoreApplication::processEvents();
    bool driven = false;
    // The callback drives the dialog once it is shown. driven, checked after the click on 查找,
    // proves the callback ran.
    whenShown<TFrm_Find>(w.get(), [&](TFrm_Find *f) {
        // The guard clicks 取消 on every way out of the callback, including a failing QVERIFY that
        // returns early, so the dialog always closes.
        const auto close = qScopeGuard([f] { click(f->xImgNo); });
        QVERIFY(QTest::qWaitForWindowActive(f));
        // The main window is expected to open the dialog on its own sheet, with header row 0 and
        // the demo unit.
        QCOMPARE(f->SearchedGrid, w->advBatchJt);
        QCOMPARE(f->HeaderRow, 0);
        QCOMPARE(f->UnitId, hostdb::kUnitId);
        chooseField(*f, QStringLiteral("姓名"));
        typeValue(*f, QStringLiteral("赵六"));
        // Leaving the value cell takes the value before the screenshot, so the picture shows the
        // committed dialog.
        leaveValue(*f);
        QCoreApplication::processEvents();
        QVERIFY(!fixture::saveScreenshot(f, QStringLiteral("find_dialog_field_chosen")).isEmpty());
        click(f->xImgOk);
        // 赵六 is person 6, whose first row is 14, reached from the top.
        QCOMPARE(g.currentRow(), 14);
        driven = true;
    });
    click(w->xImgFind);
    QVERIFY(driven);
    QVERIFY(m_messages.isEmpty());
    // The match is the sheet's current cell and lies in sight.
    QCOMPARE(g.currentRow(), 14);
    QCOMPARE(g.currentColumn(), 5);
    QVERIFY(g.sheet().isRowShown(14));
    const QRect cell = g.cellRect(14, 5);
    QVERIFY2(g.viewport()->rect().contains(cell), "the match is out of sight");
    QVERIFY(collapsedNodes(g).isEmpty());
}

// ---- the sheet of every kind ----------------------------------------------

void tst_Find::fieldSelectorLists()
{
    SheetGrid sheet;
    layOutKinds(sheet);
    auto f = openDialog(&sheet);
    QStringList expected;
    for (const KindColumn &k : kKinds)
        if (QLatin1String(k.field) != QLatin1String("HIDDEN"))
            expected << QString::fromUtf8(k.caption);
    // Column 0 is never offered; hidden definitions are not either.
    QCOMPARE(listOf(*f, TFrm_Find::FieldRow), expected);
    // Choosing a field attaches its definition, empties the value and starts afresh.
    chooseField(*f, QStringLiteral("文本"));
    typeValue(*f, QStringLiteral("abc"));
    leaveValue(*f);
    // Cleared by hand so that the check after choosing 整数 proves that the choice set it again.
    f->RestartSearch = false;
    chooseField(*f, QStringLiteral("整数"));
    QCOMPARE(f->ChosenField()->FieldCode, QStringLiteral("INT"));
    // Choosing another field empties the value typed for the previous one.
    QVERIFY(valueText(*f).isEmpty());
    QVERIFY(f->RestartSearch);
}

void tst_Find::editorsByKind_data()
{
    QTest::addColumn<QString>("caption");
    // -1 marks a field whose value cell cannot be edited, such as the yes/no column.
    QTest::addColumn<int>("kind"); // SheetGrid::EditorKind, -1 not editable
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("mask");
    using K = SheetGrid::EditorKind;
    QTest::newRow("text") << "文本" << int(K::Plain) << 6 << QString();
    QTest::newRow("whole number") << "整数" << int(K::WholeNumber) << 12 << QString();
    QTest::newRow("decimal") << "小数两位" << int(K::Decimal) << 8 << QString();
    QTest::newRow("decimal, no length") << "小数零位" << int(K::Decimal) << 0 << QString();
    QTest::newRow("date") << "日期" << int(K::Masked) << 0 << "9999-99-99;1;";
    QTest::newRow("month") << "年月" << int(K::Masked) << 0 << "9999-99;1;";
    QTest::newRow("year") << "年份" << int(K::Masked) << 0 << "9999;1;";
    QTest::newRow("date without format") << "日期无格式" << int(K::Plain) << 0 << QString();
    QTest::newRow("yes/no") << "是否" << -1 << 0 << QString();
    QTest::newRow("code") << "代码" << int(K::Ellipsis) << 0 << QString();
    QTest::newRow("memo") << "说明" << int(K::Plain) << 0 << QString();
    QTest::newRow("tree code") << "树代码" << int(K::Ellipsis) << 0 << QString();
    // 公式 is expected to get a whole-number editor limited to its MaxLength of 4.
    QTest::newRow("formula") << "公式" << int(K::WholeNumber) << 4 << QString();
}

void tst_Find::editorsByKind()
{
    QFETCH(QString, caption);
    QFETCH(int, kind);
    QFETCH(int, maxLength);
    QFETCH(QString, mask);
    SheetGrid sheet;
    layOutKinds(sheet);
    auto f = openDialog(&sheet);
    chooseField(*f, caption);
    // The yes/no column can still be flipped by double-clicking, as checkMark shows.
    QCOMPARE(f->advsg_Find->canEdit(TFrm_Find::ValueRow, TFrm_Find::InputColumn), kind >= 0);
    if (kind < 0)
        return;
    const SheetGrid::Editor e = f->advsg_Find->editorFor(TFrm_Find::ValueRow, TFrm_Find::InputColumn);
    QCOMPARE(int(e.kind), kind);
    QCOMPARE(e.maxLength, maxLength);
    QCOMPARE(e.editMask, mask);
    if (e.kind == SheetGrid::EditorKind::Ellipsis)
        QVERIFY(!e.typeable);
    // The editor the operator gets.
    doubleClickCell(*f, TFrm_Find::ValueRow, TFrm_Find::InputColumn);
    QTRY_VERIFY(f->advsg_Find->isEditing());
    if (e.kind == SheetGrid::EditorKind::Ellipsis) {
        auto *ellipsis = qobject_cast<EllipsisEditor *>(f->advsg_Find->cellEditor());
        QVERIFY(ellipsis);
        QVERIFY(ellipsis->lineEdit()->isReadOnly());
    } else {
        QLineEdit *line = f->advsg_Find->cellLineEdit();
        QVERIFY(line);
        QCOMPARE(!line->inputMask().isEmpty(), !mask.isEmpty());
        if (mask.isEmpty())
            QCOMPARE(line->maxLength(), maxLength > 0 ? maxLength : 32767);
    }
    // Every cell is centred.
    Qt::Alignment a;
    f->advsg_FindGetAlignment(0, 0, a);
    QCOMPARE(a, Qt::AlignCenter);
}

void tst_Find::valueLists_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("wage kinds") << "工资类别" << QStringList{"在职人员工资", "离休人员工资", "退休人员工资", "临时聘用人员工资"}
                                << "Select S034002,S034003 From S034 Where S034001='GZ' Order By S034002" << false;
    QTest::newRow("item classes") << "工资项目分类" << QStringList{"基本工资", "津贴补贴", "绩效工资", "改革性补贴", "其他工资"}
                                  << "Select GZS022003 From GZS022 Order By GZS022001" << false;
    QTest::newRow("departments") << "部门" << QStringList{"办公室", "组织人事科", "财务审计科", "政策法规科", "综合规划科"}
                                 << "Select GGU009002 From GGU009 Where SSSS001='520000000000000' Order By GGU009001"
                                 << true;
}

void tst_Find::valueLists()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, entries);
    QFETCH(QString, statement);
    QFETCH(bool, restarts);
    SheetGrid sheet;
    layOutKinds(sheet);
    auto f = openDialog(&sheet);
    chooseField(*f, caption);
    QStringList statements;
    // The hook is installed only after the field is chosen, so it records just the statements run
    // by opening the value list.
    db::Connection::setStatementHook([&](const QString &s) { statements << s; });
    // Read afresh each time the list opens.
    QCOMPARE(listOf(*f, TFrm_Find::ValueRow), entries);
    QCOMPARE(listOf(*f, TFrm_Find::ValueRow), entries);
    // Each opening runs the statement again, so the list is read twice and nothing is cached.
    QCOMPARE(statements, (QStringList{statement, statement}));
    leaveValue(*f);
    // The cell is clicked again after leaving it, so that pickInList finds the list open.
    clickCell(*f, TFrm_Find::ValueRow, TFrm_Find::InputColumn);
    f->RestartSearch = false;
    pickInList(*f, entries.at(1));
    QCOMPARE(valueText(*f), entries.at(1));
    // Only picking a department is expected to set RestartSearch. Picking from the other two lists
    // leaves it unset.
    QCOMPARE(f->RestartSearch, restarts);

    // A failing list query reaches the standard error box; the list is empty.
    db::Connection::setStatementHook([](const QString &) { throw db::DbError(QStringLiteral("表不存在")); });
    QCOMPARE(listOf(*f, TFrm_Find::ValueRow), QStringList{});
    QCOMPARE(m_errors, QStringList{"表不存在"});
    // The expected error is removed so that cleanup does not fail the test.
    m_errors.clear();
}

void tst_Find::keyRules_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // MaxLength 8 counts the point. For 1234567.8 the point is refused at length 7, and the 8
    // still fits, giving 12345678. For 123456.78 the point is the seventh character, 7 fills the
    // eighth place and the last 8 is refused.
    QTest::newRow("Decimals 0: no digit after the point") << "小数零位" << "12.3" << "12.";
    QTest::newRow("two places") << "小数两位" << "1.234" << "1.23";
    QTest::newRow("letters and signs dropped") << "小数两位" << "1a-2" << "12";
    QTest::newRow("no point first") << "小数两位" << ".5" << "5";
    // After a leading 0 only the point is accepted, so 05.5 loses its 5 and becomes 0.5.
    QTest::newRow("nothing after a lone 0 but the point") << "小数两位" << "05.5" << "0.5";
    QTest::newRow("no point at MaxLength - 1") << "小数两位" << "1234567.8" << "12345678";
    QTest::newRow("MaxLength with a point") << "小数两位" << "123456.78" << "123456.7";
    QTest::newRow("no MaxLength: 5") << "小数零位" << "1234567" << "12345";
    QTest::newRow("whole number") << "整数" << "12x34" << "1234";
    QTest::newRow("text is free") << "文本" << "a.b-1" << "a.b-1";
}

void tst_Find::keyRules()
{
    QFETCH(QString, caption);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    SheetGrid sheet;
    layOutKinds(sheet);
    auto f = openDialog(&sheet);
    chooseField(*f, caption);
    typeValue(*f, typed);
    // The keys are filtered while typing, so the editor shows the kept text before the cell is
    // left.
    QVERIFY(f->advsg_Find->isEditing());
    QCOMPARE(f->advsg_Find->cellLineEdit()->text(), kept);
    leaveValue(*f);
    // Leaving keeps exactly the filtered text, with no message.
    QCOMPARE(valueText(*f), kept);
    QVERIFY(m_messages.isEmpty());
}

void tst_Find::leavingTheValueCell_data()
{
    QTest::addColumn<QString>("caption");
    // A leading '=' writes the rest into the cell directly. This skips the key filter, so the
    // check on leaving sees text that could not be typed.
    QTest::addColumn<QString>("typed"); // keys, or "=text" put into the cell
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("kept");
    // 99999999999 is larger than a 32-bit int. 2147483647 in the next row is the largest value
    // that is accepted.
    QTest::newRow("whole number out of range") << "整数" << "99999999999" << "整数不合法！" << "";
    QTest::newRow("whole number") << "整数" << "2147483647" << "" << "2147483647";
    QTest::newRow("whole number, not a number") << "整数" << "=12a" << "整数不合法！" << "";
    QTest::newRow("decimal, not a number") << "小数两位" << "=1.2.3" << "小数不合法！" << "";
    QTest::newRow("decimal") << "小数两位" << "12.5" << "" << "12.5";
    // The digits fill the mask 9999-99-99, so 20100701 is kept as 2010-07-01.
    QTest::newRow("date") << "日期" << "20100701" << "" << "2010-07-01";
    QTest::newRow("date, month 13") << "日期" << "20101301" << "日期不合法！" << "";
    QTest::newRow("date, 30 February") << "日期" << "20100230" << "日期不合法！" << "";
    // A date with only year and month typed fails the check on leaving. An untouched date mask is
    // emptied silently instead, as untouchedMaskEmptiedSilently shows.
    QTest::newRow("date, half typed") << "日期" << "201007" << "日期不合法！" << "";
    QTest::newRow("year-month 2010-07") << "年月" << "201007" << "" << "2010-07";
    QTest::newRow("year-month 2010-13") << "年月" << "201013" << "日期不合法！" << "";
    QTest::newRow("year") << "年份" << "2010" << "" << "2010";
    QTest::newRow("year 0000") << "年份" << "0000" << "日期不合法！" << "";
    QTest::newRow("text is not checked") << "文本" << "=x.y" << "" << "x.y";
}

void tst_Find::leavingTheValueCell()
{
    QFETCH(QString, caption);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, kept);
    SheetGrid sheet;
    layOutKinds(sheet);
    auto f = openDialog(&sheet);
    chooseField(*f, caption);
    if (typed.startsWith(QLatin1Char('='))) {
        clickCell(*f, TFrm_Find::ValueRow, TFrm_Find::InputColumn);
        f->advsg_Find->setText(TFrm_Find::ValueRow, TFrm_Find::InputColumn, typed.mid(1));
    } else {
        typeValue(*f, typed);
    }
    // Cleared so the last check shows whether leaving the cell set RestartSearch.
    f->RestartSearch = false;
    leaveValue(*f);
    QCOMPARE(m_messages, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(valueText(*f).trimmed(), kept);
    // A refused value is expected to be emptied and the editor closed, not kept open for
    // correction.
    QVERIFY(!f->advsg_Find->isEditing());
    // A refused value leaves the rest as it was; an accepted new one starts afresh.
    QCOMPARE(f->RestartSearch, message.isEmpty());
}

void tst_Find::untouchedMaskEmptiedSilently_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("date") << "日期";
    QTest::newRow("year-month") << "年月";
    QTest::newRow("year") << "年份";
}

void tst_Find::untouchedMaskEmptiedSilently()
{
    QFETCH(QString, caption);
    SheetGrid sheet;
    layOutKinds(sheet);
    auto f = openDialog(&sheet);
    chooseField(*f, caption);
    // The masked editor is opened but nothing is typed, so it still holds only its mask.
    doubleClickCell(*f, TFrm_Find::ValueRow, TFrm_Find::InputColumn);
    QTRY_VERIFY(f->advsg_Find->isEditing());
    QVERIFY(!f->advsg_Find->cellLineEdit()->inputMask().isEmpty());
    leaveValue(*f);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(valueText(*f).trimmed(), QString());
}

void tst_Find::checkMark()
{
    SheetGrid sheet;
    layOutKinds(sheet);
    const int yn = column(sheet, QStringLiteral("YN"));
    // Row 3 lies inside the collapsed group, so finding it must open the group.
    sheet.setText(3, yn, QStringLiteral("√"));
    auto f = openDialog(&sheet);
    chooseField(*f, QStringLiteral("是否"));
    // On this column a double-click opens no editor. It puts √ into the value cell and attaches a
    // TCodeInfo with code -1.
    doubleClickCell(*f, TFrm_Find::ValueRow, TFrm_Find::InputColumn);
    QVERIFY(!f->advsg_Find->isEditing());
    QCOMPARE(valueText(*f), QStringLiteral("√"));
    auto *info = f->advsg_Find->sheet().objectAs<TCodeInfo>(TFrm_Find::ValueRow, TFrm_Find::InputColumn);
    QVERIFY(info);
    QCOMPARE(info->Code, QStringLiteral("-1"));
    click(f->xImgOk);
    QCOMPARE(sheet.currentRow(), 3);
    QCOMPARE(sheet.currentColumn(), yn);
    // The match on row 3 opens the group that layOutKinds collapsed.
    QVERIFY(!sheet.sheet().isCollapsed(1));
    // A second double-click empties the value and sets the code to 0.
    doubleClickCell(*f, TFrm_Find::ValueRow, TFrm_Find::InputColumn);
    QCOMPARE(valueText(*f), QString());
    info = f->advsg_Find->sheet().objectAs<TCodeInfo>(TFrm_Find::ValueRow, TFrm_Find::InputColumn);
    QCOMPARE(info->Code, QStringLiteral("0"));
}

void tst_Find::codePicker_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("leafValue");
    // An empty code means the tree-code column attaches no TCodeInfo to the picked value.
    QTest::addColumn<QString>("leafCode"); // empty: no TCodeInfo
    QTest::addColumn<QString>("noneValue");
    QTest::newRow("code (DataKind 5)") << "代码" << "子一" << "00000_TSTFIND_001001" << "无";
    QTest::newRow("tree code (DataKind 7)") << "树代码" << "子一" << "" << "";
}

void tst_Find::codePicker()
{
    QFETCH(QString, caption);
    QFETCH(QString, leafValue);
    QFETCH(QString, leafCode);
    QFETCH(QString, noneValue);
    SheetGrid sheet;
    layOutKinds(sheet);
    const int codeColumn = column(sheet, caption == QStringLiteral("代码") ? QStringLiteral("CODE") : QStringLiteral("TREE"));
    // Row 4 holds the leaf's name, so searching the picked value as text lands there.
    sheet.setText(4, codeColumn, leafValue);
    auto f = openDialog(&sheet);
    chooseField(*f, caption);
    QFrame *panel = f->Tree()->Panel();
    QTreeWidget *tree = f->Tree()->Tree();

    // The ellipsis editor is opened first, and its button shows the tree panel.
    auto openPicker = [&] {
        doubleClickCell(*f, TFrm_Find::ValueRow, TFrm_Find::InputColumn);
        auto *ellipsis = qobject_cast<EllipsisEditor *>(f->advsg_Find->cellEditor());
        QVERIFY(ellipsis);
        click(ellipsis->button());
        QTRY_VERIFY(panel->isVisible());
    };
    // A click selects the item and the double-click chooses it.
    auto pick = [&](QTreeWidgetItem *item) {
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    };
    // Finds the first item with exactly this text at any depth, or returns null when none is
    // shown.
    auto node = [&](const QString &text) -> QTreeWidgetItem * {
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    };

    openPicker();
    QCOMPARE(panel->parentWidget(), f->advsg_Find);
    // The panel is expected to sit under the value row, 100 pixels in, the width of the label
    // column.
    QCOMPARE(panel->pos(), QPoint(100, f->advsg_Find->rowHeight(0) + f->advsg_Find->rowHeight(1)));
    QCOMPARE(panel->height(), 150);
    QCOMPARE(f->Tree()->CodeType, kCodes);
    // Below the two top-level codes the tree shows a 无 entry for choosing no code.
    QCOMPARE(tree->topLevelItemCount(), 3); // 甲类, 乙类, 无
    QCOMPARE(tree->topLevelItem(2)->text(0), QStringLiteral("无"));
    QCoreApplication::processEvents();
    if (caption == QStringLiteral("代码"))
        QVERIFY(!fixture::saveScreenshot(f.get(), QStringLiteral("find_dialog_code_picker")).isEmpty());

    // A code with sub-codes and a level-1 code cannot be chosen.
    pick(node(QStringLiteral("甲类")));
    QVERIFY(panel->isVisible());
    node(QStringLiteral("甲类"))->setExpanded(true); // the double-click may have closed it
    pick(node(QStringLiteral("全部")));
    QVERIFY(panel->isVisible());
    QCOMPARE(valueText(*f), QString());

    pick(node(QStringLiteral("子一")));
    QTRY_VERIFY(panel->isHidden());
    QCOMPARE(valueText(*f), leafValue);
    auto *info = f->advsg_Find->sheet().objectAs<TCodeInfo>(TFrm_Find::ValueRow, TFrm_Find::InputColumn);
    QCOMPARE(bool(info), !leafCode.isEmpty());
    if (info)
        QCOMPARE(info->Code, leafCode);
    // The picked value is searched for as text.
    click(f->xImgOk);
    // The search compares the picked name as text and finds row 4.
    QCOMPARE(sheet.currentRow(), 4);

    openPicker();
    // 无 gives the text 无 with an empty code on the code column, and an empty value on the
    // tree-code column.
    pick(node(QStringLiteral("无")));
    QTRY_VERIFY(panel->isHidden());
    QCOMPARE(valueText(*f), noneValue);
    if (!noneValue.isEmpty())
        QCOMPARE(f->advsg_Find->sheet().objectAs<TCodeInfo>(TFrm_Find::ValueRow, TFrm_Find::InputColumn)->Code,
                 QString());
    QVERIFY(m_messages.isEmpty());
}

void tst_Find::execQuery()
{
    TExecQuery q(*m_c);
    // Query() throws std::logic_error while there is no result set: before any Run, after a Run
    // with false and after a failed Run.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, q.Query());
    // With true the statement's rows are kept and can be read through Query().
    q.Run(QStringLiteral("Select GZS022003 From GZS022 Order By GZS022001"), true);
    QCOMPARE(q.Query().rowCount(), 5);
    QCOMPARE(q.Query().text(u"GZS022003"), QStringLiteral("基本工资"));
    // The update writes the column onto itself, so the data stay the same, yet one row is still
    // counted as affected.
    q.Run(QStringLiteral("Update GZS022 set GZS022003=GZS022003 where GZS022001=2"), false);
    QCOMPARE(q.RowsAffected(), 1);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, q.Query());
    // A failing statement raises db::DbError and leaves no result set behind.
    QVERIFY_THROWS_EXCEPTION(db::DbError, q.Run(QStringLiteral("Select nothing From NoSuchTable"), true));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, q.Query());
}

// Creates the QApplication needed by the widgets and runs every private slot of tst_Find.
QTEST_MAIN(tst_Find)
#include "tst_find.moc"
