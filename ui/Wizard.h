#pragma once
// The wizard control: one page at a time out of an ordered list of pages,
// with a navigator bar of five image buttons (Help, Cancel, Back, Next,
// Finish) along its bottom edge, and events before and after every move.

#include "ui/xImageButton.h"
#include "ui/xImagePanel.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace kit {

class TCustomWizard;

enum TPageChangeType { pctBack = 0, pctNext = 1 };
enum TButtonEnableFixState { tefsEnabled = 0, tefsDisabled = 1, tefsSysAuto = 2 };

using TPageChangingEvent = std::function<void(TCustomWizard *sender, TPageChangeType type, int curPageIndex,
                                              int nextPageIndex, const QString &curPageName,
                                              const QString &nextPageName, bool &allowChange)>;
using TPageChangedEvent = std::function<void(TCustomWizard *sender, TPageChangeType type, int curPageIndex,
                                             int nextPageIndex, const QString &curPageName,
                                             const QString &nextPageName)>;
using TWizardNotifyEvent = std::function<void(TCustomWizard *sender)>;

// A page: an image panel, created hidden and filling the wizard's page area.
// Its object name is its component name.
class TWizardPage : public TxImagePanel
{
    Q_OBJECT
public:
    explicit TWizardPage(QWidget *parent = nullptr);
    ~TWizardPage() override;

    TCustomWizard *Wizard() const { return m_wizard; }
    // Joins a wizard (InsertPage) or leaves it (RemovePage); nullptr leaves.
    void setWizard(TCustomWizard *wizard);

    QStringList Notes() const { return m_notes; }
    void setNotes(const QStringList &notes) { m_notes = notes; }

    // Position in the wizard's pages, -1 without wizard. Setting a value above
    // the last index raises ListError.
    int PageIndex() const;
    void setPageIndex(int index);

private:
    friend class TCustomWizard;
    TCustomWizard *m_wizard = nullptr;
    QStringList m_notes;
};

// The navigator bar: an image panel with a two-line bevel along its top.
class TNavigatorPanel : public TxImagePanel
{
    Q_OBJECT
public:
    explicit TNavigatorPanel(QWidget *parent = nullptr);
    bool ShowBevelLine() const { return m_showBevelLine; }
    void setShowBevelLine(bool on);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_showBevelLine = true;
};

// A navigator button: an image button without behaviour of its own.
class TNavigatorButton : public TxImageButton
{
    Q_OBJECT
public:
    using TxImageButton::TxImageButton;
};

// The settings of one navigator button.
class TWizardButtonSettings
{
public:
    explicit TWizardButtonSettings(TCustomWizard *wizard);

    TNavigatorButton *Button() const { return m_button; }
    void setButton(TNavigatorButton *button);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    bool ShowCaption() const { return m_showCaption; }
    void setShowCaption(bool on);
    TButtonEnableFixState EnableFixState() const { return m_fixState; }
    void setEnableFixState(TButtonEnableFixState s);
    int Width() const { return m_width; }
    void setWidth(int width);

    // Enables the button by the fix state (nothing without a button).
    void ApplyEnabled(bool value);
    void ApplySettings();

private:
    TCustomWizard *m_wizard;
    TNavigatorButton *m_button = nullptr;
    QString m_caption;
    bool m_showCaption = false;
    TButtonEnableFixState m_fixState = tefsSysAuto;
    int m_width = 100;
};

enum class WizardButton { Help, Cancel, Back, Next, Finish };

class TCustomWizard : public QWidget
{
    Q_OBJECT
public:
    explicit TCustomWizard(QWidget *parent = nullptr);
    ~TCustomWizard() override;

    const QList<TWizardPage *> &Pages() const { return m_pages; }
    int PageCount() const { return int(m_pages.size()); }
    TWizardPage *ActivePage() const { return m_active; }
    void SetActivePage(TWizardPage *page);
    void setActivePage(TWizardPage *page) { SetActivePage(page); }
    int ActivePageIndex() const;
    void setActivePageIndex(int index);
    bool IsLastPage() const { return m_isLastPage; }

    void InsertPage(TWizardPage *page);
    void RemovePage(TWizardPage *page);
    // Brings the page holding `control` into view (focus moved to a control
    // on a hidden page).
    void ShowControl(QWidget *control);

    TNavigatorPanel *NavigatorPanel() const { return m_navigator; }
    TNavigatorButton *HelpButton() const { return m_buttons[0]; }
    TNavigatorButton *CancelButton() const { return m_buttons[1]; }
    TNavigatorButton *BackButton() const { return m_buttons[2]; }
    TNavigatorButton *NextButton() const { return m_buttons[3]; }
    TNavigatorButton *FinishButton() const { return m_buttons[4]; }
    TNavigatorButton *button(WizardButton b) const { return m_buttons[int(b)]; }

