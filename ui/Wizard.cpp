/*
 * Shows one page at a time from an ordered list of pages, with a bar of five navigator buttons
 * along the bottom edge. Pages and wizard point at each other: InsertPage and RemovePage set and
 * clear each page's m_wizard, while the wizard holds the list and the active page. Every page
 * switch goes through SetActivePage, which recomputes m_isLastPage and then calls
 * UpdateNavButtons; that method enables Back, Next and Finish through each button's
 * TWizardButtonSettings fix state. Clicks on Back and Next run doBack and doNext, which fire the
 * changing events (their allowChange can veto the move), step one page, and then fire the changed
 * events. Resizes of the wizard, or of its parent when the parent has no layout, re-lay the page
 * area and the navigator.
 */
#include "ui/Wizard.h"

#include <QPainter>
#include <QResizeEvent>

namespace kit {

// ---------------------------------------------------------------------------
// TWizardPage

TWizardPage::TWizardPage(QWidget *parent)
    : TxImagePanel(parent)
{
    // Pages start hidden. Only SetActivePage shows one.
    setVisible(false);
    setFocusPolicy(Qt::NoFocus);
    setBevelInner(Bevel::bvNone);
    setBevelOuter(Bevel::bvNone);
    // A page created with a parent fills that parent's rect. InsertPage later sets it to the
    // wizard's pageRect.
    if (parent)
        setGeometry(parent->rect());
}

TWizardPage::~TWizardPage()
{
    // Unlinks the page so the wizard's list keeps no pointer to a destroyed page. While the wizard
    // is being destroyed, m_wizard is already null here, so no call is made.
    if (m_wizard)
        m_wizard->RemovePage(this);
}

void TWizardPage::setWizard(TCustomWizard *wizard)
{
    // Joining the same wizard again does nothing. Leaving first hides the page and detaches it
    // from the old wizard's widget tree, before InsertPage reparents it.
    if (wizard == m_wizard)
        return;
    if (m_wizard) {
        m_wizard->RemovePage(this);
        hide();
        setParent(nullptr);
    }
    // InsertPage also makes the joined page the active one.
    if (wizard)
        wizard->InsertPage(this);
}

int TWizardPage::PageIndex() const
{
    // The list holds non-const pointers, so `this` is cast to match the element type that indexOf
    // takes.
    return m_wizard ? int(m_wizard->m_pages.indexOf(const_cast<TWizardPage *>(this))) : -1;
}

void TWizardPage::setPageIndex(int index)
{
    if (!m_wizard)
        return;
    // Valid indexes run from 0 to PageCount-1. With 3 pages, index 3 throws with "between 0 and
    // 2", and -1 throws the bounds message.
    const int last = m_wizard->PageCount() - 1;
    if (index > last)
        throw ListError(QStringLiteral("%1 is an invalid PageIndex value. PageIndex must be between 0 and %2")
                            .arg(index)
                            .arg(last));
    if (index < 0)
        throw ListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    // QList::move shifts the other pages. For example, moving from 0 to 2 turns [A,B,C] into
    // [B,C,A].
    const int from = PageIndex();
    if (from >= 0)
        m_wizard->m_pages.move(from, index);
}

// ---------------------------------------------------------------------------
// TNavigatorPanel

TNavigatorPanel::TNavigatorPanel(QWidget *parent)
    : TxImagePanel(parent)
{
    setParentColor(true);
    setFocusPolicy(Qt::NoFocus);
    setBevelInner(Bevel::bvNone);
    setBevelOuter(Bevel::bvNone);
    // The initial height of 40 matches the default m_navigatorHeight. ArrangeNavigator sets the
    // final geometry anyway.
    resize(width(), 40);
}

void TNavigatorPanel::setShowBevelLine(bool on)
{
    m_showBevelLine = on;
    update();
}

void TNavigatorPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintPanel(p);
    // Two 1-pixel rows across the top (shadow at row 0, highlight at row 1) give an etched line
    // over the image.
    if (m_showBevelLine) {
        p.fillRect(QRect(0, 0, width(), 1), sysColor(SysColor::Shadow));
        p.fillRect(QRect(0, 1, width(), 1), sysColor(SysColor::BtnHighlight));
    }
}

// ---------------------------------------------------------------------------
// TWizardButtonSettings

