/*
 * Builds the borderless skinned base window and the procedures that dress toolbars, dialogs and
 * wizards with pictures from the skin folder. Every skin procedure starts from SkinFolder, which
 * reads ImageStyle.XML afresh from the host folder to pick a subfolder of Images/. Each procedure
 * then loads pictures by fixed file names and sizes and places controls from those pictures'
 * sizes. TfrmBase surrounds a client area with four image panels and puts a title label and three
 * caption buttons on the top panel. Its event filter on that panel handles dragging, double-click
 * maximising and keeping the buttons anchored to the right edge. A KitError raised while skinning
 * ends the skin procedures silently, while LoadSkin reports it.
 */
#include "ui/uBaseFrm.h"

#include "ui/GbkText.h"
#include "ui/KitCommon.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWindow>
#include <QXmlStreamReader>

namespace kit {

// ---------------------------------------------------------------------------
// The skin folder

namespace {

// XML text in an encoding the stream reader does not know (GB2312, GBK...)
// is turned into UTF-8 first.
QByteArray xmlAsUtf8(const QByteArray &raw)
{
    // Only the encoding attribute of a leading XML declaration is looked for. The first 200 bytes
    // are matched as Latin-1, so any byte sequence can be read as text.
    static const QRegularExpression decl(QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])"));
    const QRegularExpressionMatch m = decl.match(QString::fromLatin1(raw.left(200)));
    if (!m.hasMatch())
        return raw;
    // The name is compared in lower case, so "GBK" and "gbk" both qualify. Any other encoding, or
    // a document with no declaration, reaches the reader untouched.
    const QString enc = m.captured(1).toLower();
    if (enc == QLatin1String("gb2312") || enc == QLatin1String("gbk") || enc == QLatin1String("gb18030")
        || enc == QLatin1String("cp936")) {
        QString text = fromGbk(raw);
        // The capture offsets come from the Latin-1 view but are applied to the GBK-decoded text.
        // They line up while everything before the name is ASCII. The declaration must say UTF-8
        // afterwards, or the reader would decode the converted bytes as GBK again.
        text.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("UTF-8"));
        return text.toUtf8();
    }
    return raw;
}

} // namespace

// findFileNoCase lets the file name differ in letter case. Only the first start element, the root,
// is examined; a root without "selectstyle" gives an empty style.
QString readSelectStyle()
{
    const QString folder = hostFolder();
    const QString path = findFileNoCase(folder + QStringLiteral("ImageStyle.XML"));
    if (path.isEmpty())
        throw KitError(QStringLiteral("Cannot open file \"%1ImageStyle.XML\". No such file or directory").arg(folder));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw KitError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    QXmlStreamReader xml(xmlAsUtf8(f.readAll()));
    f.close();
    // The loop returns at the first start element, so malformed content after the root's start tag
    // is never read and does not raise an error.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            return xml.attributes().value(QStringLiteral("selectstyle")).toString();
    }
    // This point is reached only when no start element came. hasError tells a parse failure apart
    // from a document that is empty or holds only comments or processing instructions.
    if (xml.hasError())
        throw KitError(QStringLiteral("Invalid XML document \"%1\": %2 (line %3)")
                           .arg(path, xml.errorString())
                           .arg(xml.lineNumber()));
    throw KitError(QStringLiteral("The XML document \"%1\" has no root element").arg(path));
}

// With a style of "Blue" the result is host folder + "Images/Blue/". A KitError from
// readSelectStyle passes through, so every caller here catches it.
QString SkinFolder()
{
    const QString style = readSelectStyle();
    QString folder = hostFolder() + QStringLiteral("Images/");
    if (!style.isEmpty())
        folder += style + QLatin1Char('/');
    return folder;
}

// The folder must already end in a slash, as SkinFolder's result does, because the name is
// appended directly.
TPicture loadSkinPicture(const QString &folder, const QString &fileName)
{
    return TPicture::fromFile(folder + fileName);
}

// Children of a panel that are image buttons of exactly that class (not a
// descendant), in child order.
static bool isPlainImageButton(QObject *o)
{
    // The exact meta-object comparison leaves out subclasses of TxImageButton, so derived buttons
    // on a panel keep their own pictures and positions.
    return o && o->metaObject() == &TxImageButton::staticMetaObject;
}

