// allowance-batch run as a program on real databases, once on the database
// file and once on the PostgreSQL test server: a preview leaves the database
// as it was; a save leaves the database the windows' batch leaves (the
// wizard driven as an operator drives it, then 保存); a second unit that
// fails is rolled back while the first stays saved; every bad input ends
// with its message and exit code 2 before anything is written; --strict
// fails a unit with refused persons; the review file holds a sheet per unit,
// each named validly after its unit whatever the unit's code; a report that
// cannot be written is bad input found before any unit runs, and a report
// failing after units were committed names them.

#include "batch/BatchJobChangesFrm.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "tools/hostdb/HostDb.h"
#include "ui/KitCommon.h"
#include "ui/msgfrm.h"
#include "wizard/uBatchSelectRyFrm.h"
#include "wizard/uHintFrm.h"

#include "tests/batch/SheetFixture.h"
#include "tests/cli/BatchRun.h"
#include "tests/fixture/TestFixture.h"
#include "tests/wizard/WizardDriver.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <map>

#include <csignal>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

using fixture::click;
using fixture::whenShown;

const QString kStart = hostdb::kDemoStartDate;
const QStringList kLeftOut = {QStringLiteral("SSSS016")}; // the time of the last write

using batchrun::Run;
using batchrun::runBatch;

// For the new process: the superuser's power to write into any folder
// dropped, so that a folder's permissions hold for it as for an operator.
void withoutPermissionOverride()
{
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

// For the new process: no file beyond 4 KB, as on a full disk.
void smallFileLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// Entries of a folder, hidden ones included.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The sheet names of a workbook as openpyxl reads them.
QStringList sheetNames(const QString &xlsx)
{
    QProcess py;
    py.start(fixture::pythonWithOpenpyxl(),
             {QStringLiteral("-c"),
              QStringLiteral("import openpyxl,sys,json\n"
                             "print(json.dumps(openpyxl.load_workbook(sys.argv[1]).sheetnames))\n"),
              xlsx});
    if (!py.waitForFinished(60000))
        return {};
    QStringList names;
    for (const QJsonValue &v : QJsonDocument::fromJson(py.readAllStandardOutput()).array())
        names << v.toString();
    return names;
}

// A unit of its own with one person in service since 2009 with the grade
// 科员, a candidate at every later start date.
void addUnit(db::Connection &c, const QString &unit, const QString &personId)
{
    const QString department = QStringLiteral("科室") + personId;
    hostdb::insert(c, hostdb::department(1, department, unit));
    hostdb::insert(c, hostdb::person(personId, QStringLiteral("人员") + personId, department, 1).set(u"SSSS001", unit));
    hostdb::insert(c, hostdb::onPost(personId, 1, QStringLiteral("2009-01"), hostdb::kOnPostServing).set(u"SSSS001", unit));
    hostdb::insert(c, hostdb::grade(personId, 1, QStringLiteral("2009-01-01"), QStringLiteral("00000_GGSSYS009_001002007"))
                          .set(u"SSSS001", unit));
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every allowance grade of the code table, each with values of its own, so
// that a value given to the wrong grade shows: 岗位津贴 400 + 10 k and
// 交通补贴 50 + k for the k-th grade code.
std::map<QString, std::pair<int, int>> gradeValues(db::Connection &c)
{
    std::map<QString, std::pair<int, int>> values;
    db::Query q(c, QStringLiteral("select S005013 from S005 where S005001='GGSSYS009' order by S005013"));
    int k = 0;
    for (q.first(); !q.eof(); q.next(), ++k)
        values[q.text(0).trimmed()] = {400 + 10 * k, 50 + k};
    return values;
}

QByteArray batchJson(const QJsonValue &units, const std::map<QString, std::pair<int, int>> &values,
                     const QJsonValue &persons = QStringLiteral("all"))
{
    QJsonObject perGrade;
    for (const auto &[grade, v] : values)
        perGrade.insert(grade, QJsonObject{{QStringLiteral("GZU009021"), v.first}, {QStringLiteral("交通补贴"), v.second}});
    const QJsonObject batch{{QStringLiteral("units"), units},
                            {QStringLiteral("reason"), QStringLiteral("工资调标")},
                            {QStringLiteral("start_date"), kStart},
                            {QStringLiteral("items"), QJsonArray{QStringLiteral("岗位津贴"), QStringLiteral("GZU009023")}},
                            {QStringLiteral("values"), perGrade},
                            {QStringLiteral("persons"), persons}};
    return QJsonDocument(batch).toJson();
}

// The persons the demo unit's cases make candidates, and those of them the
// admission checks refuse, from the cases alone.
struct DemoExpectation
{
    QStringList candidates, refused;
};
DemoExpectation demoExpectation(int persons)
{
    using hostdb::DemoCase;
    DemoExpectation e;
    for (int i = 1; i <= persons; ++i) {
        switch (hostdb::demoCase(i)) {
        case DemoCase::Retired:
        case DemoCase::NoOnPost:
        case DemoCase::LeftAfterService:
        case DemoCase::EntersLater:
        case DemoCase::NoGrade:
            continue;
        case DemoCase::LaterFinal:
        case DemoCase::SameReasonFinal:
        case DemoCase::SameDateLaterFinal:
            e.refused << hostdb::demoPersonId(i);
            break;
        default:
            break;
        }
        e.candidates << hostdb::demoPersonId(i);
    }
    return e;
}

} // namespace

class tst_AllowanceBatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();
    void cleanup();

    void previewLeavesTheDatabaseAsItWas();
    void saveLeavesWhatTheWindowsLeave();
    void failingUnitIsRolledBackTheOthersStay();
    void badInputEndsBeforeAnythingIsWritten_data();
    void badInputEndsBeforeAnythingIsWritten();
    void strictFailsAUnitWithRefusedPersons();
    void reviewFileHasASheetPerUnit();
    void sheetNamesFromUnitCodes_data();
    void sheetNamesFromUnitCodes();
    void reportThatCannotBeWrittenIsBadInput_data();
    void reportThatCannotBeWrittenIsBadInput();
    void reportFailingAfterSaveNamesTheSavedUnits();
    void exampleFileRunsOnTheDemoUnit();
    void personsByIdOrDepartment_data();
    void personsByIdOrDepartment();
    void severalRecordsOfTheStartDate();

private:
    // A demo unit of 40 persons in a database of its own: a file in the
    // scratch folder, or a database on the test server. Returns the
    // connection string; `file` is the database file's path, if any.
    QString newDatabase(const QString &name, QString *file = nullptr);
    // Two persons of the neighbouring unit, candidates at the start date.
    QStringList addNeighbourPersons(db::Connection &c);
    QString writeBatch(const QString &name, const QByteArray &content);

    QTemporaryDir m_dir;
};

