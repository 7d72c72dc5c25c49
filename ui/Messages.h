#pragma once
// The texts of every message the module shows an operator, in one list: the
// message calls of the wizard, the main window, the find dialog, the outputs,
// 批次记录, the help button and the module's entry take their texts from here, and the
// module's manual is checked against the same list, so that no message
// reaches an operator without its explanation in the manual. A text holds
// %1, %2, ... where the call fills in a name, a date, a path or a cause.

#include <QString>

#include <vector>

namespace msg {

enum class Id {
    // The wizard's parameters page.
    StartDateMissing,
    StartDateInvalid,
    StartDateTooEarly,
    NoItems,
    // The wizard's persons page.
    NoPersons,
    PersonNotFound,
    NoCandidateChosen,
    NoSelectedChosen,
    RefusedSameReason,
    RefusedLaterFinal,
    RefusedListTitle,
    RefusedLineSameReason,
    RefusedLineLaterFinal,
    // The wizard's values page.
    NotWholeNumber,
    NoValues,
    // 保存 and what it reports.
    SaveSucceeded,
    SaveFailed,
    NotANumber,
    KeyTaken,
    RelinkFailed,
    CurrentFlagsFailed,
    // 查找.
    FindNoField,
    FindNotFound,
    FindIntegerInvalid,
    FindDecimalInvalid,
    FindDateInvalid,
    // 导出 and 打印.
    ExportSucceeded,
    FileCannotWrite,
    FolderCannotWrite,
    FileWriteFailed,
    FileCannotReplace,
    CauseNoSpace,
    CauseTooLarge,
    CauseNoPermission,
    CauseReadOnlyDisk,
    CauseNoFolder,
    CauseNotAFolder,
    CauseIsAFolder,
    CauseFileBusy,
    PrintCannotStart,
    PrintCannotAddPage,
    // 批次记录 and its 撤销.
    UndoConfirm,
    UndoSucceeded,
    UndoSucceededWithRefusals,
    UndoFailed,
    UndoEntryMissing,
    UndoEntryUndone,
    UndoRecordGone,
    UndoRecordChanged,
    UndoRecordStateChanged,
    UndoLaterFinal,
    // 帮助.
    HelpPageMissing,
    HelpPageRefused,
    // The module's entry.
    CallFailed,
};

struct Entry
{
    Id id;
    // A name that stays when the text changes: the anchor of the message's
    // entry in the manual.
    const char *key;
    QString text;
};

// The text of a message, its places still to be filled in with arg().
QString text(Id id);

// Every message, in the order of the list above.
const std::vector<Entry> &all();

} // namespace msg
