#pragma once
// TfrmBase: the borderless skinned window every dialog of the module derives
// from (own title bar, frame panels, caption buttons), the skin folder chosen
// by ImageStyle.XML next to the running executable, and the skin procedures
// SkinToolbar, SkinDialog and SkinWizard.

#include "ui/Image.h"
#include "ui/Wizard.h"
#include "ui/xImageButton.h"
#include "ui/xImagePanel.h"

#include <QDialog>
#include <QLabel>

namespace kit {

// The style named by the root element's attribute "selectstyle" of
// ImageStyle.XML in the host folder (empty when absent). Throws KitError when
// the document is missing, cannot be parsed or has no root element.
QString readSelectStyle();

// SkinFolder: host folder + "Images/" + style + "/" ("Images/" itself for an
// empty style). Read afresh on every call.
QString SkinFolder();

// Loads a picture of the skin folder (a letter-case mismatch is tolerated).
TPicture loadSkinPicture(const QString &folder, const QString &fileName);

void SkinToolbar(const QString &prefix, TxImagePanel *panel);
void SkinDialog(TxImagePanel *buttonPanel, TImage *iconImage, TImage *titleImage);

// The header band of a dialog that SkinDialog dresses: a panel 65 high with
// the icon at its left and the title picture beside it, on which the tip's
// caption ("操作提示:") and its text stand in white.
struct DialogHeader
{
    QWidget *panel = nullptr;
    TImage *icon = nullptr;
    TImage *title = nullptr;
    QLabel *caption = nullptr;
    QLabel *text = nullptr;
};
DialogHeader makeDialogHeader(QWidget *parent, const QString &text);
void SkinWizard(TCustomWizard *wizard, TImage *iconImage, TImage *titleImage, int finishKind);

class TfrmBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBase(QWidget *parent = nullptr);
    ~TfrmBase() override;

    TxImagePanel *xImgFrmTop = nullptr;
    TxImagePanel *xImgFrmLeft = nullptr;
    TxImagePanel *xImgFrmRight = nullptr;
    TxImagePanel *xImgFrmButton = nullptr;
    QLabel *lbFormCaption = nullptr;
    TxImageButton *xImgClose = nullptr;
    TxImageButton *xImgMax = nullptr;
    TxImageButton *xImgMin = nullptr;

    // The area inside the frame panels where derived windows place their
    // content (it has no layout of its own; give it one).
    QWidget *clientArea() const { return m_client; }
    void setFormCaption(const QString &caption);

    // Loads the frame pictures; the first failure is reported once in the
    // application's standard error box and ends the loading.
    void LoadSkin();

    void xImgCloseClick();
    void xImgMaxClick();
    void xImgMinClick();
    bool isMaximisedByButton() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;

public slots:
    void reject() override; // closing returns 2 (Cancel)

private:
    void placeCaptionButtons();
    void clampToWorkArea();

    QWidget *m_client = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
    bool m_placed = false;
};

} // namespace kit

using kit::TfrmBase;
