/*
 * A dialog that lists refused entries. The header comes from makeDialogHeader with the
 * RefusedListTitle text, followed by a read-only wrapping text area and a single cancel button
 * that closes the window. ShowLines fills the text area with the given lines in reverse order, and
 * the skin is applied once, at the first show.
 */
#include "wizard/uHintFrm.h"

#include "ui/KitCommon.h"
#include "ui/Messages.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace kit;

TfrmHint::TfrmHint(QWidget *parent)
    : TfrmBase(parent)
{
    setFormCaption(QStringLiteral("提示"));

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const DialogHeader header = makeDialogHeader(clientArea(), msg::text(msg::Id::RefusedListTitle));
    RzPanel1 = header.panel;
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    imgIco = header.icon;
    imgTitle = header.title;
    lblHint = header.caption;
    lblText = header.text;

    Memo1 = new QPlainTextEdit(clientArea());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFont(songTiFont(12));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    xImagePanel1 = new TxImagePanel(clientArea());
    xImagePanel1->setObjectName(QStringLiteral("xImagePanel1"));
    setControlHeight(xImagePanel1, 45);
    xImgNo = new TxImageButton(xImagePanel1);
    xImgNo->setObjectName(QStringLiteral("xImgNo"));
    xImgNo->setCaption(QStringLiteral("取消"));
    xImgNo->setNormalButtonStyle(true);
    // The button's left edge sits 80 pixels in from the right of the 722-wide client area, at 642,
    // and 10 pixels down the 45-high panel.
    xImgNo->setGeometry(722 - 80, 10, 75, 25);
    xImgNo->OnClick = [this](TxImageButton *) { xImgNoClick(); };

    layout->addWidget(RzPanel1);
    layout->addWidget(Memo1, 1);
    layout->addWidget(xImagePanel1);

    // The frame panels take what the skin gives them; the client area keeps its size.
    TfrmBase::layout()->activate();
    // The same trick as the wizard: the window grows by whatever makes the client area exactly
    // 722×452.
    resize(size() + (QSize(722, 452) - clientArea()->size()));
}

void TfrmHint::ShowLines(const QStringList &lines)
{
    Memo1->clear();
    QStringList ordered;
    ordered.reserve(lines.size());
    // The lines are reversed: "a", "b", "c" are shown as c, b, a, one per line.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        ordered << lines.at(i);
    Memo1->setPlainText(ordered.join(QLatin1Char('\n')));
}

void TfrmHint::FormShow()
{
    SkinDialog(xImagePanel1, imgIco, imgTitle);
    // The skinned button takes the skin's plain pictures with the caption on top.
    xImgNo->setNormalButtonStyle(xImgNo->PictureUp().isEmpty());
    xImgNo->setShowCaption(true);
}

void TfrmHint::xImgNoClick()
{
    close();
}

void TfrmHint::showEvent(QShowEvent *e)
{
    TfrmBase::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}