TWizardButtonSettings::TWizardButtonSettings(TCustomWizard *wizard)
    : m_wizard(wizard)
{
}

// Like the caption, show-caption and fix-state setters, this does nothing for an equal value.
// Otherwise it re-applies the button's caption state and makes the wizard re-evaluate which
// buttons are enabled.
void TWizardButtonSettings::setButton(TNavigatorButton *button)
{
    if (button == m_button)
        return;
    m_button = button;
    ApplySettings();
}

void TWizardButtonSettings::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    ApplySettings();
}

void TWizardButtonSettings::setShowCaption(bool on)
{
    if (on == m_showCaption)
        return;
    m_showCaption = on;
    ApplySettings();
}

void TWizardButtonSettings::setEnableFixState(TButtonEnableFixState s)
{
    if (s == m_fixState)
        return;
    m_fixState = s;
    ApplySettings();
}

// There is no equality guard here. The button is resized at its current height, and the navigator
// is re-laid because every button position depends on the widths.
void TWizardButtonSettings::setWidth(int width)
{
    m_width = width;
    if (m_button)
        m_button->resize(width, m_button->height());
    if (m_wizard)
        m_wizard->ArrangeNavigator();
}

void TWizardButtonSettings::ApplyEnabled(bool value)
{
    if (!m_button)
        return;
    // Only tefsSysAuto follows the value the wizard computed. tefsDisabled and tefsEnabled pin the
    // button whatever page is active.
    switch (m_fixState) {
    case tefsSysAuto: m_button->setEnabled(value); break;
    case tefsDisabled: m_button->setEnabled(false); break;
    case tefsEnabled: m_button->setEnabled(true); break;
    }
}

// UpdateNavButtons returns early during wizard construction until all five settings exist.
void TWizardButtonSettings::ApplySettings()
{
    if (m_button) {
        m_button->setShowCaption(m_showCaption);
        m_button->setCaption(m_caption);
    }
    if (m_wizard)
        m_wizard->UpdateNavButtons();
}

// ---------------------------------------------------------------------------
// TCustomWizard

TCustomWizard::TCustomWizard(QWidget *parent)
    : QWidget(parent)
{
    installFontSubstitutions();
    // Aligned to the whole client area of the parent (where no layout of the
    // parent places it otherwise).
    if (parent) {
        // The filter lets eventFilter keep the wizard sized to its parent on later parent resizes.
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    m_helpLeftAlign = true;
    m_space = 12;
    m_space2 = 5;
    m_isLastPage = false;

    // The navigator must exist before the buttons, which are created as its children.
    m_navigator = new TNavigatorPanel(this);
    m_navigator->setObjectName(QStringLiteral("NavigatorPanel"));

    // Index order Help, Cancel, Back, Next, Finish matches the HelpButton()…FinishButton()
    // accessors and the WizardButton enum. Help is 34 wide and the others 100, all 26 high.
    // NavBtnHeight reads the Help button's height.
    static const char *const names[5] = {"HelpButton", "CancelButton", "BackButton", "NextButton", "FinishButton"};
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = new TNavigatorButton(m_navigator);
        m_buttons[i]->setObjectName(QLatin1String(names[i]));
        m_buttons[i]->resize(i == 0 ? 34 : 100, 26);
    }
    // Help, Cancel and Finish only forward to the user callbacks, if set. Back and Next run the
    // page-moving logic in doBack and doNext.
    m_buttons[0]->OnClick = [this](TxImageButton *) {
        if (OnHelpClick)
            OnHelpClick(this);
    };
    m_buttons[1]->OnClick = [this](TxImageButton *) {
        if (OnCancelClick)
            OnCancelClick(this);
    };
    m_buttons[2]->OnClick = [this](TxImageButton *) { doBack(); };
    m_buttons[3]->OnClick = [this](TxImageButton *) { doNext(); };
    m_buttons[4]->OnClick = [this](TxImageButton *) {
        if (OnFinishClick)
            OnFinishClick(this);
    };

    // Captions are indexed like the buttons: entry i goes to m_buttons[i].
    static const char *const captions[5] = {"？", "取消(&C)", "< 上一步(&B)", "下一步(&N) >", "完成(&F)"};
    // Reserving 5 keeps the vector from reallocating, so the pointers returned by the BtnSettings*
    // accessors stay valid.
    m_settings.reserve(5);
    // All five entries are created before any setter runs. Each setter reaches UpdateNavButtons,
    // which indexes m_settings[2..4] and skips its work while the size is under 5.
    for (int i = 0; i < 5; ++i)
        m_settings.emplace_back(this);
    for (int i = 0; i < 5; ++i) {
        TWizardButtonSettings &s = m_settings[size_t(i)];
        s.setButton(m_buttons[i]);
        s.setShowCaption(true);
        s.setWidth(m_buttons[i]->width());
        s.setCaption(QString::fromUtf8(captions[i]));
    }
    // The style, color and transparency are pushed to every button, not just stored.
    setNavBtnNormalStyle(true);
    UpdateNavButtons();
    setNavBtnNormalColor(sysColor(SysColor::BtnFace));
    setNavBtnTransparent(false);
    // Places the navigator at the bottom before any resize event arrives.
    layoutChildren();
}

