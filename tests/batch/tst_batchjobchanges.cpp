// The main window: components and toolbar order, FormShow with the column
// configuration on the host's definitions, the empty and loaded states,
// 重置 and 退出, the toolbar blocked while a command runs, a broken
// definition ending the run with the module's failure message, and the
// screenshots of the window.

#include "batch/BatchJobChangesFrm.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "find/uFind.h"
#include "host/HostServices.h"
#include "host/FieldDefinitions.h"
#include "plugin/RuzaRiRedAzudaZozede.h"
#include "plugin/unNewPlugDefine.h"
#include "tools/hostdb/HostDb.h"
#include "ui/KitCommon.h"
#include "ui/Messages.h"
#include "ui/msgfrm.h"
#include "ui/uProgressFrm.h"
#include "wizard/uBatchSelectRyFrm.h"
#include "wizard/uHintFrm.h"

#include "tests/batch/SheetFixture.h"
#include "tests/fixture/TestFixture.h"
#include "tests/wizard/WizardDriver.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <cstring>
#include <optional>

namespace {

using fixture::click;
using fixture::whenShown;

using hostdb::FieldType;

// Every database file lives in the test object's temporary directory, which is removed when the
// object goes.
QString newDatabaseFile(const QTemporaryDir &dir, const QString &name)
{
    const QString file = dir.filePath(name);
    fixture::createDatabaseFile(file);
    return file;
}

// A GZU009 definition of subsystem GZ.
void define(db::Connection &c, const QString &field, const QString &caption, FieldType type, int order,
            bool inUse = true, bool plain = true, const QString &flags = QStringLiteral("1"))
{
    // S003025 marks the definition in use and S003014 plain. A plain definition's header has no "*
    // " prefix; a definition not in use ends among the hidden columns (GZU009030 in
    // columnsWithoutDataSource).
    hostdb::Row r = hostdb::definition(QStringLiteral("GZU009"), field, caption, type, order);
    r.setFlag(u"S003025", inUse).setFlag(u"S003014", plain);
    hostdb::insert(c, r);
    // The subsystem link ties the field to GZ. Flags "0" leave the column hidden, as GZU009009
    // shows in columnsWithoutDataSource.
    hostdb::insert(c, hostdb::subsystemColumn(QStringLiteral("GZ"), QStringLiteral("GZU009"), field, flags));
}

// The FieldCodes of the grid's columns, and of the shown ones.
QStringList columnFields(const TfrmBatchJobChanges &w, bool shownOnly)
{
    QStringList out;
    for (int c = 0; c < w.advBatchJt->columnCount(); ++c) {
        // Width 0 counts as hidden, the width the window gives hidden definitions.
        if (shownOnly && w.advBatchJt->columnWidth(c) == 0)
            continue;
        // Row 0 holds each column's field object; its FieldCode identifies the column whatever its
        // header text.
        out << w.advBatchJt->sheet().objectAs<TFieldObj>(0, c)->FieldCode;
    }
    return out;
}



// The values typed per allowance grade on the wizard's last page.
struct TypedValues
{
    // Keyed by the grade code taken from the wizard's grade list, so the sheet check can look up
    // each after row's grade.
    QHash<QString, QString> post;    // grade -> 岗位津贴
    QHash<QString, QString> traffic; // grade -> 交通补贴
};

// Fills in the wizard as an operator would: 工资调标 from 2010-10-01 for
// 岗位津贴 and 交通补贴, every candidate the checks admit (the notice of
// refused persons is closed), a value per grade, Finish.
void driveWizard(TfrmBatchSelectRy *f, TypedValues &typed)
{
    // The date is typed without separators; selectionLoadsTheSheet later finds it stored as
    // 2010-10-01.
    wizarddriver::fillParametersPage(f, QStringLiteral("20101001"),
                                     {QStringLiteral("岗位津贴"), QStringLiteral("交通补贴")});
    // Registered before the transfer, because the notice of refused persons appears while
    // btn_ToRightALL is being handled.
    whenShown<TfrmHint>(f, [](TfrmHint *hint) { click(hint->xImgNo); });
    click(f->btn_ToRightALL);
    click(f->wz_Guid->NextButton());
    SheetGrid *g = f->advRzGrid;
    // Row 0 is the header, so grid row r shows grade r-1. Values differ per grade: row 1 gets 410
    // and 51, row 2 gets 420 and 52, so a value written under the wrong grade is caught.
    for (int r = 1; r < g->rowCount(); ++r) {
        const QString grade = f->GradeList().value(r - 1);
        typed.post[grade] = QString::number(400 + 10 * r);
        typed.traffic[grade] = QString::number(50 + r);
        g->setText(r, 1, typed.post[grade]);
        g->setText(r, 2, typed.traffic[grade]);
    }
    // Finish returns control to the window, which then loads the sheet.
    click(f->wz_Guid->FinishButton());
}

} // namespace

class tst_BatchJobChanges : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void components();
    void formShowConfiguresTheSheet();
    void columnsWithAllAdjustedDefinitions();
    void columnsWithoutDataSource();
    void headersAndWidths();
    void emptyAndLoadedStates();
    void resetEmptiesTheSheet();
    void exitEndsTheModalDisplay();
    void toolbarIsBlockedWhileACommandRuns();
    void commandErrorsGoToTheErrorBox();
    void selectionLoadsTheSheet();
    void cancelledSelectionChangesNothing();
    void loadErrorLeavesTheEmptyState();
    void selectionToSave();
    void saveFailureShowsItsCause();
    void personInfoNeedsAPerson();
    void personInfoAndHelpGetTheirArguments();
    void helpOpensTheModulesManual_data();
    void helpOpensTheModulesManual();
    void brokenTypeCodeEndsTheRun();
    void developmentFallback();
    void executeShowsTheMainWindow();
    void screenshots();

private:
    // Every window here is opened as a Jet database would be, through the same helper the other
    // fixtures use.
    std::unique_ptr<TfrmBatchJobChanges> openWindow(db::Connection &connection);
    // A demo unit of its own on `c` (so that other cases keep theirs), its
    // window shown and loaded through the wizard as an operator fills it.
    std::unique_ptr<TfrmBatchJobChanges> loadedDemoWindow(db::Connection &c, TypedValues &typed);

    // Holds the demo database and every file the cases create; it is removed with the test object.
    QTemporaryDir m_dir;
    // The shared demo unit, filled once in initTestCase. Cases that write to the database use a
    // file of their own so this one stays as filled.
    std::unique_ptr<db::Connection> m_demo;
    QString m_demoFile;
    QStringList m_errors;
    QStringList m_messages;
    // Emplaced in init and reset in cleanup, so message capture spans exactly one case.
    std::optional<fixture::MessageCapture> m_capture;
};

void tst_BatchJobChanges::initTestCase()
{
    // The demo database is created once for every read-only case; it is not reset between cases.
    m_demoFile = newDatabaseFile(m_dir, QStringLiteral("unit.db"));
    m_demo = std::make_unique<db::Connection>(fixture::fileConnectionString(m_demoFile));
    hostdb::createSchema(*m_demo);
    hostdb::fillDemoUnit(*m_demo, {40, 1});
}

void tst_BatchJobChanges::init()
{
    // Messages and error boxes of the coming case go into m_messages and m_errors instead of real
    // dialogs.
    m_capture.emplace(m_messages, m_errors);
}

void tst_BatchJobChanges::cleanup()
{
    m_capture.reset();
    // A case that installs a statement hook (loadErrorLeavesTheEmptyState) must not leave it
    // active for the next case.
    db::Connection::setStatementHook({});
}