void tst_AllowanceBatch::initTestCase_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("database file") << false;
    QTest::newRow("PostgreSQL") << true;
}

void tst_AllowanceBatch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(QDir(fixture::binDir()).filePath(QStringLiteral("allowance-batch"))),
             "allowance-batch is not built");
    QVERIFY2(!fixture::pgConnInfo().isEmpty(), "the PostgreSQL test server is not running");
}

void tst_AllowanceBatch::cleanup()
{
    kit::setMsgBoxHandler({});
}

QString tst_AllowanceBatch::newDatabase(const QString &name, QString *file)
{
    QFETCH_GLOBAL(bool, server);
    QString connection;
    if (server) {
        connection = fixture::createPgDatabase(QStringLiteral("tst_allowancebatch_") + name);
    } else {
        const QString path = m_dir.filePath(name + QStringLiteral(".db"));
        fixture::createDatabaseFile(path);
        if (file)
            *file = path;
        connection = fixture::fileConnectionString(path);
    }
    db::Connection c(connection);
    hostdb::createSchema(c);
    hostdb::fillDemoUnit(c, {40, 1});
    return connection;
}

QStringList tst_AllowanceBatch::addNeighbourPersons(db::Connection &c)
{
    db::Query d(c, QStringLiteral("select GGU009002 from GGU009 where SSSS001=") + db::quoted(hostdb::kNeighbourUnitId)
                       + QStringLiteral(" order by GGU009001"));
    const QString department = d.text(0).trimmed();
    const QString unit = hostdb::kNeighbourUnitId;
    QStringList ids;
    for (int i = 1; i <= 2; ++i) {
        const QString id = QStringLiteral("5200010%1").arg(i, 3, 10, QLatin1Char('0'));
        hostdb::insert(c, hostdb::person(id, QStringLiteral("邻单位%1").arg(i), department, i).set(u"SSSS001", unit));
        hostdb::insert(c, hostdb::onPost(id, 1, QStringLiteral("2009-01"), hostdb::kOnPostServing).set(u"SSSS001", unit));
        hostdb::insert(c, hostdb::grade(id, 1, QStringLiteral("2009-01-01"), QStringLiteral("00000_GGSSYS009_001002007"))
                              .set(u"SSSS001", unit));
        hostdb::insert(c, hostdb::allowance(id, 1, QStringLiteral("2009-01-01"), hostdb::kReasonManual,
                                            hostdb::kStateFinal)
                              .set(u"SSSS001", unit)
                              .set(u"GZU009021", 300)
                              .set(u"SSSS007", 1));
        ids << id;
    }
    return ids;
}

QString tst_AllowanceBatch::writeBatch(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
    return path;
}

