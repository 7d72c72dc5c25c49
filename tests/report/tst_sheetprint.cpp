// The review sheet on paper, cell by cell: a page of the demo unit's loaded
// sheet written as PDF and read back with `pdftotext -bbox`, each word put
// into its column (under its header) and its row (beside 变动前 or 变动后).
// Every wage type and basis printed is the sheet's whole text or its start
// ending in "…", as the screen shows a text wider than its column; none is
// cut at its start.

#include "batch/BatchJobChangesFrm.h"
#include "batch/BatchRoad.h"
#include "db/Connection.h"
#include "host/GetCodeClass.h"
#include "report/ReviewSheet.h"
#include "report/SheetPrint.h"
#include "tools/hostdb/HostDb.h"
#include "ui/KitCommon.h"
#include "wizard/PersonSelection.h"

#include "tests/batch/SheetFixture.h"
#include "tests/fixture/TestFixture.h"

#include <QFontMetrics>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

#include <limits>

namespace {

// A word as pdftotext places it on the page, in points.
struct Word
{
    double x0, y0, x1, y1;
    QString text;
    double cx() const { return (x0 + x1) / 2; }
    double cy() const { return (y0 + y1) / 2; }
};

// The words of one page of a PDF.
QList<Word> wordsOfPage(const QString &pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                          QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> words;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = word.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble(), QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText()});
    }
    return words;
}

QString withoutBlanks(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.remove(blanks);
}

} // namespace

class tst_SheetPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cellsAreWholeOrElidedAtTheirEnd_data();
    void cellsAreWholeOrElidedAtTheirEnd();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_file;
};

void tst_SheetPrint::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext (poppler-utils)");
    const QString file = m_dir.filePath(QStringLiteral("unit.db"));
    m_file = fixture::openDatabaseFile(file);
    hostdb::createSchema(*m_file);
    hostdb::fillDemoUnit(*m_file, {40, 1});
}

void tst_SheetPrint::cellsAreWholeOrElidedAtTheirEnd_data()
{
    QTest::addColumn<bool>("fit");
    QTest::newRow("A4") << false;
    QTest::newRow("A4 适应纸宽") << true;
}

