// The review workbook as a spreadsheet program prints it: a demo unit of
// more than two hundred persons exported through the main window's 导出
// (the wizard driven as an operator drives it) and through
// `allowance-batch --report` with the repository's example batch, each
// converted to PDF by LibreOffice and read back with pdftotext -layout: the
// detail sheet one page wide with the title line and the header row on every
// page, the pages numbered, the signatures at the end, the summary with its
// chart on one page. openpyxl reads the page set-up the file asks for and
// the chart's value axis. The first detail page and the summary page go to
// the screenshots.

#include "batch/BatchJobChangesFrm.h"
#include "db/Connection.h"
#include "report/OutputFile.h"
#include "tools/hostdb/HostDb.h"
#include "wizard/uBatchSelectRyFrm.h"
#include "wizard/uHintFrm.h"

#include "tests/batch/SheetFixture.h"
#include "tests/cli/BatchRun.h"
#include "tests/fixture/TestFixture.h"
#include "tests/wizard/WizardDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <map>
#include <optional>

namespace {

using fixture::click;
using fixture::whenShown;

// The demo unit's size: its cases leave 236 persons in the batch.
constexpr int kDemoPersons = 300;
constexpr int kLeastPersons = 200;

// The page set-up, the print titles and area, the chart and the persons of
// every sheet as openpyxl reads them, in JSON.
const char *const kReadSetUp = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
sheets = []
for ws in wb.worksheets:
    ps = ws.page_setup
    pr = ws.sheet_properties.pageSetUpPr
    m = ws.page_margins
    s = {"name": ws.title,
         "orientation": ps.orientation,
         "paper": None if ps.paperSize is None else int(ps.paperSize),
         "fitToPage": bool(pr is not None and pr.fitToPage),
         # absent means the format's default, 1
         "fitToWidth": 1 if ps.fitToWidth is None else int(ps.fitToWidth),
         "fitToHeight": 1 if ps.fitToHeight is None else int(ps.fitToHeight),
         "titleRows": (ws.print_title_rows or "").replace("$", ""),
         "printArea": [a.replace("$", "") for a in (ws.print_area or [])],
         "footer": ws.oddFooter.center.text if ws.oddFooter.center.text else "",
         "margins": {"left": m.left, "right": m.right, "top": m.top, "bottom": m.bottom, "footer": m.footer},
         "lastCaption": [c.value for c in ws[2] if c.value is not None][-1] if ws.max_row >= 2 else "",
         "charts": []}
    numbers = [r[1].value for r in ws.iter_rows(min_row=3) if len(r) > 1 and isinstance(r[1].value, (int, float))]
    s["persons"] = int(max(numbers)) if numbers else 0
    for ch in ws._charts:
        a = ch.anchor
        s["charts"].append({
            "min": ch.y_axis.scaling.min,
            "numFmt": ch.y_axis.numFmt.formatCode if ch.y_axis.numFmt is not None else "",
            "to": [a.to.row, a.to.col, a.to.rowOff, a.to.colOff],
            "title": "".join(r.t for p in ch.title.tx.rich.p for r in (p.r or [])) if ch.title and ch.title.tx and ch.title.tx.rich else ""})
    sheets.append(s)
print(json.dumps(sheets, ensure_ascii=False))
)PY";

// Runs a program to its end; its standard output, or nothing when it
// failed (its standard error then goes to the log).
std::optional<QByteArray> run(const QString &program, const QStringList &args, int timeoutMs = 120000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(program), p.readAllStandardError().constData());
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

QString withoutBlanks(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.remove(blanks);
}

// A workbook, its PDF as LibreOffice prints it and both read back.
struct Printed
{
    QString xlsx;
    QString pdf;
    QStringList pages;     // pdftotext -layout, a text per page
    QJsonArray sheets;     // kReadSetUp's answer
};

} // namespace

class tst_PrintedWorkbook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void pageSetUp_data();
    void pageSetUp();
    void chartFromZeroInsideThePage_data();
    void chartFromZeroInsideThePage();
    void printedPages_data();
    void printedPages();

private:
    void addPaths();
    QString exportThroughWindow();
    QString exportThroughCommand();
    // Converts with LibreOffice (a profile of this test's own, so that
    // other runs do not share its lock) and reads the result back.
    Printed print(const QString &xlsx);
    const Printed &printed() const;

    QTemporaryDir m_dir;
    QString m_connection;
    std::map<QString, Printed> m_printed; // by the path's name
    QStringList m_messages;
    QStringList m_errors;
};