// Only direct child widgets are taken, in children() order. Children that are windows of their own
// are skipped.
static QList<QWidget *> childControls(QWidget *parent)
{
    QList<QWidget *> out;
    for (QObject *o : parent->children())
        if (o->isWidgetType() && !static_cast<QWidget *>(o)->isWindow())
            out.append(static_cast<QWidget *>(o));
    return out;
}

// Buttons are named prefix_objectName_State.bmp and laid out left to right with 2 pixel gaps. With
// Up pictures 40 and 50 wide, the first button goes at 0, the second at 0+40+2 = 42 and a third at
// 42+50+2 = 94.
void SkinToolbar(const QString &prefix, TxImagePanel *panel)
{
    if (!panel)
        return;
    try {
        const QString folder = SkinFolder();
        const TPicture background = loadSkinPicture(folder, QStringLiteral("Menu_background.BMP"));
        panel->setImage(background);
        // The panel's height follows its background picture.
        setControlHeight(panel, background.height());
        TxImageButton *previous = nullptr;
        for (QWidget *w : childControls(panel)) {
            if (!isPlainImageButton(w))
                continue;
            auto *b = static_cast<TxImageButton *>(w);
            const QString base = prefix + QLatin1Char('_') + b->objectName();
            b->loadPicture(PicState::Up, folder + base + QStringLiteral("_Up.bmp"));
            b->loadPicture(PicState::Hot, folder + base + QStringLiteral("_Hot.bmp"));
            b->loadPicture(PicState::Down, folder + base + QStringLiteral("_Down.bmp"));
            b->loadPicture(PicState::Disable, folder + base + QStringLiteral("_Disable.bmp"));
            // The button named ximgbtnhdpay, in any letter case, also gets a second picture group
            // from the _Sec_ files (last argument true).
            if (b->objectName().toLower() == QLatin1String("ximgbtnhdpay")) {
                b->loadPicture(PicState::Up, folder + base + QStringLiteral("_Sec_Up.bmp"), true);
                b->loadPicture(PicState::Hot, folder + base + QStringLiteral("_Sec_Hot.bmp"), true);
                b->loadPicture(PicState::Down, folder + base + QStringLiteral("_Sec_Down.bmp"), true);
                b->loadPicture(PicState::Disable, folder + base + QStringLiteral("_Sec_Disable.bmp"), true);
            }
            b->setShowCaption(false);
            // The Up picture's size sets the button's size.
            const QSize size = b->PictureUp().size();
            const int left = previous ? previous->x() + previous->width() + 2 : 0;
            b->setGeometry(left, 0, size.width(), size.height());
            b->updateGeometry();
            previous = b;
        }
    } catch (const KitError &) {
        // The first failure ends the procedure silently.
    }
}

// Either image may be null. A KitError here propagates to the caller's try block, so the caller's
// remaining steps are skipped.
static void skinHeader(const QString &folder, TImage *iconImage, TImage *titleImage)
{
    if (iconImage) {
        const TPicture icon = loadSkinPicture(folder, QStringLiteral("Hint_Ico.bmp"));
        iconImage->setPicture(icon);
        // In makeDialogHeader's layout the icon's parent is the header panel, so the whole band
        // takes the icon picture's height.
        if (QWidget *header = iconImage->parentWidget())
            setControlHeight(header, icon.height());
        iconImage->resize(icon.width(), icon.height());
        iconImage->setMinimumSize(icon.size());
        iconImage->setMaximumSize(icon.size());
    }
    if (titleImage) {
        const TPicture title = loadSkinPicture(folder, QStringLiteral("Hint_title.bmp"));
        titleImage->setPicture(title);
        setControlHeight(titleImage, title.height());
    }
}

