// Wizard control: pages and the active page, enabling of Back/Next/Finish,
// EnableFixState, the Next/Back/Finish event order, refusal, ClickNext,
// navigator layout, PageIndex, destroying the active page, SkinWizard.
#include "tests/ui/SkinFolderFixture.h"
#include "tests/ui/SkinnedDialogFixture.h"

#include "ui/uBaseFrm.h"
#include "ui/Wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kit;

namespace {

// Collects one formatted line per wizard event, so a test can compare the whole event sequence
// with a QStringList.
struct Recorder
{
    QStringList log;

    void attach(TWizard &w)
    {
        // Each factory returns a handler that tags its lines with the given name. The captured
        // pointer refers to a string literal, which lives for the whole run.
        auto changing = [this](const char *name) {
            return [this, name](TCustomWizard *, TPageChangeType t, int c, int n, const QString &cn, const QString &nn,
                                bool &) {
                // The two-argument arg() fills %5 and %6 at once, so an empty page name leaves a
                // trailing comma, as in "Changed(1,2,2,WizardPage3,)". The allow flag is never
                // touched, so the recorder never refuses a change.
                log << QStringLiteral("%1(%2,%3,%4,%5,%6)").arg(QLatin1String(name)).arg(int(t)).arg(c).arg(n).arg(cn, nn);
            };
        };
        auto changed = [this](const char *name) {
            return [this, name](TCustomWizard *, TPageChangeType t, int c, int n, const QString &cn, const QString &nn) {
                log << QStringLiteral("%1(%2,%3,%4,%5,%6)").arg(QLatin1String(name)).arg(int(t)).arg(c).arg(n).arg(cn, nn);
            };
        };
        // The general and direction-specific handlers are separate members, so a test can replace
        // one and keep logging from the others.
        w.OnPageChanging = changing("Changing");
        w.OnPageNextChanging = changing("NextChanging");
        w.OnPageBackChanging = changing("BackChanging");
        w.OnPageChanged = changed("Changed");
        w.OnPageNextChange = changed("NextChange");
        w.OnPageBackChange = changed("BackChange");
        w.OnFinishClick = [this](TCustomWizard *) { log << QStringLiteral("Finish"); };
        w.OnCancelClick = [this](TCustomWizard *) { log << QStringLiteral("Cancel"); };
        w.OnHelpClick = [this](TCustomWizard *) { log << QStringLiteral("Help"); };
    }
};

// Each page is parented to the wizard and then registered with setWizard. As lastAddedIsActive
// shows, every page added this way becomes the active page.
TWizardPage *addPage(TWizard &w, const QString &name)
{
    auto *p = new TWizardPage(&w);
    p->setObjectName(name);
    p->setWizard(&w);
    return p;
}

} // namespace

class tst_Wizard : public QObject
{
    Q_OBJECT

    QWidget host;
    TWizard *wizard = nullptr;
    // These pointers are owned by the wizard's widget tree. After a test deletes a page, its entry
    // dangles until the next init overwrites it.
    TWizardPage *pages[3] = {};
    Recorder rec;

private slots:
    void init();
    void cleanup();
    void newWizard();
    void lastAddedIsActive();
    void firstPageEnabling();
    void nextWithoutHandlers();
    void nextEventsInOrder();
    void clickNextOnLastPageFinishes();
    void refusalKeepsPage();
    void secondHandlerSeesFirstsAnswer();
    void handlerMovesItself();
    void backEvents();
    void otherButtons();
    void enableFixState();
    void activePageIndexOutOfRange();
    void pageIndex();
    void destroyingActivePage();
    void pageLeavesWizard();
    void navigatorLayout();
    void fillsItsParent();
    void settingsApplyCaption();
    void showControlBringsPage();
    void skinWizardFinishKinds();
    void skinWizardStopsSilently();
    void threePageScreenshot();
};

