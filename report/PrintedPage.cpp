/*
 * Builds the page-number and signature texts of the printed sheet; the numeric pageText formats
 * both numbers and passes them to the text overload.
 */
#include "report/PrintedPage.h"

QString PrintedPage::pageText(int page, int count)
{
    return pageText(QString::number(page), QString::number(count));
}

QString PrintedPage::pageText(const QString &page, const QString &count)
{
    return QStringLiteral("第 %1 页 / 共 %2 页").arg(page, count);
}

QString PrintedPage::signatureLine()
{
    return QStringLiteral("经办人：________________　　　审核人：________________　　　日期：________________");
}