void tst_PrintedWorkbook::initTestCase()
{
    for (const char *tool : {"soffice", "pdftotext", "pdftoppm"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is needed (scripts/deps.sh)").arg(QLatin1String(tool))));
    QVERIFY2(!fixture::pythonWithOpenpyxl().isEmpty(), "python3 with openpyxl (python3-openpyxl) is needed");
    const QString file = m_dir.filePath(QStringLiteral("unit.db"));
    fixture::createDatabaseFile(file);
    m_connection = fixture::fileConnectionString(file);
    {
        db::Connection c(m_connection);
        hostdb::createSchema(c);
        hostdb::fillDemoUnit(c, {kDemoPersons, 1});
    }
    const QString windowed = exportThroughWindow();
    QVERIFY(!windowed.isEmpty());
    const QString commanded = exportThroughCommand();
    QVERIFY(!commanded.isEmpty());
    for (const QString &xlsx : {windowed, commanded}) {
        Printed p = print(xlsx);
        QVERIFY2(!p.pages.isEmpty(), qPrintable(xlsx));
        QVERIFY2(!p.sheets.isEmpty(), qPrintable(xlsx));
        m_printed[QFileInfo(xlsx).completeBaseName()] = std::move(p);
    }
}

void tst_PrintedWorkbook::cleanupTestCase()
{
    setOutputFileChooser({});
}

// The main window on the demo unit, the batch chosen in the wizard (every
// candidate, each grade the example batch's values), 导出 to a workbook.
QString tst_PrintedWorkbook::exportThroughWindow()
{
    db::Connection c(m_connection);
    const fixture::MessageCapture capture(m_messages, m_errors);
    auto window = sheetfixture::shownMainWindow(c, DbKindJet);
    if (!QTest::qWaitForWindowExposed(window.get()))
        return {};
    // The example batch's values, so that both ways print the same batch.
    const QJsonObject values = batchrun::exampleBatch().value(QStringLiteral("values")).toObject();
    QStringList missing;
    whenShown<TfrmBatchSelectRy>(this, [&](TfrmBatchSelectRy *f) {
        wizarddriver::fillParametersPage(f, QString(hostdb::kDemoStartDate).remove(QLatin1Char('-')),
                                         {QStringLiteral("岗位津贴"), QStringLiteral("交通补贴")});
        whenShown<TfrmHint>(f, [](TfrmHint *hint) { click(hint->xImgNo); });
        click(f->btn_ToRightALL);
        click(f->wz_Guid->NextButton());
        for (int r = 1; r < f->advRzGrid->rowCount(); ++r) {
            const QJsonObject v = values.value(f->advRzGrid->text(r, 0).trimmed()).toObject();
            if (v.isEmpty())
                missing << f->advRzGrid->text(r, 0);
            f->advRzGrid->setText(r, 1, QString::number(v.value(QStringLiteral("岗位津贴")).toInt()));
            f->advRzGrid->setText(r, 2, QString::number(v.value(QStringLiteral("交通补贴")).toInt()));
        }
        click(f->wz_Guid->FinishButton());
    });
    click(window->xImgSelectRy);
    if (!window->isLoaded() || !missing.isEmpty()) {
        qWarning("grades without a value in the example batch: %s", qPrintable(missing.join(QLatin1Char(','))));
        return {};
    }
    const QString path = m_dir.filePath(QStringLiteral("window.xlsx"));
    setOutputFileChooser([&](QWidget *, const QString &, const QString &, const QString &filters) {
        return ChosenFile{path, filters.section(QStringLiteral(";;"), 0, 0)};
    });
    click(window->xImgExport);
    setOutputFileChooser({});
    if (m_messages != QStringList{QStringLiteral("导出成功！")} || !m_errors.isEmpty()) {
        qWarning("%s", qPrintable((m_messages + m_errors).join(QLatin1Char('\n'))));
        return {};
    }
    return path;
}

// The example batch previewed by the program with its review workbook.
QString tst_PrintedWorkbook::exportThroughCommand()
{
    const QString path = m_dir.filePath(QStringLiteral("command.xlsx"));
    const batchrun::Run r = batchrun::runBatch(
        {QStringLiteral("--connection"), m_connection, batchrun::exampleBatchPath(), QStringLiteral("--report"), path});
    if (r.exitCode != 0) {
        qWarning("allowance-batch: %d %s", r.exitCode, qPrintable(r.err));
        return {};
    }
    return path;
}

Printed tst_PrintedWorkbook::print(const QString &xlsx)
{
    Printed p;
    p.xlsx = xlsx;
    const QString out = m_dir.filePath(QStringLiteral("pdf"));
    QDir().mkpath(out);
    const QString profile = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("office-profile"))).toString();
    // The first start of a profile sets it up, which takes a while.
    if (!run(QStringLiteral("soffice"),
             {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
              QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), out, xlsx},
             600000))
        return p;
    p.pdf = QDir(out).filePath(QFileInfo(xlsx).completeBaseName() + QStringLiteral(".pdf"));
    if (const auto text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), p.pdf, QStringLiteral("-")})) {
        p.pages = QString::fromUtf8(*text).split(QLatin1Char('\f'));
        if (!p.pages.isEmpty() && p.pages.last().trimmed().isEmpty())
            p.pages.removeLast();
    }
    if (const auto json = run(fixture::pythonWithOpenpyxl(), {QStringLiteral("-c"), QString::fromUtf8(kReadSetUp), xlsx}))
        p.sheets = QJsonDocument::fromJson(*json).array();
    return p;
}