// Every test gets a new wizard with three pages, WizardPage1 to WizardPage3, with the first one
// active.
void tst_Wizard::init()
{
    // Clearing the override makes the skin functions use the default host folder.
    setHostFolderOverride(QString());
    host.resize(600, 400);
    wizard = new TWizard(&host);
    for (int i = 0; i < 3; ++i)
        pages[i] = addPage(*wizard, QStringLiteral("WizardPage%1").arg(i + 1));
    wizard->setActivePageIndex(0);
    // The recorder is reset and attached only after setActivePageIndex(0), so page changes made
    // during setup never appear in rec.log.
    rec = Recorder();
    rec.attach(*wizard);
}

void tst_Wizard::cleanup()
{
    // Deleting the wizard also deletes any pages still parented to it.
    delete wizard;
    wizard = nullptr;
    // This reset stops the temporary folder set in skinWizardStopsSilently from reaching later
    // tests.
    setHostFolderOverride(QString());
}

void tst_Wizard::newWizard()
{
    TWizard w;
    QCOMPARE(w.PageCount(), 0);
    // With no pages, the active index is -1, yet Next stays enabled while Back and Finish are not.
    QCOMPARE(w.ActivePageIndex(), -1);
    QVERIFY(!w.BackButton()->isEnabled());
    QVERIFY(w.NextButton()->isEnabled());
    QVERIFY(!w.FinishButton()->isEnabled());
    QVERIFY(w.HelpButton()->isEnabled());
    QVERIFY(w.CancelButton()->isEnabled());
    // Help is narrower than the 100-wide navigation buttons. navigatorLayout relies on these
    // sizes.
    QCOMPARE(w.HelpButton()->size(), QSize(34, 26));
    QCOMPARE(w.NextButton()->size(), QSize(100, 26));
    QCOMPARE(w.BtnSettingsHelp()->Caption(), QStringLiteral("？"));
    QCOMPARE(w.BtnSettingsCancel()->Caption(), QStringLiteral("取消(&C)"));
    QCOMPARE(w.BtnSettingsBack()->Caption(), QStringLiteral("< 上一步(&B)"));
    QCOMPARE(w.BtnSettingsNext()->Caption(), QStringLiteral("下一步(&N) >"));
    QCOMPARE(w.BtnSettingsFinish()->Caption(), QStringLiteral("完成(&F)"));
    QCOMPARE(w.NextButton()->Caption(), QStringLiteral("下一步(&N) >"));
    QVERIFY(w.BtnSettingsNext()->ShowCaption());
    QCOMPARE(w.BtnSettingsHelp()->Width(), 34);
    QCOMPARE(w.BtnSettingsFinish()->Width(), 100);
    // tefsSysAuto leaves enabling to the wizard's per-page rule, which enableFixState overrides.
    QCOMPARE(w.BtnSettingsBack()->EnableFixState(), tefsSysAuto);
    QVERIFY(w.NavBtnNormalStyle());
    QVERIFY(w.NextButton()->NormalButtonStyle());
    QVERIFY(!w.NavBtnTransparent());
    QCOMPARE(w.NavigatorHeight(), 40);
    QCOMPARE(w.NavBtnHeight(), 26);
    QCOMPARE(w.NavBtnSpace(), 12);
    QCOMPARE(w.NavBtnSpace2(), 5);
    QVERIFY(w.NavHelpBtntLefAlign());
    QVERIFY(w.NavTopBevelVisible());
    QVERIFY(!w.IsLastPage());
}

void tst_Wizard::lastAddedIsActive()
{
    TWizard w;
    auto *a = addPage(w, QStringLiteral("A"));
    QCOMPARE(w.ActivePage(), a);
    auto *b = addPage(w, QStringLiteral("B"));
    QCOMPARE(w.ActivePage(), b);
    QVERIFY(w.IsLastPage());
    // Only the active page is visible inside the wizard.
    QVERIFY(!a->isVisibleTo(&w));
    QVERIFY(b->isVisibleTo(&w));
    QCOMPARE(b->PageIndex(), 1);
}

void tst_Wizard::firstPageEnabling()
{
    QVERIFY(!wizard->BackButton()->isEnabled());
    QVERIFY(wizard->NextButton()->isEnabled());
    QVERIFY(!wizard->FinishButton()->isEnabled());
    // On the first of three pages Back is off, Next is on, Finish is off, and the wizard is not on
    // its last page.
    QVERIFY(!wizard->IsLastPage());
}