    TWizardButtonSettings *BtnSettingsHelp() { return &m_settings[0]; }
    TWizardButtonSettings *BtnSettingsCancel() { return &m_settings[1]; }
    TWizardButtonSettings *BtnSettingsBack() { return &m_settings[2]; }
    TWizardButtonSettings *BtnSettingsNext() { return &m_settings[3]; }
    TWizardButtonSettings *BtnSettingsFinish() { return &m_settings[4]; }
    TWizardButtonSettings *settings(WizardButton b) { return &m_settings[int(b)]; }

    // Button pictures (BtnHelpPicUp ... BtnFinishPicDisable).
    const TPicture &buttonPicture(WizardButton b, PicState s) const { return m_buttons[int(b)]->picture(s); }
    void setButtonPicture(WizardButton b, PicState s, const TPicture &pic) { m_buttons[int(b)]->setPicture(s, pic); }

    int NavigatorHeight() const { return m_navigatorHeight; }
    void setNavigatorHeight(int h);
    QColor NavigatorColor() const { return m_navigator->Color(); }
    void setNavigatorColor(const QColor &c) { m_navigator->setColor(c); }
    bool NavHelpBtnVisible() const { return m_helpVisible; }
    void setNavHelpBtnVisible(bool on);
    bool NavHelpBtntLefAlign() const { return m_helpLeftAlign; }
    void setNavHelpBtntLefAlign(bool on);
    int NavBtnHeight() const { return HelpButton()->height(); }
    void setNavBtnHeight(int h);
    int NavBtnSpace() const { return m_space; }
    void setNavBtnSpace(int s);
    int NavBtnSpace2() const { return m_space2; }
    void setNavBtnSpace2(int s);
    bool NavBtnNormalStyle() const { return m_normalStyle; }
    void setNavBtnNormalStyle(bool on);
    QColor NavBtnNormalColor() const { return m_normalColor; }
    void setNavBtnNormalColor(const QColor &c);
    bool NavBtnTransparent() const { return m_transparent; }
    void setNavBtnTransparent(bool on);
    bool NavTopBevelVisible() const { return m_navigator->ShowBevelLine(); }
    void setNavTopBevelVisible(bool on) { m_navigator->setShowBevelLine(on); }
    const TPicture &NavImage() const { return m_navigator->Image(); }
    void setNavImage(const TPicture &p) { m_navigator->setImage(p); }
    ImageStyle NavImageStyle() const { return m_navigator->imageStyle(); }
    void setNavImageStyle(ImageStyle s) { m_navigator->setImageStyle(s); }
    bool NavShowImage() const { return m_navigator->ShowImage(); }
    void setNavShowImage(bool on) { m_navigator->setShowImage(on); }

    void UpdateNavButtons();
    void ArrangeNavigator();

    // The page area above the navigator.
    QRect pageRect() const;

    TWizardNotifyEvent OnHelpClick, OnCancelClick, OnFinishClick;
    TPageChangingEvent OnPageChanging, OnPageBackChanging, OnPageNextChanging;
    TPageChangedEvent OnPageChanged, OnPageBackChange, OnPageNextChange;

protected:
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void doNext();
    void doBack();

private:
    struct MoveArgs {
        int cur = -1;
        int next = -1;
        QString curName;
        QString nextName;
    };
    friend class TWizardPage;
    MoveArgs moveArgs(TPageChangeType type) const;
    void layoutChildren();

    QList<TWizardPage *> m_pages;
    TWizardPage *m_active = nullptr;
    bool m_isLastPage = false;
    TNavigatorPanel *m_navigator = nullptr;
    TNavigatorButton *m_buttons[5] = {};
    std::vector<TWizardButtonSettings> m_settings;
    int m_navigatorHeight = 40;
    bool m_helpVisible = true;
    bool m_helpLeftAlign = true;
    int m_space = 12;
    int m_space2 = 5;
    bool m_normalStyle = true;
    QColor m_normalColor;
    bool m_transparent = false;
    bool m_destroying = false;
};

class TWizard : public TCustomWizard
{
    Q_OBJECT
public:
    using TCustomWizard::TCustomWizard;
    // Does exactly what a click on the Next button does.
    void ClickNext() { doNext(); }
};

} // namespace kit

using kit::TCustomWizard;
using kit::TNavigatorButton;
using kit::TNavigatorPanel;
using kit::TWizard;
using kit::TWizardButtonSettings;
using kit::TWizardPage;