std::unique_ptr<TfrmBatchJobChanges> tst_BatchJobChanges::loadedDemoWindow(db::Connection &c, TypedValues &typed)
{
    // Same demo contents as m_demo, but on the caller's own connection, so a save cannot change
    // the shared database.
    hostdb::createSchema(c);
    hostdb::fillDemoUnit(c, {40, 1});
    auto w = openWindow(c);
    // A null result tells the caller the window never appeared; callers check with QVERIFY(w &&
    // ...).
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    // The handler must be in place before the click, which returns only after the wizard has run
    // and the sheet is loaded.
    whenShown<TfrmBatchSelectRy>(this, [&](TfrmBatchSelectRy *f) { driveWizard(f, typed); });
    click(w->xImgSelectRy);
    return w;
}

std::unique_ptr<TfrmBatchJobChanges> tst_BatchJobChanges::openWindow(db::Connection &connection)
{
    // DbKindJet is the kind the person-info record later reports as 2.
    return sheetfixture::shownMainWindow(connection, DbKindJet);
}

void tst_BatchJobChanges::components()
{
    // Never shown, so everything checked here is the window's state as built, before FormShow and
    // the skin.
    TfrmBatchJobChanges w;
    QCOMPARE(w.objectName(), QStringLiteral("frmBatchJobChanges"));
    QCOMPARE(w.windowTitle(), QStringLiteral("批量职务(岗位)变动"));
    QCOMPARE(w.lbFormCaption->text(), QStringLiteral("津补贴批量维护"));
    const QStringList names{"xImgSelectRy", "xImgCsh",    "xImgSave",    "xImgFind", "xImgExport",
                            "xImgPrint",    "xImgBrowse", "xImgJournal", "xImgHelp", "xImgExit"};
    const QStringList captions{"选择业务人员", "重置", "保存", "查找", "导出", "打印", "人员信息", "批次记录", "帮助", "退出"};
    const QList<TxImageButton *> buttons = w.toolbarButtons();
    // The count and order of toolbarButtons() are the toolbar's order; the loops below rely on
    // index i matching both lists.
    QCOMPARE(buttons.size(), 10);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(buttons[i]->objectName(), names[i]);
        QCOMPARE(buttons[i]->Caption(), captions[i]);
        QCOMPARE(buttons[i]->parentWidget(), w.pnlTool);
        QCOMPARE(buttons[i]->cursor().shape(), Qt::PointingHandCursor);
    }
    // Design sizes before the skin: 91 x 63 and 62 x 63.
    QCOMPARE(w.xImgSelectRy->size(), QSize(91, 63));
    QCOMPARE(w.xImgExit->size(), QSize(62, 63));
    QCOMPARE(w.pgcMain->count(), 2);
    QCOMPARE(w.pgcMain->widget(0), w.tabImage);
    QCOMPARE(w.pgcMain->widget(1), w.tabGrid);
    QCOMPARE(w.xImagePanel2->parentWidget(), w.tabImage);
    QCOMPARE(w.advBatchJt->parentWidget(), w.tabGrid);
    QCOMPARE(w.advBatchJt->defaultRowHeight(), 21);
    QCOMPARE(w.advBatchJt->frameShape(), QFrame::NoFrame);
    QVERIFY(w.advBatchJt->enterMovesNext());
    QVERIFY(w.advBatchJt->fixedFont().bold());
    // The maximise and minimise buttons stay hidden until the window is shown.
    QVERIFY(!w.xImgMax->isVisible() && !w.xImgMin->isVisible());
}

void tst_BatchJobChanges::formShowConfiguresTheSheet()
{
    // Opening the window is what runs FormShow; the checks below look at what it set up.
    auto w = openWindow(*m_demo);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(m_errors.isEmpty());
    // HintHidePause is a global that the window's set-up leaves at 20000.
    QCOMPARE(HintHidePause, 20000);
    QVERIFY(w->GridCompiler);
    QCOMPARE(w->GridCompiler->HeaderRow, 0);
    QCOMPARE(w->GridCompiler->LastFixedColumn, 4);
    QCOMPARE(w->GridCompiler->BeforeCaption, QStringLiteral("变动前"));
    QCOMPARE(w->GridCompiler->AfterCaption, QStringLiteral("变动后"));
    QCOMPARE(w->GridCompiler->UnitId, hostdb::kUnitId);
    // One column key for each grid column, including the hidden ones.
    QCOMPARE(w->GridCompiler->ColumnKeys.size(), w->advBatchJt->columnCount());
    QVERIFY(w->xImgMax->UsingPictureGroup2());
    QCOMPARE(w->advBatchJt->fixedColumns(), 5);
    QCOMPARE(w->advBatchJt->fixedRows(), 1);
    // Before any selection the sheet is the header row plus one empty row.
    QCOMPARE(w->advBatchJt->rowCount(), 2);
    // The skin: toolbar as high as its picture, the picture page filled.
    QCOMPARE(w->pnlTool->height(), w->pnlTool->Image().height());
    QVERIFY(!w->pnlTool->Image().isEmpty());
    QVERIFY(!w->xImagePanel2->Image().isEmpty());
    QVERIFY(!w->xImgSelectRy->PictureUp().isEmpty());
    QVERIFY(!w->xImgSelectRy->ShowCaption());
}

void tst_BatchJobChanges::columnsWithAllAdjustedDefinitions()
{
    auto w = openWindow(*m_demo);
    // all includes hidden columns; shown keeps only those with a non-zero width.
    const QStringList all = columnFields(*w, false);
    const QStringList shown = columnFields(*w, true);

    // The fixed columns, 警衔, the change reason and the start date first.
    QCOMPARE(shown.mid(0, 8), (QStringList{"FLAG", "BMNAME", "ORDER", "NAME", "RECORDFLAG", "JINGXIAN", "GZU009005",
                                           "GZU009004"}));
    // Then the other shown GZU009 definitions in definition order.
    std::unique_ptr<TFieldList> defs;
    // The definitions are loaded with the same subsystem filter the window uses, so the expected
    // order comes straight from the host's definitions.
    LoadFieldDefinitions(*m_demo, {QStringLiteral("GZU009=GZ")}, 2, false, defs);
    QStringList rest;
    for (int i = 0; i < defs->count(); ++i) {
        const TFieldObj *d = defs->object(i);
        const QString f = d->FieldCode;
        // These fields are skipped: the reason and the start date are already placed first, and
        // SSSS020, SSSS009 and SSSS021 always end up hidden.
        if (f == QLatin1String("GZU009005") || f == QLatin1String("GZU009004") || f == QLatin1String("SSSS020")
            || f == QLatin1String("SSSS009") || f == QLatin1String("SSSS021"))
            continue;
        // SSSS022 is shown even when its definition is not marked visible.
        if (d->Visible || f == QLatin1String("SSSS022"))
            rest << f;
    }
    QCOMPARE(shown.mid(8), rest);
    QVERIFY(!shown.contains(QStringLiteral("SSSS020")));
    QVERIFY(!shown.contains(QStringLiteral("SSSS009")));
    QVERIFY(!shown.contains(QStringLiteral("SSSS021")));
    QVERIFY(shown.contains(QStringLiteral("SSSS022")));

    // Every definition has a column; the hidden ones come after all shown ones.
    QCOMPARE(all.size(), defs->count() + 8);
    QCOMPARE(all.mid(0, shown.size()), shown);
    // Each hidden column must sit at or beyond the first index past the shown ones.
    for (const char *hidden : {"SSSS020", "SSSS009", "SSSS021", "SHORT", "RYID"})
        QVERIFY2(all.indexOf(QLatin1String(hidden)) >= shown.size(), hidden);
    // Columns outside GZU009 are found with an empty table name.
    QCOMPARE(w->GridCompiler->ColumnIndex(QString(), QStringLiteral("SHORT")), int(all.indexOf(QStringLiteral("SHORT"))));
    QCOMPARE(w->GridCompiler->ColumnIndex(QStringLiteral("GZU009"), QStringLiteral("SSSS020")),
             int(all.indexOf(QStringLiteral("SSSS020"))));
}