void tst_Wizard::nextWithoutHandlers()
{
    TWizard w;
    TWizardPage *p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = addPage(w, QStringLiteral("P%1").arg(i));
    w.setActivePageIndex(0);
    QStringList seen;
    // With no Changing handlers the move goes ahead. The Changed event reports type 1 with current
    // 1 and new 2, meaning the page now shown and the one after it.
    w.OnPageChanged = [&](TCustomWizard *, TPageChangeType t, int c, int n, const QString &cn, const QString &nn) {
        seen << QStringLiteral("%1 %2 %3 %4 %5").arg(int(t)).arg(c).arg(n).arg(cn, nn);
    };
    w.NextButton()->click();
    QCOMPARE(w.ActivePage(), p[1]);
    QCOMPARE(seen, QStringList{QStringLiteral("1 1 2 P1 P2")});
}

void tst_Wizard::nextEventsInOrder()
{
    wizard->NextButton()->click();
    // The Changing events carry the move about to happen (0 to 1). The Changed events carry the
    // page now shown and its successor (1, 2). Each general event comes before its Next-specific
    // one.
    QCOMPARE(rec.log, (QStringList{
                          QStringLiteral("Changing(1,0,1,WizardPage1,WizardPage2)"),
                          QStringLiteral("NextChanging(1,0,1,WizardPage1,WizardPage2)"),
                          QStringLiteral("Changed(1,1,2,WizardPage2,WizardPage3)"),
                          QStringLiteral("NextChange(1,1,2,WizardPage2,WizardPage3)"),
                      }));
    QVERIFY(wizard->BackButton()->isEnabled());
    rec.log.clear();
    wizard->NextButton()->click();
    QVERIFY(wizard->IsLastPage());
    QVERIFY(!wizard->NextButton()->isEnabled());
    QVERIFY(wizard->FinishButton()->isEnabled());
    // On the last page there is no successor: the new index repeats 2 and its name is empty.
    QCOMPARE(rec.log.at(2), QStringLiteral("Changed(1,2,2,WizardPage3,)"));
    QCOMPARE(rec.log.at(3), QStringLiteral("NextChange(1,2,2,WizardPage3,)"));
}

void tst_Wizard::clickNextOnLastPageFinishes()
{
    // ClickNext on the last page fires only OnFinishClick. No changing events occur and the page
    // stays at 2.
    wizard->setActivePageIndex(2);
    rec.log.clear();
    wizard->ClickNext();
    QCOMPARE(rec.log, QStringList{QStringLiteral("Finish")});
    QCOMPARE(wizard->ActivePageIndex(), 2);
}

void tst_Wizard::refusalKeepsPage()
{
    // Setting allow to false in the Next handler stops the move there. No Changed or NextChange
    // line follows.
    wizard->OnPageNextChanging = [this](TCustomWizard *, TPageChangeType, int, int, const QString &,
                                        const QString &, bool &allow) {
        rec.log << QStringLiteral("refuse");
        allow = false;
    };
    wizard->ClickNext();
    QCOMPARE(wizard->ActivePageIndex(), 0);
    QCOMPARE(rec.log, (QStringList{QStringLiteral("Changing(1,0,1,WizardPage1,WizardPage2)"),
                                   QStringLiteral("refuse")}));
}

void tst_Wizard::secondHandlerSeesFirstsAnswer()
{
    // The general handler refuses first, and the Next handler then receives the same flag already
    // set to false.
    wizard->OnPageChanging = [](TCustomWizard *, TPageChangeType, int, int, const QString &, const QString &,
                                bool &allow) { allow = false; };
    bool seen = true;
    wizard->OnPageNextChanging = [&](TCustomWizard *, TPageChangeType, int, int, const QString &, const QString &,
                                     bool &allow) { seen = allow; };
    wizard->ClickNext();
    QVERIFY(!seen);
    QCOMPARE(wizard->ActivePageIndex(), 0);
}