TCustomWizard::~TCustomWizard()
{
    // m_destroying stops RemovePage from choosing a new active page. Clearing each page's
    // back-pointer means the page destructors, run later as children are deleted, make no call
    // into this half-destroyed wizard.
    m_destroying = true;
    for (TWizardPage *page : std::as_const(m_pages))
        page->m_wizard = nullptr;
    m_pages.clear();
    m_active = nullptr;
}

int TCustomWizard::ActivePageIndex() const
{
    return m_active ? int(m_pages.indexOf(m_active)) : -1;
}

void TCustomWizard::setActivePageIndex(int index)
{
    // Any out-of-range index, including -1, deactivates: the active page is hidden and no page is
    // shown.
    if (index >= 0 && index < PageCount())
        SetActivePage(m_pages[index]);
    else
        SetActivePage(nullptr);
}

void TCustomWizard::SetActivePage(TWizardPage *page)
{
    // A page not in the list is ignored. Choosing the current page again does nothing, so it is
    // neither re-shown nor refocused. A null page passes when a page is active.
    if ((page && !m_pages.contains(page)) || page == m_active)
        return;
    if (m_active)
        m_active->hide();
    m_active = page;
    if (page) {
        // The page is sized to the current page area before it is shown.
        page->setGeometry(pageRect());
        page->show();
        page->raise();
        // The navigator is raised again so the raised page never covers the bar.
        m_navigator->raise();
        // Focus to the page's first focusable control.
        QWidget *w = page->nextInFocusChain();
        for (int guard = 0; w && w != page && guard < 10000; ++guard, w = w->nextInFocusChain()) {
            if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
                && w->isVisibleTo(page)) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    // For example, with 3 pages and active index 2 this is true. With no pages, or no active page,
    // it is false.
    m_isLastPage = PageCount() > 0 && ActivePageIndex() == PageCount() - 1;
    UpdateNavButtons();
}

void TCustomWizard::InsertPage(TWizardPage *page)
{
    // Null and duplicate pages are ignored.
    if (!page || m_pages.contains(page))
        return;
    m_pages.append(page);
    page->m_wizard = this;
    if (page->parentWidget() != this)
        page->setParent(this);
    page->setGeometry(pageRect());
    // The page is hidden first so that only SetActivePage shows it.
    page->hide();
    // Each inserted page becomes active, so after several inserts the last one is showing.
    SetActivePage(page);
}

void TCustomWizard::RemovePage(TWizardPage *page)
{
    if (!page || !m_pages.contains(page))
        return;
    // The back-pointer is cleared first, so the page's own destructor makes no call back here.
    page->m_wizard = nullptr;
    m_pages.removeAll(page);
    if (m_destroying)
        return;
    // Removing the active page falls back to the first remaining page. If none remain, only the
    // buttons are refreshed. Removing an inactive page changes nothing else.
    if (page == m_active) {
        m_active = nullptr;
        m_isLastPage = false;
        if (!m_pages.isEmpty())
            SetActivePage(m_pages.first());
        else
            UpdateNavButtons();
    }
}

// The first page that is, or contains, the control becomes active. A control on no page is
// ignored.
void TCustomWizard::ShowControl(QWidget *control)
{
    for (TWizardPage *page : std::as_const(m_pages)) {
        if (page == control || page->isAncestorOf(control)) {
            SetActivePage(page);
            return;
        }
    }
}

void TCustomWizard::UpdateNavButtons()
{
    if (m_settings.size() < 5)
        return; // still being created
    const int a = ActivePageIndex(), n = PageCount();
    // Back is enabled only when an active page follows the first one. With no active page, a is -1
    // and Back is disabled.
    m_settings[2].ApplyEnabled(a > 0 && a < n);
    // Next and Finish are exclusive, both subject to their fix states. The last page enables
    // Finish; any other state, including no active page, enables Next.
    if (m_isLastPage) {
        m_settings[3].ApplyEnabled(false);
        m_settings[4].ApplyEnabled(true);
    } else {
        m_settings[3].ApplyEnabled(true);
        m_settings[4].ApplyEnabled(false);
    }
    for (TNavigatorButton *b : m_buttons)
        if (b)
            b->update();
}

void TCustomWizard::ArrangeNavigator()
{
    // Finish is created last, so its presence means all buttons exist.
    if (!m_navigator || !m_buttons[4])
        return;
    // The navigator lies along the bottom edge (also before the first resize
    // event of a hidden wizard).
    const QRect bar(0, height() - m_navigatorHeight, width(), m_navigatorHeight);
    if (m_navigator->geometry() != bar)
        m_navigator->setGeometry(bar);
    const int nh = m_navigatorHeight, bh = NavBtnHeight();
    // With the default bar height 40 and button height 26: margin = (40-26)/2-1 = 6 and top =
    // 40-26-6 = 8.
    const int margin = (nh - bh) / 2 - 1;
    const int cw = m_navigator->width(), ch = m_navigator->height();
    const int top = ch - bh - margin;
    TNavigatorButton *help = HelpButton(), *cancel = CancelButton(), *back = BackButton(), *next = NextButton(),
                     *finish = FinishButton();
    // Buttons are laid right to left. Finish sits at the right edge less the margin, then Next
    // m_space before it, Back m_space2 before Next, and Cancel m_space before Back. With width 500
    // and defaults: 394, 282, 177, 65.
    const int finishLeft = cw - finish->width() - margin;
    const int nextLeft = finishLeft - next->width() - m_space;
    const int backLeft = nextLeft - back->width() - m_space2;
    const int cancelLeft = backLeft - cancel->width() - m_space;
    finish->move(finishLeft, top);
    next->move(nextLeft, top);
    back->move(backLeft, top);
    cancel->move(cancelLeft, top);
    // Help is placed at the left margin, or left of Cancel. When Help is not visible, its top is
    // the navigator height, below the bar's visible area.
    const int helpLeft = m_helpLeftAlign ? margin : cancelLeft - help->width() - m_space;
    help->move(helpLeft, m_helpVisible ? top : m_navigator->height());
}

QRect TCustomWizard::pageRect() const
{
    // The height is clamped to 0 when the wizard is shorter than the navigator.
    return QRect(0, 0, width(), qMax(0, height() - m_navigatorHeight));
}

void TCustomWizard::layoutChildren()
{
    const QRect pr = pageRect();
    for (TWizardPage *page : std::as_const(m_pages))
        page->setGeometry(pr);
    ArrangeNavigator();
}

void TCustomWizard::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutChildren();
}

