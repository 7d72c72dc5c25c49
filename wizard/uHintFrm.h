#pragma once
// TfrmHint: the notice that lists the persons refused while moving all
// candidates, one line each.

#include "ui/uBaseFrm.h"

#include <QStringList>

class QLabel;
class QPlainTextEdit;

class TfrmHint : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmHint(QWidget *parent = nullptr);

    // Fills the memo from the last line to the first: the refusal list is
    // gathered from the bottom of the candidate grid upwards.
    void ShowLines(const QStringList &lines);

    void FormShow();
    void xImgNoClick();

    QWidget *RzPanel1 = nullptr;
    kit::TImage *imgIco = nullptr;
    kit::TImage *imgTitle = nullptr;
    QLabel *lblHint = nullptr;
    QLabel *lblText = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    kit::TxImagePanel *xImagePanel1 = nullptr;
    kit::TxImageButton *xImgNo = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_shown = false;
};