void tst_Wizard::handlerMovesItself()
{
    // Refuses, but selects a later page itself: no further move, but the
    // changed events come for the page now shown.
    wizard->OnPageNextChanging = [this](TCustomWizard *, TPageChangeType, int, int, const QString &,
                                        const QString &, bool &allow) {
        // After refusing, the handler selects page 3 itself. The wizard makes no further move, but
        // it still reports the Changed events for page 3.
        allow = false;
        wizard->setActivePageIndex(2);
    };
    wizard->ClickNext();
    QCOMPARE(wizard->ActivePageIndex(), 2);
    // mid(1) skips the Changing line. The replaced Next handler logs nothing.
    QCOMPARE(rec.log.mid(1), (QStringList{QStringLiteral("Changed(1,2,2,WizardPage3,)"),
                                          QStringLiteral("NextChange(1,2,2,WizardPage3,)")}));
}

void tst_Wizard::backEvents()
{
    wizard->setActivePageIndex(1);
    rec.log.clear();
    // Back uses type 0. In the Changed events the new index is the page before the shown one. At
    // the first page that repeats 0 with an empty name.
    wizard->BackButton()->click();
    QCOMPARE(wizard->ActivePageIndex(), 0);
    QCOMPARE(rec.log, (QStringList{
                          QStringLiteral("Changing(0,1,0,WizardPage2,WizardPage1)"),
                          QStringLiteral("BackChanging(0,1,0,WizardPage2,WizardPage1)"),
                          QStringLiteral("Changed(0,0,0,WizardPage1,)"),
                          QStringLiteral("BackChange(0,0,0,WizardPage1,)"),
                      }));
}

void tst_Wizard::otherButtons()
{
    // Help and Cancel fire from page 0, and Finish is clicked on the last page. None of the three
    // changes the active page.
    wizard->HelpButton()->click();
    wizard->CancelButton()->click();
    wizard->setActivePageIndex(2);
    wizard->FinishButton()->click();
    QCOMPARE(rec.log, (QStringList{QStringLiteral("Help"), QStringLiteral("Cancel"), QStringLiteral("Finish")}));
    QCOMPARE(wizard->ActivePageIndex(), 2);
}

void tst_Wizard::enableFixState()
{
    // The fixed states win over the per-page rule on every page: Next stays disabled and Finish
    // stays enabled.
    wizard->BtnSettingsNext()->setEnableFixState(tefsDisabled);
    wizard->BtnSettingsFinish()->setEnableFixState(tefsEnabled);
    for (int i = 0; i < 3; ++i) {
        wizard->setActivePageIndex(i);
        QVERIFY(!wizard->NextButton()->isEnabled());
        QVERIFY(wizard->FinishButton()->isEnabled());
    }
    // Help and Cancel are never passed through the rule.
    wizard->BtnSettingsCancel()->setEnableFixState(tefsDisabled);
    wizard->setActivePageIndex(0);
    QVERIFY(wizard->CancelButton()->isEnabled());
}

void tst_Wizard::activePageIndexOutOfRange()
{
    // Index 7 is past the three pages. The wizard then has no active page and reports -1.
    wizard->setActivePageIndex(7);
    QCOMPARE(wizard->ActivePage(), nullptr);
    QCOMPARE(wizard->ActivePageIndex(), -1);
    QVERIFY(!wizard->IsLastPage());
    wizard->setActivePageIndex(-1);
    QCOMPARE(wizard->ActivePage(), nullptr);
    // A page of another wizard is ignored.
    TWizard other;
    auto *foreign = addPage(other, QStringLiteral("X"));
    wizard->setActivePageIndex(1);
    // A page registered with another wizard is ignored, and page 1 stays active.
    wizard->SetActivePage(foreign);
    QCOMPARE(wizard->ActivePageIndex(), 1);
}

