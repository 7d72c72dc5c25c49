#pragma once
// The module's one message call, ShowMsgBox, and its window TfrmMsg: a
// modal message box that sizes itself to its text (measured in GBK bytes),
// with information, error and question kinds.

#include "ui/Image.h"
#include "ui/KitCommon.h"
#include "ui/xImageButton.h"

#include <QDialog>

#include <functional>

namespace kit {

enum TMsgKind : quint8 { mkInformation = 0, mkError = 1, mkQuestion = 2, mkQuestionCancel = 3 };

// The working values of one message (recomputed by every call).
struct MsgMetrics
{
    int MsgFontSize = 0;     // the label font's size in points
    int MsgMaxWidth = 0;     // pixels
    int MsgCharsPerLine = 0; // bytes
};

// Point size of a pixel-sized font at the screen's resolution, rounded to
// nearest with halves away from zero (11 for 14 pixels at 96 dpi).
int msgFontPointSize(int pixelSize, double dpi);

// MeasureMsgText: the widest line's GBK byte length times the font size,
// capped at two thirds of the work-area width ((width div 3) * 2).
MsgMetrics MeasureMsgText(const QString &text, int msgFontSize, int workAreaWidth);

// WrapMsgText: breaks lines after MsgCharsPerLine GBK bytes (see the kit's
// notes: CR ends a line and swallows the character after it; a lone LF is an
// ordinary character; a blank text gives the empty text).
QString WrapMsgText(const QString &text, int msgCharsPerLine);

class MsgLabel;

class TfrmMsg : public QDialog
{
    Q_OBJECT
public:
    TfrmMsg(quint8 kind, const QString &text, qint32 defaultButton, QWidget *parent = nullptr);
    ~TfrmMsg() override;

    quint8 MsgKind() const { return m_kind; }
    qint32 DefaultButton() const { return m_defaultButton; }
    const MsgMetrics &metrics() const { return m_metrics; }

    // The label's text as the window set it (CR LF line breaks, the added
    // empty lines included).
    QString labelText() const;
    QRect labelGeometry() const;
    // The outer window size the window arranged itself to (title bar and
    // frame included), and the frame it assumed.
    QSize outerSize() const { return m_outer; }
    QMargins frameMarginsUsed() const { return m_margins; }

    // The click handlers of the three buttons.
    void btnOkClick();
    void btnNoClick();
    void btnCancelClick();

    QWidget *pRight = nullptr;
    TImage *RzBackground1 = nullptr;
    TImage *imgInformation = nullptr;
    TImage *imgError = nullptr;
    TImage *imgQuestion = nullptr;
    TxImageButton *btnOk = nullptr;
    TxImageButton *btnNo = nullptr;
    TxImageButton *btnCancel = nullptr;

public slots:
    void reject() override; // the close box: result 2 (Cancel)

protected:
    void showEvent(QShowEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void moveEvent(QMoveEvent *) override;
    bool event(QEvent *e) override;

private:
    void ArrangeMsgWindow();
    // Arranges again and re-centres when the frame the platform reports
    // differs from the one the window was arranged for.
    void syncToFrame();
    void centre();
    QMargins currentFrameMargins() const;
    TxImageButton *makeButton(const QString &name, const QString &caption);

    quint8 m_kind;
    qint32 m_defaultButton;
    MsgMetrics m_metrics;
    QString m_wrapped;
    MsgLabel *m_label = nullptr;
    QSize m_outer;
    QMargins m_margins;
};

// ShowMsgBox seam: with a handler installed, ShowMsgBox hands kind, text and
// default button to it and returns its answer, without a window or a modal
// loop. Returns the previous handler; an empty handler removes it.
using MsgBoxHandler = std::function<qint32(quint8 kind, const QString &text, qint32 defaultButton)>;
MsgBoxHandler setMsgBoxHandler(MsgBoxHandler handler);

// Shows the message modally and returns the modal result: 1 OK, 2 Cancel,
// 6 Yes, 7 No. Without an application object (and without a handler) the
// message goes to standard error and the result is that of the default
// button of an information box (1), or 2 (Cancel) for a question.
qint32 ShowMsgBox(quint8 kind, const QString &text, qint32 defaultButton = 0);

} // namespace kit

using kit::ShowMsgBox;
using kit::TfrmMsg;
