// Participant selection wizard on a large unit: loading the candidates and
// moving all of them into the selected grid (the admission checks read in
// blocks of persons), each against the raw cost of the person's own
// statements (the candidate query; two admission queries per person)
// through the database layer, measured in the same run; sorting and name
// search beside.
//
//   bench_batchselectry [persons]   (default 20000)
#include "bench/OffscreenApplication.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "host/PlugContext.h"
#include "tests/fixture/TestFixture.h"
#include "tools/hostdb/HostDb.h"
#include "ui/msgfrm.h"
#include "wizard/uBatchSelectRyFrm.h"
#include "wizard/uHintFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

namespace {

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void report(const char *what, double measured, double baseline)
{
    std::printf("%-44s %8.3f s   raw %8.3f s   ratio %5.2f\n", what, measured, baseline,
                baseline > 0 ? measured / baseline : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 20000;
    const QString startDate = hostdb::kDemoStartDate;
    const QString reason = hostdb::kReasonStandard;

    QTemporaryDir dir;
    const std::unique_ptr<db::Connection> connection = fixture::openDatabaseFile(dir.filePath(QStringLiteral("bench.db")));
    QElapsedTimer t;
    t.start();
    hostdb::createSchema(*connection);
    hostdb::fillDemoUnit(*connection, {persons, 1});
    std::printf("demo unit of %d persons made in %.1f s\n", persons, seconds(t));

    kit::setMsgBoxHandler([](quint8, const QString &text, qint32) {
        std::printf("message: %s\n", qPrintable(text));
        return qint32(1);
    });

    // Raw: the candidate query, read row by row as the wizard reads it.
    QStringList ids;
    t.restart();
    {
        db::Query q(*connection, selectionstatements::candidateStatement(startDate, hostdb::kUnitId));
        for (q.first(); !q.eof(); q.next())
            ids << q.text(u"SSSS002").trimmed();
    }
    const double rawLoad = seconds(t);

    // Raw: the two admission queries per candidate.
    t.restart();
    int refusedRaw = 0;
    for (const QString &id : ids) {
        QString seqNo = QStringLiteral("0");
        bool approved = false;
        {
            db::Query q(*connection, selectionstatements::sameReasonStatement(id, startDate, reason, QStringLiteral("GZU009")));
            qint64 highest = q.integer(u"SSSS003");
            for (q.first(); !q.eof(); q.next()) {
                approved = approved || q.text(u"SSSS009").trimmed() == hostdb::kStateFinal;
                highest = std::max(highest, q.integer(u"SSSS003"));
            }
            if (!q.isEmpty())
                seqNo = QString::number(highest);
        }
        if (approved) {
            ++refusedRaw;
            continue;
        }
        db::Query q(*connection, selectionstatements::laterApprovedStatement(id, startDate, seqNo, QStringLiteral("GZU009")));
        refusedRaw += q.isEmpty() ? 0 : 1;
    }
    const double rawMove = seconds(t);

    TfrmBatchSelectRy form;
    form.Prepare(*connection, hostdb::kUnitId, DbKindJet);
    form.show();
    QCoreApplication::processEvents();
    form.cbBdyy->setCurrentIndex(1);
    form.medtGzDate->setText(startDate);
    form.chkFieldTv->topLevelItem(0)->setCheckState(0, Qt::Checked);

    t.restart();
    form.wz_Guid->ClickNext();
    const double load = seconds(t);
    const int candidates = form.advBxGrid->rowCount() - 1;

    // The notice of refused persons is closed as soon as it shows.
    int hintLines = 0;
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *hint = qobject_cast<TfrmHint *>(QApplication::activeModalWidget())) {
            hintLines = int(hint->Memo1->toPlainText().count(QLatin1Char('\n'))) + 1;
            hint->close();
        }
    });
    closer.start();
    t.restart();
    form.btn_ToRightALLClick();
    const double move = seconds(t);
    closer.stop();
    const int selected = form.advYxGrid->rowCount() - 1;

    t.restart();
    form.SortPersons(form.advYxGrid);
    const double sort = seconds(t);
    t.restart();
    form.FilterByName(form.advYxGrid, QStringLiteral("王,张"));
    const double filter = seconds(t);
    t.restart();
    form.btn_ToLeftALLClick();
    const double back = seconds(t);

    std::printf("candidates %d (raw %lld), selected %d, refused %d (raw %d)\n", candidates, qlonglong(ids.size()),
                selected, hintLines, refusedRaw);
    report("load candidates (page 1 -> 2)", load, rawLoad);
    report("move all candidates, checks in blocks", move, rawMove);
    std::printf("%-44s %8.3f s\n", "sort the selected grid", sort);
    std::printf("%-44s %8.3f s\n", "name search \"王,张\" on the selected grid", filter);
    std::printf("%-44s %8.3f s\n", "move the shown selected persons back", back);
    return 0;
}