void tst_Wizard::pageIndex()
{
    QCOMPARE(pages[2]->PageIndex(), 2);
    // Moving page 3 to the front shifts the others up one, so pages[0] now reports index 1.
    pages[2]->setPageIndex(0);
    QCOMPARE(wizard->Pages().first(), pages[2]);
    QCOMPARE(pages[0]->PageIndex(), 1);
    try {
        // Valid indices run from 0 to PageCount - 1. With three pages, 3 throws a ListError whose
        // message gives that range.
        pages[0]->setPageIndex(3);
        QFAIL("no list error");
    } catch (const ListError &e) {
        QCOMPARE(e.message(), QStringLiteral("3 is an invalid PageIndex value. PageIndex must be between 0 and 2"));
    }
    TWizardPage loose;
    // A page with no wizard reports -1.
    QCOMPARE(loose.PageIndex(), -1);
}

void tst_Wizard::destroyingActivePage()
{
    wizard->setActivePageIndex(1);
    // Deleting the active page 1 makes page 0 active. Deleting page 0 next leaves pages[2] as the
    // only page and active. Deleting that one empties the wizard.
    delete pages[1];
    QCOMPARE(wizard->PageCount(), 2);
    QCOMPARE(wizard->ActivePage(), pages[0]);
    wizard->setActivePageIndex(0);
    delete pages[0];
    QCOMPARE(wizard->ActivePage(), pages[2]);
    QVERIFY(wizard->IsLastPage());
    delete pages[2];
    QCOMPARE(wizard->ActivePage(), nullptr);
    QCOMPARE(wizard->PageCount(), 0);
}

void tst_Wizard::pageLeavesWizard()
{
    // setWizard(nullptr) takes the active page out of the list, and pages[1] becomes active. The
    // page object still exists and is deleted here by hand.
    pages[0]->setWizard(nullptr);
    QCOMPARE(wizard->PageCount(), 2);
    QCOMPARE(wizard->ActivePage(), pages[1]);
    QCOMPARE(pages[0]->Wizard(), nullptr);
    delete pages[0];
}