// The caption and text labels are children of the title image placed at fixed points outside any
// layout, so they stand over the title picture. The icon starts at a fixed 65 by 65; skinHeader
// later fixes it to its picture's size.
DialogHeader makeDialogHeader(QWidget *parent, const QString &text)
{
    DialogHeader h;
    h.panel = new QWidget(parent);
    setControlHeight(h.panel, 65);
    auto *row = new QHBoxLayout(h.panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    h.icon = new TImage(h.panel);
    h.icon->setObjectName(QStringLiteral("imgIco"));
    h.icon->setFixedSize(65, 65);
    h.title = new TImage(h.panel);
    h.title->setObjectName(QStringLiteral("imgTitle"));
    h.title->setStretch(true);
    row->addWidget(h.icon);
    row->addWidget(h.title, 1);
    // The labels take their size from their text through adjustSize, since no layout sizes them.
    const auto whiteLabel = [&h](const QString &words, const QFont &font, QPoint at) {
        auto *label = new QLabel(words, h.title);
        label->setFont(font);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(p);
        label->move(at);
        label->adjustSize();
        return label;
    };
    h.caption = whiteLabel(QStringLiteral("操作提示:"), songTiFont(16, true), QPoint(10, 10));
    h.text = whiteLabel(text, songTiFont(12), QPoint(10, 36));
    return h;
}

// The header is skinned first, so a missing header picture leaves the button panel unskinned.
// Buttons are right-aligned by walking the children from last to first. With a panel 300 wide and
// Up pictures 75 wide, the last button goes at 300-75-2 = 223 and the one before it at 223-75-2 =
// 146.
void SkinDialog(TxImagePanel *buttonPanel, TImage *iconImage, TImage *titleImage)
{
    try {
        const QString folder = SkinFolder();
        skinHeader(folder, iconImage, titleImage);
        if (!buttonPanel)
            return;
        const TPicture bar = loadSkinPicture(folder, QStringLiteral("MinFrm_ButtonImg.bmp"));
        buttonPanel->setImage(bar);
        setControlHeight(buttonPanel, bar.height());
        const QList<QWidget *> children = childControls(buttonPanel);
        bool first = true;
        for (int i = int(children.size()) - 1; i >= 0; --i) {
            if (!isPlainImageButton(children[i]))
                continue;
            auto *b = static_cast<TxImageButton *>(children[i]);
            b->loadPicture(PicState::Up, folder + QStringLiteral("MinFrm_Button_Null_Up.bmp"));
            b->loadPicture(PicState::Down, folder + QStringLiteral("MinFrm_Button_Null_Down.bmp"));
            b->loadPicture(PicState::Hot, folder + QStringLiteral("MinFrm_Button_Null_Hot.bmp"));
            b->loadPicture(PicState::Disable, folder + QStringLiteral("MinFrm_Button_Null_Disable.bmp"));
            const QSize size = b->PictureUp().size();
            int left;
            // The first plain button met from the end goes against the right edge. Each later one
            // goes 2 pixels left of the child that follows it in child order, whatever kind that
            // child is.
            if (first || i + 1 >= children.size())
                left = buttonPanel->width() - size.width() - 2;
            else
                left = children[i + 1]->x() - size.width() - 2;
            first = false;
            b->setGeometry(left, 0, size.width(), size.height());
            b->updateGeometry();
        }
    } catch (const KitError &) {
        // The first failure ends the procedure silently.
    }
}

// finishKind 1, 2 and 3 give the Finish button the Finish, Import and Export pictures. Any other
// value leaves its pictures alone but still applies the width and caption settings.
void SkinWizard(TCustomWizard *wizard, TImage *iconImage, TImage *titleImage, int finishKind)
{
    try {
        const QString folder = SkinFolder();
        skinHeader(folder, iconImage, titleImage);
        if (!wizard)
            return;
        wizard->setNavImage(loadSkinPicture(folder, QStringLiteral("wiz_nav.bmp")));

        // These file suffixes are lower case (_up, _hot...), unlike the toolbar's. The Help button
        // gets no disabled picture.
        auto skinButton = [&](WizardButton which, const QString &stem, bool withDisabled) {
            TNavigatorButton *b = wizard->button(which);
            b->loadPicture(PicState::Up, folder + stem + QStringLiteral("_up.bmp"));
            b->loadPicture(PicState::Hot, folder + stem + QStringLiteral("_hot.bmp"));
            b->loadPicture(PicState::Down, folder + stem + QStringLiteral("_down.bmp"));
            if (withDisabled)
                b->loadPicture(PicState::Disable, folder + stem + QStringLiteral("_disable.bmp"));
        };
        auto finishSettings = [&](WizardButton which) {
            TWizardButtonSettings *s = wizard->settings(which);
            s->setWidth(72);
            s->setShowCaption(false);
        };
        skinButton(WizardButton::Help, QStringLiteral("wiz_help"), false);
        finishSettings(WizardButton::Help);
        skinButton(WizardButton::Cancel, QStringLiteral("wiz_cancel"), true);
        finishSettings(WizardButton::Cancel);
        skinButton(WizardButton::Back, QStringLiteral("wiz_Back"), true);
        finishSettings(WizardButton::Back);
        skinButton(WizardButton::Next, QStringLiteral("wiz_Next"), true);
        finishSettings(WizardButton::Next);
        switch (finishKind) {
        case 1: skinButton(WizardButton::Finish, QStringLiteral("wiz_Finish"), true); break;
        case 2: skinButton(WizardButton::Finish, QStringLiteral("wiz_Import"), true); break;
        case 3: skinButton(WizardButton::Finish, QStringLiteral("wiz_Export"), true); break;
        default: break;
        }
        // This line runs for every finishKind, including those that loaded no Finish pictures.
        finishSettings(WizardButton::Finish);
    } catch (const KitError &) {
        // Any failure ends SkinWizard silently, keeping what was loaded.
    }
}

// ---------------------------------------------------------------------------
// TfrmBase

TfrmBase::TfrmBase(QWidget *parent)
    : QDialog(parent)
{
    installFontSubstitutions();
    // FormCreate: borderless, then the skin.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Every panel and label below starts from this font unless it sets its own.
    setFont(songTiFont(12));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, sysColor(SysColor::BtnFace));
    setPalette(pal);
    setAutoFillBackground(true);

    // The top panel is 29 high; the side and bottom panels are 2 pixels wide or high.
    auto makePanel = [this](const QString &name) {
        auto *p = new TxImagePanel(this);
        p->setObjectName(name);
        p->setImageStyle(ImageStyle::isStretch);
        p->setShowImage(true);
        p->setShowCaption(false);
        p->setBevelInner(Bevel::bvNone);
        p->setBevelOuter(Bevel::bvNone);
        return p;
    };
    xImgFrmTop = makePanel(QStringLiteral("xImgFrmTop"));
    xImgFrmLeft = makePanel(QStringLiteral("xImgFrmLeft"));
    xImgFrmRight = makePanel(QStringLiteral("xImgFrmRight"));
    xImgFrmButton = makePanel(QStringLiteral("xImgFrmButton"));
    setControlHeight(xImgFrmTop, 29);
    setControlWidth(xImgFrmLeft, 2);
    setControlWidth(xImgFrmRight, 2);
    setControlHeight(xImgFrmButton, 2);
    xImgFrmTop->setColor(QColor(31, 63, 102));
    xImgFrmLeft->setColor(QColor(31, 63, 102));
    xImgFrmRight->setColor(QColor(31, 63, 102));
    xImgFrmButton->setColor(QColor(31, 63, 102));

    lbFormCaption = new QLabel(xImgFrmTop);
    lbFormCaption->setObjectName(QStringLiteral("lbFormCaption"));
    // A translucent label lets the top panel's picture show behind the caption.
    lbFormCaption->setAttribute(Qt::WA_TranslucentBackground);
    lbFormCaption->setFont(songTiFont(12, true));
    QPalette lp = lbFormCaption->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    lbFormCaption->setPalette(lp);
    lbFormCaption->move(8, 9);
    // The filter swallows presses on the title text so they never start a drag.
    lbFormCaption->installEventFilter(this);

    auto makeCaptionButton = [this](const QString &name, const QRect &geometry, bool visible) {
        auto *b = new TxImageButton(xImgFrmTop);
        b->setObjectName(name);
        b->setGeometry(geometry);
        b->setCursor(Qt::PointingHandCursor);
        b->setLaveAllControlFocuOnClick(true);
        b->setCaption(QString());
        b->setVisible(visible);
        return b;
    };
    // Positions are those of the 506-wide design; placeCaptionButtons keeps each button's distance
    // from the right edge. Max and Min start hidden, so only Close is shown unless a derived
    // window shows the others.
    xImgClose = makeCaptionButton(QStringLiteral("xImgClose"), QRect(476, 2, 29, 27), true);
    xImgMax = makeCaptionButton(QStringLiteral("xImgMax"), QRect(442, 1, 34, 29), false);
    xImgMin = makeCaptionButton(QStringLiteral("xImgMin"), QRect(412, 2, 29, 27), false);
    xImgClose->OnClick = [this](TxImageButton *) { xImgCloseClick(); };
    xImgMax->OnClick = [this](TxImageButton *) { xImgMaxClick(); };
    xImgMin->OnClick = [this](TxImageButton *) { xImgMinClick(); };

    // The client area stretches in the middle row between the two side panels.
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(xImgFrmTop);
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(xImgFrmLeft);
    middle->addWidget(m_client, 1);
    middle->addWidget(xImgFrmRight);
    outer->addLayout(middle, 1);
    outer->addWidget(xImgFrmButton);

    // The filter on the top panel drives dragging, double-click maximising and re-anchoring the
    // caption buttons on resize.
    xImgFrmTop->installEventFilter(this);
    // m_placed is still false here, so the limit comes from placementBounds(this). The resize that
    // follows is held within it.
    clampToWorkArea();
    resize(506, 475);
    // The skin loads last, once every panel and button it dresses exists.
    LoadSkin();
}

