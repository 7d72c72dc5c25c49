#pragma once
// PrintedPage: what every page of the review sheet carries, whoever prints
// it: the paper it is meant for, the heading, the page numbers at its foot and
// the line for the signatures. The module's own print and the exported
// workbook's page set-up both take them from here, so that a sheet comes out
// of the printer the same way from either; it needs no window.

#include <QString>

class PrintedPage
{
public:
    enum class Paper { A4, A3 };
    // The paper the preview starts with; the exported workbook asks for it
    // too, so that both come out of the same printer tray.
    static Paper defaultPaper() { return Paper::A4; }

    // "第 n 页 / 共 m 页"
    static QString pageText(int page, int count);
    // The same with the page and the count given as texts: the workbook's
    // footer has them filled in by the spreadsheet program's fields.
    static QString pageText(const QString &page, const QString &count);
    // The heading of the title block.
    static QString heading() { return QStringLiteral("津补贴批量变动明细表"); }
    // The line for the signatures.
    static QString signatureLine();
};
