// The review sheet out of the window, on the database file and on the
// PostgreSQL server: 导出 and 打印 in the toolbar; a loaded demo sheet
// exported to .xlsx and .csv and read back with openpyxl and Python's csv
// module, the summary's sums checked against the records in force and the
// records the save then writes; the print preview's PDF read back with
// pdftotext, across pages and fitted to the paper's width; files that cannot
// be written ending with a message and without a half-written file; a
// workbook of several sheets named after texts no sheet name may be.

#include "batch/BatchJobChangesFrm.h"
#include "batch/BatchRoad.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "db/Transaction.h"
#include "report/OutputFile.h"
#include "report/ReviewSheet.h"
#include "report/SheetExport.h"
#include "report/SheetPrint.h"
#include "report/SheetPrintPreviewFrm.h"
#include "tools/hostdb/HostDb.h"
#include "ui/KitCommon.h"
#include "ui/msgfrm.h"
#include "ui/uProgressFrm.h"
#include "wizard/tObj.h"
#include "wizard/uBatchSelectRyFrm.h"

#include "tests/batch/SheetFixture.h"
#include "tests/fixture/TestFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <optional>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fixture::click;
using fixture::whenShown;

// The field the batch chooses as 岗位津贴; batchValue gives it values from 400 up, and the read-back
// tests find its column in the grid and in the exported files by this code or by that caption.
const QString kPost = QStringLiteral("GZU009021");
// The field chosen as 交通补贴; batchValue gives any field other than kPost a value from 50 to 99.
const QString kTraffic = QStringLiteral("GZU009023");


// Runs a program and gives its standard output; fails the test on an error.
QByteArray run(const QString &program, const QStringList &args)
{
    // The program's standard output and standard error are read only after it ends.
    QProcess p;
    p.start(program, args);
    // Two minutes at most. On a timeout, a crash or a nonzero exit the output is dropped, so
    // readWith parses an empty array into an empty object and the comparisons after it fail
    // instead of the test hanging.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(program), p.readAllStandardError().constData());
        return {};
    }
    return p.readAllStandardOutput();
}

// The workbook as openpyxl reads it, in JSON.
const char *const kReadXlsx = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames}
d = wb["变动明细"]
out["freeze"] = d.freeze_panes
out["merged"] = sorted(str(r) for r in d.merged_cells.ranges)
rows = []
for row in d.iter_rows():
    cells = []
    for c in row:
        fill = c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type == "solid" else ""
        cells.append({"v": c.value, "t": c.data_type, "f": c.number_format, "fill": fill, "b": bool(c.font.b)})
    rows.append(cells)
out["rows"] = rows
out["widths"] = {k: v.width for k, v in d.column_dimensions.items()}
s = wb["汇总"]
out["summary"] = [[c.value for c in row] for row in s.iter_rows()]
out["charts"] = [{"type": type(ch).__name__, "series": len(ch.series)} for ch in s._charts]
print(json.dumps(out, ensure_ascii=False))
)PY";

// The .csv as Python's csv module reads it (the byte-order mark dropped
// by the utf-8-sig codec), and whether the mark was there.
const char *const kReadCsv = R"PY(
import csv, json, sys
raw = open(sys.argv[1], "rb").read()
with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
    rows = list(csv.reader(f))
print(json.dumps({"bom": raw[:3] == b"\xef\xbb\xbf", "rows": rows}, ensure_ascii=False))
)PY";

// The script goes to the interpreter with -c, so the file becomes sys.argv[1]; the script prints a
// single JSON document, which is returned as an object.
QJsonObject readWith(const char *script, const QString &file)
{
    const QByteArray out = run(fixture::pythonWithOpenpyxl(), {QStringLiteral("-c"), QString::fromUtf8(script), file});
    return QJsonDocument::fromJson(out).object();
}

// Pages of a PDF as pdftotext gives them, without blanks: how far apart
// it puts words depends on its layout analysis, not on the file.
QStringList pdfPages(const QString &file)
{
    // "-" sends the text to standard output instead of a .txt file beside the PDF.
    const QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}));
    // pdftotext ends every page with a form feed, so the split leaves an empty piece after the
    // last page; it is dropped so the count matches the printed page count.
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    // Every blank is removed, so checks such as 第1页/共3页 compare against literals written without
    // spaces.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (QString &page : pages)
        page.remove(blanks);
    return pages;
}

// Each value put into the SQL text of summaryAgainstTheDatabase goes through db::quoted.
QString quote(const QString &v)
{
    return db::quoted(v);
}