void tst_PrintedWorkbook::addPaths()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("main window") << QStringLiteral("window");
    QTest::newRow("allowance-batch --report") << QStringLiteral("command");
}

const Printed &tst_PrintedWorkbook::printed() const
{
    QFETCH(QString, path);
    return m_printed.at(path);
}

void tst_PrintedWorkbook::pageSetUp_data()
{
    addPaths();
}

// Every sheet asks for A4 (the paper the print preview starts with) in
// landscape, a wider left margin for the binding, the title line and the
// header row on every page and the page numbers at the foot; a detail sheet
// one page wide and as many high as its rows need, the summary one page.
void tst_PrintedWorkbook::pageSetUp()
{
    const Printed &p = printed();
    QCOMPARE(p.sheets.size(), 2);
    for (const QJsonValue &v : p.sheets) {
        const QJsonObject s = v.toObject();
        const bool summary = s.value(u"name").toString() == QStringLiteral("汇总");
        const QByteArray name = s.value(u"name").toString().toUtf8();
        QVERIFY2(s.value(u"orientation").toString() == QStringLiteral("landscape"), name);
        QVERIFY2(s.value(u"paper").toInt() == 9, name); // A4
        QVERIFY2(s.value(u"fitToPage").toBool(), name);
        QVERIFY2(s.value(u"fitToWidth").toInt() == 1, name);
        QVERIFY2(s.value(u"fitToHeight").toInt() == (summary ? 1 : 0), name);
        QCOMPARE(s.value(u"titleRows").toString(), QStringLiteral("1:2"));
        QCOMPARE(s.value(u"footer").toString(), QStringLiteral("第 &P 页 / 共 &N 页"));
        const QJsonObject m = s.value(u"margins").toObject();
        QVERIFY2(m.value(u"left").toDouble() >= 0.9, name); // inches: room for the binding
        QVERIFY2(m.value(u"left").toDouble() > m.value(u"right").toDouble(), name);
        QVERIFY2(m.value(u"footer").toDouble() < m.value(u"bottom").toDouble(), name);
        if (!summary)
            QVERIFY2(s.value(u"persons").toInt() >= kLeastPersons, name);
    }
}

void tst_PrintedWorkbook::chartFromZeroInsideThePage_data()
{
    addPaths();
}

// The summary's chart: its value axis from zero with thousands separated,
// and the chart within the sheet's print area.
void tst_PrintedWorkbook::chartFromZeroInsideThePage()
{
    const Printed &p = printed();
    const QJsonObject summary = p.sheets.last().toObject();
    QCOMPARE(summary.value(u"name").toString(), QStringLiteral("汇总"));
    const QJsonArray charts = summary.value(u"charts").toArray();
    QCOMPARE(charts.size(), 1);
    const QJsonObject chart = charts.at(0).toObject();
    QVERIFY2(chart.value(u"min").isDouble() && chart.value(u"min").toDouble() == 0,
             qPrintable(QJsonDocument(chart).toJson()));
    QVERIFY2(chart.value(u"numFmt").toString().startsWith(QStringLiteral("#,##0")),
             qPrintable(chart.value(u"numFmt").toString()));

    // The area "A1:E23": the chart's far corner (row and column from 0,
    // with its offset into that cell) lies within it.
    const QJsonArray area = summary.value(u"printArea").toArray();
    QCOMPARE(area.size(), 1);
    static const QRegularExpression range(QStringLiteral("^A1:([A-Z])(\\d+)$"));
    const QRegularExpressionMatch m = range.match(area.at(0).toString());
    QVERIFY2(m.hasMatch(), qPrintable(area.at(0).toString()));
    const int lastColumn = m.captured(1).at(0).unicode() - u'A';
    const int lastRow = m.captured(2).toInt() - 1;
    const QJsonArray to = chart.value(u"to").toArray();
    const int toRow = to.at(0).toInt(), toColumn = to.at(1).toInt();
    const bool rowInside = toRow < lastRow || (toRow == lastRow + 1 && to.at(2).toInt() == 0);
    const bool columnInside = toColumn <= lastColumn || (toColumn == lastColumn + 1 && to.at(3).toInt() == 0);
    QVERIFY2(rowInside && columnInside, qPrintable(QStringLiteral("chart to row %1 column %2, area %3")
                                                       .arg(toRow).arg(toColumn).arg(area.at(0).toString())));
}