void tst_Wizard::navigatorLayout()
{
    TWizard w;
    w.resize(600, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Defaults NH 40, BH 26: margin 6.
    const int top = 40 - 26 - 6;
    QCOMPARE(w.FinishButton()->geometry(), QRect(600 - 100 - 6, top, 100, 26));
    QCOMPARE(w.NextButton()->x(), w.FinishButton()->x() - 100 - 12);
    QCOMPARE(w.BackButton()->x(), w.NextButton()->x() - 100 - 5);
    QCOMPARE(w.CancelButton()->x(), w.BackButton()->x() - 100 - 12);
    QCOMPARE(w.HelpButton()->pos(), QPoint(6, top));
    // The navigator spans the bottom 40 pixels, starting at 400 - 40 = 360.
    QCOMPARE(w.NavigatorPanel()->geometry(), QRect(0, 360, 600, 40));
    w.setNavHelpBtntLefAlign(false);
    // With right alignment, Help sits 12 pixels left of Cancel: 165 - 34 - 12 = 119.
    QCOMPARE(w.HelpButton()->x(), w.CancelButton()->x() - 34 - 12);
    // The selection wizard's values: NH 45, BH 35, margin 4; Help hidden
    // below the visible area, the others keep their places.
    w.setNavigatorHeight(45);
    w.setNavBtnHeight(35);
    QCOMPARE(w.NextButton()->height(), 35);
    const QRect finish = w.FinishButton()->geometry();
    // With the new sizes, Finish is at y 45 - 35 - 4 = 6 and x 600 - 100 - 4 = 496.
    QCOMPARE(finish.y(), 45 - 35 - 4);
    QCOMPARE(finish.x(), 600 - 100 - 4);
    w.setNavHelpBtnVisible(false);
    // A hidden Help button is moved to y 45, the navigator height, just below its visible area.
    // The other buttons keep their places.
    QCOMPARE(w.HelpButton()->y(), 45);
    QCOMPARE(w.FinishButton()->geometry(), finish);
    // Width through the settings.
    w.BtnSettingsFinish()->setWidth(72);
    QCOMPARE(w.FinishButton()->width(), 72);
    // A width set through the settings reaches the button: 72 wide at x 600 - 72 - 4 = 524.
    QCOMPARE(w.FinishButton()->x(), 600 - 72 - 4);
}

void tst_Wizard::fillsItsParent()
{
    QWidget parent;
    parent.resize(500, 300);
    TWizard w(&parent);
    // The wizard takes its parent's full rect as soon as it is built, and follows later resizes.
    // QTRY_COMPARE allows for the resize arriving through events.
    QCOMPARE(w.geometry(), QRect(0, 0, 500, 300));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    parent.resize(640, 420);
    QTRY_COMPARE(w.geometry(), QRect(0, 0, 640, 420));
    // After the resize the navigator sits at 420 - 40 = 380, and a new page fills the 640 x 380
    // above it.
    QCOMPARE(w.NavigatorPanel()->geometry(), QRect(0, 380, 640, 40));
    auto *page = addPage(w, QStringLiteral("P"));
    QCOMPARE(page->geometry(), QRect(0, 0, 640, 380));
}

void tst_Wizard::settingsApplyCaption()
{
    wizard->BtnSettingsNext()->setCaption(QStringLiteral("继续"));
    // Caption and ShowCaption set on the settings object are copied to the button.
    QCOMPARE(wizard->NextButton()->Caption(), QStringLiteral("继续"));
    wizard->BtnSettingsNext()->setShowCaption(false);
    QVERIFY(!wizard->NextButton()->ShowCaption());
}

void tst_Wizard::showControlBringsPage()
{
    auto *edit = new QLineEdit(pages[2]);
    // ShowControl on a widget inside page 3 makes that page active.
    wizard->ShowControl(edit);
    QCOMPARE(wizard->ActivePage(), pages[2]);
}

void tst_Wizard::skinWizardFinishKinds()
{
    // Kinds 1, 2 and 3 give Finish a picture, while kind 0 leaves it empty. Every other check
    // holds for all four kinds.
    for (int kind : {1, 2, 3, 0}) {
        TWizard w;
        QWidget header;
        // The icon lives in a header widget and the title has no parent. The header, icon and
        // title all end up 63 high.
        auto *icon = new TImage(&header);
        TImage title;
        SkinWizard(&w, icon, &title, kind);
        QCOMPARE(header.height(), 63);
        QCOMPARE(icon->size(), QSize(65, 63));
        QCOMPARE(title.height(), 63);
        QVERIFY(!w.NavImage().isEmpty());
        QVERIFY(!w.HelpButton()->PictureUp().isEmpty());
        // Help gets no disabled picture, while Cancel does.
        QVERIFY(w.HelpButton()->PictureDisable().isEmpty());
        QVERIFY(!w.CancelButton()->PictureDisable().isEmpty());
        QCOMPARE(w.NextButton()->width(), 72);
        // The width settings and the buttons both become 72, and the Next and Finish captions are
        // hidden.
        QCOMPARE(w.BtnSettingsHelp()->Width(), 72);
        QVERIFY(!w.NextButton()->ShowCaption());
        QVERIFY(!w.FinishButton()->ShowCaption());
        QCOMPARE(w.FinishButton()->width(), 72);
        QCOMPARE(w.FinishButton()->PictureUp().isEmpty(), kind == 0);
    }
    // Finish, Import and Export pictures differ.
    TWizard a, b;
    // Null icon and title images are accepted.
    SkinWizard(&a, nullptr, nullptr, 1);
    SkinWizard(&b, nullptr, nullptr, 2);
    // Kinds 1 and 2 load different Finish pictures.
    QVERIFY(!(a.FinishButton()->PictureUp() == b.FinishButton()->PictureUp()));
}

void tst_Wizard::skinWizardStopsSilently()
{
    // A copy of the Default skin whose style document selects "Default". One of its Back pictures
    // is removed.
    SkinFolderFixture skin(QStringLiteral("Default"), "<ImageStyle selectstyle=\"Default\"/>");
    QVERIFY(skin.remove(QStringLiteral("wiz_Back_down.bmp")));
    setHostFolderOverride(skin.hostFolder());
    TWizard w;
    SkinWizard(&w, nullptr, nullptr, 1);
    // Loading stops at the missing file. Pictures loaded before it, Cancel disabled and Back hot,
    // are set. Back down and Next up stay empty, and Next keeps its default width of 100.
    QVERIFY(!w.CancelButton()->PictureDisable().isEmpty());
    QVERIFY(!w.BackButton()->PictureHot().isEmpty());
    QVERIFY(w.BackButton()->PictureDown().isEmpty());
    QVERIFY(w.NextButton()->PictureUp().isEmpty());
    QCOMPARE(w.NextButton()->width(), 100);
}

void tst_Wizard::threePageScreenshot()
{
    // A wizard set up as the participant selection wizard is: on a base
    // form, with header pictures, navigator 45 high, buttons 35 high,
    // Help hidden, skinned with FinishKind 1.
    SkinnedDialogFixture dialog(QStringLiteral("选择业务人员"), QSize(800, 538));
    // The fixture supplies the base form, its header and a column layout in the client area.
    TfrmBase &form = dialog.form;
    QWidget *header = dialog.header;
    auto *img1 = new TImage(header);
    auto *img3 = new TImage(header);
    img3->setStretch(true);
    auto *lbl3 = new QLabel(QStringLiteral("操作提示:"), img3);
    lbl3->setFont(songTiFont(16, true));
    auto *lbl9 = new QLabel(img3);
    lbl9->setFont(songTiFont(12));
    lbl9->setWordWrap(true);
    for (QLabel *l : {lbl3, lbl9}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
    }
    lbl3->move(10, 10);
    lbl3->adjustSize();
    // lbl9 shows the active page's notes and is updated by the OnPageChanged handler below.
    lbl9->setGeometry(10, 34, 526, 24);
    auto *w = new TWizard(form.clientArea());
    dialog.column->addWidget(w, 1);
    const QStringList notes = {QStringLiteral("第一步：选择变动原因、起薪时间和需要调整的津补贴项目。"),
                               QStringLiteral("第二步：从候选人员中选择本次调整的人员。"),
                               QStringLiteral("第三步：录入各津贴享受职级对应的指标值。")};
    TWizardPage *p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = new TWizardPage(w);
        p[i]->setObjectName(QStringLiteral("WizardPage%1").arg(i + 1));
        p[i]->setNotes({notes[i]});
        p[i]->setColor(Qt::white);
        p[i]->setWizard(w);
    }
    // Page 1: the parameters column.
    auto *grid = new QGridLayout(p[0]);
    grid->setContentsMargins(40, 24, 40, 16);
    auto red = [](const QString &t) {
        auto *l = new QLabel(t);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, QColor(200, 0, 0));
        l->setPalette(pal);
        return l;
    };
    auto *reason = new QComboBox;
    reason->addItems({QStringLiteral("地方津补贴改革"), QStringLiteral("工资调标"), QStringLiteral("手工添加")});
    grid->addWidget(red(QStringLiteral("变动原因：")), 0, 0);
    grid->addWidget(reason, 0, 1);
    grid->addWidget(red(QStringLiteral("起薪时间：")), 1, 0);
    grid->addWidget(new QLineEdit(QStringLiteral("2010-07-01")), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("变动依据：")), 2, 0);
    grid->addWidget(new QLineEdit, 2, 1);
    grid->addWidget(red(QStringLiteral("调整的津补贴项目：")), 3, 0, Qt::AlignTop);
    auto *tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    auto *root = new QTreeWidgetItem(tree, {QStringLiteral("津补贴项目")});
    for (const char *item : {"岗位津贴", "生活性补贴", "工作性津贴", "特殊岗位津贴"}) {
        auto *child = new QTreeWidgetItem(root, {QString::fromUtf8(item)});
        child->setCheckState(0, Qt::Unchecked);
    }
    root->setExpanded(true);
    grid->addWidget(tree, 3, 1);
    // Page 2: candidates and selected persons with the moving buttons.
    auto personGrid = [](const QStringList &names, int first) {
        // Person IDs append first + row to "52000000". For example, row 0 with first 101 gives
        // 52000000101.
        auto *t = new QTableWidget(int(names.size()), 3);
        t->setHorizontalHeaderLabels({QStringLiteral("工作部门"), QStringLiteral("姓    名"), QStringLiteral("人员ID")});
        for (int r = 0; r < names.size(); ++r) {
            t->setItem(r, 0, new QTableWidgetItem(r % 2 ? QStringLiteral("财务科") : QStringLiteral("人事科")));
            t->setItem(r, 1, new QTableWidgetItem(names[r]));
            t->setItem(r, 2, new QTableWidgetItem(QStringLiteral("52000000%1").arg(r + first)));
        }
        t->verticalHeader()->hide();
        t->horizontalHeader()->setStretchLastSection(true);
        return t;
    };
    auto *row = new QHBoxLayout(p[1]);
    row->setContentsMargins(16, 16, 16, 16);
    row->addWidget(personGrid({QStringLiteral("王建国"), QStringLiteral("李秀英"), QStringLiteral("张伟"),
                               QStringLiteral("刘洋"), QStringLiteral("陈静")}, 101), 1);
    auto *moves = new QWidget;
    moves->setFixedWidth(70);
    const char *arrows[4] = {">", ">>", "<", "<<"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new TxImageButton(moves);
        b->setNormalButtonStyle(true);
        b->setCaption(QLatin1String(arrows[i]));
        // The four move buttons stack 40 pixels apart, at y 90, 130, 170 and 210.
        b->setGeometry(10, 90 + i * 40, 50, 28);
    }
    row->addWidget(moves);
    row->addWidget(personGrid({QStringLiteral("赵敏"), QStringLiteral("孙丽")}, 117), 1);
    // Page 3: the value grid, one row per allowance grade.
    auto *values = new QTableWidget(3, 3);
    values->setHorizontalHeaderLabels({QStringLiteral("津贴享受职级"), QStringLiteral("岗位津贴"), QStringLiteral("生活性补贴")});
    const char *grades[3] = {"科员", "副科级", "正科级"};
    for (int r = 0; r < 3; ++r) {
        values->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(grades[r])));
        // The rows hold 320, 400 and 480 in the first value column and 560, 620 and 680 in the
        // second.
        values->setItem(r, 1, new QTableWidgetItem(QString::number(320 + r * 80)));
        values->setItem(r, 2, new QTableWidgetItem(QString::number(560 + r * 60)));
    }
    values->verticalHeader()->hide();
    values->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto *col = new QVBoxLayout(p[2]);
    col->setContentsMargins(16, 16, 16, 16);
    col->addWidget(values);
    w->setNavigatorHeight(45);
    w->setNavBtnHeight(35);
    w->setNavHelpBtnVisible(false);
    w->setNavBtnNormalStyle(false);
    w->setNavBtnTransparent(true);
    w->setNavShowImage(true);
    w->setNavImageStyle(ImageStyle::isStretch);
    // The handler captures lbl9 and w by reference and reads the page now shown, so each move puts
    // that page's notes in the header.
    w->OnPageChanged = [&](TCustomWizard *, TPageChangeType, int, int, const QString &, const QString &) {
        lbl9->setText(w->ActivePage()->Notes().join(QLatin1Char('\n')));
    };
    w->setActivePageIndex(0);
    // The first note is also set directly, so the header text is right before any move.
    lbl9->setText(notes[0]);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Skinning runs after the form is shown. img3 is then placed to the right of the 65-wide icon
    // and spans the rest of the 63-high header.
    SkinWizard(w, img1, img3, 1);
    QCOMPARE(header->height(), 63);
    img3->setGeometry(65, 0, header->width() - 65, 63);
    // The short wait lets pending paints finish before the screenshot.
    QTest::qWait(20);
    fixture::saveScreenshot(&form, QStringLiteral("wizard_page1"));
    w->ClickNext();
    // ClickNext fires OnPageChanged, so the header now shows the second page's note.
    QCOMPARE(lbl9->text(), notes[1]);
    fixture::saveScreenshot(&form, QStringLiteral("wizard_page2"));
    w->ClickNext();
    // On the last page Finish is enabled and Next is disabled.
    QVERIFY(w->FinishButton()->isEnabled());
    QVERIFY(!w->NextButton()->isEnabled());
    fixture::saveScreenshot(&form, QStringLiteral("wizard_page3"));
}

QTEST_MAIN(tst_Wizard)
#include "tst_wizard.moc"