// Files of a folder, hidden ones included.
QStringList filesIn(const QString &folder)
{
    // Hidden entries are listed so a leftover temporary file whose name starts with a dot still
    // shows; sorting by name lets two listings be compared as lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contentOf(const QString &file)
{
    QFile f(file);
    // A missing or unreadable file reads as empty, so a comparison with the old content fails
    // rather than stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The permission bits of a file; -1 when it is not there.
int modeOf(const QString &file)
{
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits: a regular file at 0100644 gives 0644.
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// Every slot runs once for each row of initTestCase_data, first on the database file and then on
// the PostgreSQL server, and connection() picks the engine from that row.
class tst_SheetExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    void toolbarCommands();
    void proposedFileName_data();
    void proposedFileName();
    void xlsxReadBack();
    void summaryAgainstTheDatabase();
    void csvReadBack();
    void csvKeepsTextsAsTexts();
    void printedPages();
    void printPreview();
    void failedWritesLeaveNoHalfFile_data();
    void failedWritesLeaveNoHalfFile();
    void bookSheetNames_data();
    void bookSheetNames();
    void writtenFileModes_data();
    void writtenFileModes();

private:
    // The engine of the current global row; it must be called from a test function, where
    // QFETCH_GLOBAL has that row.
    db::Connection &connection();
    // The main window on the engine's demo unit with the batch loaded:
    // 工资调标 from the start date, 岗位津贴 and 交通补贴 by grade.
    std::unique_ptr<TfrmBatchJobChanges> loadedWindow();
    // The after-row value the batch gives a grade.
    static QString batchValue(const QString &grade, const QString &field);
    // Exports the loaded window to a file in m_dir and records the proposed name in m_proposed; it
    // returns the path written.
    QString exportThroughWindow(TfrmBatchJobChanges &w, const QString &name);

    // Holds unit.db and every file the tests write; the folder and its contents go when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_file;
    std::unique_ptr<db::Connection> m_server;
    // The messages and errors the program shows, filled through m_capture while a test function
    // runs.
    QStringList m_messages;
    QStringList m_errors;
    // Emplaced in init and reset in cleanup, so messages are captured only while a test function
    // runs.
    std::optional<fixture::MessageCapture> m_capture;
    QString m_proposed; // the file name the last export proposed
};

void tst_SheetExport::initTestCase_data()
{
    // One global column: QFETCH_GLOBAL(bool, server) reads it in connection() and in the tests
    // that skip the server.
    QTest::addColumn<bool>("server");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

void tst_SheetExport::initTestCase()
{
    // The readers of .xlsx and PDF files are checked before any database is set up, so a missing
    // tool stops the run at once with its package named.
    QVERIFY2(!fixture::pythonWithOpenpyxl().isEmpty(), "python3 with openpyxl (python3-openpyxl) is needed");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext (poppler-utils)");
    const QString file = m_dir.filePath(QStringLiteral("unit.db"));
    m_file = fixture::openDatabaseFile(file);
    hostdb::createSchema(*m_file);
    // Both engines get the schema and the demo unit with the same arguments, so each test finds
    // the same data whichever engine it runs on.
    hostdb::fillDemoUnit(*m_file, {40, 1});
    m_server = std::make_unique<db::Connection>(fixture::createPgDatabase(QStringLiteral("sheetexport")));
    hostdb::createSchema(*m_server);
    hostdb::fillDemoUnit(*m_server, {40, 1});
}

void tst_SheetExport::init()
{
    m_capture.emplace(m_messages, m_errors);
}

void tst_SheetExport::cleanup()
{
    // Resetting the chooser to an empty function drops the test's lambdas, which capture locals of
    // the finished test function by reference.
    m_capture.reset();
    setOutputFileChooser({});
}

db::Connection &tst_SheetExport::connection()
{
    QFETCH_GLOBAL(bool, server);
    return server ? *m_server : *m_file;
}

QString tst_SheetExport::batchValue(const QString &grade, const QString &field)
{
    // Each grade its own values, so that a value on the wrong person shows.
    const uint h = qHash(grade) % 50;
    // h is 0..49, so kPost gets 400, 410, … 890 and any other field 50..99; h = 3 gives 430 and
    // 53. The same grade always gets the same pair, so xlsxReadBack and csvReadBack recompute the
    // expected value from the after row's grade.
    return QString::number(field == kPost ? 400 + 10 * h : 50 + h);
}

std::unique_ptr<TfrmBatchJobChanges> tst_SheetExport::loadedWindow()
{
    db::Connection &c = connection();
    // The operator's name with its apostrophe reappears in the exported title as 经办人：审核员'甲.
    auto w = sheetfixture::shownMainWindow(c, DbKindJet, QStringLiteral("审核员'甲"));
    // Events queued by showing the window run before the batch is loaded.
    QCoreApplication::processEvents();

    // The candidates the wizard offers, handed over as it hands them.
    TNamedList persons;
    QStringList grades;
    // The same candidate statement and start date the wizard uses, so the persons here are those
    // the wizard would offer.
    db::Query q(c, selectionstatements::candidateStatement(hostdb::kDemoStartDate, hostdb::kUnitId));
    for (q.first(); !q.eof(); q.next()) {
        auto o = std::make_unique<tObj>();
        o->PersonId = q.text(u"SSSS002").trimmed();
        o->Department = q.text(u"GGU002002").trimmed();
        o->Name = q.text(u"GGU002003").trimmed();
        o->WageType = q.text(u"GGU002013").trimmed();
        o->Grade = q.text(u"GGU004010").trimmed();
        // Grades are kept once each, in the order of their first person, and each gets one
        // AdjustValues entry per chosen field.
        if (!grades.contains(o->Grade))
            grades << o->Grade;
        // Id and department are copied before the call, because reading o in the same call that
        // moves it would depend on the unspecified order of argument evaluation.
        const QString id = o->PersonId, department = o->Department;
        persons.append(id, department, std::move(o));
    }
    TGridCompileClass_Jt &compiler = *w->GridCompiler;
    compiler.StartDate = hostdb::kDemoStartDate;
    compiler.ReasonCode = hostdb::kReasonStandard;
    compiler.ChangeBasis = QStringLiteral("人社部发〔2010〕12号");
    compiler.ChosenItems.clear();
    compiler.ChosenItems.append(kPost, QStringLiteral("岗位津贴"));
    compiler.ChosenItems.append(kTraffic, QStringLiteral("交通补贴"));
    compiler.AdjustValues.clear();
    for (const QString &grade : std::as_const(grades))
        for (const QString &field : {kPost, kTraffic})
            compiler.AdjustValues.append(grade + QLatin1Char('.') + field, batchValue(grade, field));
    // Persons are handed over and counted before LoadPersons; ComputeAdjustments needs the loaded
    // persons, and SetLoadedState(true) comes last, enabling 导出 and 打印 as toolbarCommands checks.
    w->SelectedPersons = std::move(persons);
    w->SelectedCount = w->SelectedPersons.count();
    compiler.LoadPersons(w->SelectedPersons, compiler.StartDate);
    compiler.ComputeAdjustments(w->SelectedCount);
    w->SetLoadedState(true);
    return w;
}

QString tst_SheetExport::exportThroughWindow(TfrmBatchJobChanges &w, const QString &name)
{
    const QString path = m_dir.filePath(name);
    // Removed first, so a file left by an earlier run cannot pass the read-back.
    QFile::remove(path);
    QString proposed;
    // The chooser stands in for the save dialog: it records the suggested name and answers with
    // the fixed path and the first filter of the ;;-separated list.
    setOutputFileChooser([&](QWidget *, const QString &, const QString &suggested, const QString &filters) {
        proposed = suggested;
        return ChosenFile{path, filters.section(QStringLiteral(";;"), 0, 0)};
    });
    click(w.xImgExport);
    // Only the file name is kept, because the suggestion may carry a folder.
    m_proposed = QFileInfo(proposed).fileName();
    return path;
}

// 导出 and 打印 stand after 查找 and act exactly when 保存 does, with the
// skin's pictures.
void tst_SheetExport::toolbarCommands()
{
    // A fresh window with no batch loaded, so the toolbar starts in the empty state.
    auto w = std::make_unique<TfrmBatchJobChanges>();
    PlugContext context;
    context.Connection = &connection();
    context.DbKind = DbKindJet;
    context.UnitId = hostdb::kUnitId;
    w->setPlugContext(context);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QList<TxImageButton *> buttons = w->toolbarButtons();
    // 导出 and 打印 follow 查找 in the toolbar's list in that order.
    QCOMPARE(buttons.indexOf(w->xImgExport), buttons.indexOf(w->xImgFind) + 1);
    QCOMPARE(buttons.indexOf(w->xImgPrint), buttons.indexOf(w->xImgFind) + 2);
    QCOMPARE(w->xImgExport->Caption(), QStringLiteral("导出"));
    QCOMPARE(w->xImgPrint->Caption(), QStringLiteral("打印"));
    for (TxImageButton *b : {w->xImgExport, w->xImgPrint}) {
        QCOMPARE(b->size(), QSize(62, 63));
        for (const kit::TPicture &pic : {b->PictureUp(), b->PictureHot(), b->PictureDown(), b->PictureDisable()})
            QCOMPARE(pic.size(), QSize(62, 63));
        QVERIFY(!b->ShowCaption());
    }
    // The buttons behind them got their pictures too.
    QVERIFY(!w->xImgExit->PictureUp().isEmpty());
    // False, true, false checks both changes; after each the enabled state follows 保存 and the
    // buttons stay side by side.
    for (bool loaded : {false, true, false}) {
        w->SetLoadedState(loaded);
        QCOMPARE(w->xImgExport->isEnabled(), w->xImgSave->isEnabled());
        QCOMPARE(w->xImgPrint->isEnabled(), w->xImgSave->isEnabled());
        QCOMPARE(w->xImgExport->isEnabled(), loaded);
        // Each button starts where the one before it ends, 浏览 after 打印, so the new buttons push
        // the rest of the toolbar along.
        QCOMPARE(w->xImgExport->x(), w->xImgFind->x() + w->xImgFind->width());
        QCOMPARE(w->xImgPrint->x(), w->xImgExport->x() + w->xImgExport->width());
        QCOMPARE(w->xImgBrowse->x(), w->xImgPrint->x() + w->xImgPrint->width());
    }
    // A click in the empty state does nothing.
    setOutputFileChooser([](QWidget *, const QString &, const QString &, const QString &) -> ChosenFile {
        QTest::qFail("no dialog in the empty state", __FILE__, __LINE__);
        return {};
    });
    click(w->xImgExport);
    click(w->xImgPrint);
    QVERIFY(m_messages.isEmpty());

    QFETCH_GLOBAL(bool, server);
    // The screenshots are taken only on the database file, so each picture is written once per
    // run.
    if (!server) {
        auto loaded = loadedWindow();
        loaded->FormActivate();
        QTRY_VERIFY(loaded->isMaximized());
        QCoreApplication::processEvents();
        QVERIFY(!fixture::saveScreenshot(loaded->pnlTool, QStringLiteral("batch_toolbar_loaded_export_print")).isEmpty());
        QVERIFY(!fixture::saveScreenshot(loaded.get(), QStringLiteral("batch_main_window_export_print")).isEmpty());
    }
}

void tst_SheetExport::proposedFileName_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");
    // Unit, reason and date are joined by underscores and followed by the extension.
    QTest::newRow("plain") << "520000000000000" << "工资调标" << "2010-10-01" << "520000000000000_工资调标_2010-10-01.xlsx";
    // Each of / : * ? becomes an underscore: 52/00 gives 52_00, 调:标*? gives 调_标__, and the
    // separator before the date adds a third underscore.
    QTest::newRow("unsafe characters") << "52/00" << "调:标*?" << "2010-10-01" << "52_00_调_标___2010-10-01.xlsx";
    // An empty reason is left out with its separator, so no double underscore appears.
    QTest::newRow("no reason") << "520000000000000" << "" << "2010-10-01" << "520000000000000_2010-10-01.xlsx";
    // A reason of one blank counts as empty; with no unit and no date either, the fixed name
    // 津补贴变动.xlsx is proposed.
    QTest::newRow("nothing known") << "" << " " << "" << "津补贴变动.xlsx";
}

// The proposal names unit, reason and date, and always makes a file name.
void tst_SheetExport::proposedFileName()
{
    QFETCH(QString, unit);
    QFETCH(QString, reason);
    QFETCH(QString, date);
    QFETCH(QString, expected);
    ReviewSheetContext context;
    context.Unit = unit;
    context.Reason = reason;
    context.StartDate = date;
    QCOMPARE(SheetExport::proposedFileName(context, QStringLiteral(".xlsx")), expected);
}

void tst_SheetExport::xlsxReadBack()
{
    auto w = loadedWindow();
    const QString path = exportThroughWindow(*w, QStringLiteral("sheet.xlsx"));
    // Exactly one message, the success one, and no error.
    QCOMPARE(m_messages, QStringList{QStringLiteral("导出成功！")});
    QVERIFY(m_errors.isEmpty());
    QCOMPARE(m_proposed, hostdb::kUnitId + QStringLiteral("_工资调标_") + hostdb::kDemoStartDate + QStringLiteral(".xlsx"));
    const QJsonObject book = readWith(kReadXlsx, path);
    // The detail sheet and the summary, in that order.
    QCOMPARE(book.value(u"sheets").toArray(), (QJsonArray{QStringLiteral("变动明细"), QStringLiteral("汇总")}));

    // The columns that go out: the shown ones without the collapse marks.
    const SheetGrid &g = *w->advBatchJt;
    const TGridCompileClass_Jt &compiler = *w->GridCompiler;
    QStringList headers;
    QList<int> sheetColumns;
    // Column 0, the collapse marks, and columns of width zero are left out; the rest keep the
    // grid's order, which the exported header row must match.
    for (int c = 1; c < g.columnCount(); ++c)
        if (g.columnWidth(c) > 0) {
            headers << g.text(0, c);
            sheetColumns << c;
        }
    const QJsonArray rows = book.value(u"rows").toArray();
    // Indices are zero-based into the JSON rows, while the sheet's row numbers are one higher:
    // index 2 is sheet row 3.
    auto cell = [&](int row, int column) { return rows.at(row).toArray().at(column).toObject(); };

    // Title line, then the header row.
    const QString title = cell(0, 0).value(u"v").toString();
    for (const QString &part : {hostdb::kUnitId, QStringLiteral("变动原因：工资调标"), hostdb::kDemoStartDate,
                                QStringLiteral("人社部发〔2010〕12号"), QStringLiteral("经办人：审核员'甲")})
        QVERIFY2(title.contains(part), qPrintable(title));
    QVERIFY(cell(0, 0).value(u"b").toBool());
    QStringList readHeaders;
    for (const QJsonValue &v : rows.at(1).toArray())
        readHeaders << v.toObject().value(u"v").toString();
    QCOMPARE(readHeaders, headers);
    // E3 freezes rows 1 and 2, the title and the header, and columns A to D, the four fixed
    // columns.
    QCOMPARE(book.value(u"freeze").toString(), QStringLiteral("E3")); // header and 部门名称..记录标志
    // Widths follow the sheet's: 部门名称 60, 序号 35, 姓名 100, 记录标志 60 pixels.
    const QJsonObject widths = book.value(u"widths").toObject();
    QCOMPARE(widths.value(u"A").toDouble(), widths.value(u"D").toDouble());
    QVERIFY(widths.value(u"B").toDouble() < widths.value(u"A").toDouble());
    QVERIFY(widths.value(u"A").toDouble() < widths.value(u"C").toDouble());

    // Data rows in sheet order: department rows merged across, pairs with
    // number and name merged over their two rows.
    const int postColumn = int(sheetColumns.indexOf(compiler.ColumnIndex(QStringLiteral("GZU009"), kPost)));
    const int startColumn = int(sheetColumns.indexOf(compiler.ColumnIndex(QStringLiteral("GZU009"), QStringLiteral("GZU009004"))));
    const int reasonColumn = int(sheetColumns.indexOf(compiler.ColumnIndex(QStringLiteral("GZU009"), QStringLiteral("GZU009005"))));
    QVERIFY(postColumn > 4 && startColumn > 4 && reasonColumn > 4);
    // The letter of the last column: for 30 headers, (29 / 26) - 1 = 0 gives A and 29 % 26 = 3
    // gives D, so AD; up to 26 headers a single letter.
    const QString lastLetter = QString(QChar(char16_t(u'A' + (headers.size() - 1) % 26)));
    const QString lastColumn = headers.size() > 26 ? QString(QChar(char16_t(u'A' + (headers.size() - 1) / 26 - 1))) + lastLetter
                                                   : lastLetter;
    // The title is merged across the whole first row.
    QStringList merged{QStringLiteral("A1:") + lastColumn + QStringLiteral("1")};
    // x is the exported row of grid row r: title and header take indices 0 and 1, so grid row 1
    // lands at index 2, which is sheet row 3.
    int x = 2, persons = 0;
    for (int r = 1; r < g.rowCount(); ++r, ++x) {
        const TRyCellInfoObj *info = compiler.RowInfo(r);
        const QString row = QString::number(x + 1);
        // A department row is one merged bold cell across the sheet holding the grid's department
        // text with its 共[ count.
        if (info->RowKind == rkDepartment) {
            merged << QStringLiteral("A") + row + QLatin1Char(':') + lastColumn + row;
            QCOMPARE(cell(x, 0).value(u"v").toString(), g.text(r, 1).trimmed());
            QVERIFY(cell(x, 0).value(u"v").toString().contains(QStringLiteral("共[")));
            QVERIFY(cell(x, 0).value(u"b").toBool());
            continue;
        }
        // A before row starts a person: department, number and name are merged down over the after
        // row, and the number is the person's running count stored as a number.
        if (info->RowKind == rkBefore) {
            ++persons;
            const QString next = QString::number(x + 2);
            for (const char *letter : {"A", "B", "C"})
                merged << QLatin1String(letter) + row + QLatin1Char(':') + QLatin1String(letter) + next;
            QCOMPARE(cell(x, 1).value(u"v").toDouble(), double(persons)); // 序号 as a number
            QCOMPARE(cell(x, 1).value(u"t").toString(), QStringLiteral("n"));
            QCOMPARE(cell(x, 2).value(u"v").toString(), g.text(r, 3).trimmed());
            QCOMPARE(cell(x, 3).value(u"v").toString(), QStringLiteral("变动前"));
            // Shaded as on screen, past the fixed columns only.
            QCOMPARE(cell(x, postColumn).value(u"fill").toString(), QStringLiteral("FFE6E7E7"));
            QCOMPARE(cell(x, 3).value(u"fill").toString(), QString());
            continue;
        }
        // The after row carries the batch's value for the grade as a number with two decimals, the
        // start date as text and the reason as its name.
        QCOMPARE(cell(x, 3).value(u"v").toString(), QStringLiteral("变动后"));
        const QJsonObject post = cell(x, postColumn);
        QCOMPARE(post.value(u"t").toString(), QStringLiteral("n"));
        QCOMPARE(post.value(u"f").toString(), QStringLiteral("0.00"));
        QCOMPARE(post.value(u"v").toDouble(), batchValue(info->Grade, kPost).toDouble());
        QCOMPARE(cell(x, startColumn).value(u"v").toString(), hostdb::kDemoStartDate); // a date as text
        QCOMPARE(cell(x, startColumn).value(u"t").toString(), QStringLiteral("s"));
        QCOMPARE(cell(x, reasonColumn).value(u"v").toString(), QStringLiteral("工资调标")); // a code as its name
    }
    // Each selected person gives exactly one before row.
    QCOMPARE(persons, w->SelectedCount);
    // After a blank row the line for the signatures, as on the module's
    // own print, across the sheet.
    QCOMPARE(rows.size(), x + 2);
    QCOMPARE(cell(x, 0).value(u"v").toString(), QString());
    QCOMPARE(cell(x + 1, 0).value(u"v").toString(),
             QStringLiteral("经办人：________________　　　审核人：________________　　　日期：________________"));
    const QString signatureRow = QString::number(x + 2);
    merged << QStringLiteral("A") + signatureRow + QLatin1Char(':') + lastColumn + signatureRow;
    QStringList readMerged;
    for (const QJsonValue &v : book.value(u"merged").toArray())
        readMerged << v.toString();
    // The script sorts the merged ranges as strings, so the expected list is sorted the same way
    // before comparing.
    merged.sort();
    QCOMPARE(readMerged, merged);

    // The summary has its chart: a bar chart of the totals before and after.
    const QJsonArray charts = book.value(u"charts").toArray();
    QCOMPARE(charts.size(), 1);
    QCOMPARE(charts.at(0).toObject().value(u"type").toString(), QStringLiteral("BarChart"));
    // Two series, the totals before and after.
    QCOMPARE(charts.at(0).toObject().value(u"series").toInt(), 2);
}

// The summary's persons and totals per department: before from the records
// in force at the start date, after and increase from the records the save
// writes (in a transaction that is rolled back).
void tst_SheetExport::summaryAgainstTheDatabase()
{
    auto w = loadedWindow();
    const QString path = exportThroughWindow(*w, QStringLiteral("summary.xlsx"));
    QCOMPARE(m_messages, QStringList{QStringLiteral("导出成功！")});
    const QJsonArray summary = readWith(kReadXlsx, path).value(u"summary").toArray();
    // Row 1 of the summary is its header; department rows follow, then the total row.
    QCOMPARE(summary.at(1).toArray(), (QJsonArray{QStringLiteral("部门"), QStringLiteral("人数"),
                                                 QStringLiteral("变动前津补贴合计"), QStringLiteral("变动后津补贴合计"),
                                                 QStringLiteral("增资额合计")}));

    db::Connection &c = connection();
    struct Sums
    {
        int persons = 0;
        double before = 0, after = 0, increase = 0;
    };
    QHash<QString, Sums> expected;
    QStringList order;
    // Reads the named column of the first row the query returns; no row counts as 0, and a
    // negative value is raised to 0.
    auto value = [&](const QString &sql, const char *column) {
        db::Query q(c, sql);
        return q.isEmpty() ? 0.0 : std::max(0.0, q.text(QString::fromLatin1(column)).trimmed().toDouble());
    };
    for (int i = 0; i < w->SelectedPersons.count(); ++i) {
        const tObj *p = w->SelectedPersons.objectAs<tObj>(i);
        // Departments are listed in the order their first person appears, the order the summary
        // rows must follow.
        if (!order.contains(p->Department))
            order << p->Department;
        Sums &s = expected[p->Department];
        ++s.persons;
        // The before total is the latest record in force at the start date: the newest GZU009004
        // at or before it, SSSS003 breaking ties.
        s.before += value(QStringLiteral("select GZU009014 from GZU009 where SSSS002=") + quote(p->PersonId)
                              + QStringLiteral(" and GZU009004<=") + quote(hostdb::kDemoStartDate)
                              + QStringLiteral(" order by GZU009004 desc, SSSS003 desc"),
                          "GZU009014");
    }
    {
        // Leaving the block destroys the transaction without a commit.
        db::Transaction transaction(c);
        // The save writes the same records it would from the window; after and increase are then
        // read back from the rows at the start date with the standard reason.
        QVERIFY(w->GridCompiler->SaveRecords(w->SelectedCount, QStringLiteral("GZU009")));
        for (int i = 0; i < w->SelectedPersons.count(); ++i) {
            const tObj *p = w->SelectedPersons.objectAs<tObj>(i);
            const QString saved = QStringLiteral("select GZU009014, GZU009013 from GZU009 where SSSS002=")
                                  + quote(p->PersonId) + QStringLiteral(" and GZU009004=")
                                  + quote(hostdb::kDemoStartDate) + QStringLiteral(" and GZU009005=")
                                  + quote(hostdb::kReasonStandard) + QStringLiteral(" order by SSSS003 desc");
            expected[p->Department].after += value(saved, "GZU009014");
            expected[p->Department].increase += value(saved, "GZU009013");
        }
        // Rolled back: the demo unit stays as it was for the other cases.
    }
    // Two head rows, one row per department and the total row.
    QCOMPARE(summary.size(), 2 + order.size() + 1);
    Sums unit;
    for (int i = 0; i < order.size(); ++i) {
        const QJsonArray row = summary.at(2 + i).toArray();
        const Sums &s = expected.value(order[i]);
        QCOMPARE(row.at(0).toString(), order[i]);
        QCOMPARE(row.at(1).toInt(), s.persons);
        QCOMPARE(row.at(2).toDouble(), s.before);
        QCOMPARE(row.at(3).toDouble(), s.after);
        QCOMPARE(row.at(4).toDouble(), s.increase);
        unit.persons += s.persons;
        unit.before += s.before;
        unit.after += s.after;
        unit.increase += s.increase;
    }
    // The totals must be positive, so the comparisons cannot pass on an all-zero summary.
    QVERIFY(unit.before > 0 && unit.after > 0 && unit.increase > 0);
    const QJsonArray total = summary.last().toArray();
    QCOMPARE(total.at(0).toString(), QStringLiteral("合计"));
    QCOMPARE(total.at(1).toInt(), unit.persons);
    QCOMPARE(total.at(2).toDouble(), unit.before);
    QCOMPARE(total.at(3).toDouble(), unit.after);
    QCOMPARE(total.at(4).toDouble(), unit.increase);
}

void tst_SheetExport::csvReadBack()
{
    auto w = loadedWindow();
    const QString path = exportThroughWindow(*w, QStringLiteral("sheet.csv"));
    QCOMPARE(m_messages, QStringList{QStringLiteral("导出成功！")});
    const QJsonObject csv = readWith(kReadCsv, path);
    // The byte-order mark must be there, although the reader's codec drops it from the rows.
    QVERIFY(csv.value(u"bom").toBool());
    const QJsonArray rows = csv.value(u"rows").toArray();
    const SheetGrid &g = *w->advBatchJt;
    const TGridCompileClass_Jt &compiler = *w->GridCompiler;
    // The .csv has no title line: its header stands for grid row 0, then one line per grid row.
    QCOMPARE(rows.size(), g.rowCount()); // the header and one line per sheet row
    const QJsonArray header = rows.at(0).toArray();
    QCOMPARE(header.at(0).toString(), QStringLiteral("部门名称"));
    QCOMPARE(header.at(3).toString(), QStringLiteral("记录标志"));
    // The 岗位津贴 column is found by its caption; it must lie past the four fixed columns.
    int post = -1;
    for (int i = 0; i < header.size(); ++i)
        if (header.at(i).toString() == QStringLiteral("岗位津贴"))
            post = i;
    QVERIFY(post > 3);
    for (int r = 1; r < g.rowCount(); ++r) {
        const QJsonArray line = rows.at(r).toArray();
        QCOMPARE(line.size(), header.size());
        const TRyCellInfoObj *info = compiler.RowInfo(r);
        if (info->RowKind == rkDepartment) {
            QCOMPARE(line.at(0).toString(), g.text(r, 1));
            QCOMPARE(line.at(3).toString(), QString());
            continue;
        }
        // Both lines of a person take department and name from the after row, so a before line
        // repeats them.
        const TRyCellInfoObj *after = info->RowKind == rkAfter ? info : compiler.RowInfo(r + 1);
        QCOMPARE(line.at(0).toString(), after->Department);
        QCOMPARE(line.at(2).toString(), after->PersonName);
        QCOMPARE(line.at(3).toString(), info->RowKind == rkBefore ? QStringLiteral("变动前") : QStringLiteral("变动后"));
        if (info->RowKind == rkAfter)
            QCOMPARE(line.at(post).toString(), batchValue(after->Grade, kPost) + QStringLiteral(".00"));
    }
}

// Names and remarks typed by people stay texts in a spreadsheet program:
// a leading "=" is not taken for a formula, commas and quotes survive.
void tst_SheetExport::csvKeepsTextsAsTexts()
{
    SheetGrid grid;
    sheetfixture::layOut(grid);
    // A grid and compiler built without any window, on the current engine, with three persons
    // whose names begin with = and -, or hold a comma and quotes.
    TGridCompileClass_Jt compiler(connection(), hostdb::kUnitId, QStringLiteral("system"), &grid, 0, 4,
                                  QStringLiteral("变动前"), QStringLiteral("变动后"), DbKindJet);
    compiler.LoadPersons(sheetfixture::selection({{"X1", "=HYPERLINK(\"x\")", "办公室", {}},
                                                  {"X2", "李,\"四\"", "办公室", {}},
                                                  {"X3", "-王五", "财务科", {}}}),
                         sheetfixture::kStart);
    const ReviewSheet sheet = TBatchRoad::ReviewSheetOf(compiler);
    const QString path = m_dir.filePath(QStringLiteral("texts.csv"));
    SheetExport(sheet, ReviewSheetContext{}).writeCsv(path);
    const QJsonArray rows = readWith(kReadCsv, path).value(u"rows").toArray();
    // One header, two department rows (办公室 and 财务科) and two lines for each of the three persons: 9
    // lines, the 财务科 row at index 6.
    QCOMPARE(rows.size(), 1 + 2 + 3 * 2);
    // Both lines of the person get an apostrophe before the leading =, so a spreadsheet program
    // keeps the name as text.
    QCOMPARE(rows.at(2).toArray().at(2).toString(), QStringLiteral("'=HYPERLINK(\"x\")"));
    QCOMPARE(rows.at(3).toArray().at(2).toString(), QStringLiteral("'=HYPERLINK(\"x\")"));
    // Comma and quotes come back intact through the format's quoting, with no apostrophe since the
    // name starts with neither = nor -.
    QCOMPARE(rows.at(4).toArray().at(2).toString(), QStringLiteral("李,\"四\""));
    QCOMPARE(rows.at(7).toArray().at(2).toString(), QStringLiteral("'-王五"));
    QCOMPARE(rows.at(6).toArray().at(0).toString(), QStringLiteral("财务科     共[1]人"));
}

// The pages as pdftotext reads them: the title block first, the header on
// every page, the page numbers, the signatures after the last row; columns
// continued on following pages, or fitted to the width.
void tst_SheetExport::printedPages()
{
    auto w = loadedWindow();
    const ReviewSheet sheet = TBatchRoad::ReviewSheetOf(*w->GridCompiler);
    ReviewSheetContext context;
    context.Unit = hostdb::kUnitId;
    context.Reason = QStringLiteral("工资调标");
    context.StartDate = hostdb::kDemoStartDate;
    context.Operator = QStringLiteral("system");
    context.Basis = QStringLiteral("黔人社发〔2010〕12号");
    // A fixed export time, so the title block reads the same on every run.
    context.ExportTime = QStringLiteral("2010-10-08 09:30:00");
    SheetPrint print(sheet, context);

    struct Case
    {
        SheetPrint::Paper paper;
        bool fit;
        const char *name;
    };
    // Filled by the A4 case and used by the A3 and fitted cases, so the cases must run in this
    // order.
    int a4Pages = 0, a4Across = 0;
    for (const Case &k : {Case{SheetPrint::Paper::A4, false, "a4"}, Case{SheetPrint::Paper::A3, false, "a3"},
                          Case{SheetPrint::Paper::A4, true, "a4fit"}}) {
        // One SheetPrint is reused; paper and fitting are set before each writePdf, and pageCount
        // and pagesAcross then describe that layout.
        print.setPaper(k.paper);
        print.setFitToWidth(k.fit);
        const QString path = m_dir.filePath(QLatin1String(k.name) + QStringLiteral(".pdf"));
        print.writePdf(path);
        const QStringList pages = pdfPages(path);
        const int m = int(pages.size());
        QCOMPARE(m, print.pageCount());
        QVERIFY2(pages.first().contains(SheetPrint::heading()), k.name);
        QVERIFY2(pages.first().contains(QStringLiteral("变动原因：工资调标")), qPrintable(pages.first().left(800)));
        QVERIFY(pages.first().contains(hostdb::kDemoStartDate));
        for (int n = 1; n <= m; ++n) {
            const QString &page = pages[n - 1];
            // The footer on each page, such as 第2页/共5页, written without blanks as pdfPages leaves
            // it.
            QVERIFY2(page.contains(QStringLiteral("第%1页/共%2页").arg(n).arg(m)), qPrintable(page.right(200)));
            // The fixed columns' header on every page that holds rows.
            if (page.contains(QStringLiteral("变动前")) || page.contains(QStringLiteral("变动后"))) {
                QVERIFY2(page.contains(QStringLiteral("记录标志")), k.name);
                QVERIFY(page.contains(QStringLiteral("姓名")));
            }
        }
        for (const char *word : {"经办人", "审核人", "日期"})
            QVERIFY2(pages.last().contains(QString::fromUtf8(word)), word);
        // 审核人 appears on no page before the last.
        for (int n = 0; n < m - 1; ++n)
            QVERIFY(!pages[n].contains(QStringLiteral("审核人")));
        if (k.paper == SheetPrint::Paper::A4 && !k.fit) {
            a4Pages = m;
            a4Across = print.pagesAcross();
            // Columns that do not fit continue on the next page: its first
            // shown column after the fixed ones is the next one in order.
            QVERIFY(a4Across > 1);
            // On A4 the 备注 column does not fit on the first page, but it appears on one of the
            // pages that continue the first rows across.
            QVERIFY(!pages[0].contains(QStringLiteral("备注")));
            bool later = false;
            for (int n = 1; n < a4Across; ++n)
                later = later || pages[n].contains(QStringLiteral("备注"));
            QVERIFY(later);
            const QString png = qEnvironmentVariable("TEST_SCREENSHOT_DIR") + QStringLiteral("/batch_print_first_page");
            // -f 1 -l 1 renders the first page only, at 80 dots per inch; -singlefile makes
            // pdftoppm add .png to the given name without a page number.
            run(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                             QStringLiteral("1"), QStringLiteral("-r"), QStringLiteral("80"),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), path, png});
            QVERIFY(QFile::exists(png + QStringLiteral(".png")));
        }
        if (k.fit) {
            // Fitted to the width, all columns fit on one page across, so fewer pages than on A4
            // without fitting, and 备注 is on the first page.
            QCOMPARE(print.pagesAcross(), 1);
            QVERIFY(m < a4Pages);
            QVERIFY(pages.first().contains(QStringLiteral("备注")));
            const QString png = qEnvironmentVariable("TEST_SCREENSHOT_DIR") + QStringLiteral("/batch_print_first_page_fit");
            run(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                             QStringLiteral("1"), QStringLiteral("-r"), QStringLiteral("80"),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), path, png});
        }
        // A3 is wider, so it needs fewer pages across than A4.
        if (k.paper == SheetPrint::Paper::A3)
            QVERIFY(print.pagesAcross() < a4Across);
    }
}