TfrmBase::~TfrmBase() = default;

void TfrmBase::setFormCaption(const QString &caption)
{
    lbFormCaption->setText(caption);
    // No layout sizes the label, so its width must follow the new caption.
    lbFormCaption->adjustSize();
}

// One try block covers all loads, so after a failure the remaining pictures stay unloaded. Group 1
// of the Max button holds the normal pictures; group 2 holds the maximised ones that xImgMaxClick
// switches to.
void TfrmBase::LoadSkin()
{
    try {
        const QString folder = SkinFolder();
        xImgFrmTop->setImage(loadSkinPicture(folder, QStringLiteral("BaseFrm_Img_Top.jpg")));
        xImgFrmLeft->setImage(loadSkinPicture(folder, QStringLiteral("BaseFrm_Img_Left.jpg")));
        xImgFrmRight->setImage(loadSkinPicture(folder, QStringLiteral("BaseFrm_Img_Right.jpg")));
        xImgFrmButton->setImage(loadSkinPicture(folder, QStringLiteral("BaseFrm_Img_Button.jpg")));

        // For each caption button the Down state reuses the Up picture.
        xImgMax->loadPicture(PicState::Up, folder + QStringLiteral("BaseFrm_Normal_Up.BMP"));
        xImgMax->loadPicture(PicState::Hot, folder + QStringLiteral("BaseFrm_Normal_Hot.BMP"));
        xImgMax->loadPicture(PicState::Down, folder + QStringLiteral("BaseFrm_Normal_Up.BMP"));
        xImgMax->loadPicture(PicState::Up, folder + QStringLiteral("BaseFrm_Max_Up.BMP"), true);
        xImgMax->loadPicture(PicState::Hot, folder + QStringLiteral("BaseFrm_Max_Hot.BMP"), true);
        xImgMax->loadPicture(PicState::Down, folder + QStringLiteral("BaseFrm_Max_Up.BMP"), true);

        xImgClose->loadPicture(PicState::Up, folder + QStringLiteral("BaseFrm_Close_Up.BMP"));
        xImgClose->loadPicture(PicState::Hot, folder + QStringLiteral("BaseFrm_Close_Hot.BMP"));
        xImgClose->loadPicture(PicState::Down, folder + QStringLiteral("BaseFrm_Close_Up.BMP"));

        xImgMin->loadPicture(PicState::Up, folder + QStringLiteral("BaseFrm_Min_Up.BMP"));
        xImgMin->loadPicture(PicState::Hot, folder + QStringLiteral("BaseFrm_Min_Hot.BMP"));
        xImgMin->loadPicture(PicState::Down, folder + QStringLiteral("BaseFrm_Min_Up.BMP"));
    } catch (const KitError &e) {
        showStandardError(e.message());
    }
}

