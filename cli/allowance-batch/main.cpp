// allowance-batch: changes the allowances of many persons, for one unit or
// many, from a batch file and without windows, with the rules and the road
// the module's windows take.
//
//   allowance-batch --connection STRING [--dbkind N] [--user ID] BATCH.json
//                   [--preview|--save] [--report FILE.xlsx|FILE.csv] [--json] [--strict]
//   allowance-batch --connection STRING --batches [--unit UNIT] [--json]
//   allowance-batch --connection STRING [--user ID] --undo ID [--preview|--save] [--json]
//
// Preview (the default) computes and saves every unit inside a transaction
// that is rolled back: the database stays as it was. --save commits each unit
// in a transaction of its own. Exit codes: 0 every unit done, 1 a unit failed
// (it was rolled back; the others went on), 2 bad input (nothing written).
// --batches lists the batch journal, newest first; --undo takes a saved
// batch back through the change propagation engine (previewed by default),
// with the same exit codes: an unknown or undone entry is bad input.
// The grid compiler works on the sheet itself: the program links no window
// library, and needs neither a display nor a platform of Qt's.

#include "cli/allowance-batch/AllowanceBatch.h"
#include "cli/allowance-batch/BatchFile.h"
#include "cli/allowance-batch/BatchOutput.h"
#include "cli/allowance-batch/JournalOutput.h"
#include "cli/allowance-batch/ProgressLine.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "host/GetCodeClass.h"
#include "host/PlugContext.h"
#include "report/OutputFile.h"
#include "ui/ProgressDisplay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

constexpr int kBadInput = 2;

void say(std::FILE *out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
}

int badInput(const QString &text)
{
    say(stderr, QStringLiteral("allowance-batch: ") + text + QLatin1Char('\n'));
    return kBadInput;
}