// 打印 opens the preview; the operator leafs through the pages, its options
// change them, 导出PDF writes them.
void tst_SheetExport::printPreview()
{
    auto w = loadedWindow();
    const QString path = m_dir.filePath(QStringLiteral("preview.pdf"));
    setOutputFileChooser([&](QWidget *, const QString &, const QString &, const QString &) {
        return ChosenFile{path, QStringLiteral("PDF 文件 (*.pdf)")};
    });
    // Set inside the callback and checked after the click that opens the preview.
    int a4 = 0, a3 = 0, fitted = 0;
    whenShown<TfrmSheetPrintPreview>(this, [&](TfrmSheetPrintPreview *f) {
        // The guard rejects the preview also when a check returns early, so the click can come
        // back.
        const auto close = qScopeGuard([f] { f->reject(); }); // also when a check fails
        QCOMPARE(f->printer().pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(f->printer().pageLayout().pageSize().id(), QPageSize::A4);
        a4 = f->sheetPrint().pageCount();
        QCOMPARE(f->lbPages->text(), QStringLiteral("共 %1 页").arg(a4));
        // A4 landscape, 297 x 210 mm, at the screen's 96 dots per inch.
        QVERIFY(qAbs(f->imgPage->pixmap().width() - 297 / 25.4 * 96) <= 1);
        QVERIFY(qAbs(f->imgPage->pixmap().height() - 210 / 25.4 * 96) <= 1);
        QCOMPARE(f->sePage->value(), 1);
        QVERIFY(!f->btnPrior->isEnabled());
        const QImage first = f->imgPage->pixmap().toImage();
        click(f->btnNext);
        QCOMPARE(f->sePage->value(), 2);
        QVERIFY(f->btnPrior->isEnabled());
        QVERIFY(f->imgPage->pixmap().toImage() != first);
        // On the last page 下一页 is disabled; back on page 1 the same image is drawn as before.
        f->sePage->setValue(a4);
        QVERIFY(!f->btnNext->isEnabled());
        f->sePage->setValue(1);
        QCOMPARE(f->imgPage->pixmap().toImage(), first);

        // Index 1 of the paper box is A3: 420 mm gives about 1587.4 pixels and 297 mm about
        // 1122.5.
        f->cbPaper->setCurrentIndex(1);
        QCOMPARE(f->printer().pageLayout().pageSize().id(), QPageSize::A3);
        QVERIFY(qAbs(f->imgPage->pixmap().width() - 420 / 25.4 * 96) <= 1);
        QVERIFY(qAbs(f->imgPage->pixmap().height() - 297 / 25.4 * 96) <= 1);
        a3 = f->sheetPrint().pageCount();
        // Fitting on top of A3; the page label and the spin box's maximum follow the new count.
        click(f->chkFitWidth);
        fitted = f->sheetPrint().pageCount();
        QCOMPARE(f->lbPages->text(), QStringLiteral("共 %1 页").arg(fitted));
        QCOMPARE(f->sePage->maximum(), fitted);
        // Back to A4 with fitting still on before the screenshot and the PDF.
        f->cbPaper->setCurrentIndex(0);
        f->resize(1200, 900);
        QCoreApplication::processEvents();
        fixture::saveScreenshot(f, QStringLiteral("batch_print_preview"));
        click(f->btnPdf);
        click(f->btnClose);
    });
    click(w->xImgPrint);
    QVERIFY(a4 > 1);
    QVERIFY(a3 < a4);
    // Fitting never needs more pages than A3 without it.
    QVERIFY(fitted <= a3);
    QCOMPARE(m_messages, QStringList{QStringLiteral("导出成功！")});
    const QStringList pages = pdfPages(path);
    QVERIFY(!pages.isEmpty());
    // The count on the first page matches the PDF's own page count.
    QVERIFY2(pages.first().contains(QStringLiteral("共%1页").arg(pages.size())), qPrintable(pages.first().right(300)));
    QVERIFY(pages.last().contains(QStringLiteral("审核人")));
    QVERIFY(m_errors.isEmpty());
    // The pages went out under the progress window, closed at the end.
    QVERIFY(kit::frmProgress);
    QVERIFY(!kit::frmProgress->isVisible());
    // One part per page written, and all of them complete.
    QCOMPARE(kit::frmProgress->TotalParts(), int(pages.size()));
    QCOMPARE(kit::frmProgress->PartsComplete(), int(pages.size()));
}

void tst_SheetExport::failedWritesLeaveNoHalfFile_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // Three formats times four faults, each with the part of the message it must show.
    for (const char *format : {"xlsx", "csv", "pdf"}) {
        const QString f = QLatin1String(format);
        QTest::addRow("%s missing folder", format) << f << QStringLiteral("missing") << QStringLiteral("文件夹不存在");
        QTest::addRow("%s name is a folder", format) << f << QStringLiteral("folder") << QStringLiteral("该名称是一个文件夹");
        QTest::addRow("%s read-only folder", format) << f << QStringLiteral("readonly") << QStringLiteral("没有写入权限");
        QTest::addRow("%s disk full", format) << f << QStringLiteral("full") << QStringLiteral("文件超出了允许的大小");
    }
}