// A preview computes and saves inside a transaction it rolls back: the
// candidates, refusals and persons are reported, the database (on the file:
// the file itself, byte for byte) is as it was.
void tst_AllowanceBatch::previewLeavesTheDatabaseAsItWas()
{
    QString file;
    const QString connection = newDatabase(QStringLiteral("preview"), &file);
    db::Connection c(connection);
    const QStringList before = sheetfixture::dumpTables(c);
    const QByteArray bytes = file.isEmpty() ? QByteArray() : fileHash(file);
    const QString batch = writeBatch(QStringLiteral("preview.json"), batchJson(QJsonArray{hostdb::kUnitId}, gradeValues(c)));

    const Run r = runBatch({QStringLiteral("--connection"), connection, batch, QStringLiteral("--json")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(sheetfixture::dumpTables(c), before);
    if (!file.isEmpty())
        QCOMPARE(fileHash(file), bytes);

    const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(out.value(QLatin1String("mode")).toString(), QStringLiteral("preview"));
    const QJsonObject unit = out.value(QLatin1String("units")).toArray().at(0).toObject();
    QCOMPARE(unit.value(QLatin1String("status")).toString(), QStringLiteral("previewed"));
    const DemoExpectation expected = demoExpectation(40);
    QCOMPARE(unit.value(QLatin1String("candidates")).toInt(), int(expected.candidates.size()));
    QStringList refused, kept;
    for (const QJsonValue &v : unit.value(QLatin1String("refused")).toArray()) {
        refused << v.toObject().value(QLatin1String("id")).toString();
        QVERIFY(v.toObject().value(QLatin1String("text")).toString().contains(QStringLiteral("终审")));
    }
    for (const QJsonValue &v : unit.value(QLatin1String("persons")).toArray())
        kept << v.toObject().value(QLatin1String("id")).toString();
    refused.sort();
    kept.sort();
    QStringList admitted = expected.candidates;
    for (const QString &id : expected.refused)
        admitted.removeAll(id);
    admitted.sort();
    QCOMPARE(refused, expected.refused);
    QCOMPARE(kept, admitted);
    // The total before: each admitted person's record in force at the start
    // date, as the before rows show it (nothing for 0 or less).
    double totalBefore = 0;
    for (const QString &id : std::as_const(admitted)) {
        db::Query q(c, QStringLiteral(" Select top 1 GZU009014 from GZU009 where SSSS002=") + db::quoted(id)
                           + QStringLiteral(" and GZU009004<=") + db::quoted(kStart)
                           + QStringLiteral(" order by GZU009004 desc,SSSS003 desc"));
        if (!q.isEmpty())
            totalBefore += std::max(0.0, q.value(0).toDouble());
    }
    QCOMPARE(unit.value(QLatin1String("total_before")).toDouble(), totalBefore);
    QVERIFY(unit.value(QLatin1String("total_after")).toDouble() > 0);
}

// The same batch through the windows (the wizard filled in as an operator
// does, every candidate moved, a value per grade, 保存) and through the
// program leaves the same database, time stamps aside.
void tst_AllowanceBatch::saveLeavesWhatTheWindowsLeave()
{
    QFETCH_GLOBAL(bool, server);
    const QString windowed = newDatabase(QStringLiteral("windowed"));
    const QString commanded = newDatabase(QStringLiteral("commanded"));
    db::Connection w(windowed);
    db::Connection c(commanded);
    const auto values = gradeValues(w);
    const QStringList initial = sheetfixture::dumpTables(c, kLeftOut);
    QCOMPARE(sheetfixture::dumpTables(w, kLeftOut), initial);

    // The windows.
    QStringList messages;
    kit::setMsgBoxHandler([&](quint8, const QString &text, qint32) {
        messages << text;
        return qint32(1);
    });
    auto window = std::make_unique<TfrmBatchJobChanges>();
    PlugContext context;
    context.Connection = &w;
    context.DbKind = server ? DbKindSqlServer : DbKindJet;
    context.UnitId = hostdb::kUnitId;
    context.UserId = QStringLiteral("system");
    context.SystemCode = QStringLiteral("GZ");
    window->setPlugContext(context);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    whenShown<TfrmBatchSelectRy>(this, [&](TfrmBatchSelectRy *f) {
        wizarddriver::fillParametersPage(f, QString(kStart).remove(QLatin1Char('-')),
                                         {QStringLiteral("岗位津贴"), QStringLiteral("交通补贴")});
        whenShown<TfrmHint>(f, [](TfrmHint *hint) { click(hint->xImgNo); });
        click(f->btn_ToRightALL);
        click(f->wz_Guid->NextButton());
        for (int r = 1; r < f->advRzGrid->rowCount(); ++r) {
            const auto v = values.at(f->GradeList().value(r - 1));
            f->advRzGrid->setText(r, 1, QString::number(v.first));
            f->advRzGrid->setText(r, 2, QString::number(v.second));
        }
        fixture::saveScreenshot(f, QStringLiteral("allowancebatch_wizard_values"));
        click(f->wz_Guid->FinishButton());
    });
    click(window->xImgSelectRy);
    QVERIFY(window->isLoaded());
    click(window->xImgSave);
    QCOMPARE(messages, QStringList{QStringLiteral("保存成功！")});
    fixture::saveScreenshot(window.get(), QStringLiteral("allowancebatch_windowed_saved"));
    window.reset();

    // The program.
    const QString batch = writeBatch(QStringLiteral("save.json"), batchJson(QJsonArray{hostdb::kUnitId}, values));
    const Run r = runBatch({QStringLiteral("--connection"), commanded, batch, QStringLiteral("--save")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));
    QVERIFY(r.out.contains(QStringLiteral("已保存")));

    const QStringList fromWindows = sheetfixture::dumpTables(w, kLeftOut);
    const QStringList fromProgram = sheetfixture::dumpTables(c, kLeftOut);
    QVERIFY(fromProgram != initial);
    QCOMPARE(fromProgram.size(), fromWindows.size());
    for (int i = 0; i < fromWindows.size(); ++i)
        QCOMPARE(fromProgram.at(i), fromWindows.at(i));
}

// Two units saved in one run, the second made to fail (the key of a new
// record already taken in the archive): the first unit is saved as a run of
// it alone saves it, the second left as it was, exit code 1.
void tst_AllowanceBatch::failingUnitIsRolledBackTheOthersStay()
{
    const QString both = newDatabase(QStringLiteral("twounits"));
    const QString alone = newDatabase(QStringLiteral("firstalone"));
    db::Connection c(both);
    db::Connection a(alone);
    const auto values = gradeValues(c);
    const QStringList neighbours = addNeighbourPersons(c);
    addNeighbourPersons(a);
    // The second unit's first new record key, taken by an archived record.
    const QString key = neighbours.front() + QStringLiteral("2");
    hostdb::insert(c, hostdb::allowance(QStringLiteral("X"), 1, QStringLiteral("2001-01-01"), hostdb::kReasonManual)
                          .set(u"GUID", key));
    c.execute(QStringLiteral("insert into GZU009_ select * from GZU009 where GUID=") + db::quoted(key));
    c.execute(QStringLiteral("delete from GZU009 where GUID=") + db::quoted(key));
    hostdb::insert(a, hostdb::allowance(QStringLiteral("X"), 1, QStringLiteral("2001-01-01"), hostdb::kReasonManual)
                          .set(u"GUID", key));
    a.execute(QStringLiteral("insert into GZU009_ select * from GZU009 where GUID=") + db::quoted(key));
    a.execute(QStringLiteral("delete from GZU009 where GUID=") + db::quoted(key));
    QCOMPARE(sheetfixture::dumpTables(c), sheetfixture::dumpTables(a));

    const QString twoUnits =
        writeBatch(QStringLiteral("two.json"), batchJson(QJsonArray{hostdb::kUnitId, hostdb::kNeighbourUnitId}, values));
    const Run r = runBatch({QStringLiteral("--connection"), both, twoUnits, QStringLiteral("--save"), QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 1);
    const QJsonArray units = QJsonDocument::fromJson(r.out.toUtf8()).object().value(QLatin1String("units")).toArray();
    QCOMPARE(units.size(), 2);
    QCOMPARE(units.at(0).toObject().value(QLatin1String("status")).toString(), QStringLiteral("saved"));
    QCOMPARE(units.at(1).toObject().value(QLatin1String("status")).toString(), QStringLiteral("failed"));
    QVERIFY2(units.at(1).toObject().value(QLatin1String("message")).toString().contains(key),
             qPrintable(units.at(1).toObject().value(QLatin1String("message")).toString()));

    const QString firstOnly = writeBatch(QStringLiteral("first.json"), batchJson(QJsonArray{hostdb::kUnitId}, values));
    const Run first = runBatch({QStringLiteral("--connection"), alone, firstOnly, QStringLiteral("--save")});
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    QCOMPARE(sheetfixture::dumpTables(c, kLeftOut), sheetfixture::dumpTables(a, kLeftOut));
}

void tst_AllowanceBatch::badInputEndsBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QByteArray>("content"); // the batch file; empty: none is written
    QTest::addColumn<bool>("badConnection");
    QTest::addColumn<QString>("expected");   // the message after "allowance-batch: {file}"

    const auto batch = [](const std::function<void(QJsonObject &)> &change) {
        QJsonObject o{{QStringLiteral("units"), QJsonArray{hostdb::kUnitId}},
                      {QStringLiteral("reason"), QStringLiteral("工资调标")},
                      {QStringLiteral("start_date"), QStringLiteral("2010-10-01")},
                      {QStringLiteral("items"), QJsonArray{QStringLiteral("岗位津贴")}},
                      {QStringLiteral("values"),
                       QJsonObject{{QStringLiteral("科员"), QJsonObject{{QStringLiteral("岗位津贴"), 560}}}}},
                      {QStringLiteral("persons"), QStringLiteral("all")}};
        change(o);
        return QJsonDocument(o).toJson();
    };
    const auto values = [](const QJsonValue &v) {
        return QJsonObject{{QStringLiteral("科员"), QJsonObject{{QStringLiteral("岗位津贴"), v}}}};
    };
    QTest::newRow("missing file") << QByteArray() << false << QStringLiteral(": 无法读取批量文件：No such file or directory");
    QTest::newRow("invalid JSON") << QByteArray("{ \"units\": [") << false
                                  << QStringLiteral(": 值 \"位置 12\": 不是有效的 JSON：unterminated array");
    QTest::newRow("unknown key") << batch([](QJsonObject &o) { o.insert(QStringLiteral("colour"), QStringLiteral("red")); })
                                 << false << QStringLiteral(": 键 \"colour\" 值 \"red\": 未知的键");
    QTest::newRow("unknown reason") << batch([](QJsonObject &o) { o.insert(QStringLiteral("reason"), QStringLiteral("加薪")); })
                                    << false << QStringLiteral(": 键 \"reason\" 值 \"加薪\": 未知的变动原因");
    QTest::newRow("unknown item")
        << batch([](QJsonObject &o) { o.insert(QStringLiteral("items"), QJsonArray{QStringLiteral("餐补")}); }) << false
        << QStringLiteral(": 键 \"items[0]\" 值 \"餐补\": 未知的津补贴项目");
    QTest::newRow("unknown grade")
        << batch([&](QJsonObject &o) {
               o.insert(QStringLiteral("values"),
                        QJsonObject{{QStringLiteral("将军"), QJsonObject{{QStringLiteral("岗位津贴"), 1}}}});
           })
        << false << QStringLiteral(": 键 \"values.将军\" 值 \"将军\": 未知的津贴享受职级");
    QTest::newRow("malformed start date")
        << batch([](QJsonObject &o) { o.insert(QStringLiteral("start_date"), QStringLiteral("2011-13-01")); }) << false
        << QStringLiteral(": 键 \"start_date\" 值 \"2011-13-01\": 输入的起薪时间有误,请重新输入!");
    QTest::newRow("start date before 2006-07-01")
        << batch([](QJsonObject &o) { o.insert(QStringLiteral("start_date"), QStringLiteral("2006-06-30")); }) << false
        << QStringLiteral(": 键 \"start_date\" 值 \"2006-06-30\": 起薪时间不允许小于\"2006-07-01\"");
    QTest::newRow("value with a fraction")
        << batch([&](QJsonObject &o) { o.insert(QStringLiteral("values"), values(560.5)); }) << false
        << QStringLiteral(": 键 \"values.科员.岗位津贴\" 值 \"560.5\": 不是整数");
    QTest::newRow("value that is a word")
        << batch([&](QJsonObject &o) { o.insert(QStringLiteral("values"), values(QStringLiteral("五百"))); }) << false
        << QStringLiteral(": 键 \"values.科员.岗位津贴\" 值 \"五百\": 不是整数");
    QTest::newRow("unknown unit")
        << batch([](QJsonObject &o) { o.insert(QStringLiteral("units"), QJsonArray{QStringLiteral("529999999999999")}); })
        << false << QStringLiteral(": 键 \"units[0]\" 值 \"529999999999999\": 未知的单位");
    // The file says each thing once: a key given twice, at any level, is
    // refused (the JSON reader alone would keep the last).
    const QByteArray head = QByteArray(R"({"units": [")") + hostdb::kUnitId.toUtf8()
                            + R"("], "reason": "工资调标", "items": ["岗位津贴"], )";
    const QByteArray once = R"("values": {"科员": {"岗位津贴": 560}}, "persons": "all")";
    QTest::newRow("start date twice")
        << head + R"("start_date": "2010-10-01", )" + once + R"(, "start_date": "2010-11-01"})" << false
        << QStringLiteral(": 键 \"start_date\" 值 \"2010-11-01\": 重复的键");
    QTest::newRow("start date twice, once escaped")
        << head + R"("start_date": "2010-10-01", "start\u005fdate": "2010-11-01", )" + once + "}" << false
        << QStringLiteral(": 键 \"start_date\" 值 \"2010-11-01\": 重复的键");
    QTest::newRow("grade twice")
        << head + R"("start_date": "2010-10-01", "values": {"科员": {"岗位津贴": 560}, "科员": {"岗位津贴": 570}}, "persons": "all"})"
        << false << QStringLiteral(": 键 \"values.科员\" 值 \"{\"岗位津贴\": 570}\": 重复的键");
    QTest::newRow("item of a grade twice")
        << head + R"("start_date": "2010-10-01", "values": {"科员": {"岗位津贴": 560, "岗位津贴": 570}}, "persons": "all"})"
        << false << QStringLiteral(": 键 \"values.科员.岗位津贴\" 值 \"570\": 重复的键");
    QTest::newRow("departments twice")
        << head + R"("start_date": "2010-10-01", "values": {"科员": {"岗位津贴": 560}}, "persons": {"departments": ["a"], "departments": ["b"]}})"
        << false << QStringLiteral(": 键 \"persons.departments\" 值 \"[\"b\"]\": 重复的键");
    // What no column holds: more digits than a number keeps exactly, more
    // than the item's column (the dictionary's 10 digits, 2 of them
    // decimals), a year of five digits, a basis longer than GZU009006's 100.
    QTest::newRow("value of 16 digits")
        << batch([&](QJsonObject &o) { o.insert(QStringLiteral("values"), values(QStringLiteral("1234567890123456"))); })
        << false << QStringLiteral(": 键 \"values.科员.岗位津贴\" 值 \"1234567890123456\": 有效数字超过 15 位");
    QTest::newRow("value beyond the column")
        << batch([&](QJsonObject &o) { o.insert(QStringLiteral("values"), values(123456789)); }) << false
        << QStringLiteral(": 键 \"values.科员.岗位津贴\" 值 \"123456789\": 超出该项目的长度（最多 8 位整数）");
    QTest::newRow("year of five digits")
        << batch([](QJsonObject &o) { o.insert(QStringLiteral("start_date"), QStringLiteral("12010-10-01")); }) << false
        << QStringLiteral(": 键 \"start_date\" 值 \"12010-10-01\": 输入的起薪时间有误,请重新输入!");
    const QString longBasis(101, QChar(u'依'));
    QTest::newRow("basis longer than its column")
        << batch([&](QJsonObject &o) { o.insert(QStringLiteral("basis"), longBasis); }) << false
        << QStringLiteral(": 键 \"basis\" 值 \"%1\": 超出变动依据的长度（最多 100 个字符）").arg(longBasis);
    QTest::newRow("connection that cannot be opened") << batch([](QJsonObject &) {}) << true << QString();
}

