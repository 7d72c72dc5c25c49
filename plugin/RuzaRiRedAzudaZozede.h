#pragma once
// The library's entry unit: GetPlugFlagNews and Execute (declared with the
// host records in unNewPlugDefine.h) and the module-wide state of a run.

#include "host/PlugContext.h"

#include <QString>

#include <functional>

extern const char *const ModuleCodeText;        // "GZ0038"
extern const char *const SystemIdentifierText;  // "MORVANTEQ_SYS_1.0BETA"

// The host window handed over by the last Execute; the module's windows
// belong to it. Stays set after the run, as nothing else is kept.
quintptr ApplicationWindowHandle();

// Steps 3-6 of Execute: create the main window with the context, show it
// modally, destroy it. The main window registers itself here; tests put in
// their own to observe the context a run receives. Returns the previous one.
using MainWindowRunner = std::function<void(PlugContext &context)>;
MainWindowRunner SetMainWindowRunner(MainWindowRunner runner);

// Makes sure a Qt application object exists: the host's if it has one,
// otherwise the module's own, created once and kept for later calls.
void EnsureApplication();