void tst_SheetPrint::cellsAreWholeOrElidedAtTheirEnd()
{
    QFETCH(bool, fit);
    // The demo unit's candidates loaded as the wizard hands them over.
    auto w = sheetfixture::shownMainWindow(*m_file, DbKindJet);
    TGetCodeClass codes(*m_file);
    TPersonSelection::LoadCodeTypes(codes);
    const TNamedList persons = TPersonSelection::BuildSelectedPersons(
        TPersonSelection::LoadCandidates(*m_file, codes, hostdb::kDemoStartDate, hostdb::kUnitId));
    TGridCompileClass_Jt &compiler = *w->GridCompiler;
    compiler.StartDate = hostdb::kDemoStartDate;
    compiler.ReasonCode = hostdb::kReasonStandard;
    compiler.ChosenItems.clear();
    compiler.ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    compiler.AdjustValues.clear();
    compiler.LoadPersons(persons, compiler.StartDate);
    compiler.ComputeAdjustments(persons.count());
    w->SetLoadedState(true);

    const ReviewSheet sheet = TBatchRoad::ReviewSheetOf(compiler);
    SheetPrint print(sheet, ReviewSheetContext{});
    print.setFitToWidth(fit);
    const QString pdf = m_dir.filePath(fit ? QStringLiteral("fit.pdf") : QStringLiteral("a4.pdf"));
    print.writePdf(pdf);
    const QList<Word> words = wordsOfPage(pdf, 1);
    QVERIFY(!words.isEmpty());

    // The header row: the words level with 工资类型. The first page shows
    // the sheet's first columns in order, so a caption's centre lies at
    // left + scale * (the column's middle in sheet pixels); both numbers
    // come from the captions found, whatever the paper and its scaling.
    const auto header = std::find_if(words.begin(), words.end(), [](const Word &w) { return w.text == QStringLiteral("工资类型"); });
    QVERIFY(header != words.end());
    const double line = header->y1 - header->y0;
    const double headerTop = header->y0 - 0.6 * line, headerBottom = header->y1 + 0.6 * line;
    const auto &columns = sheet.columns();
    std::vector<double> starts{0};
    for (const ReviewSheet::Column &c : columns)
        starts.push_back(starts.back() + c.width);
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Word &w : words) {
        if (w.cy() <= headerTop || w.cy() >= headerBottom)
            continue;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (withoutBlanks(columns[c].caption) != w.text)
                continue;
            const double middle = (starts[c] + starts[c + 1]) / 2;
            n += 1, sx += middle, sy += w.cx(), sxx += middle * middle, sxy += middle * w.cx();
        }
    }
    QVERIFY(n >= 5);
    const double scale = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double left = (sy - scale * sx) / n;
    QVERIFY(scale > 0.2 && scale < 1);

    // The before and after rows, top down, by their 记录标志.
    QList<double> rowCentres;
    for (const Word &w : words)
        if (w.cy() > headerBottom && (w.text == QStringLiteral("变动前") || w.text == QStringLiteral("变动后")))
            rowCentres.append(w.cy());
    std::sort(rowCentres.begin(), rowCentres.end());
    QVERIFY(rowCentres.size() >= 10);
    const double rowPitch = rowCentres[1] - rowCentres[0];

    std::vector<int> pairRows;
    for (int r : sheet.dataRows())
        if (sheet.rowKind(r) == ReviewSheet::RowKind::Before || sheet.rowKind(r) == ReviewSheet::RowKind::After)
            pairRows.push_back(r);
    QVERIFY(pairRows.size() >= std::size_t(rowCentres.size()));

    const QFontMetrics screen(kit::songTiFont(11));
    for (const auto &[field, caption] : {std::pair{"GZU009002", "工资类型"}, std::pair{"GZU009006", "变动依据"}}) {
        const int column = sheet.columnOf(QString::fromLatin1(field));
        QVERIFY(column >= 0);
        QCOMPARE(columns[std::size_t(column)].caption, QString::fromUtf8(caption));
        // The cell's room on the page, in points.
        const double cellLeft = left + scale * starts[std::size_t(column)];
        const double cellRight = left + scale * starts[std::size_t(column) + 1];
        // Each row's words of the column, top down (a text on two lines
        // is two words).
        QList<QList<Word>> cells(rowCentres.size());
        for (const Word &w : words) {
            if (w.cy() <= headerBottom || w.cx() < cellLeft || w.cx() > cellRight)
                continue;
            qsizetype nearest = -1;
            double distance = std::numeric_limits<double>::max();
            for (qsizetype i = 0; i < rowCentres.size(); ++i)
                if (std::abs(rowCentres[i] - w.cy()) < distance) {
                    distance = std::abs(rowCentres[i] - w.cy());
                    nearest = i;
                }
            if (nearest >= 0 && distance < rowPitch / 2)
                cells[nearest].append(w);
        }
        int wider = 0;
        for (qsizetype i = 0; i < rowCentres.size(); ++i) {
            std::sort(cells[i].begin(), cells[i].end(), [](const Word &a, const Word &b) { return a.cy() < b.cy(); });
            QString printed;
            bool inside = true;
            for (const Word &w : cells[i]) {
                printed += w.text;
                // A glyph beyond the cell's lines is cut off on paper.
                inside = inside && w.x0 > cellLeft - 0.5 && w.x1 < cellRight + 0.5;
            }
            printed = withoutBlanks(printed);
            const QString expected = withoutBlanks(sheet.text(pairRows[std::size_t(i)], column));
            if (screen.horizontalAdvance(expected) > columns[std::size_t(column)].width - 4)
                ++wider;
            const bool whole = printed == expected;
            const bool elided = printed.size() > 1 && printed.endsWith(QChar(0x2026))
                                && expected.startsWith(printed.chopped(1));
            QVERIFY2(inside && (whole || elided),
                     qPrintable(QStringLiteral("%1, row %2: printed \"%3\" for \"%4\"%5")
                                    .arg(QString::fromUtf8(caption))
                                    .arg(i + 1)
                                    .arg(printed, expected,
                                         inside ? QString() : QStringLiteral(", beyond the cell's lines"))));
        }
        // The page holds texts wider than their column on screen.
        QVERIFY2(wider > 0, caption);
    }

    if (!fit) {
        const QString png = qEnvironmentVariable("TEST_SCREENSHOT_DIR") + QStringLiteral("/print_cells_first_page");
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), QStringLiteral("-r"), QStringLiteral("110"),
                                                       QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png});
    }
}

QTEST_MAIN(tst_SheetPrint)
#include "tst_sheetprint.moc"