// Every bad input: exit code 2, one line naming the file, the key and the
// value, nothing on standard output, the database as it was.
void tst_AllowanceBatch::badInputEndsBeforeAnythingIsWritten()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, badConnection);
    QFETCH(QString, expected);
    static QString connection;
    static bool madeFor = false;
    QFETCH_GLOBAL(bool, server);
    if (connection.isEmpty() || madeFor != server) {
        connection = newDatabase(QStringLiteral("badinput"));
        madeFor = server;
    }
    db::Connection c(connection);
    const QStringList before = sheetfixture::dumpTables(c);
    const QString batch = content.isEmpty() ? m_dir.filePath(QStringLiteral("absent.json"))
                                            : writeBatch(QStringLiteral("bad.json"), content);
    const QString missingFile = m_dir.filePath(QStringLiteral("no-such.db"));
    const QString used = badConnection ? fixture::fileConnectionString(missingFile) : connection;

    const Run r = runBatch({QStringLiteral("--connection"), used, batch, QStringLiteral("--save")});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    if (badConnection) {
        const QString prefix = QStringLiteral("allowance-batch: --connection \"%1\": 无法打开连接：").arg(used);
        QVERIFY2(r.err.startsWith(prefix), qPrintable(r.err));
    } else {
        QCOMPARE(r.err, QStringLiteral("allowance-batch: ") + batch + expected + QLatin1Char('\n'));
    }
    QCOMPARE(sheetfixture::dumpTables(c), before);
}

