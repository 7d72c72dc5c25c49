#pragma once
// A base form laid out as the module's skinned dialogs lay theirs out: the
// caption and size given, the client area one column without margins whose
// first row is the header strip that takes the dialog's title pictures.
// The test adds the header's pictures and the rows below it.

#include "ui/uBaseFrm.h"

#include <QSize>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

class SkinnedDialogFixture
{
public:
    SkinnedDialogFixture(const QString &caption, QSize size)
    {
        form.setFormCaption(caption);
        form.resize(size);
        column = new QVBoxLayout(form.clientArea());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        header = new QWidget(form.clientArea());
        column->addWidget(header);
    }

    TfrmBase form;
    QVBoxLayout *column = nullptr;  // owned by the client area
    QWidget *header = nullptr;      // owned by the client area
};
