#pragma once
// TfrmProgress: the small borderless, non-modal progress window (a line of
// text and a bar), the progress display of the module's windows, and
// frmProgress, the module-level reference through which later steps reuse it.

#include "ui/ProgressDisplay.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace kit {

// The progress bar: flat border, bar colour RGB(164, 207, 242), percentage
// text in 12-pixel "宋体".
class TProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit TProgressBar(QWidget *parent = nullptr);
    int TotalParts() const { return m_total; }
    void setTotalParts(int total);
    int PartsComplete() const { return m_complete; }
    void setPartsComplete(int complete);
    // Whole percent shown, 0..100.
    int percent() const;
    QColor BarColor() const { return m_barColor; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_total = 0;
    int m_complete = 0;
    QColor m_barColor{164, 207, 242};
};

class TfrmProgress : public QWidget, public ProgressDisplay
{
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget *parent = nullptr);

    QLabel *lbCaption = nullptr;
    TProgressBar *rzProgressRecord = nullptr;

    // The caller's steps: caption text and counters.
    void setCaptionText(const QString &text);
    int TotalParts() const { return rzProgressRecord->TotalParts(); }
    void setTotalParts(int n) { rzProgressRecord->setTotalParts(n); }
    int PartsComplete() const { return rzProgressRecord->PartsComplete(); }
    void setPartsComplete(int n) { rzProgressRecord->setPartsComplete(n); }

    // The display's steps: raised and shown with the counters reset, the
    // caption and count of each step, hidden.
    void showProgress(int total, const QString &caption) override;
    void setProgress(int done, const QString &caption) override;
    void hideProgress() override { hide(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
};

// The module-level reference to the most recently created progress window.
extern QPointer<TfrmProgress> frmProgress;

// Creates the progress window, or reuses frmProgress and brings it to the
// front; the window is owned by the module and freed when the application
// ends. Closing it only hides it.
TfrmProgress *progressWindow();

} // namespace kit

using kit::TfrmProgress;