// --strict: a unit with refused persons fails and is rolled back (exit 1);
// without it the same batch saves the admitted persons.
void tst_AllowanceBatch::strictFailsAUnitWithRefusedPersons()
{
    const QString connection = newDatabase(QStringLiteral("strict"));
    db::Connection c(connection);
    const QStringList before = sheetfixture::dumpTables(c);
    const QString batch = writeBatch(QStringLiteral("strict.json"), batchJson(QJsonArray{hostdb::kUnitId}, gradeValues(c)));
    const Run strict =
        runBatch({QStringLiteral("--connection"), connection, batch, QStringLiteral("--save"), QStringLiteral("--strict")});
    QCOMPARE(strict.exitCode, 1);
    QVERIFY2(strict.out.contains(QStringLiteral("有 %1 人不允许作此业务").arg(demoExpectation(40).refused.size())),
             qPrintable(strict.out));
    QCOMPARE(sheetfixture::dumpTables(c), before);

    const Run lenient = runBatch({QStringLiteral("--connection"), connection, batch, QStringLiteral("--save")});
    QCOMPARE(lenient.exitCode, 0);
    QVERIFY(sheetfixture::dumpTables(c) != before);
}

// --report writes the review sheet of every unit ("all": every unit that
// has persons): in the workbook a sheet per unit with its persons, and the
// summary of the units.
void tst_AllowanceBatch::reviewFileHasASheetPerUnit()
{
    QFETCH_GLOBAL(bool, server);
    if (server)
        QSKIP("the review file does not depend on the engine; the database file case covers it");
    const QString connection = newDatabase(QStringLiteral("report"));
    db::Connection c(connection);
    const QStringList neighbours = addNeighbourPersons(c);
    const QString batch = writeBatch(QStringLiteral("report.json"),
                                     batchJson(QStringLiteral("all"), gradeValues(c)));
    const QString xlsx = m_dir.filePath(QStringLiteral("review.xlsx"));
    const Run r = runBatch({QStringLiteral("--connection"), connection, batch, QStringLiteral("--report"), xlsx});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const QString python = fixture::pythonWithOpenpyxl();
    QVERIFY2(!python.isEmpty(), "no python3 with openpyxl");
    QProcess py;
    py.start(python,
             {QStringLiteral("-c"),
              QStringLiteral("import openpyxl,sys\n"
                             "b=openpyxl.load_workbook(sys.argv[1])\n"
                             "for ws in b.worksheets:\n"
                             "  ids=[str(c.value) for row in ws.iter_rows() for c in row if c.value is not None]\n"
                             "  print(ws.title, ws.max_row, '邻单位1' in ''.join(ids))\n"),
              xlsx});
    QVERIFY(py.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith(hostdb::kUnitId + QLatin1Char(' ')), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(hostdb::kNeighbourUnitId + QLatin1Char(' ')), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).startsWith(QStringLiteral("汇总 ")), qPrintable(lines.at(2)));
    // The neighbour's two persons: the title, the header, a department row,
    // a pair of rows each, a blank row and the signatures.
    QCOMPARE(lines.at(1), hostdb::kNeighbourUnitId + QStringLiteral(" 9 True"));

    // The .csv: one header, then every line led by its unit; the
    // neighbour's lines are its department row and two pairs.
    const QString csv = m_dir.filePath(QStringLiteral("review.csv"));
    const Run c2 = runBatch({QStringLiteral("--connection"), connection, batch, QStringLiteral("--report"), csv});
    QVERIFY2(c2.exitCode == 0, qPrintable(c2.err));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    QVERIFY(content.startsWith("\xEF\xBB\xBF"));
    const QStringList csvLines = QString::fromUtf8(content.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY(csvLines.front().startsWith(QStringLiteral("单位,")));
    QCOMPARE(csvLines.filter(QRegularExpression(QLatin1Char('^') + hostdb::kNeighbourUnitId + QLatin1Char(','))).size(),
             1 + 2 * int(neighbours.size()));
    QCOMPARE(csvLines.filter(QRegularExpression(QStringLiteral("^%1,.*邻单位1").arg(hostdb::kNeighbourUnitId))).size(), 2);
}