// The connection string as messages show it: passwords left out.
QString shownConnection(QString text)
{
    static const QRegularExpression keyed(QStringLiteral("((?:password|pwd)\\s*=\\s*)([^;\\s]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression uri(QStringLiteral("(://[^:/@]*:)([^@]*)(@)"));
    text.replace(keyed, QStringLiteral("\\1***"));
    text.replace(uri, QStringLiteral("\\1***\\3"));
    return text;
}

// --dbkind when given: 1 or 2; anything else is a fault for the operator.
std::optional<int> givenDbKind(const QCommandLineParser &parser, const QCommandLineOption &option, QString &fault)
{
    if (!parser.isSet(option))
        return std::nullopt;
    bool ok = false;
    const int n = parser.value(option).toInt(&ok);
    if (!ok || (n != DbKindSqlServer && n != DbKindJet)) {
        fault = QStringLiteral("--dbkind \"%1\": 应为 1 或 2").arg(parser.value(option));
        return std::nullopt;
    }
    return n;
}

// The connection --connection names, or nullptr with the fault for the operator.
std::unique_ptr<db::Connection> openConnection(const QString &connectionString, QString &fault)
{
    try {
        return std::make_unique<db::Connection>(connectionString);
    } catch (const db::DbError &e) {
        fault = QStringLiteral("--connection \"%1\": 无法打开连接：%2").arg(shownConnection(connectionString), e.text());
        return nullptr;
    }
}

QString fileFault(const QString &file, const TBatchFileError &e)
{
    // "FILE: 键 "KEY" 值 "VALUE": MESSAGE", the parts there are.
    QStringList where;
    if (!e.key().isEmpty())
        where << QStringLiteral("键 \"%1\"").arg(e.key());
    if (!e.value().isEmpty() || !e.key().isEmpty())
        where << QStringLiteral("值 \"%1\"").arg(e.value());
    where << e.message();
    const QString message = where.takeLast();
    return file + QStringLiteral(": ") + (where.isEmpty() ? message : where.join(QLatin1Char(' ')) + QStringLiteral(": ") + message);
}

// Qt's own notes (a missing runtime folder, say) are no concern of the
// batch; its errors still reach standard error.
void qtMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        say(stderr, text + QLatin1Char('\n'));
}

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// --batches and --undo: the batch journal, without a batch file.
int journalCommand(const QCommandLineParser &parser, const QCommandLineOption &connectionOption,
                   const QCommandLineOption &dbKindOption, const QCommandLineOption &userOption,
                   const QCommandLineOption &previewOption, const QCommandLineOption &saveOption,
                   const QCommandLineOption &jsonOption, const QCommandLineOption &batchesOption,
                   const QCommandLineOption &unitOption, const QCommandLineOption &undoOption)
{
    if (!parser.positionalArguments().isEmpty())
        return badInput(QStringLiteral("--batches 与 --undo 不带批量文件"));
    if (parser.isSet(batchesOption) && parser.isSet(undoOption))
        return badInput(QStringLiteral("--batches 与 --undo 只能选一个"));
    if (!parser.isSet(connectionOption) || parser.value(connectionOption).trimmed().isEmpty())
        return badInput(QStringLiteral("缺少 --connection"));
    if (parser.isSet(previewOption) && parser.isSet(saveOption))
        return badInput(QStringLiteral("--preview 与 --save 只能选一个"));
    if (parser.isSet(batchesOption) && (parser.isSet(previewOption) || parser.isSet(saveOption)))
        return badInput(QStringLiteral("--batches 只列出批次，不带 --preview 或 --save"));
    if (parser.isSet(undoOption) && parser.isSet(unitOption))
        return badInput(QStringLiteral("--unit 只与 --batches 一起使用"));
    qint64 id = 0;
    if (parser.isSet(undoOption)) {
        bool ok = false;
        id = parser.value(undoOption).toLongLong(&ok);
        if (!ok || id <= 0)
            return badInput(QStringLiteral("--undo \"%1\": 应为批次记录的编号").arg(parser.value(undoOption)));
    }
    QString fault;
    std::optional<int> dbKind = givenDbKind(parser, dbKindOption, fault);
    if (!fault.isEmpty())
        return badInput(fault);
    const std::unique_ptr<db::Connection> connection = openConnection(parser.value(connectionOption), fault);
    if (!connection)
        return badInput(fault);
    if (!dbKind)
        dbKind = connection->engine() == db::Engine::Sqlite ? DbKindJet : DbKindSqlServer;
    const bool json = parser.isSet(jsonOption);

    if (parser.isSet(batchesOption)) {
        std::vector<BatchJournal::Entry> entries;
        // The change reasons by name, as the window lists them.
        TGetCodeClass codes(*connection);
        try {
            entries = BatchJournal::List(*connection, parser.value(unitOption));
            codes.LoadCodes(QStringLiteral("GGSSYS008"));
        } catch (const db::DbError &e) {
            return badInput(QStringLiteral("读取批次记录失败：") + e.text());
        }
        const auto codeName = [&codes](const QString &code) { return codes.GetCodeName(code); };
        if (json)
            writeOut(JournalOutput::BatchesJson(entries, codeName));
        else
            say(stdout, JournalOutput::BatchesText(entries, codeName));
        return 0;
    }

    const bool save = parser.isSet(saveOption);
    BatchUndo undo(*connection, *dbKind, parser.value(userOption));
    std::unique_ptr<TProgressLine> progress;
    if (isatty(STDERR_FILENO)) {
        progress = std::make_unique<TProgressLine>(stderr);
        undo.setProgressDisplay(progress.get());
    }
    BatchUndo::Outcome outcome;
    try {
        outcome = undo.Run(id, save);
    } catch (const BatchUndo::Refused &e) {
        return badInput(QStringLiteral("--undo %1: %2").arg(id).arg(e.text()));
    }
    if (progress)
        progress->finish();
    if (json)
        writeOut(JournalOutput::UndoJson(outcome, save));
    else
        say(stdout, JournalOutput::UndoText(outcome, save));
    return JournalOutput::ExitCode(outcome);
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(qtMessages);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("allowance-batch"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Changes the allowances of many persons from a batch file."));
    parser.addHelpOption();
    const QCommandLineOption connectionOption(QStringLiteral("connection"),
                                              QStringLiteral("The host's connection string."), QStringLiteral("STRING"));
    const QCommandLineOption dbKindOption(QStringLiteral("dbkind"),
                                          QStringLiteral("1 SQL Server, 2 database file (from the connection)."),
                                          QStringLiteral("N"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Operator id (system)."),
                                        QStringLiteral("ID"), QStringLiteral("system"));
    const QCommandLineOption previewOption(QStringLiteral("preview"),
                                           QStringLiteral("Compute everything, write nothing (the default)."));
    const QCommandLineOption saveOption(QStringLiteral("save"), QStringLiteral("Commit each unit."));
    const QCommandLineOption reportOption(QStringLiteral("report"),
                                          QStringLiteral("Write the review sheets to FILE.xlsx or FILE.csv."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print the outcome as JSON."));
    const QCommandLineOption strictOption(QStringLiteral("strict"),
                                          QStringLiteral("Refused persons fail their unit."));
    const QCommandLineOption batchesOption(QStringLiteral("batches"),
                                           QStringLiteral("List the saved batches, newest first."));
    const QCommandLineOption unitOption(QStringLiteral("unit"), QStringLiteral("Only the batches of this unit."),
                                        QStringLiteral("UNIT"));
    const QCommandLineOption undoOption(QStringLiteral("undo"),
                                        QStringLiteral("Undo the saved batch ID (preview unless --save)."),
                                        QStringLiteral("ID"));
    parser.addOptions({connectionOption, dbKindOption, userOption, previewOption, saveOption, reportOption, jsonOption,
                       strictOption, batchesOption, unitOption, undoOption});
    parser.addPositionalArgument(QStringLiteral("BATCH.json"), QStringLiteral("The batch file."));
    if (!parser.parse(QCoreApplication::arguments()))
        return badInput(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        say(stdout, parser.helpText());
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(batchesOption) || parser.isSet(undoOption))
        return journalCommand(parser, connectionOption, dbKindOption, userOption, previewOption, saveOption,
                              jsonOption, batchesOption, unitOption, undoOption);
    if (parser.isSet(unitOption))
        return badInput(QStringLiteral("--unit 只与 --batches 一起使用"));
    if (positional.size() != 1)
        return badInput(QStringLiteral("需要恰好一个批量文件（BATCH.json）"));
    if (!parser.isSet(connectionOption) || parser.value(connectionOption).trimmed().isEmpty())
        return badInput(QStringLiteral("缺少 --connection"));
    if (parser.isSet(previewOption) && parser.isSet(saveOption))
        return badInput(QStringLiteral("--preview 与 --save 只能选一个"));
    const bool save = parser.isSet(saveOption);
    const bool strict = parser.isSet(strictOption);
    const QString userId = parser.value(userOption);
    const QString reportPath = parser.value(reportOption);
    if (!reportPath.isEmpty()) {
        const QFileInfo report(reportPath);
        const QString suffix = report.suffix().toLower();
        if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("csv"))
            return badInput(QStringLiteral("--report \"%1\": 应为 .xlsx 或 .csv 文件").arg(reportPath));
        if (!report.absoluteDir().exists())
            return badInput(QStringLiteral("--report \"%1\": 文件夹不存在").arg(reportPath));
    }
    QString fault;
    std::optional<int> dbKind = givenDbKind(parser, dbKindOption, fault);
    if (!fault.isEmpty())
        return badInput(fault);

    const QString batchPath = positional.front();
    TBatchFile file;
    try {
        file = TBatchFile::Read(batchPath);
    } catch (const TBatchFileError &e) {
        return badInput(fileFault(batchPath, e));
    }

    const std::unique_ptr<db::Connection> connection = openConnection(parser.value(connectionOption), fault);
    if (!connection)
        return badInput(fault);
    if (!dbKind)
        dbKind = connection->engine() == db::Engine::Sqlite ? DbKindJet : DbKindSqlServer;

    try {
        file.Resolve(*connection);
    } catch (const TBatchFileError &e) {
        return badInput(fileFault(batchPath, e));
    } catch (const db::DbError &e) {
        return badInput(QStringLiteral("%1: 读取数据库失败：%2").arg(batchPath, e.text()));
    }

    // The report is opened at its temporary place before the first unit
    // runs: a report that cannot be written is bad input, found before
    // anything is committed.
    std::unique_ptr<OutputFile> report;
    if (!reportPath.isEmpty()) {
        try {
            report = std::make_unique<OutputFile>(reportPath);
        } catch (const OutputFileError &e) {
            return badInput(QStringLiteral("--report \"%1\": %2").arg(reportPath, e.message()));
        }
    }

    TAllowanceBatch::Options options;
    options.Save = save;
    options.Strict = strict;
    options.KeepSheets = !reportPath.isEmpty();
    TAllowanceBatch batch(*connection, *dbKind, userId, file, options);
    std::unique_ptr<TProgressLine> progress;
    if (isatty(STDERR_FILENO)) {
        progress = std::make_unique<TProgressLine>(stderr);
        kit::setProgressDisplay(progress.get());
        batch.UnitStarted = [&progress](const QString &unit, int index, int count) {
            progress->setUnit(unit, index, count);
        };
    }
    const std::vector<TUnitOutcome> outcomes = batch.Run();
    if (progress) {
        kit::setProgressDisplay(nullptr);
        progress->finish();
    }

    const TBatchOutput output(outcomes, batch.NotCandidates(), save);
    if (parser.isSet(jsonOption)) {
        const QByteArray json = output.Json();
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        std::fflush(stdout);
    } else {
        say(stdout, output.Text());
    }
    int exitCode = output.ExitCode(strict);
    if (report) {
        try {
            output.WriteReview(*report);
        } catch (const OutputFileError &e) {
            // The operator must know which units are in the database
            // although their review is not on file.
            QString text = QStringLiteral("allowance-batch: --report: ") + e.message();
            if (const QStringList saved = output.SavedUnits(); !saved.isEmpty())
                text += QStringLiteral("；已保存的单位：") + saved.join(QLatin1Char(','));
            say(stderr, text + QLatin1Char('\n'));
            exitCode = std::max(exitCode, 1);
        }
    }
    return exitCode;
}