bool TCustomWizard::eventFilter(QObject *watched, QEvent *event)
{
    // The wizard follows the parent only when the parent has no layout. The base result is
    // returned, so the event is not consumed.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !parentWidget()->layout())
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TCustomWizard::setNavigatorHeight(int h)
{
    if (h == m_navigatorHeight)
        return;
    m_navigatorHeight = h;
    layoutChildren();
}

void TCustomWizard::setNavHelpBtnVisible(bool on)
{
    if (on == m_helpVisible)
        return;
    m_helpVisible = on;
    // Changes both the Help button's visibility and its vertical position in ArrangeNavigator.
    HelpButton()->setVisible(on);
    ArrangeNavigator();
}

void TCustomWizard::setNavHelpBtntLefAlign(bool on)
{
    if (on == m_helpLeftAlign)
        return;
    m_helpLeftAlign = on;
    ArrangeNavigator();
}

void TCustomWizard::setNavBtnHeight(int h)
{
    // There is no equality guard. Every button gets the same height and keeps its own width.
    for (TNavigatorButton *b : m_buttons)
        b->resize(b->width(), h);
    ArrangeNavigator();
}

void TCustomWizard::setNavBtnSpace(int s)
{
    if (s == m_space)
        return;
    m_space = s;
    ArrangeNavigator();
}

void TCustomWizard::setNavBtnSpace2(int s)
{
    if (s == m_space2)
        return;
    m_space2 = s;
    ArrangeNavigator();
}

void TCustomWizard::setNavBtnNormalStyle(bool on)
{
    m_normalStyle = on;
    for (TNavigatorButton *b : m_buttons)
        b->setNormalButtonStyle(on);
}

void TCustomWizard::setNavBtnNormalColor(const QColor &c)
{
    m_normalColor = c;
    for (TNavigatorButton *b : m_buttons)
        b->setNormalButtonColor(c);
}

void TCustomWizard::setNavBtnTransparent(bool on)
{
    m_transparent = on;
    for (TNavigatorButton *b : m_buttons)
        b->setTransparent(on);
}

// cur is the active index. next is the neighbour in the move direction when it is in range;
// otherwise next equals cur and nextName stays empty. For example, with 3 pages and active index
// 2, Next gives next = 2. With no active page (cur -1), Next gives next = 0.
TCustomWizard::MoveArgs TCustomWizard::moveArgs(TPageChangeType type) const
{
    MoveArgs a;
    a.cur = ActivePageIndex();
    a.curName = m_active ? m_active->objectName() : QString();
    const int neighbour = type == pctNext ? a.cur + 1 : a.cur - 1;
    if (neighbour >= 0 && neighbour < PageCount() && neighbour != a.cur) {
        a.next = neighbour;
        a.nextName = m_pages[neighbour]->objectName();
    } else {
        a.next = a.cur;
    }
    return a;
}

void TCustomWizard::doNext()
{
    // On the last page, Next acts as Finish, and no page events fire.
    if (m_isLastPage) {
        if (OnFinishClick)
            OnFinishClick(this);
        return;
    }
    bool allow = true;
    const int c = ActivePageIndex();
    MoveArgs a = moveArgs(pctNext);
    if (OnPageChanging)
        OnPageChanging(this, pctNext, a.cur, a.next, a.curName, a.nextName, allow);
    // The arguments are rebuilt after each handler because a handler may already have changed the
    // active page.
    a = moveArgs(pctNext);
    if (OnPageNextChanging)
        OnPageNextChanging(this, pctNext, a.cur, a.next, a.curName, a.nextName, allow);
    // A veto stops here unless a handler has already moved forward itself. For example, c = 1 and
    // a handler activates page 2 with allow false: there is no further step, but the changed
    // events still fire.
    if (!allow && ActivePageIndex() <= c)
        return;
    if (allow) {
        // Steps from the active index as it stands after the handlers. On the last page there is
        // no move, but the changed events still fire.
        const int n = ActivePageIndex() + 1;
        if (n < PageCount())
            SetActivePage(m_pages[n]);
    }
    // After a move, the arguments describe the new position: cur is the new page and next is the
    // one after it.
    a = moveArgs(pctNext);
    if (OnPageChanged)
        OnPageChanged(this, pctNext, a.cur, a.next, a.curName, a.nextName);
    a = moveArgs(pctNext);
    if (OnPageNextChange)
        OnPageNextChange(this, pctNext, a.cur, a.next, a.curName, a.nextName);
}

void TCustomWizard::doBack()
{
    bool allow = true;
    const int c = ActivePageIndex();
    MoveArgs a = moveArgs(pctBack);
    if (OnPageChanging)
        OnPageChanging(this, pctBack, a.cur, a.next, a.curName, a.nextName, allow);
    a = moveArgs(pctBack);
    if (OnPageBackChanging)
        OnPageBackChanging(this, pctBack, a.cur, a.next, a.curName, a.nextName, allow);
    // A veto stops here unless a handler has already moved backward itself.
    if (!allow && !(ActivePageIndex() < c))
        return;
    if (allow) {
        const int p = ActivePageIndex() - 1;
        if (p >= 0)
            SetActivePage(m_pages[p]);
    }
    a = moveArgs(pctBack);
    if (OnPageChanged)
        OnPageChanged(this, pctBack, a.cur, a.next, a.curName, a.nextName);
    a = moveArgs(pctBack);
    if (OnPageBackChange)
        OnPageBackChange(this, pctBack, a.cur, a.next, a.curName, a.nextName);
}

} // namespace kit
