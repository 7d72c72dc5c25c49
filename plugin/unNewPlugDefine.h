#pragma once
// The records exchanged with the host at the library's two entries. Their
// byte layouts are the host's contract: the flag record is written in memory
// the host owns, the execute record arrives by value.
//
// Strings are length-prefixed: one byte holding the number of bytes, then
// the bytes in the host's code page (GBK), no terminator.

#include <cstddef>
#include <cstdint>

#include <QString>

struct PlugFlagRecord {
    unsigned char ModuleCode[51];        // capacity 50
    unsigned char SystemIdentifier[22];  // the host's record may be longer; only these are written
};
static_assert(offsetof(PlugFlagRecord, ModuleCode) == 0);
static_assert(offsetof(PlugFlagRecord, SystemIdentifier) == 51);

// 32-bit builds: 244 bytes, ParentWindow 0 (4), DbKind 4 (2), padding 6 (2),
// ConnectionString 8 (4), UserId 12 (51), SystemCode 63 (9), UnitId 72 (172).
// 64-bit builds widen the two pointer-sized fields to 8 bytes and keep the
// order: ParentWindow 0 (8), DbKind 8 (2), padding 10 (6), ConnectionString
// 16 (8), UserId 24 (51), SystemCode 75 (9), UnitId 84 (172); 256 bytes.
struct PlugExecuteRecord {
    std::uintptr_t ParentWindow;   // the host's window (an X11 window id), or 0
    std::uint16_t DbKind;          // 1 = SQL Server, 2 = Access/Jet database file
    std::uint8_t Padding[sizeof(void *) - 2];
    const char *ConnectionString;  // zero-terminated, host code page
    unsigned char UserId[51];      // capacity 50
    unsigned char SystemCode[9];   // capacity 8
    unsigned char UnitId[172];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PlugExecuteRecord) == 244);
static_assert(offsetof(PlugExecuteRecord, DbKind) == 4);
static_assert(offsetof(PlugExecuteRecord, ConnectionString) == 8);
static_assert(offsetof(PlugExecuteRecord, UserId) == 12);
static_assert(offsetof(PlugExecuteRecord, SystemCode) == 63);
static_assert(offsetof(PlugExecuteRecord, UnitId) == 72);
#else
static_assert(sizeof(PlugExecuteRecord) == 256);
static_assert(offsetof(PlugExecuteRecord, DbKind) == 8);
static_assert(offsetof(PlugExecuteRecord, ConnectionString) == 16);
static_assert(offsetof(PlugExecuteRecord, UserId) == 24);
static_assert(offsetof(PlugExecuteRecord, SystemCode) == 75);
static_assert(offsetof(PlugExecuteRecord, UnitId) == 84);
#endif

// Reading and writing the length-prefixed strings (GBK on the wire). Reading
// takes at most `capacity` bytes whatever the length byte says.
QString readShortString(const unsigned char *field, int capacity);
void writeShortString(unsigned char *field, int capacity, const QString &text);

// The entries, as the host finds them by name.
extern "C" {
__attribute__((visibility("default"))) void GetPlugFlagNews(PlugFlagRecord *record);
__attribute__((visibility("default"))) void Execute(PlugExecuteRecord record);
}
