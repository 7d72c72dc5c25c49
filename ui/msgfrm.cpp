/*
 * Shows a modal message box. The text is measured by its GBK byte length to pick a line width,
 * hard-wrapped, and drawn in a label beside a kind-specific icon with one to three image buttons.
 * The TfrmMsg constructor builds the widgets and wraps the text; ArrangeMsgWindow then sizes the
 * window from the label and picks title, icon and buttons by kind. Because the window frame may
 * only become known after showing, the show, move and activate events call syncToFrame, which
 * re-arranges and re-centres when the frame margins change. The buttons and keys end the dialog
 * with mrOk, mrYes, mrNo or mrCancel. ShowMsgBox prefers an installed handler, prints to stderr
 * without a QApplication, and otherwise runs the dialog.
 */
#include "ui/msgfrm.h"

#include "ui/GbkText.h"
#include "ui/KitArt.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <utility>

namespace kit {

// ---------------------------------------------------------------------------
// Measuring and wrapping

int msgFontPointSize(int pixelSize, double dpi)
{
    // A non-positive dpi is taken as 96. For example, 14 px at 96 dpi gives 10.5, which lround
    // makes 11; at 144 dpi it gives 7.
    if (dpi <= 0)
        dpi = 96;
    return int(std::lround(pixelSize * 72.0 / dpi));
}

// Lines of a text split at CR LF, CR alone or LF alone.
static QStringList splitLines(const QString &text)
{
    // For example, "a\r\nb\rc\n" yields ["a","b","c",""]: a trailing break leaves an empty last
    // line. Empty text yields one empty line.
    QStringList lines;
    QString cur;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            lines.append(cur);
            cur.clear();
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            lines.append(cur);
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    lines.append(cur);
    return lines;
}

MsgMetrics MeasureMsgText(const QString &text, int msgFontSize, int workAreaWidth)
{
    MsgMetrics m;
    m.MsgFontSize = msgFontSize;
    // The estimate is the longest line's GBK byte count times the font size, capped at two thirds
    // of the work area. For example, a 20-byte line at size 11 gives 220; a 1920 work area caps at
    // 1280; so MsgMaxWidth is 220 and MsgCharsPerLine is 20.
    int maxBytes = 0;
    if (!text.isEmpty()) {
        for (const QString &line : splitLines(text))
            maxBytes = qMax(maxBytes, gbkByteLength(line));
    }
    const long long estimate = (long long)maxBytes * msgFontSize;
    const int cap = (workAreaWidth / 3) * 2;
    m.MsgMaxWidth = int(qMin<long long>(estimate, cap));
    // A font size of 0 yields 0 characters per line instead of dividing by zero.
    m.MsgCharsPerLine = msgFontSize > 0 ? m.MsgMaxWidth / msgFontSize : 0;
    return m;
}

QString WrapMsgText(const QString &text, int msgCharsPerLine)
{
    // Blank after trimming characters with codes up to 32: the empty text.
    int first = 0, last = int(text.size()) - 1;
    // Only leading characters are scanned. A text made only of codes up to 32 returns empty; any
    // other text is wrapped in full, leading blanks included.
    while (first <= last && text.at(first).unicode() <= 32)
        ++first;
    if (first > last)
        return QString();

    const QList<QString> chars = textCharacters(text);
    QString result;
    QString buffer;
    int bufferBytes = 0;
    for (int i = 0; i < chars.size(); ++i) {
        const QString &ch = chars.at(i);
        // Only CR triggers the paired break. A lone LF stays in the buffer as an ordinary
        // character.
        if (ch == QLatin1String("\r")) {
            result += buffer + QLatin1String("\r\n");
            buffer.clear();
            bufferBytes = 0;
            ++i; // the character after the CR, taken to be the LF of the pair
            continue;
        }
        buffer += ch;
        bufferBytes += gbkCharBytes(ch.toUcs4().value(0));
        // A line breaks once its bytes reach the limit, so it can overrun by one character. With
        // limit 20, ten 2-byte characters fill it exactly, but 19 bytes plus a 2-byte character
        // make 21. With limit 0, every character gets its own line.
        if (bufferBytes >= msgCharsPerLine) {
            result += buffer + QLatin1String("\r\n");
            buffer.clear();
            bufferBytes = 0;
        }
    }
    // The last piece is appended without a trailing break.
    result += buffer;
    return result;
}

// ---------------------------------------------------------------------------
// The label: transparent, no word wrapping, sized to its text, text lines
// drawn from the top with the font's line height; CR LF, CR and LF break lines.

class MsgLabel : public QWidget
{
public:
    explicit MsgLabel(QWidget *parent)
        : QWidget(parent)
    {
        // Mouse events pass through to the widgets beneath the label.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setText(const QString &text)
    {
        m_text = text;
        m_lines = splitLines(text);
        // A final line break ends the last line rather than opening a new one.
        if (m_lines.size() > 1 && m_lines.last().isEmpty())
            m_lines.removeLast();
        adjustToText();
        update();
    }
    QString text() const { return m_text; }

    void setLabelFont(const QFont &f, const QColor &c)
    {
        setFont(f);
        m_color = c;
        adjustToText();
    }

    void adjustToText()
    {
        const QFontMetrics fm(font());
        int w = 0;
        for (const QString &line : std::as_const(m_lines))
            w = qMax(w, fm.horizontalAdvance(line));
        // Empty lines still count toward the height. ArrangeMsgWindow relies on this for its blank
        // spacing lines.
        resize(w, int(m_lines.size()) * fm.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(m_color);
        const QFontMetrics fm(font());
        const int total = int(m_lines.size()) * fm.height();
        // Because adjustToText sizes the label to its lines, total equals height and y starts at
        // 0. Centring only matters if the label is resized some other way.
        int y = (height() - total) / 2; // vertically centred in its box
        for (const QString &line : std::as_const(m_lines)) {
            p.drawText(QPoint(0, y + fm.ascent()), line);
            y += fm.height();
        }
    }

private:
    QString m_text;
    QStringList m_lines;
    QColor m_color = Qt::black;
};

// ---------------------------------------------------------------------------
// TfrmMsg

namespace {
// Indexed directly by the message kind, which callers clamp to mkQuestionCancel first. The two
// question entries hold the same title.
const QString kTitle[4] = {QStringLiteral("信息提示"), QStringLiteral("错误提示"), QStringLiteral("询问提示"),
                           QStringLiteral("询问提示")};
} // namespace

TxImageButton *TfrmMsg::makeButton(const QString &name, const QString &caption)
{
    // Buttons are children of pRight so they paint over the background image. All three share
    // 79x27 faces drawn by art::buttonFace.
    auto *b = new TxImageButton(pRight);
    b->setObjectName(name);
    b->setTransparent(true);
    b->setAutoSize(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setCheckStyle(true);
    b->setCheckHotTrack(true);
    b->setShowCaption(true);
    b->setCaptionAligment(CaptionAlignment::Center);
    b->setCaptionDownOffset(1);
    b->setPictureUp(TPicture(art::buttonFace(79, 27, art::ButtonLook::Up, Qt::white)));
    b->setPictureHot(TPicture(art::buttonFace(79, 27, art::ButtonLook::Hot, Qt::white)));
    b->setPictureDown(TPicture(art::buttonFace(79, 27, art::ButtonLook::Down, Qt::white)));
    // Up look: the window font; hot and down looks: the control defaults.
    const KitFont controlDefault{tahomaFont(11), Qt::black};
    b->setFontHot(controlDefault);
    b->setFontDown(controlDefault);
    b->setKitFont(KitFont{songTiFont(12), Qt::black});
    b->setCaption(caption);
    return b;
}

TfrmMsg::TfrmMsg(quint8 kind, const QString &text, qint32 defaultButton, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_defaultButton(defaultButton)
{
    installFontSubstitutions();
    // A tool window: thin title bar with a close box only, not resizable.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The dialog is not deleted on close, because ShowMsgBox keeps it on the stack.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(songTiFont(12));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // 1. The window from its layout.
    RzBackground1 = new TImage(this);
    RzBackground1->setObjectName(QStringLiteral("RzBackground1"));
    RzBackground1->setStretch(true);
    RzBackground1->setPicture(TPicture(art::msgBackground()));

    pRight = new QWidget(this);
    pRight->setObjectName(QStringLiteral("pRight"));
    // The overlay is translucent so the background image shows through it.
    pRight->setAttribute(Qt::WA_TranslucentBackground);

    m_label = new MsgLabel(pRight);
    m_label->setObjectName(QStringLiteral("RzLabel1"));
    m_label->setLabelFont(songTiFont(14, true), Qt::black);

    auto makeIcon = [this](const QString &name, art::MsgIcon icon, bool visible) {
        auto *img = new TImage(pRight);
        img->setObjectName(name);
        img->setTransparent(true);
        img->resize(40, 40);
        img->setPicture(TPicture(art::msgIcon(icon)));
        img->setVisible(visible);
        return img;
    };
    // The information icon is visible by default. ArrangeMsgWindow swaps it for the error or
    // question icon.
    imgInformation = makeIcon(QStringLiteral("imgInformation"), art::MsgIcon::Information, true);
    imgError = makeIcon(QStringLiteral("imgError"), art::MsgIcon::Error, false);
    imgQuestion = makeIcon(QStringLiteral("imgQuestion"), art::MsgIcon::Question, false);

    btnOk = makeButton(QStringLiteral("btnOk"), QStringLiteral("确  定(&Y)"));
    btnNo = makeButton(QStringLiteral("btnNo"), QStringLiteral("否(&N)"));
    btnCancel = makeButton(QStringLiteral("btnCancel"), QStringLiteral("取  消(&C)"));
    // Only OK is shown at first. ArrangeMsgWindow shows No and Cancel for the question kinds.
    btnNo->hide();
    btnCancel->hide();
    btnOk->OnClick = [this](TxImageButton *) { btnOkClick(); };
    btnNo->OnClick = [this](TxImageButton *) { btnNoClick(); };
    btnCancel->OnClick = [this](TxImageButton *) { btnCancelClick(); };

    // Measured for the screen the box opens on.
    const QScreen *screen = placementScreen(this);
    // The 14-pixel font size is converted to points at the screen's logical dpi, with 96 when no
    // screen is found.
    const int fontSize = msgFontPointSize(14, screen ? screen->logicalDotsPerInchY() : 96.0);

    // 3.-4. Label at the top, measured, wrapped.
    m_label->move(m_label->x(), 0);
    m_metrics = MeasureMsgText(text, fontSize, placementBounds(this).width());
    // The text is wrapped once here. Each later ArrangeMsgWindow reuses m_wrapped.
    m_wrapped = WrapMsgText(text, m_metrics.MsgCharsPerLine);

    // The native window exists from here on, so its frame is known where the
    // platform tells it before showing.
    winId();
    ArrangeMsgWindow();
}

TfrmMsg::~TfrmMsg() = default;

QString TfrmMsg::labelText() const
{
    return m_label->text();
}

QRect TfrmMsg::labelGeometry() const
{
    return m_label->geometry();
}

QMargins TfrmMsg::currentFrameMargins() const
{
    // Before the native window exists there is no handle, and the margins count as none.
    if (const QWindow *w = windowHandle()) {
        const QMargins m = w->frameMargins();
        // While a window manager frames the window the platform may report
        // margins for a moment that make no sense; they count as none.
        if (!m.isNull() && m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0)
            return m;
    }
    return {};
}

void TfrmMsg::ArrangeMsgWindow()
{
    // The margins are recorded so syncToFrame can tell when the frame has changed since this
    // layout.
    m_margins = currentFrameMargins();
    // 1.-2. The label: left 50, two empty lines above, a break and one empty
    // line below; it sizes itself to the text.
    m_label->move(50, 0);
    // For example, a one-line message "X" becomes five split lines, and the trailing empty one is
    // dropped: two blank lines, "X" and one blank line, so the label is four line heights tall.
    m_label->setText(QStringLiteral("\r\n\r\n") + m_wrapped + QStringLiteral("\r\n") + QStringLiteral("\r\n"));

    // 3. Height.
    const int outerHeight = m_label->height() + m_label->y() + btnOk->height() + 20;
    // 4.-6. Width.
    const int buttonCount = m_kind == mkQuestion ? 2 : m_kind == mkQuestionCancel ? 3 : 1;
    int outerWidth = buttonCount * 40 + m_label->width() + 30;
    // The minimum of 145 applies only when both the computed width and the measured maximum width
    // are below 145.
    if (outerWidth < 145 && m_metrics.MsgMaxWidth < 145)
        outerWidth = 145;
    m_outer = QSize(outerWidth, outerHeight);
    // m_outer is the framed window size. Subtracting the frame margins makes the client plus frame
    // come out at that size, with each side clamped to at least 1.
    const QSize client(qMax(1, outerWidth - m_margins.left() - m_margins.right()),
                       qMax(1, outerHeight - m_margins.top() - m_margins.bottom()));
    setFixedSize(client);
    RzBackground1->setGeometry(0, 0, client.width(), client.height());
    pRight->setGeometry(0, 0, client.width(), client.height());
    const int cw = pRight->width(), ch = pRight->height();

    // 7. Button row.
    btnOk->move(btnOk->x(), ch - btnOk->height() - 5);
    // 8. By kind.
    const int iconTop = m_label->y() + 15;
    // Kinds above mkQuestionCancel get the information title and layout.
    const quint8 kind = m_kind <= mkQuestionCancel ? m_kind : quint8(mkInformation);
    setWindowTitle(kTitle[kind]);
    switch (kind) {
    case mkInformation:
        btnOk->move(cw / 2 - btnOk->width() / 2, btnOk->y());
        imgInformation->move(5, iconTop);
        break;
    case mkError:
        imgInformation->hide();
        imgError->show();
        btnOk->move(cw / 2 - btnOk->width() / 2, btnOk->y());
        imgError->move(5, iconTop);
        break;
    case mkQuestion:
    case mkQuestionCancel:
        imgInformation->hide();
        imgQuestion->show();
        imgQuestion->move(5, iconTop);
        // For question kinds, buttons are right-aligned with 3 px gaps, from the right edge:
        // Cancel (if present), then No, then the renamed Yes.
        btnOk->setCaption(QStringLiteral("是(&Y)"));
        btnNo->show();
        if (kind == mkQuestion) {
            btnNo->move(cw - btnNo->width() - 3, btnOk->y());
        } else {
            btnCancel->show();
            btnCancel->move(cw - btnCancel->width() - 3, btnOk->y());
            btnNo->move(btnCancel->x() - btnNo->width() - 3, btnOk->y());
        }
        btnOk->move(btnNo->x() - btnOk->width() - 3, btnOk->y());
        break;
    }
}

void TfrmMsg::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // Keeps the background and the overlay covering the whole client area.
    RzBackground1->setGeometry(rect());
    pRight->setGeometry(rect());
}

void TfrmMsg::centre()
{
    // Over the module's main window, as every window of the module opens.
    centreWindow(this, m_outer);
}

void TfrmMsg::syncToFrame()
{
    // If the margins match those used at the last arrangement, nothing is redone.
    if (currentFrameMargins() == m_margins)
        return;
    ArrangeMsgWindow();
    centre();
}

void TfrmMsg::moveEvent(QMoveEvent *e)
{
    QDialog::moveEvent(e);
    // A window manager frames the window only after it is shown.
    if (isVisible())
        syncToFrame();
}

bool TfrmMsg::event(QEvent *e)
{
    // The base class handles the event first, and its result is returned unchanged.
    const bool handled = QDialog::event(e);
    // A window manager tells its frame late: at the latest when the window
    // becomes active.
    if (e->type() == QEvent::WindowActivate && isVisible())
        syncToFrame();
    return handled;
}

void TfrmMsg::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    syncToFrame();
    // The dialog is centred on every show, even when the margins did not change.
    centre();
    // The default button in its down look.
    if (m_defaultButton == 0)
        btnOk->setDown(true);
    else if (m_defaultButton == 1 && (m_kind == mkQuestion || m_kind == mkQuestionCancel))
        btnNo->setDown(true);
    else if (m_defaultButton == 2 && m_kind == mkQuestionCancel)
        btnCancel->setDown(true);
}

void TfrmMsg::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        e->accept();
        // The default button's click runs by index. For non-question kinds, the No and Cancel
        // clicks do nothing, and values outside 0–2 do nothing.
        switch (m_defaultButton) {
        case 0: btnOkClick(); break;
        case 1: btnNoClick(); break;
        case 2: btnCancelClick(); break;
        default: break;
        }
        return;
    case Qt::Key_Escape:
        // Swallowing Escape keeps QDialog from rejecting.
        e->accept(); // Escape does nothing
        return;
    default: QDialog::keyPressEvent(e); return;
    }
}

void TfrmMsg::reject()
{
    // Closing through the close box gives mrCancel, even for information and error kinds.
    done(mrCancel);
}

void TfrmMsg::btnOkClick()
{
    done(m_kind == mkQuestion || m_kind == mkQuestionCancel ? mrYes : mrOk);
}

void TfrmMsg::btnNoClick()
{
    if (m_kind == mkQuestion || m_kind == mkQuestionCancel)
        done(mrNo);
}

void TfrmMsg::btnCancelClick()
{
    if (m_kind == mkQuestion || m_kind == mkQuestionCancel)
        done(mrCancel);
}

// ---------------------------------------------------------------------------
// ShowMsgBox

static MsgBoxHandler &msgBoxHandler()
{
    // A function-local static starts empty, so no handler is set until setMsgBoxHandler is called.
    static MsgBoxHandler h;
    return h;
}

MsgBoxHandler setMsgBoxHandler(MsgBoxHandler handler)
{
    // Returns the previous handler so a caller can restore it.
    return std::exchange(msgBoxHandler(), std::move(handler));
}

qint32 ShowMsgBox(quint8 kind, const QString &text, qint32 defaultButton)
{
    // An installed handler takes over completely; no dialog is built.
    if (msgBoxHandler())
        return msgBoxHandler()(kind, text, defaultButton);
    // Without a widget application (including no application at all), the title and text go to
    // stderr. Question kinds answer mrCancel and all others mrOk.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const quint8 k = kind <= mkQuestionCancel ? kind : quint8(mkInformation);
        std::fprintf(stderr, "[%s] %s\n", kTitle[k].toUtf8().constData(), text.toUtf8().constData());
        return (k == mkQuestion || k == mkQuestionCancel) ? mrCancel : mrOk;
    }
    TfrmMsg dlg(kind, text, defaultButton);
    dlg.setWindowModality(Qt::ApplicationModal);
    // exec returns the code passed to done(), which the buttons, keys and reject set.
    return dlg.exec();
}

} // namespace kit
