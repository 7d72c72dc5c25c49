#pragma once
// Drives the selection wizard's first page as an operator does, for the
// tests that need a batch chosen through the real window: the change reason
// 工资调标, the start date typed digit by digit, the items ticked, Next.

#include <QString>
#include <QStringList>

class TfrmBatchSelectRy;

namespace wizarddriver {

// startDigits: the start date as typed, "YYYYMMDD"; items: captions of the
// allowance items to tick. Ends on the persons' page.
void fillParametersPage(TfrmBatchSelectRy *wizard, const QString &startDigits, const QStringList &items);

} // namespace wizarddriver
