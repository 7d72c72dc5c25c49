/*
 * Holds every operator-facing message as an Entry of id, stable key and text in one static list,
 * and looks texts up by id. all() hands out the list itself, so a caller walking it, such as the
 * manual check, sees the entries in list order. text() first tries the position equal to the id's
 * enum value and falls back to a search. The list keeps the enum's order, so the direct hit is the
 * usual case.
 */
#include "ui/Messages.h"

#include <algorithm>

namespace msg {

const std::vector<Entry> &all()
{
    // A function-local static, built once on the first call to all() or text() and kept until the
    // program exits. The keys are string literals, so their pointers stay valid for as long as the
    // list does. The places %1, %2, ... in a text are filled by the caller with arg(), so changing
    // the places a text has means changing the calls that fill them.
    static const std::vector<Entry> entries = {
        {Id::StartDateMissing, "start-date-missing", QStringLiteral("请输入起薪时间!")},
        {Id::StartDateInvalid, "start-date-invalid", QStringLiteral("输入的起薪时间有误,请重新输入!")},
        {Id::StartDateTooEarly, "start-date-too-early", QStringLiteral("起薪时间不允许小于\"2006-07-01\"")},
        {Id::NoItems, "no-items", QStringLiteral("请选择需要批量维护的津补贴指标!")},
        {Id::NoPersons, "no-persons", QStringLiteral("请选中需要作此业务的人员!")},
        {Id::PersonNotFound, "person-not-found", QStringLiteral("未找到符合条件的人员！")},
        {Id::NoCandidateChosen, "no-candidate-chosen", QStringLiteral("请选中一个备选人员！")},
        {Id::NoSelectedChosen, "no-selected-chosen", QStringLiteral("请选中一个已选人员！")},
        {Id::RefusedSameReason, "refused-same-reason",
         QStringLiteral("所选人员在执行时间【%1】，已存在同一变动原因且终审已通过的津补贴数据，不允许在该功能模块作该时间的此业务！")},
        {Id::RefusedLaterFinal, "refused-later-final",
         QStringLiteral("所选人员在执行时间【%1】后，存在终审且通过的津补贴数据，不允许在该功能模块作该时间的此业务！")},
        {Id::RefusedListTitle, "refused-list-title", QStringLiteral("下列人员不允许作当前业务")},
        {Id::RefusedLineSameReason, "refused-line-same-reason",
         QStringLiteral("人员【%1】,在执行时间【%2】，已存在同一变动原因且终审已通过的津补贴数据，不允许在该功能模块作该时间的此业务！")},
        {Id::RefusedLineLaterFinal, "refused-line-later-final",
         QStringLiteral("人员【%1】,在执行时间【%2】后，存在终审且通过的津补贴数据，不允许在该功能模块作该时间的此业务！")},
        {Id::NotWholeNumber, "not-whole-number", QStringLiteral("“%1”对应“%2”的值“%3”不是整数，请重新输入！")},
        {Id::NoValues, "no-values", QStringLiteral("请输入“津补贴职级对应指标”的“值”！")},
        {Id::SaveSucceeded, "save-succeeded", QStringLiteral("保存成功！")},
        {Id::SaveFailed, "save-failed", QStringLiteral("保存失败，请重试！")},
        {Id::NotANumber, "not-a-number", QStringLiteral("%1的值“%2”不是数字")},
        {Id::KeyTaken, "key-taken", QStringLiteral("新记录的编号 %1 已被人员 %2 的记录（%3）占用")},
        {Id::RelinkFailed, "relink-failed", QStringLiteral("后续记录的关联更新失败：%1")},
        {Id::CurrentFlagsFailed, "current-flags-failed", QStringLiteral("当前记录标志的更新失败：%1")},
        {Id::FindNoField, "find-no-field", QStringLiteral("请选择指标！")},
        {Id::FindNotFound, "find-not-found", QStringLiteral("未查找到！")},
        {Id::FindIntegerInvalid, "find-integer-invalid", QStringLiteral("整数不合法！")},
        {Id::FindDecimalInvalid, "find-decimal-invalid", QStringLiteral("小数不合法！")},
        {Id::FindDateInvalid, "find-date-invalid", QStringLiteral("日期不合法！")},
        {Id::ExportSucceeded, "export-succeeded", QStringLiteral("导出成功！")},
        {Id::FileCannotWrite, "file-cannot-write", QStringLiteral("无法写入文件“%1”：%2")},
        {Id::FolderCannotWrite, "folder-cannot-write", QStringLiteral("无法在文件夹“%1”中写入文件：%2")},
        {Id::FileWriteFailed, "file-write-failed", QStringLiteral("写入文件“%1”失败：%2")},
        {Id::FileCannotReplace, "file-cannot-replace", QStringLiteral("无法将文件保存为“%1”：%2")},
        {Id::CauseNoSpace, "cause-no-space", QStringLiteral("磁盘空间不足")},
        {Id::CauseTooLarge, "cause-too-large", QStringLiteral("文件超出了允许的大小")},
        {Id::CauseNoPermission, "cause-no-permission", QStringLiteral("没有写入权限")},
        {Id::CauseReadOnlyDisk, "cause-read-only-disk", QStringLiteral("文件夹所在的磁盘只读")},
        {Id::CauseNoFolder, "cause-no-folder", QStringLiteral("文件夹不存在")},
        {Id::CauseNotAFolder, "cause-not-a-folder", QStringLiteral("路径中有一项不是文件夹")},
        {Id::CauseIsAFolder, "cause-is-a-folder", QStringLiteral("该名称是一个文件夹")},
        {Id::CauseFileBusy, "cause-file-busy", QStringLiteral("文件正被其他程序使用")},
        {Id::PrintCannotStart, "print-cannot-start", QStringLiteral("无法开始打印：打印机或文件不可用")},
        {Id::PrintCannotAddPage, "print-cannot-add-page", QStringLiteral("无法开始新的一页：打印机或文件不可用")},
        {Id::UndoConfirm, "undo-confirm", QStringLiteral("确定要撤销所选批次吗？可撤销 %1 人，不能撤销 %2 人")},
        {Id::UndoSucceeded, "undo-succeeded", QStringLiteral("撤销成功！已撤销 %1 人")},
        {Id::UndoSucceededWithRefusals, "undo-succeeded-with-refusals",
         QStringLiteral("撤销成功！已撤销 %1 人，%2 人不能撤销")},
        {Id::UndoFailed, "undo-failed", QStringLiteral("撤销失败，请重试！")},
        {Id::UndoEntryMissing, "undo-entry-missing", QStringLiteral("批次记录 %1 不存在")},
        {Id::UndoEntryUndone, "undo-entry-undone", QStringLiteral("批次记录 %1 已于 %2 由 %3 撤销，不能再次撤销")},
        {Id::UndoRecordGone, "undo-record-gone", QStringLiteral("本批次写入的津补贴记录（%1）已不存在，不能撤销")},
        {Id::UndoRecordChanged, "undo-record-changed",
         QStringLiteral("本批次写入的津补贴记录（%1）此后已被修改（版本 %2，现为 %3），不能撤销")},
        {Id::UndoRecordStateChanged, "undo-record-state-changed",
         QStringLiteral("本批次写入的津补贴记录（%1）此后已送审或审核（审核状态 %2），不能撤销")},
        {Id::UndoLaterFinal, "undo-later-final",
         QStringLiteral("该人员在执行时间【%1】后存在终审且通过的津补贴数据，不能撤销")},
        {Id::HelpPageMissing, "help-page-missing",
         QStringLiteral("未找到本模块的帮助页面“%1”，请确认帮助文件已随模块一同安装。")},
        {Id::HelpPageRefused, "help-page-refused",
         QStringLiteral("无法用浏览器打开帮助页面“%1”，请在文件管理器中直接打开该文件。")},
        {Id::CallFailed, "call-failed", QStringLiteral("调用失败，错误信息：%1")},
    };
    // A reference to the single list; callers share it and never get a copy from here.
    return entries;
}

QString text(Id id)
{
    // Calling all() here makes sure the list is built before it is indexed.
    const std::vector<Entry> &entries = all();
    // The list holds the ids in their order; the search guards a list
    // edited out of order.
    const std::size_t i = std::size_t(id);
    // Example: Id::NoItems has the value 3, and entries[3] is its entry, so the lookup costs one
    // comparison. The bounds check stops an id whose value lies past the end of a shorter list
    // from indexing out of range.
    if (i < entries.size() && entries[i].id == id)
        return entries[i].text;
    // A linear search; if an id appears twice, the first entry wins.
    const auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry &e) { return e.id == id; });
    // An id with no entry gives an empty QString, so the caller shows an empty message and nothing
    // throws.
    return it == entries.end() ? QString() : it->text;
}

} // namespace msg