void TfrmBase::placeCaptionButtons()
{
    // Kept at their design distance from the right edge (design width 506).
    const int w = xImgFrmTop->width();
    // With the top panel 700 wide, Close moves to x 670, Max to 636 and Min to 606; their y
    // positions are kept.
    xImgClose->move(w - (506 - 476), xImgClose->y());
    xImgMax->move(w - (506 - 442), xImgMax->y());
    xImgMin->move(w - (506 - 412), xImgMin->y());
}

void TfrmBase::clampToWorkArea()
{
    // The work area of the screen the window opens on; once shown, of the
    // screen it has been moved to.
    const QRect area = m_placed ? workArea(screen()) : placementBounds(this);
    setMaximumSize(area.width(), area.height());
}

bool TfrmBase::isMaximisedByButton() const
{
    // Only xImgMaxClick switches the group, so maximising the window by other means is not
    // reflected here.
    return xImgMax->UsingPictureGroup2();
}

bool TfrmBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbFormCaption) {
        // The title text takes its own presses: they neither drag nor reach
        // the title panel.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return true;
        return false;
    }
    // Events of any other watched object go to the base filter unchanged.
    if (watched != xImgFrmTop)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize: placeCaptionButtons(); break;
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (xImgFrmTop->childAt(me->position().toPoint()))
            break; // on the label or a button
        // While maximised through the Max button, a press on free title space is swallowed and the
        // window is not moved.
        if (xImgMax->isVisible() && xImgMax->UsingPictureGroup2())
            return true; // maximised: nothing happens
        // Release the mouse and start the system's interactive move.
        if (QWidget *grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        QWindow *win = windowHandle();
        if (win && win->startSystemMove())
            return true;
        // Where the platform has no system move, move the window by hand.
        m_dragging = true;
        // The offset is measured from the frame's corner, which move() also positions. With the
        // frame at (100,100) and a press at (150,110), the offset is (50,10). The cursor at
        // (300,200) then moves the window to (250,190).
        m_dragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto *me = static_cast<QMouseEvent *>(event);
            move(me->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        break;
    // The release also reaches the base filter; it ends a manual drag if one was in progress.
    case QEvent::MouseButtonRelease: m_dragging = false; break;
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (xImgFrmTop->childAt(me->position().toPoint()))
            break;
        // A double-click on free title space is consumed even when the Max button is hidden.
        if (xImgMax->isVisible())
            xImgMaxClick();
        return true;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmBase::keyPressEvent(QKeyEvent *e)
{
    // No button of the window is a cancel button: Escape does not close it.
    if (e->key() == Qt::Key_Escape) {
        // Accepting the key keeps QDialog from handling Escape, which would call reject.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmBase::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The window is centred only on its first show; later shows keep its position. The flag also
    // switches clampToWorkArea to the current screen's work area.
    if (!m_placed) {
        m_placed = true;
        centreWindow(this);
    }
}

void TfrmBase::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // When the window moves to another screen, its maximum size follows that screen's work area.
    if (e->type() == QEvent::ScreenChangeInternal)
        clampToWorkArea();
}

void TfrmBase::reject()
{
    done(mrCancel);
}

void TfrmBase::xImgCloseClick()
{
    // QDialog turns a close of a visible dialog into reject, so the Close button ends the dialog
    // with mrCancel.
    close();
}

void TfrmBase::xImgMaxClick()
{
    // The picture group doubles as the state: group 2 means maximised by this button.
    if (xImgMax->UsingPictureGroup2()) {
        showNormal();
        xImgMax->setUsingPictureGroup2(false);
    } else {
        showMaximized();
        xImgMax->setUsingPictureGroup2(true);
    }
}

// Every visible top-level widget of the application is minimised, not only this window.
void TfrmBase::xImgMinClick()
{
    // Minimises the whole application.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->showMinimized();
}

} // namespace kit