void tst_AllowanceBatch::sheetNamesFromUnitCodes_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("apostrophe first") << QStringLiteral("'5201") << QStringLiteral("5201");
    QTest::newRow("apostrophe last") << QStringLiteral("5202'") << QStringLiteral("5202");
    QTest::newRow("the summary's name") << QStringLiteral("汇总") << QStringLiteral("汇总~2");
    QTest::newRow("characters a sheet name cannot hold") << QStringLiteral("52[03]:*?/\\") << QStringLiteral("52_03______");
    QTest::newRow("more than 31 characters") << QStringLiteral("5204") + QString(36, QLatin1Char('0'))
                                             << QStringLiteral("5204") + QString(27, QLatin1Char('0'));
}

// Whatever a unit's code holds, its sheet in the review workbook gets a
// name the format takes and the run ends normally: a preview leaves the
// database as it was and the folder with the report alone.
void tst_AllowanceBatch::sheetNamesFromUnitCodes()
{
    QFETCH(QString, unit);
    QFETCH(QString, sheet);
    QFETCH_GLOBAL(bool, server);
    if (server)
        QSKIP("the review file does not depend on the engine; the database file case covers it");
    static QString connection;
    static int units = 0;
    if (connection.isEmpty())
        connection = newDatabase(QStringLiteral("sheetnames"));
    db::Connection c(connection);
    addUnit(c, unit, QStringLiteral("6100%1").arg(++units, 3, 10, QLatin1Char('0')));
    const QStringList before = sheetfixture::dumpTables(c);
    const QString batch = writeBatch(QStringLiteral("sheetnames.json"), batchJson(QJsonArray{unit}, gradeValues(c)));
    const QString folder = m_dir.filePath(QStringLiteral("sheetnames-%1").arg(units));
    QVERIFY(QDir().mkpath(folder));
    const QString xlsx = QDir(folder).filePath(QStringLiteral("review.xlsx"));

    const Run r = runBatch({QStringLiteral("--connection"), connection, batch, QStringLiteral("--report"), xlsx});
    QVERIFY2(r.exitCode == 0, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
    QVERIFY2(r.out.contains(QStringLiteral("单位 %1：预览（未写入）").arg(unit)), qPrintable(r.out));
    QCOMPARE(sheetNames(xlsx), (QStringList{sheet, QStringLiteral("汇总")}));
    QCOMPARE(sheetfixture::dumpTables(c), before);
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("review.xlsx")});
}