void tst_BatchJobChanges::columnsWithoutDataSource()
{
    // No SSSS020, the first remaining definition shown: GZU009005 comes one
    // place later, behind that definition.
    const QString file = newDatabaseFile(m_dir, QStringLiteral("nosource.db"));
    // This database holds only the definitions added below, so every column can be predicted.
    db::Connection c(fixture::fileConnectionString(file));
    hostdb::createSchema(c);
    define(c, QStringLiteral("GZU009001"), QStringLiteral("津贴享受职级"), FieldType::Code, 1);
    define(c, QStringLiteral("GZU009004"), QStringLiteral("起薪时间"), FieldType::Date, 4);
    define(c, QStringLiteral("GZU009005"), QStringLiteral("变动原因"), FieldType::Code, 5);
    define(c, QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"), FieldType::Decimal, 10);
    // Defined but not in use, so it must land among the hidden columns.
    define(c, QStringLiteral("GZU009030"), QStringLiteral("特殊岗位津贴"), FieldType::Decimal, 11, false);
    define(c, QStringLiteral("GZU009009"), QStringLiteral("执行月份"), FieldType::Date, 12, true, true, QStringLiteral("0"));
    define(c, QStringLiteral("GZU009014"), QStringLiteral("津补贴合计"), FieldType::Formula, 20);
    auto w = openWindow(c);
    QVERIFY(m_errors.isEmpty());
    // GZU009001 (order 1) now leads the definitions, and the reason and start date follow it.
    QCOMPARE(columnFields(*w, true), (QStringList{"FLAG", "BMNAME", "ORDER", "NAME", "RECORDFLAG", "JINGXIAN",
                                                  "GZU009001", "GZU009005", "GZU009004", "GZU009021", "GZU009014"}));
    const QStringList all = columnFields(*w, false);
    // 11 shown columns (five fixed, 警衔 and five definitions) plus four hidden ones: GZU009030,
    // GZU009009, SHORT and RYID.
    QCOMPARE(all.size(), 11 + 4);
    QVERIFY(all.mid(11).contains(QStringLiteral("GZU009030")));
    QVERIFY(all.mid(11).contains(QStringLiteral("GZU009009")));
    QCOMPARE(all.mid(11).filter(QRegularExpression(QStringLiteral("^(SHORT|RYID)$"))).size(), 2);
}

void tst_BatchJobChanges::headersAndWidths()
{
    auto w = openWindow(*m_demo);
    const SheetGrid &g = *w->advBatchJt;
    const auto column = [&](const QString &table, const QString &field) {
        return w->GridCompiler->ColumnIndex(table, field);
    };
    // Measured widths use the grid's own font, the font the window measures captions with.
    const QFontMetrics metrics(g.font());
    struct Expect
    {
        const char *table;
        const char *field;
        const char *header;
        // Columns not shown have width 0. A "* " header prefix marks a definition that is not
        // plain, and also the SHORT and RYID columns.
        int width; // -1: caption width + 20
    };
    const Expect expected[] = {
        {"", "FLAG", "", 25},
        {"", "BMNAME", "部门名称", 60},
        {"", "ORDER", "序号", 35},
        {"", "NAME", "姓名", 100},
        {"", "RECORDFLAG", "记录标志", 60},
        {"", "JINGXIAN", "警衔", 80},
        {"GZU009", "GZU009005", "变动原因", 100},
        {"GZU009", "GZU009004", "起薪时间", 80},
        {"GZU009", "GZU009001", "津贴享受职级", 110},
        {"GZU009", "GZU009003", "职务级别", 110},
        {"GZU009", "GZU009021", "岗位津贴", -1},
        {"GZU009", "GZU009019", "* 核定人", -1}, // not Plain
        {"GZU009", "SSSS022", "备注", 150},
        {"GZU009", "SSSS020", "数据来源", 0},
        {"GZU009", "SSSS009", "审核状态", 0},
        {"", "SHORT", "* 排序列", 0},
        {"", "RYID", "* 人员ID", 0},
    };
    // Each expected column must exist; a -1 index fails here with the field named.
    for (const Expect &e : expected) {
        const int c = column(QLatin1String(e.table), QLatin1String(e.field));
        QVERIFY2(c >= 0, e.field);
        QCOMPARE(g.text(0, c), QString::fromUtf8(e.header));
        const QString caption = g.sheet().objectAs<TFieldObj>(0, c)->Caption;
        // Example: a caption 48 pixels wide must give a 68-pixel column.
        QCOMPARE(g.columnWidth(c), e.width < 0 ? metrics.horizontalAdvance(caption) + 20 : e.width);
    }
    // 警衔 is a coded column of its own, never filled.
    const TFieldObj *rank = g.sheet().objectAs<TFieldObj>(0, column(QString(), QStringLiteral("JINGXIAN")));
    QCOMPARE(int(rank->DataKind), int(dkCode));
    QCOMPARE(rank->CodeType, QStringLiteral("GGSSYS039"));
    QVERIFY(rank->TableCode.isEmpty());
}

void tst_BatchJobChanges::emptyAndLoadedStates()
{
    auto w = openWindow(*m_demo);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Empty state: 选择业务人员 in the first place, 重置 hidden, three disabled.
    QVERIFY(!w->isLoaded());
    // The picture page shows until something is loaded.
    QCOMPARE(w->pgcMain->currentWidget(), w->tabImage);
    QVERIFY(w->xImgSelectRy->isVisible());
    QCOMPARE(w->xImgSelectRy->pos(), QPoint(0, 0));
    QVERIFY(w->xImgCsh->isHidden());
    // These five need a loaded sheet; 选择业务人员, 批次记录, 帮助 and 退出 work in both states.
    for (TxImageButton *b : {w->xImgSave, w->xImgFind, w->xImgExport, w->xImgPrint, w->xImgBrowse})
        QVERIFY(!b->isEnabled());
    for (TxImageButton *b : {w->xImgSelectRy, w->xImgJournal, w->xImgHelp, w->xImgExit})
        QVERIFY(b->isEnabled());
    // Packed from the left edge without gaps, in toolbar order.
    int left = 0;
    // 重置 is hidden in this state and is not part of the packed row.
    for (TxImageButton *b : {w->xImgSelectRy, w->xImgSave, w->xImgFind, w->xImgExport, w->xImgPrint, w->xImgBrowse,
                             w->xImgJournal, w->xImgHelp, w->xImgExit}) {
        QCOMPARE(b->x(), left);
        QCOMPARE(b->height(), w->pnlTool->height());
        left += b->width();
    }

    // Loaded state: 重置 in the first place; the grid is left as it is.
    w->advBatchJt->setRowCount(5);
    w->advBatchJt->setText(3, 6, QStringLiteral("x"));
    w->SetLoadedState(true);
    QVERIFY(w->isLoaded());
    QCOMPARE(w->pgcMain->currentWidget(), w->tabGrid);
    QVERIFY(w->xImgSelectRy->isHidden());
    QVERIFY(w->xImgCsh->isVisible());
    QCOMPARE(w->xImgCsh->pos(), QPoint(0, 0));
    // 保存 follows 重置 directly, with no gap.
    QCOMPARE(w->xImgSave->x(), w->xImgCsh->width());
    for (TxImageButton *b : {w->xImgSave, w->xImgFind, w->xImgExport, w->xImgPrint, w->xImgBrowse, w->xImgHelp,
                             w->xImgExit})
        QVERIFY(b->isEnabled());
    // An undo would change what the loaded sheet shows.
    QVERIFY(w->xImgJournal->isVisible() && !w->xImgJournal->isEnabled());
    QCOMPARE(w->advBatchJt->rowCount(), 5);
    QCOMPARE(w->advBatchJt->text(3, 6), QStringLiteral("x"));
}

void tst_BatchJobChanges::resetEmptiesTheSheet()
{
    auto w = openWindow(*m_demo);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    SheetGrid &g = *w->advBatchJt;
    // The header text is kept for comparison, because resetting must leave row 0 alone.
    const QString header = g.text(0, 6);
    // Dirty state of every kind a loaded sheet carries: text, a row-info object, a merge, a node
    // row, a grey background, and text in a later row.
    g.setRowCount(6);
    g.setText(1, 1, QStringLiteral("办公室     共[2]人"));
    g.sheet().setObject(1, 3, std::make_unique<TRyCellInfoObj>());
    g.sheet().merge(1, 1, 1, 4);
    g.sheet().setNode(1, 5);
    g.sheet().setRowBackground(2, SheetGrey);
    g.setText(4, 7, QStringLiteral("y"));
    w->SetLoadedState(true);

    // Clicked at (10, 10) so the press lands inside the button.
    QTest::mouseClick(w->xImgCsh, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!w->isLoaded());
    QCOMPARE(w->pgcMain->currentWidget(), w->tabImage);
    QCOMPARE(w->xImgSelectRy->pos(), QPoint(0, 0));
    QVERIFY(w->xImgSelectRy->isVisible());
    // The header row and one empty row.
    QCOMPARE(g.rowCount(), 2);
    QCOMPARE(g.text(0, 6), header);
    for (int c = 0; c < g.columnCount(); ++c) {
        QCOMPARE(g.text(1, c), QString());
        // The row-info object is removed along with the text, so no stale person stays attached to
        // the empty row.
        QCOMPARE(g.sheet().object(1, c), nullptr);
    }
    QVERIFY(!g.sheet().isNode(1));
    // The merge over columns 1 to 4 is undone: cell (1, 2) is again a single cell.
    QCOMPARE(g.sheet().mergedCell(1, 2), QRect(2, 1, 1, 1));
    // The header's field objects stay; the next selection relies on them.
    QVERIFY(g.sheet().objectAs<TFieldObj>(0, 6));
}

void tst_BatchJobChanges::exitEndsTheModalDisplay()
{
    auto w = openWindow(*m_demo);
    // Hidden first so that ShowModal shows it itself.
    w->hide();
    bool clicked = false;
    // A zero-delay timer fires inside ShowModal's event loop, so the click arrives while the modal
    // display runs.
    QTimer::singleShot(0, w.get(), [&] {
        clicked = true;
        QTest::mouseClick(w->xImgExit, Qt::LeftButton, {}, QPoint(10, 10));
    });
    const int result = w->ShowModal();
    QVERIFY(clicked);
    // Closing through 退出 gives 2, the Cancel result.
    QCOMPARE(result, 2); // closing returns Cancel
    QVERIFY(!w->isVisible());
}

void tst_BatchJobChanges::toolbarIsBlockedWhileACommandRuns()
{
    auto w = openWindow(*m_demo);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->SetLoadedState(true);
    int innerRuns = 0;
    // runCommand returns whether it ran the command. The inner call below is refused while busy,
    // so its lambda never runs and innerRuns stays 0.
    const bool ran = w->runCommand([&] {
        QVERIFY(w->isBusy());
        // A long command lets pending events run; clicks meanwhile start nothing.
        QTest::mouseClick(w->xImgCsh, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseClick(w->xImgExit, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseClick(w->xImgClose, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(w.get(), Qt::Key_Escape);
        // Neither close(), nor Escape, nor the close button may end the window while busy; the
        // checks after the command confirm it stays visible and loaded.
        w->close();
        QCoreApplication::processEvents();
        if (w->runCommand([&] { ++innerRuns; }))
            ++innerRuns;
    });
    QVERIFY(ran);
    QCOMPARE(innerRuns, 0);
    QVERIFY(w->isLoaded());
    QVERIFY(w->isVisible());
    QVERIFY(!w->isBusy());
    // Once it is over the toolbar acts again.
    QTest::mouseClick(w->xImgCsh, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!w->isLoaded());
}

void tst_BatchJobChanges::commandErrorsGoToTheErrorBox()
{
    auto w = openWindow(*m_demo);
    // A DbError thrown inside a command is caught by runCommand, and its text goes to the error
    // box.
    w->runCommand([] { throw db::DbError(QStringLiteral("数据库错误")); });
    QCOMPARE(m_errors, QStringList{QStringLiteral("数据库错误")});
    QVERIFY(!w->isBusy());
    QVERIFY(w->isVisible());
}

void tst_BatchJobChanges::personInfoNeedsAPerson()
{
    auto w = openWindow(*m_demo);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->SetLoadedState(true);
    // The empty row has no row information: nothing happens.
    QTest::mouseClick(w->xImgBrowse, Qt::LeftButton, {}, QPoint(10, 10));
    // 帮助 needs no person: it asks for the module's manual (recorded here,
    // so that no browser opens during the tests).
    QList<QUrl> pages;
    // SetHelpPageOpener returns the previous opener; the scope guard puts it back even if a check
    // below returns early.
    const HelpPageOpener openerBefore = SetHelpPageOpener([&](const QUrl &page) {
        pages << page;
        return true;
    });
    const auto restore = qScopeGuard([&] { SetHelpPageOpener(openerBefore); });
    QTest::mouseClick(w->xImgHelp, Qt::LeftButton, {}, QPoint(10, 10));
    // The manual is asked for by module code GZ0038.
    QCOMPARE(pages, QList<QUrl>{QUrl::fromLocalFile(ModuleHelpPage(QStringLiteral("GZ0038")))});
    // 查找 opens the find dialog on the sheet; closed unused, it changes nothing.
    bool findShown = false;
    // The dialog must search this window's sheet; closing it with xImgNo must leave the sheet and
    // the state untouched.
    whenShown<TFrm_Find>(this, [&](TFrm_Find *f) {
        findShown = f->SearchedGrid == w->advBatchJt;
        click(f->xImgNo);
    });
    QTest::mouseClick(w->xImgFind, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(findShown);
    QVERIFY(m_errors.isEmpty());
    QVERIFY(m_messages.isEmpty());
    QVERIFY(w->isVisible());
    QVERIFY(w->isLoaded());
}

// 人员信息 hands the person of the current row pair to the add-on with the
// window's context; 帮助 asks for the module's topic.
void tst_BatchJobChanges::personInfoAndHelpGetTheirArguments()
{
    auto w = openWindow(*m_demo);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // An id with an apostrophe checks that the id reaches the add-on unchanged. The grades are
    // empty because no amounts are computed.
    w->GridCompiler->LoadPersons(sheetfixture::selection({{"P'1", "张三", "办公室", {}}, {"P2", "李四", "财务科", {}}}),
                                 QStringLiteral("2010-10-01"));
    w->SetLoadedState(true);
    const QString record = m_dir.filePath(QStringLiteral("personinfo.txt"));
    // The recording add-on writes the arguments it receives to this file, one per line.
    qputenv("PERSONINFO_RECORD_FILE", QFile::encodeName(record));
    const QString host = fixture::binDir() + QStringLiteral("/personinfo-test/recording");
    // Both SetHostFolder and SetHelpOpener return the previous value, which the guard restores.
    const QString folderBefore = SetHostFolder(host);
    // The host's help file is there, and the test opener stands for a viewer.
    const QString chm = host + QStringLiteral("/telquazhelp.chm");
    // An empty file is enough: only its existence moves 帮助 to the help-file path instead of the
    // manual page.
    QVERIFY(QFile(chm).open(QIODevice::WriteOnly));
    QStringList help;
    const HelpOpener openerBefore = SetHelpOpener([&](const QString &file, const QString &topic) { help << file << topic; });
    const auto restore = qScopeGuard([&] {
        SetHostFolder(folderBefore);
        SetHelpOpener(openerBefore);
        QFile::remove(chm);
        qunsetenv("PERSONINFO_RECORD_FILE");
    });

    // The before row of the first person: rows 1 department, 2 before, 3 after.
    w->advBatchJt->setCurrentCell(2, 6);
    click(w->xImgBrowse);
    QFile f(record);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Line indexes follow the add-on's argument order. The window's DbKindJet arrives as 2.
    QCOMPARE(lines.value(2), QByteArray("2"));                                              // DbKind
    QCOMPARE(QString::fromUtf8(lines.value(3)), m_demo->connectionString());                 // connection
    QCOMPARE(lines.value(4), QByteArray("GZ"));                                             // system
    QCOMPARE(lines.value(5), QByteArray("system"));                                         // operator
    QCOMPARE(lines.value(8), hostdb::kUnitId.toLatin1());                                   // unit
    // Row 2 is the first person's before row, so its id is the one handed on.
    QCOMPARE(lines.value(9), QByteArray("P'1"));                                            // person

    click(w->xImgHelp);
    QCOMPARE(help.size(), 2);
    // The file is opened through an mk:@MSITStore: location with the module's topic page.
    QVERIFY(help.at(0).startsWith(QStringLiteral("mk:@MSITStore:")));
    QVERIFY(help.at(0).endsWith(QStringLiteral("/personinfo-test/recording/telquazhelp.chm")));
    QCOMPARE(help.at(1), QStringLiteral("GZ0038.htm"));
    QVERIFY(m_errors.isEmpty());
}

// 帮助 on a desktop without the host's help file or a viewer (the test's
// own folder is the host's, as for plughost): the desktop is asked to open
// the manual the build ships in bin/help for the module code, or the
// operator learns which page could not be opened. The empty state points
// to 帮助.
void tst_BatchJobChanges::helpOpensTheModulesManual_data()
{
    QTest::addColumn<bool>("manualThere");
    QTest::addColumn<bool>("desktopTakes");
    QTest::addColumn<QString>("message"); // %1: the page's path
    // The three rows cover the desktop opening the page, the desktop refusing it, and no manual at
    // all.
    QTest::newRow("opened in the browser") << true << true << QString();
    QTest::newRow("desktop refuses") << true << false << msg::text(msg::Id::HelpPageRefused);
    QTest::newRow("no manual") << false << true << msg::text(msg::Id::HelpPageMissing);
}

void tst_BatchJobChanges::helpOpensTheModulesManual()
{
    QFETCH(bool, manualThere);
    QFETCH(bool, desktopTakes);
    QFETCH(QString, message);
    QTemporaryDir elsewhere;
    // Only bin/help holds the shipped manual; an empty temporary folder stands for a host without
    // it.
    const QString host = manualThere ? fixture::binDir() : elsewhere.path();
    const QString page = QDir(host).filePath(QStringLiteral("help/GZ0038.htm"));
    QCOMPARE(QFile::exists(page), manualThere);
    QVERIFY2(!QFile::exists(QDir(host).filePath(QStringLiteral("telquazhelp.chm"))), "no host help file");
    const QString folderBefore = SetHostFolder(host);
    const QByteArray path = qgetenv("PATH");
    // PATH points at an empty folder, so no help-file viewer can be found. It is restored in the
    // guard.
    qputenv("PATH", QFile::encodeName(elsewhere.path())); // no CHM viewer
    QList<QUrl> opened;
    const HelpPageOpener openerBefore = SetHelpPageOpener([&](const QUrl &url) {
        opened << url;
        // The opener's return value plays the desktop accepting or refusing the page.
        return desktopTakes;
    });
    const auto restore = qScopeGuard([&] {
        SetHostFolder(folderBefore);
        SetHelpPageOpener(openerBefore);
        qputenv("PATH", path);
    });

    auto w = openWindow(*m_demo);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The empty state's hint mentions “帮助” and is visible before anything is loaded.
    QVERIFY(w->lblHelpHint->isVisible());
    QVERIFY(w->lblHelpHint->text().contains(QStringLiteral("“帮助”")));
    click(w->xImgHelp);
    // With no manual the opener is never called; the operator gets the missing-page message
    // instead.
    QCOMPARE(opened, manualThere ? QList<QUrl>{QUrl::fromLocalFile(page)} : QList<QUrl>{});
    // The expected message gets the page's path in place of %1.
    QCOMPARE(m_messages, message.isEmpty() ? QStringList{} : QStringList{message.arg(page)});
    QVERIFY(m_errors.isEmpty());
    w->SetLoadedState(true);
    // The hint belongs to the empty state and hides once the sheet is loaded.
    QVERIFY(!w->lblHelpHint->isVisible());
}

void tst_BatchJobChanges::brokenTypeCodeEndsTheRun()
{
    const QString file = newDatabaseFile(m_dir, QStringLiteral("broken.db"));
    {
        // The writing connection is closed at the end of this block, before the window opens the
        // file on its own.
        db::Connection c(fixture::fileConnectionString(file));
        hostdb::createSchema(c);
        define(c, QStringLiteral("GZU009004"), QStringLiteral("起薪时间"), FieldType::Date, 4);
        hostdb::Row r = hostdb::definition(QStringLiteral("GZU009"), QStringLiteral("GZU009005"),
                                           QStringLiteral("变动原因"), FieldType::Code, 5);
        r.set(u"S003003", QStringLiteral("00000_GGSSYS010_O05")); // a letter O
        hostdb::insert(c, r);
        hostdb::insert(c, hostdb::subsystemColumn(QStringLiteral("GZ"), QStringLiteral("GZU009"),
                                                  QStringLiteral("GZU009005"), QStringLiteral("1")));
    }
    // The window's own ShowModal hands the error on.
    {
        db::Connection c(fixture::fileConnectionString(file));
        TfrmBatchJobChanges w;
        PlugContext context;
        context.Connection = &c;
        context.DbKind = DbKindJet;
        w.setPlugContext(context);
        // Set-up fails inside ShowModal, which leaves the window hidden and builds no compiler.
        QVERIFY_THROWS_EXCEPTION(TConversionError, w.ShowModal());
        QVERIFY(!w.isVisible());
        QVERIFY(!w.GridCompiler);
    }
    // Through Execute: the module's failure message, and Execute returns.
    EnsureApplication();
    const QByteArray connection = fixture::fileConnectionString(file).toUtf8();
    // Zero-initialised, so every field not set below is empty.
    PlugExecuteRecord record{};
    record.DbKind = 2;
    record.ConnectionString = connection.constData();
    Execute(record);
    // Execute reports the failure as one message with the module's prefix and the offending code,
    // then returns instead of throwing.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().startsWith(QStringLiteral("调用失败，错误信息：")), qPrintable(m_messages.first()));
    QVERIFY(m_messages.first().contains(QLatin1String("O05")));
    // The global window pointer is null again once Execute has destroyed the window.
    QVERIFY(frmBatchJobChanges.isNull()); // destroyed
}

void tst_BatchJobChanges::developmentFallback()
{
    // Without a connection the window opens data/unit.db next to the program.
    const QString expected = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/unit.db"));
    QVERIFY(fallbackConnectionString().contains(QStringLiteral("Data Source=") + expected + QLatin1Char(';')));
    QVERIFY(fallbackConnectionString().startsWith(QLatin1String("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;")));
    const QString password = fallbackConnectionString().section(QStringLiteral("Database Password="), 1);
    // Only the length of the built-in password is checked.
    QCOMPARE(password.size(), 19);

    TfrmBatchJobChanges w;
    // Which branch runs depends on whether the demo database sits beside the test program.
    if (!QFile::exists(expected)) {
        // No demo database there: FormShow fails with the engine's text.
        QVERIFY_THROWS_EXCEPTION(db::DbError, w.ShowModal());
        return;
    }
    w.show();
    QVERIFY(w.Context.Connection);
    QCOMPARE(w.Context.DbKind, 2);
    QCOMPARE(w.Context.UnitId, QStringLiteral("520000000000000"));
    QCOMPARE(w.Context.SystemCode, QStringLiteral("GZ"));
    QCOMPARE(w.Context.UserId, QStringLiteral("system"));
    // The fallback fills no module code.
    QVERIFY(w.Context.ModuleCode.isEmpty());
    QVERIFY(w.GridCompiler);
}

void tst_BatchJobChanges::executeShowsTheMainWindow()
{
    // The real runner: Execute creates the main window with the context of
    // the record, shows it modally and destroys it when it closes.
    EnsureApplication();
    const QByteArray connection = fixture::fileConnectionString(m_demoFile).toUtf8();
    PlugExecuteRecord record{};
    record.DbKind = 2;
    record.ConnectionString = connection.constData();
    const QByteArray user("admin"), unit("520000000000000"), system("GZ");
    // Each string field is length-prefixed: the first byte holds the length (5 for "admin"), and
    // the characters follow.
    record.UserId[0] = quint8(user.size());
    std::memcpy(record.UserId + 1, user.constData(), size_t(user.size()));
    record.UnitId[0] = quint8(unit.size());
    std::memcpy(record.UnitId + 1, unit.constData(), size_t(unit.size()));
    record.SystemCode[0] = quint8(system.size());
    std::memcpy(record.SystemCode + 1, system.constData(), size_t(system.size()));

    PlugContext seen;
    int columns = 0;
    // Runs inside Execute's modal loop. It records the context and the column count, then leaves
    // through 退出.
    QTimer::singleShot(0, [&] {
        QVERIFY(frmBatchJobChanges);
        seen = frmBatchJobChanges->Context;
        columns = frmBatchJobChanges->advBatchJt->columnCount();
        QTest::mouseClick(frmBatchJobChanges->xImgExit, Qt::LeftButton, {}, QPoint(10, 10));
    });
    Execute(record);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(seen.UserId, QStringLiteral("admin"));
    QCOMPARE(seen.UnitId, QStringLiteral("520000000000000"));
    QCOMPARE(seen.SystemCode, QStringLiteral("GZ"));
    QCOMPARE(seen.ModuleCode, QStringLiteral("GZ0038"));
    QCOMPARE(seen.DbKind, 2);
    // The demo unit's definitions give far more columns than the small fixture sheet.
    QVERIFY(columns > 30);
    QVERIFY(frmBatchJobChanges.isNull());
}

void tst_BatchJobChanges::selectionLoadsTheSheet()
{
    auto w = openWindow(*m_demo);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    TypedValues typed;
    whenShown<TfrmBatchSelectRy>(this, [&](TfrmBatchSelectRy *f) { driveWizard(f, typed); });
    click(w->xImgSelectRy);
    QVERIFY(m_errors.isEmpty());
    QVERIFY(w->isLoaded());
    QCOMPARE(w->pgcMain->currentWidget(), w->tabGrid);
    QVERIFY(w->SelectedCount > 0);
    QCOMPARE(w->SelectedPersons.count(), w->SelectedCount);
    TGridCompileClass_Jt &compiler = *w->GridCompiler;
    QCOMPARE(compiler.StartDate, QStringLiteral("2010-10-01"));
    QCOMPARE(compiler.ChosenItems.count(), 2);

    // A pair per selected person under its department rows, each after row
    // carrying the values typed for its grade.
    const SheetGrid &g = *w->advBatchJt;
    // One header row, a before and an after row per person, and one node row per department. For
    // example, 3 persons in 2 departments make 1 + 6 + 2 = 9 rows.
    QCOMPARE(g.rowCount(), 1 + 2 * w->SelectedCount + compiler.NodeRows.size());
    const int post = compiler.ColumnIndex(QStringLiteral("GZU009"), QStringLiteral("GZU009021"));
    const int traffic = compiler.ColumnIndex(QStringLiteral("GZU009"), QStringLiteral("GZU009023"));
    const int start = compiler.ColumnIndex(QStringLiteral("GZU009"), QStringLiteral("GZU009004"));
    int afterRows = 0;
    for (int r = 1; r < g.rowCount(); ++r) {
        const TRyCellInfoObj *info = compiler.RowInfo(r);
        QVERIFY(info);
        // Only after rows carry the typed values; each must directly follow its person's before
        // row.
        if (info->RowKind != rkAfter)
            continue;
        ++afterRows;
        QCOMPARE(int(compiler.RowInfo(r - 1)->RowKind), int(rkBefore));
        QCOMPARE(g.text(r, post), typed.post.value(info->Grade));
        QCOMPARE(g.text(r, traffic), typed.traffic.value(info->Grade));
        QCOMPARE(g.text(r, start), QStringLiteral("2010-10-01"));
    }
    QCOMPARE(afterRows, w->SelectedCount);
    QVERIFY(compiler.NodeRows.size() >= 2);
    QVERIFY(!kit::frmProgress->isVisible());

    w->FormActivate();
    // Maximising happens asynchronously, so the check is retried until it holds.
    QTRY_VERIFY(w->isMaximized());
    QCoreApplication::processEvents();
    QVERIFY(!fixture::saveScreenshot(w.get(), QStringLiteral("batch_main_window_loaded")).isEmpty());
    // NodeRows holds row numbers as text.
    w->advBatchJt->sheet().setCollapsed(compiler.NodeRows.at(0).toInt(), true);
    QCoreApplication::processEvents();
    QVERIFY(!fixture::saveScreenshot(w.get(), QStringLiteral("batch_main_window_loaded_collapsed")).isEmpty());

    // 重置 empties the sheet, and a second selection loads it afresh.
    click(w->xImgCsh);
    QCOMPARE(g.rowCount(), 2);
    whenShown<TfrmBatchSelectRy>(this, [&](TfrmBatchSelectRy *f) { driveWizard(f, typed); });
    click(w->xImgSelectRy);
    QVERIFY(w->isLoaded());
    QCOMPARE(g.rowCount(), 1 + 2 * w->SelectedCount + compiler.NodeRows.size());
    // After 重置 the second load starts again at row 1 instead of adding below the old rows.
    QCOMPARE(compiler.NodeRows.first(), QStringLiteral("1"));
}

void tst_BatchJobChanges::cancelledSelectionChangesNothing()
{
    auto w = openWindow(*m_demo);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    whenShown<TfrmBatchSelectRy>(this, [](TfrmBatchSelectRy *f) { click(f->wz_Guid->CancelButton()); });
    click(w->xImgSelectRy);
    QVERIFY(!w->isLoaded());
    QCOMPARE(w->advBatchJt->rowCount(), 2);
    QCOMPARE(w->SelectedCount, 0);
    QVERIFY(m_errors.isEmpty());
}

// A database error during the load reaches the error box; the window stays
// empty and usable, and the next selection loads.
void tst_BatchJobChanges::loadErrorLeavesTheEmptyState()
{
    auto w = openWindow(*m_demo);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The load's read of the persons' records: the third person's where
    // each is read alone, the block's where one read answers them all.
    int loads = 0;
    db::Connection::setStatementHook([&](const QString &statement) {
        // Either read path fails: the one-by-one read on its third call, or the block read at
        // once.
        if ((statement.startsWith(QStringLiteral(" Select top 1 * from GZU009  where")) && ++loads == 3)
            || statement.startsWith(QStringLiteral(" Select T.* from (Select A.SSSS002 as BLOCKKEY")))
            throw db::DbError(QStringLiteral("disk I/O error"));
    });
    TypedValues typed;
    whenShown<TfrmBatchSelectRy>(this, [&](TfrmBatchSelectRy *f) { driveWizard(f, typed); });
    click(w->xImgSelectRy);
    QCOMPARE(m_errors, QStringList{QStringLiteral("disk I/O error")});
    QVERIFY(!w->isLoaded());
    QVERIFY(!w->isBusy());
    QVERIFY(!kit::frmProgress->isVisible());
    // A failed load leaves the header and one empty row, as 重置 does.
    QCOMPARE(w->advBatchJt->rowCount(), 2);

    // Without the hook the same wizard run must load normally.
    db::Connection::setStatementHook({});
    whenShown<TfrmBatchSelectRy>(this, [&](TfrmBatchSelectRy *f) { driveWizard(f, typed); });
    click(w->xImgSelectRy);
    QVERIFY(w->isLoaded());
    QCOMPARE(w->advBatchJt->rowCount(), 1 + 2 * w->SelectedCount + w->GridCompiler->NodeRows.size());
}

// The whole road on the demo unit: the wizard, the sheet, 保存; the stored
// records and the relinked followers checked against values worked out here
// from the records as they were.
void tst_BatchJobChanges::selectionToSave()
{
    db::Connection c(fixture::fileConnectionString(newDatabaseFile(m_dir, QStringLiteral("save.db"))));
    TypedValues typed;
    // A fresh file with the demo contents, so the save does not change m_demo.
    auto w = loadedDemoWindow(c, typed);
    QVERIFY(w && w->isLoaded());
    const TGridCompileClass_Jt &compiler = *w->GridCompiler;
    const QString start = compiler.StartDate;
    const QString reason = compiler.ReasonCode;
    const auto text = [&](const QString &sql, const char *column) {
        db::Query q(c, sql);
        // No row reads as empty text, which the checks below treat as "no record".
        return q.isEmpty() ? QString() : q.text(QString::fromLatin1(column)).trimmed();
    };
    const auto quote = [](const QString &v) { return QLatin1Char('\'') + v + QLatin1Char('\''); };

    // The total's operands, and which columns the sheet shows.
    const QStringList operands =
        text(QStringLiteral("select S003020 from S003 where S003001='GZU009' and S003002='GZU009014'"), "S003020")
            .remove(QLatin1Char(' '))
            .split(QLatin1Char('+'));
    QVERIFY(operands.size() > 2);
    const auto shown = [&](const QString &field) {
        const int col = compiler.ColumnIndex(QStringLiteral("GZU009"), field);
        return col >= 0 && compiler.ColumnDefinition(col)->Visible;
    };

    struct Expected
    {
        QString person, grade, guid, source, predecessor;
        int version = 0;
        double total = 0;
        double increaseBase = 0; // the amount the increase is measured against
        std::optional<bool> hardship; // 享受艰边津贴, which the batch does not choose
        QStringList followers;
    };
    QVERIFY(shown(QStringLiteral("GZU009010")));
    int updated = 0, withTruth = 0;
    std::vector<Expected> expected;
    for (int i = 0; i < w->SelectedPersons.count(); ++i) {
        const tObj *p = w->SelectedPersons.objectAs<tObj>(i);
        Expected e;
        e.person = p->PersonId;
        e.grade = p->Grade;
        const QString person = quote(p->PersonId);
        // The record in force at the start date.
        const QString inForce = QStringLiteral("select * from GZU009 where SSSS002=") + person
                                + QStringLiteral(" and GZU009004<=") + quote(start)
                                + QStringLiteral(" order by GZU009004 desc, SSSS003 desc");
        e.source = text(inForce, "GUID");
        // The first three persons with a record in force get a later 2011 record linked to it. Its
        // totals are 2000, 2100 and 2200, so each follower's increase can be checked after
        // relinking.
        if (i < 3 && !e.source.isEmpty()) {
            // A later record that follows the one in force: the new record
            // goes between them.
            hostdb::insert(c, hostdb::allowance(p->PersonId, 90, QStringLiteral("2011-01-01"), hostdb::kReasonManual,
                                                hostdb::kStateApproved)
                                  .set(u"SSSS008", e.source)
                                  .set(u"GZU009014", 2000 + 100 * i));
        }
        // Chosen items take the typed amounts. Other operands count only when shown and when a
        // record is in force, with negatives counted as 0. Example: post 410, traffic 51 and a
        // shown operand of 120 give 581.
        for (const QString &operand : operands) {
            const QString field = operand.section(QLatin1Char('.'), 1);
            if (field == QStringLiteral("GZU009021"))
                e.total += typed.post.value(e.grade).toDouble();
            else if (field == QStringLiteral("GZU009023"))
                e.total += typed.traffic.value(e.grade).toDouble();
            else if (shown(field) && !e.source.isEmpty())
                e.total += std::max(0.0, text(inForce, field.toLatin1().constData()).toDouble());
        }
        // Updated when the person has a record of the start date and reason.
        const QString same = QStringLiteral("select * from GZU009 where SSSS002=") + person
                             + QStringLiteral(" and GZU009004=") + quote(start) + QStringLiteral(" and GZU009005=")
                             + quote(reason) + QStringLiteral(" order by SSSS003 desc");
        e.guid = text(same, "GUID");
        // The Yes/No column keeps the truth of the record in force; an
        // updated record with none keeps its own.
        if (!e.source.isEmpty())
            e.hardship = yesNoTruth(text(inForce, "GZU009010"));
        if (!e.hardship && !e.guid.isEmpty())
            e.hardship = yesNoTruth(text(same, "GZU009010"));
        withTruth += e.hardship.has_value();
        if (e.guid.isEmpty()) {
            // The new key is the person id followed by one more than the highest sequence in both
            // the live table and the archive GZU009_. With live 3 and archived 5, person P7 gets
            // P76.
            const int live = text(QStringLiteral("select max(SSSS003) as M from GZU009 where SSSS002=") + person, "M").toInt();
            const int archived =
                text(QStringLiteral("select max(SSSS003) as M from GZU009_ where SSSS002=") + person, "M").toInt();
            e.guid = p->PersonId + QString::number(std::max(live, archived) + 1);
            e.predecessor = e.source; // a new record follows the one in force
            // Its increase is measured against the record in force.
            if (!e.source.isEmpty())
                e.increaseBase = std::max(0.0, text(inForce, "GZU009014").toDouble());
        } else {
            // An update raises the version by one and keeps its own predecessor.
            e.version = text(same, "SSSS004").toInt() + 1;
            e.predecessor = text(same, "SSSS008"); // an update keeps its place
            // Its increase is measured against the record it follows.
            if (!e.predecessor.isEmpty())
                e.increaseBase = text(QStringLiteral("select GZU009014 from GZU009 where GUID=") + quote(e.predecessor),
                                      "GZU009014")
                                     .toDouble();
            ++updated;
        }
        // Followers are records that name the record in force as predecessor, apart from the
        // record the batch itself updates.
        if (!e.source.isEmpty()) {
            db::Query f(c, QStringLiteral("select GUID from GZU009 where SSSS002=") + person
                               + QStringLiteral(" and SSSS008=") + quote(e.source));
            for (f.first(); !f.eof(); f.next())
                if (f.text(u"GUID").trimmed() != e.guid)
                    e.followers << f.text(u"GUID").trimmed();
        }
        expected.push_back(e);
    }

    click(w->xImgSave);
    // A successful save reports once and resets the sheet to its empty state.
    QCOMPARE(m_messages, QStringList{QStringLiteral("保存成功！")});
    QVERIFY(!w->isLoaded());
    QCOMPARE(w->advBatchJt->rowCount(), 2);

    int relinked = 0;
    for (const Expected &e : expected) {
        const QString where = QStringLiteral("select * from GZU009 where GUID=") + quote(e.guid);
        QCOMPARE(text(where, "SSSS002"), e.person);
        QCOMPARE(text(where, "GZU009004"), start);
        QCOMPARE(text(where, "GZU009005"), reason);
        QCOMPARE(text(where, "SSSS004").toInt(), e.version);
        QCOMPARE(text(where, "SSSS008"), e.predecessor);
        QVERIFY(text(where, "SSSS008") != e.guid);
        QCOMPARE(text(where, "GZU009021").toDouble(), typed.post.value(e.grade).toDouble());
        QCOMPARE(text(where, "GZU009023").toDouble(), typed.traffic.value(e.grade).toDouble());
        QCOMPARE(text(where, "GZU009014").toDouble(), e.total);
        // The increase is the rounded difference over the base, and 0 when there is no base or no
        // rise. Example: total 910 over 850.4 gives 60.
        const double raise = e.increaseBase != 0 && e.total > e.increaseBase ? std::round(e.total - e.increaseBase) : 0;
        QCOMPARE(text(where, "GZU009013").toDouble(), raise);
        QVERIFY2(yesNoTruth(text(where, "GZU009010")) == e.hardship, qPrintable(e.guid));
        for (const QString &follower : e.followers) {
            const QString f = QStringLiteral("select * from GZU009 where GUID=") + quote(follower);
            QCOMPARE(text(f, "SSSS008"), e.guid);
            // Each follower's increase is measured against the new record's total and never falls
            // below 0.
            QCOMPARE(text(f, "GZU009013").toDouble(), std::max(0.0, text(f, "GZU009014").toDouble() - e.total));
            ++relinked;
        }
    }
    QVERIFY(relinked >= 1);
    QVERIFY(updated >= 1);
    QVERIFY(withTruth >= 1);
    // Exactly one current record per person of the unit.
    QCOMPARE(text(QStringLiteral("select count(*) as N from (select SSSS002 from GZU009 where SSSS001=")
                      + quote(hostdb::kUnitId) + QStringLiteral(" group by SSSS002 having sum(SSSS007)<>1) as T"),
                  "N"),
             QStringLiteral("0"));
}

// A save refused for a reason that a retry cannot mend (here a record key
// that an archived record of another person holds) says which person and
// which key, on the line after the fixed message; the sheet stays.
void tst_BatchJobChanges::saveFailureShowsItsCause()
{
    db::Connection c(fixture::fileConnectionString(newDatabaseFile(m_dir, QStringLiteral("refused.db"))));
    TypedValues typed;
    auto w = loadedDemoWindow(c, typed);
    QVERIFY(w && w->isLoaded());

    // The first person's new record key, taken in the archive.
    const tObj *p = w->SelectedPersons.objectAs<tObj>(0);
    QVERIFY(p);
    db::Query same(c, QStringLiteral("select GUID from GZU009 where SSSS002='%1' and GZU009004='%2' and GZU009005='%3'")
                          .arg(p->PersonId, w->GridCompiler->StartDate, w->GridCompiler->ReasonCode));
    // The first person must get a new record rather than an update, so that its key is the one
    // that collides.
    QVERIFY(same.isEmpty());
    // The key the save will compute for the first person's new record.
    const int next = w->GridCompiler->NextSequence(QStringLiteral("GZU009"), p->PersonId);
    const QString key = p->PersonId + QString::number(next);
    // Another person's record is stored under that key and then moved to the archive: copied into
    // GZU009_ and deleted from GZU009.
    hostdb::insert(c, hostdb::allowance(QStringLiteral("X"), 1, QStringLiteral("2001-01-01"), hostdb::kReasonManual)
                          .set(u"GUID", key));
    c.execute(QStringLiteral("insert into GZU009_ select * from GZU009 where GUID='%1'").arg(key));
    c.execute(QStringLiteral("delete from GZU009 where GUID='%1'").arg(key));
    // Captured before the save, so an unchanged dump afterwards shows the refused save wrote
    // nothing.
    const QStringList before = sheetfixture::dumpTables(c);

    click(w->xImgSave);
    const QString expected = QStringLiteral("保存失败，请重试！\n%1（%2）：新记录的编号 %3 已被人员 X 的记录（GZU009_）占用")
                                 .arg(p->Name, p->PersonId, key);
    QCOMPARE(m_messages, QStringList{expected});
    // The sheet stays loaded, so the operator can retry after the cause is cleared.
    QVERIFY(w->isLoaded());
    QCOMPARE(sheetfixture::dumpTables(c), before);

    // The same text shown in a real message box, for the screenshot.
    TfrmMsg message(kit::mkInformation, expected, 0);
    message.show();
    QVERIFY(QTest::qWaitForWindowExposed(&message));
    QVERIFY(message.labelText().contains(key));
    QVERIFY(!fixture::saveScreenshot(&message, QStringLiteral("batch_save_failure_cause")).isEmpty());
}

void tst_BatchJobChanges::screenshots()
{
    auto w = openWindow(*m_demo);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->FormActivate();
    QTRY_VERIFY(w->isMaximized());
    QCoreApplication::processEvents();
    QVERIFY(!fixture::saveScreenshot(w.get(), QStringLiteral("batch_main_window_empty")).isEmpty());
    // No rows are loaded; the loaded state only shows the column headers.
    w->SetLoadedState(true);
    QCoreApplication::processEvents();
    QVERIFY(!fixture::saveScreenshot(w.get(), QStringLiteral("batch_main_window_columns")).isEmpty());
}

FIXTURE_OFFICE_SCREEN_MAIN(tst_BatchJobChanges)
#include "tst_batchjobchanges.moc"
