/*
 * Types a start date into the selection wizard's first page, sets the change reason and ticks
 * allowance items by caption through the real widgets, then presses Next.
 */
#include "tests/wizard/WizardDriver.h"

#include "tests/fixture/TestFixture.h"
#include "ui/Wizard.h"
#include "wizard/uBatchSelectRyFrm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

namespace wizarddriver {

void fillParametersPage(TfrmBatchSelectRy *f, const QString &startDigits, const QStringList &items)
{
    // Index 1 is set directly because the reason combo ignores keys, as the keyboard test shows.
    f->cbBdyy->setCurrentIndex(1);
    f->medtGzDate->setFocus();
    f->medtGzDate->selectAll();
    // Deleting the selection empties the masked date; home() then puts the cursor at the first
    // position, so each typed digit fills the mask in order.
    QTest::keyClick(f->medtGzDate, Qt::Key_Delete);
    f->medtGzDate->home(false);
    QTest::keyClicks(f->medtGzDate, startDigits);
    // Only the root's direct children are ticked, by exact caption; captions with no match are
    // ignored.
    QTreeWidgetItem *root = f->chkFieldTv->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        if (items.contains(root->child(i)->text(0)))
            root->child(i)->setCheckState(0, Qt::Checked);
    fixture::click(f->wz_Guid->NextButton());
}

} // namespace wizarddriver
