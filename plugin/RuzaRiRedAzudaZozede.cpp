#include "plugin/RuzaRiRedAzudaZozede.h"

#include "batch/BatchJobChangesFrm.h"
#include "db/Connection.h"
#include "plugin/unNewPlugDefine.h"
#include "ui/GbkText.h"
#include "ui/HostWindow.h"
#include "ui/KitCommon.h"
#include "ui/Messages.h"
#include "ui/msgfrm.h"

#include <QApplication>
#include <QSqlDatabase>

#include <memory>

const char *const ModuleCodeText = "GZ0038";
const char *const SystemIdentifierText = "MORVANTEQ_SYS_1.0BETA";

namespace {

quintptr applicationWindow = 0;

// Steps 3-6 of Execute: the main window, created without owner (the
// module's application object stands for the owner), given the context,
// shown modally and destroyed. frmBatchJobChanges follows it.
void runMainWindow(PlugContext &context)
{
    auto window = std::make_unique<TfrmBatchJobChanges>();
    frmBatchJobChanges = window.get();
    window->setPlugContext(context);
    window->ShowModal();
}

MainWindowRunner &runnerSlot()
{
    static MainWindowRunner runner = runMainWindow;
    return runner;
}

void runExecute(const PlugExecuteRecord &record)
{
    // 1. The module's windows belong to the host's window (bound by Execute).
    applicationWindow = record.ParentWindow;

    // 2. The connection, without login prompt or time-out.
    const QString connectionString = record.ConnectionString
        ? kit::fromGbk(QByteArray(record.ConnectionString))
        : QString();
    auto connection = std::make_unique<db::Connection>(connectionString);

    // 3-4. The context of the run.
    PlugContext context;
    context.Connection = connection.get();
    context.DbKind = record.DbKind;
    context.UserId = readShortString(record.UserId, 50);
    context.UnitId = readShortString(record.UnitId, 171);
    context.SystemCode = readShortString(record.SystemCode, 8);
    context.ModuleCode = QString::fromLatin1(ModuleCodeText);
    context.ParentWindow = record.ParentWindow;

    // 5-6. The main window runs modally; the connection closes after it,
    // also when an error escapes from it.
    if (const MainWindowRunner runner = runnerSlot())
        runner(context);
}

} // namespace

quintptr ApplicationWindowHandle()
{
    return applicationWindow;
}

MainWindowRunner SetMainWindowRunner(MainWindowRunner runner)
{
    return std::exchange(runnerSlot(), std::move(runner));
}

void EnsureApplication()
{
    if (QCoreApplication::instance()) {
        // A host with an application object of its own (the stand-in host)
        // still gets the module's fonts.
        kit::installFontSubstitutions();
        return;
    }
    static int argc = 1;
    static char name[] = "RuzaRiRedAzudaZozede";
    static char *argv[] = {name, nullptr};
    // Qt's database registry must outlive the application object, whose
    // destruction at process exit cleans the registry up: statics die in
    // reverse order of creation, so the registry is created first.
    QSqlDatabase::connectionNames();
    // Kept for the life of the process: Qt cannot create a second one.
    static std::unique_ptr<QApplication> own = std::make_unique<QApplication>(argc, argv);
    kit::installFontSubstitutions();
}

extern "C" void GetPlugFlagNews(PlugFlagRecord *record)
{
    if (!record)
        return;
    writeShortString(record->ModuleCode, 50, QString::fromLatin1(ModuleCodeText));
    writeShortString(record->SystemIdentifier, 21, QString::fromLatin1(SystemIdentifierText));
}

extern "C" void Execute(PlugExecuteRecord record)
{
    EnsureApplication();
    // Every window of the run belongs to the host's window, the message of
    // a run that fails included.
    const kit::HostWindowBinding owner(record.ParentWindow);
    QString failure;
    try {
        runExecute(record);
        return;
    } catch (const std::exception &e) {
        failure = errorText(e);
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    ShowMsgBox(0, msg::text(msg::Id::CallFailed).arg(failure), 0);
}