// A file that cannot be written ends with the module's message, and the
// chosen name keeps what it had; no temporary file stays behind.
void tst_SheetExport::failedWritesLeaveNoHalfFile()
{
    QFETCH(QString, format);
    QFETCH(QString, fault);
    QFETCH(QString, message);
    // A process running as root can write into a read-only folder, so that case could not fail.
    if (fault == QLatin1String("readonly") && ::geteuid() == 0)
        QSKIP("the superuser writes into any folder");
    QFETCH_GLOBAL(bool, server);
    if (server)
        QSKIP("the files do not depend on the engine");

    auto w = loadedWindow();
    // A folder per case, blanks in the tag turned into hyphens, so no case sees another's files.
    const QString folder = m_dir.filePath(QStringLiteral("fault-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    QDir().mkpath(folder);
    QString target = QDir(folder).filePath(QStringLiteral("sheet.") + format);
    const QByteArray old("the file of an earlier export");
    if (fault == QLatin1String("missing")) {
        // The target lies in a subfolder, gone, that is never created.
        target = QDir(folder).filePath(QStringLiteral("gone/sheet.") + format);
    } else if (fault == QLatin1String("folder")) {
        // A folder stands where the file would be written.
        QDir().mkpath(target);
    } else {
        // The other faults replace a file already holding the old bytes, which must survive the
        // failed write.
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    if (fault == QLatin1String("readonly"))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The listing before the write; the same listing afterwards shows that no temporary file
    // stayed.
    const QStringList before = filesIn(folder);

    setOutputFileChooser([&](QWidget *, const QString &, const QString &, const QString &filters) {
        return ChosenFile{target, filters.section(QStringLiteral(";;"), 0, 0)};
    });
    // A full disk: the process may write no file beyond 4 KB.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // test process.
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    auto limit = [&](bool on) {
        if (fault != QLatin1String("full"))
            return;
        rlimit l = saved;
        // Only the soft limit changes: 4096 bytes while the write runs, the saved value
        // afterwards; the hard limit stays as it was.
        l.rlim_cur = on ? 4096 : saved.rlim_cur;
        setrlimit(RLIMIT_FSIZE, &l);
    };
    // The PDF is written from the preview's 导出PDF, the other formats through 导出; the limit covers
    // only that click.
    if (format == QLatin1String("pdf")) {
        whenShown<TfrmSheetPrintPreview>(this, [&](TfrmSheetPrintPreview *f) {
            const auto close = qScopeGuard([f] { f->reject(); });
            limit(true);
            click(f->btnPdf);
            limit(false);
            click(f->btnClose);
        });
        click(w->xImgPrint);
    } else {
        limit(true);
        click(w->xImgExport);
        limit(false);
    }
    std::signal(SIGXFSZ, previous);
    // Write permission is given back so the folder can be removed with m_dir.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(message), qPrintable(m_messages.first()));
    QVERIFY(m_errors.isEmpty());
    // The same entries as before: nothing half-written and no temporary file.
    QCOMPARE(filesIn(folder), before);
    if (fault == QLatin1String("folder"))
        QVERIFY(QFileInfo(target).isDir());
    else if (fault != QLatin1String("missing"))
        QCOMPARE(contentOf(target), old);
}

void tst_SheetExport::bookSheetNames_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QStringList>("sheets"); // 汇总 follows
    // 52 followed by 33 zeros, 35 characters in all.
    const QString thirtyFive = QStringLiteral("52") + QString(33, QLatin1Char('0'));
    // Outside the basic plane, so it takes a surrogate pair.
    const QString wide = QStringLiteral("\U00020000"); // two UTF-16 units
    // Blanks and apostrophes at either end are dropped, inner ones kept: " '5'4' " gives 5'4.
    QTest::newRow("apostrophes at either end")
        << QStringList{QStringLiteral("'52"), QStringLiteral("53'"), QStringLiteral(" '5'4' ")}
        << QStringList{QStringLiteral("52"), QStringLiteral("53"), QStringLiteral("5'4")};
    // Names that clash with the summary's name, or that the row name says Excel keeps for itself,
    // get ~2.
    QTest::newRow("names Excel keeps")
        << QStringList{QStringLiteral("汇总"), QStringLiteral("history")}
        << QStringList{QStringLiteral("汇总~2"), QStringLiteral("history~2")};
    QTest::newRow("characters a sheet name cannot hold")
        << QStringList{QStringLiteral("a[b]c:d*e?f/g\\h")} << QStringList{QStringLiteral("a_b_c_d_e_f_g_h")};
    QTest::newRow("more than 31 units")
        << QStringList{thirtyFive} << QStringList{thirtyFive.left(31)};
    // Sixteen wide characters are 32 units, cut to 15 (30 units); thirty x and one wide character
    // are 32 units, and the pair is dropped whole rather than split.
    QTest::newRow("characters beyond the basic plane")
        << QStringList{wide.repeated(16), QString(30, QLatin1Char('x')) + wide}
        << QStringList{wide.repeated(15), QString(30, QLatin1Char('x'))};
    // The second and third would equal the first once cut, so they keep 29 units and add ~2 and
    // ~3, staying within 31.
    QTest::newRow("equal once cut")
        << QStringList{thirtyFive, thirtyFive + QLatin1Char('1'), thirtyFive + QLatin1Char('2')}
        << QStringList{thirtyFive.left(31), thirtyFive.left(29) + QStringLiteral("~2"),
                       thirtyFive.left(29) + QStringLiteral("~3")};
    // aBC equals Abc when letter case is ignored, and '5'2' equals 5'2 once its end apostrophes
    // are dropped; each gets ~2.
    QTest::newRow("letter case aside")
        << QStringList{QStringLiteral("Abc"), QStringLiteral("aBC"), QStringLiteral("5'2"), QStringLiteral("'5'2'")}
        << QStringList{QStringLiteral("Abc"), QStringLiteral("aBC~2"), QStringLiteral("5'2"), QStringLiteral("5'2~2")};
    // Names left empty are named 单位 with the part's number.
    QTest::newRow("nothing left") << QStringList{QStringLiteral("''"), QStringLiteral(" ")}
                                  << QStringList{QStringLiteral("单位1"), QStringLiteral("单位2")};
}

// A workbook of several parts (a unit each, as the batch without windows
// writes it): every part's sheet gets a name the format takes, unique
// against the others and 汇总, and the folder holds the workbook alone.
void tst_SheetExport::bookSheetNames()
{
    QFETCH(QStringList, parts);
    QFETCH(QStringList, sheets);
    QFETCH_GLOBAL(bool, server);
    if (server)
        QSKIP("the files do not depend on the engine");
    auto w = loadedWindow();
    const ReviewSheet sheet = TBatchRoad::ReviewSheetOf(*w->GridCompiler);
    std::vector<SheetExport::Part> book;
    for (const QString &name : parts)
        book.push_back({&sheet, ReviewSheetContext{name, QStringLiteral("工资调标"), hostdb::kDemoStartDate, {}, {}, {}}, name});
    const QString folder = m_dir.filePath(QStringLiteral("names-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("units.xlsx"));

    SheetExport::writeXlsxBook(path, book);
    const QJsonObject read = readWith(R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({"sheets": wb.sheetnames, "rows": [ws.max_row for ws in wb.worksheets]}, ensure_ascii=False))
)PY", path);
    QStringList names;
    for (const QJsonValue &v : read.value(u"sheets").toArray())
        names << v.toString();
    // The parts' sheets in order, then the summary sheet last.
    QCOMPARE(names, sheets + QStringList{SheetExport::summarySheetName()});
    // Each part's sheet is the whole sheet; the summary has a row per part.
    const QJsonArray rows = read.value(u"rows").toArray();
    // Each part's sheet has as many rows as the first, because each is the whole sheet.
    for (qsizetype i = 0; i < parts.size(); ++i)
        QCOMPARE(rows.at(i).toInt(), rows.at(0).toInt());
    // The summary holds two head rows, one row per part and the total row.
    QCOMPARE(rows.last().toInt(), 2 + int(parts.size()) + 1);
    // The folder holds the workbook alone: no temporary file left beside it.
    QCOMPARE(filesIn(folder), QStringList{QStringLiteral("units.xlsx")});
}

void tst_SheetExport::writtenFileModes_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("existing"); // the mode of the file replaced; -1 a new name
    QTest::addColumn<int>("expected");
    // 0666 less mask 022 gives 0644, less 077 gives 0600, less 002 gives 0664.
    QTest::newRow("new, mask 022") << 0022 << -1 << 0644;
    QTest::newRow("new, mask 077") << 0077 << -1 << 0600;
    QTest::newRow("new, mask 002") << 0002 << -1 << 0664;
    // A replaced file keeps its mode whatever the mask, 0400 included.
    QTest::newRow("replaces 0400") << 0022 << 0400 << 0400;
    QTest::newRow("replaces 0640, mask 002") << 0002 << 0640 << 0640;
}

// Every file the module writes (the window's .xlsx, .csv and .pdf, and the
// command's report books) gets the mode the operator's files get: a new
// name 0666 less the file creation mask, a replaced file its own mode, a
// read-only one included, since the new file is renamed over it.
void tst_SheetExport::writtenFileModes()
{
    QFETCH(int, mask);
    QFETCH(int, existing);
    QFETCH(int, expected);
    QFETCH_GLOBAL(bool, server);
    if (server)
        QSKIP("the files do not depend on the engine");

    auto w = loadedWindow();
    const ReviewSheet sheet = TBatchRoad::ReviewSheetOf(*w->GridCompiler);
    ReviewSheetContext context;
    context.Unit = hostdb::kUnitId;
    context.Reason = QStringLiteral("工资调标");
    context.StartDate = hostdb::kDemoStartDate;
    const SheetExport exporter(sheet, context);
    const SheetPrint print(sheet, context);
    const std::vector<SheetExport::Part> parts{{&sheet, context, hostdb::kUnitId}};
    // Five writers covering every file the module writes, each with its own name in the case's
    // folder.
    const std::vector<std::pair<QString, std::function<void(const QString &)>>> writers{
        {QStringLiteral("sheet.xlsx"), [&](const QString &p) { exporter.writeXlsx(p); }},
        {QStringLiteral("sheet.csv"), [&](const QString &p) { exporter.writeCsv(p); }},
        {QStringLiteral("sheet.pdf"), [&](const QString &p) { print.writePdf(p); }},
        {QStringLiteral("report.xlsx"), [&](const QString &p) { SheetExport::writeXlsxBook(p, parts); }},
        {QStringLiteral("report.csv"), [&](const QString &p) { SheetExport::writeCsvBook(p, parts); }},
    };

    static const QRegularExpression separators(QStringLiteral("[ ,]+"));
    const QString folder = m_dir.filePath(
        QStringLiteral("modes-") + QString::fromLatin1(QTest::currentDataTag()).replace(separators, QStringLiteral("-")));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray old("the file of an earlier export");
    QStringList names;
    for (const auto &[name, write] : writers) {
        const QString path = QDir(folder).filePath(name);
        names << name;
        if (existing >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
            f.close();
            // The old file is given the mode under test after writing, so a 0400 file can still be
            // prepared.
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(existing)), 0);
        }
        const mode_t before = ::umask(mode_t(mask));
        // The guard restores the previous mask at the end of each pass, also when QFAIL returns
        // early.
        const auto restore = qScopeGuard([before] { ::umask(before); });
        try {
            write(path);
        } catch (const OutputFileError &e) {
            // A write error becomes a failure naming the file.
            QFAIL(qPrintable(name + QStringLiteral(": ") + e.message()));
        }
        // Four octal digits, zero-padded: 420 shows as 0644.
        auto octal = [](int mode) { return QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0')); };
        QVERIFY2(modeOf(path) == expected,
                 qPrintable(name + QStringLiteral(": ") + octal(modeOf(path)) + QStringLiteral(", expected ") + octal(expected)));
        const QByteArray written = contentOf(path);
        // The content must differ from the old bytes and be longer, so an untouched file cannot
        // pass.
        QVERIFY2(written.size() > old.size() && written != old, qPrintable(name));
    }
    names.sort();
    // Only the five written files remain in the folder.
    QCOMPARE(filesIn(folder), names);
}

FIXTURE_OFFICE_SCREEN_MAIN(tst_SheetExport)
#include "tst_sheetexport.moc"