void tst_AllowanceBatch::reportThatCannotBeWrittenIsBadInput_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("read-only folder") << QStringLiteral("readonly") << QStringLiteral("没有写入权限");
    QTest::newRow("name of a folder") << QStringLiteral("folder") << QStringLiteral("该名称是一个文件夹");
    QTest::newRow("missing folder") << QStringLiteral("missing") << QStringLiteral("文件夹不存在");
    QTest::newRow("folder that is a file") << QStringLiteral("file") << QStringLiteral("文件夹不存在");
}

// A report that cannot be written is found before the first unit runs:
// exit code 2, one line naming the report and the cause, the database as
// it was (a save was asked for), the folder as it was.
void tst_AllowanceBatch::reportThatCannotBeWrittenIsBadInput()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    static QString connection;
    static bool madeFor = false;
    QFETCH_GLOBAL(bool, server);
    if (connection.isEmpty() || madeFor != server) {
        connection = newDatabase(QStringLiteral("badreport"));
        madeFor = server;
    }
    db::Connection c(connection);
    const QStringList before = sheetfixture::dumpTables(c);
    const QString batch = writeBatch(QStringLiteral("badreport.json"), batchJson(QJsonArray{hostdb::kUnitId}, gradeValues(c)));
    const QString folder = m_dir.filePath(QStringLiteral("badreport-%1-%2").arg(fault).arg(server));
    QVERIFY(QDir().mkpath(folder));
    QString report = QDir(folder).filePath(QStringLiteral("review.xlsx"));
    if (fault == QLatin1String("missing")) {
        report = QDir(folder).filePath(QStringLiteral("gone/review.xlsx"));
    } else if (fault == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(report));
    } else if (fault == QLatin1String("file")) {
        const QString plain = QDir(folder).filePath(QStringLiteral("plain.txt"));
        QFile f(plain);
        QVERIFY(f.open(QIODevice::WriteOnly));
        report = plain + QStringLiteral("/review.xlsx");
    }
    const auto writable = qScopeGuard([&] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (fault == QLatin1String("readonly")) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QProcess probe;
        probe.setChildProcessModifier(withoutPermissionOverride);
        probe.start(QStringLiteral("touch"), {QDir(folder).filePath(QStringLiteral("probe"))});
        QVERIFY(probe.waitForFinished(60000));
        if (probe.exitCode() == 0)
            QSKIP("this user writes into a read-only folder");
    }
    const QStringList entries = entriesOf(folder);

    const Run r = runBatch({QStringLiteral("--connection"), connection, batch, QStringLiteral("--save"),
                            QStringLiteral("--report"), report},
                           withoutPermissionOverride);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    const QString prefix = QStringLiteral("allowance-batch: --report \"%1\": ").arg(report);
    QVERIFY2(r.err.startsWith(prefix) && r.err.contains(message) && r.err.count(QLatin1Char('\n')) == 1,
             qPrintable(r.err));
    QCOMPARE(sheetfixture::dumpTables(c), before);
    QCOMPARE(entriesOf(folder), entries);
}

// A report that fails while it is written, after units were committed
// (the file grows beyond what the disk takes): the message names the
// units that are saved, and no temporary file stays.
void tst_AllowanceBatch::reportFailingAfterSaveNamesTheSavedUnits()
{
    QFETCH_GLOBAL(bool, server);
    if (!server)
        QSKIP("the size limit would stop the database file's own writes; the server writes in a process of its own");
    const QString connection = newDatabase(QStringLiteral("latereport"));
    db::Connection c(connection);
    addNeighbourPersons(c);
    const QStringList before = sheetfixture::dumpTables(c);
    const QString batch = writeBatch(QStringLiteral("latereport.json"),
                                     batchJson(QJsonArray{hostdb::kUnitId, hostdb::kNeighbourUnitId}, gradeValues(c)));
    const QString folder = m_dir.filePath(QStringLiteral("latereport"));
    QVERIFY(QDir().mkpath(folder));
    const QString report = QDir(folder).filePath(QStringLiteral("review.xlsx"));

    const Run r = runBatch({QStringLiteral("--connection"), connection, batch, QStringLiteral("--save"),
                            QStringLiteral("--report"), report},
                           smallFileLimit);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.count(QStringLiteral("已保存")) >= 2, qPrintable(r.out));
    // The library's own notes may come before; the program's message is
    // the last line.
    const QString last = r.err.trimmed().section(QLatin1Char('\n'), -1);
    QVERIFY2(last.startsWith(QStringLiteral("allowance-batch: --report: ")) && last.contains(report)
                 && last.endsWith(QStringLiteral("；已保存的单位：%1,%2").arg(hostdb::kUnitId, hostdb::kNeighbourUnitId)),
             qPrintable(r.err));
    QVERIFY(sheetfixture::dumpTables(c) != before);
    QCOMPARE(entriesOf(folder), QStringList());
}