void tst_PrintedWorkbook::printedPages_data()
{
    addPaths();
}

// As LibreOffice prints it: every page of the detail sheet holds the title
// line and the header row up to the last column, every page its number and
// the count, the detail's last page the signatures and no page before it;
// the summary with its chart is the one page after them.
void tst_PrintedWorkbook::printedPages()
{
    QFETCH(QString, path);
    const Printed &p = printed();
    const int count = int(p.pages.size());
    const QJsonObject detail = p.sheets.first().toObject();
    const QString lastCaption = detail.value(u"lastCaption").toString();
    QVERIFY(!lastCaption.isEmpty());
    const QString signatures = QStringLiteral("经办人：________________审核人：________________日期：________________");

    QStringList summaryPages;
    for (int n = 1; n <= count; ++n) {
        const QString &page = p.pages.at(n - 1);
        const QString flat = withoutBlanks(page);
        QVERIFY2(flat.contains(QStringLiteral("第%1页/共%2页").arg(n).arg(count)),
                 qPrintable(QStringLiteral("page %1: %2").arg(n).arg(page.right(300))));
        for (const QString &part : {QStringLiteral("单位：") + hostdb::kUnitId, QStringLiteral("变动原因：工资调标"),
                                    QStringLiteral("起薪时间：") + hostdb::kDemoStartDate})
            QVERIFY2(flat.contains(part), qPrintable(QStringLiteral("page %1 lacks %2").arg(n).arg(part)));
        if (flat.contains(QStringLiteral("变动后津补贴合计"))) {
            summaryPages << QString::number(n);
            continue;
        }
        // The header row as one line: the first column's caption and the
        // last one's side by side, so no column went to another page.
        bool header = false;
        for (const QString &line : page.split(QLatin1Char('\n')))
            header = header || (line.contains(QStringLiteral("部门名称")) && line.contains(lastCaption));
        QVERIFY2(header, qPrintable(QStringLiteral("page %1 has no header row up to %2:\n%3")
                                        .arg(n).arg(lastCaption, page.left(1500))));
        QCOMPARE(flat.contains(signatures), n == count - 1);
    }
    // The summary, and its chart whole: title, axis title and legend.
    QCOMPARE(summaryPages, QStringList{QString::number(count)});
    const QString summary = withoutBlanks(p.pages.last());
    const QString chartTitle = path == QLatin1String("window") ? QStringLiteral("各部门津补贴合计（变动前后）")
                                                               : QStringLiteral("各单位津补贴合计（变动前后）");
    for (const QString &part : {chartTitle, QStringLiteral("金额"), QStringLiteral("变动前"), QStringLiteral("变动后"),
                                QStringLiteral("合计")})
        QVERIFY2(summary.contains(part), qPrintable(part + QStringLiteral(" not on the summary page:\n") + p.pages.last()));

    // Pictures of the first detail page and the summary as printed.
    const QString shots = qEnvironmentVariable("TEST_SCREENSHOT_DIR");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    const std::pair<int, QString> pictures[] = {{1, QStringLiteral("export_printed_detail_first_page_") + path},
                                                {count, QStringLiteral("export_printed_summary_") + path}};
    for (const auto &[page, name] : pictures) {
        const QString png = QDir(shots).filePath(name);
        QVERIFY(run(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-png"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                     QString::number(page), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                     p.pdf, png}));
        QVERIFY(QFile::exists(png + QStringLiteral(".png")));
    }
}

FIXTURE_OFFICE_SCREEN_MAIN(tst_PrintedWorkbook)
#include "tst_printedworkbook.moc"
