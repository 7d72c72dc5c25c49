// Stand-in for the host's person-information add-on: records every call in
// the file named by PERSONINFO_RECORD_FILE, one argument per line, texts as
// the raw bytes received. Built a second time without its entry, as a
// library that lacks the export the module looks for.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

int calls = 0;  // survives between calls while the library stays loaded

void record(std::uintptr_t parentWindow, std::int32_t dbKind, const char *const *texts, int count)
{
    const char *path = std::getenv("PERSONINFO_RECORD_FILE");
    if (!path)
        return;
    std::FILE *f = std::fopen(path, "ab");
    if (!f)
        return;
    std::fprintf(f, "call %d\n%llu\n%ld\n", ++calls, static_cast<unsigned long long>(parentWindow),
                 static_cast<long>(dbKind));
    for (int i = 0; i < count; ++i)
        std::fprintf(f, "%s\n", texts[i]);
    std::fclose(f);
}

} // namespace

#ifndef PERSONINFO_WITHOUT_ENTRY
extern "C" __attribute__((visibility("default"))) void Execute(std::uintptr_t parentWindow, std::int32_t dbKind,
                                                              const char *connectionString, const char *systemCode,
                                                              const char *userId, const char *reserved1,
                                                              const char *reserved2, const char *unitId,
                                                              const char *personId)
{
    const char *texts[] = {connectionString, systemCode, userId, reserved1, reserved2, unitId, personId};
    record(parentWindow, dbKind, texts, 7);
}
#else
// Another name: the module must not mistake it for the entry.
extern "C" __attribute__((visibility("default"))) void execute(std::uintptr_t parentWindow, std::int32_t dbKind)
{
    record(parentWindow, dbKind, nullptr, 0);
}
#endif