// The example batch file of the repository previews on the demo unit: it
// gives every grade of the unit's candidates a value.
void tst_AllowanceBatch::exampleFileRunsOnTheDemoUnit()
{
    const QString connection = newDatabase(QStringLiteral("example"));
    const Run r = runBatch({QStringLiteral("--connection"), connection, batchrun::exampleBatchPath(),
                            QStringLiteral("--json")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QJsonObject unit =
        QJsonDocument::fromJson(r.out.toUtf8()).object().value(QLatin1String("units")).toArray().at(0).toObject();
    QCOMPARE(unit.value(QLatin1String("status")).toString(), QStringLiteral("previewed"));
    QCOMPARE(unit.value(QLatin1String("grades_without_value")).toArray(), QJsonArray());
    const DemoExpectation expected = demoExpectation(40);
    QCOMPARE(unit.value(QLatin1String("persons")).toArray().size(), expected.candidates.size() - expected.refused.size());
}

void tst_AllowanceBatch::personsByIdOrDepartment_data()
{
    QTest::addColumn<bool>("byDepartment");
    QTest::newRow("ids") << false;
    QTest::newRow("departments") << true;
}

// Persons named by id, or by department, limit the batch to those of them
// the admission checks admit; the others of the unit stay out.
void tst_AllowanceBatch::personsByIdOrDepartment()
{
    QFETCH(bool, byDepartment);
    static QString connection;
    static bool madeFor = false;
    QFETCH_GLOBAL(bool, server);
    if (connection.isEmpty() || madeFor != server) {
        connection = newDatabase(QStringLiteral("named"));
        madeFor = server;
    }
    db::Connection c(connection);
    const DemoExpectation demo = demoExpectation(40);
    QStringList admitted = demo.candidates;
    for (const QString &id : demo.refused)
        admitted.removeAll(id);

    QJsonValue persons;
    QStringList expected;
    if (byDepartment) {
        db::Query q(c, QStringLiteral("select SSSS002, GGU002002 from GGU002 where SSSS002=") + db::quoted(admitted.front()));
        const QString department = q.text(1).trimmed();
        persons = QJsonObject{{QStringLiteral("departments"), QJsonArray{department}}};
        db::Query all(c, QStringLiteral("select SSSS002 from GGU002 where GGU002002=") + db::quoted(department));
        for (all.first(); !all.eof(); all.next())
            if (admitted.contains(all.text(0).trimmed()))
                expected << all.text(0).trimmed();
    } else {
        // Two admitted persons and one the checks refuse.
        expected = QStringList{admitted.at(0), admitted.at(3)};
        persons = QJsonArray{admitted.at(0), admitted.at(3), demo.refused.front()};
    }
    const QString batch = writeBatch(QStringLiteral("named.json"), batchJson(QJsonArray{hostdb::kUnitId}, gradeValues(c), persons));
    const Run r = runBatch({QStringLiteral("--connection"), connection, batch, QStringLiteral("--json")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QJsonObject unit =
        QJsonDocument::fromJson(r.out.toUtf8()).object().value(QLatin1String("units")).toArray().at(0).toObject();
    QStringList kept;
    for (const QJsonValue &v : unit.value(QLatin1String("persons")).toArray())
        kept << v.toObject().value(QLatin1String("id")).toString();
    kept.sort();
    expected.sort();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(kept, expected);
    if (!byDepartment) {
        const QJsonArray refused = unit.value(QLatin1String("refused")).toArray();
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).toObject().value(QLatin1String("id")).toString(), demo.refused.front());
    }
}

// Persons holding several records of the batch's start date and reason: a
// final-approved one among them refuses the person for the same reason,
// whichever was inserted first; otherwise the later check compares with the
// highest numbered of them, the record the save updates.
void tst_AllowanceBatch::severalRecordsOfTheStartDate()
{
    const QString connection = newDatabase(QStringLiteral("several"));
    db::Connection c(connection);
    const DemoExpectation demo = demoExpectation(40);
    QStringList admitted = demo.candidates;
    for (const QString &id : demo.refused)
        admitted.removeAll(id);
    // Each person's new records numbered after his own, "<above> final|draft
    // [other]" inserted in this order; "other": 手工添加 instead of 工资调标.
    const std::vector<std::pair<QString, QStringList>> records = {
        {admitted.at(0), {QStringLiteral("2 draft"), QStringLiteral("1 final")}},
        {admitted.at(1), {QStringLiteral("2 final"), QStringLiteral("1 draft")}},
        {admitted.at(2), {QStringLiteral("3 draft"), QStringLiteral("2 final other"), QStringLiteral("1 draft")}},
    };
    QJsonArray persons;
    for (const auto &[id, added] : records) {
        db::Query top(c, QStringLiteral("select max(SSSS003) as TOPSEQ from GZU009 where SSSS002=") + db::quoted(id));
        const int above = int(top.integer(u"TOPSEQ"));
        for (const QString &record : added) {
            const QStringList parts = record.split(QLatin1Char(' '));
            hostdb::insert(c, hostdb::allowance(id, above + parts.at(0).toInt(), kStart,
                                                parts.size() > 2 ? hostdb::kReasonManual : hostdb::kReasonStandard,
                                                parts.at(1) == QLatin1StringView("final") ? hostdb::kStateFinal
                                                                                          : hostdb::kStateNew));
        }
        persons.append(id);
    }
    const QString batch =
        writeBatch(QStringLiteral("several.json"), batchJson(QJsonArray{hostdb::kUnitId}, gradeValues(c), persons));
    const Run r = runBatch({QStringLiteral("--connection"), connection, batch, QStringLiteral("--json")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QJsonObject unit =
        QJsonDocument::fromJson(r.out.toUtf8()).object().value(QLatin1String("units")).toArray().at(0).toObject();
    QStringList refused, kept;
    for (const QJsonValue &v : unit.value(QLatin1String("refused")).toArray()) {
        const QString id = v.toObject().value(QLatin1String("id")).toString();
        db::Query name(c, QStringLiteral("select GGU002003 from GGU002 where SSSS002=") + db::quoted(id));
        QCOMPARE(v.toObject().value(QLatin1String("text")).toString(),
                 QStringLiteral("人员【%1】,在执行时间【%2】，已存在同一变动原因且终审已通过的津补贴数据，不允许在该功能模块作该时间的此业务！")
                     .arg(name.text(0), kStart));
        refused << id;
    }
    for (const QJsonValue &v : unit.value(QLatin1String("persons")).toArray())
        kept << v.toObject().value(QLatin1String("id")).toString();
    refused.sort();
    QCOMPARE(refused, (QStringList{admitted.at(0), admitted.at(1)}));
    QCOMPARE(kept, QStringList{admitted.at(2)});
}

QTEST_MAIN(tst_AllowanceBatch)
#include "tst_allowancebatch.moc"
