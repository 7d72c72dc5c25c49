#include "wizard/uHintFrm.h"

#include "ui/KitCommon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace kit;

namespace {

QLabel *whiteLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}

} // namespace

TfrmHint::TfrmHint(QWidget *parent)
    : TfrmBase(parent)
{
    setFormCaption(QStringLiteral("提示"));

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    RzPanel1 = new QWidget(clientArea());
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    setControlHeight(RzPanel1, 65);
    auto *header = new QHBoxLayout(RzPanel1);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    imgIco = new TImage(RzPanel1);
    imgIco->setObjectName(QStringLiteral("imgIco"));
    imgIco->setFixedWidth(65);
    imgTitle = new TImage(RzPanel1);
    imgTitle->setObjectName(QStringLiteral("imgTitle"));
    imgTitle->setStretch(true);
    header->addWidget(imgIco);
    header->addWidget(imgTitle, 1);
    lblHint = whiteLabel(QStringLiteral("操作提示:"), songTiFont(16, true), imgTitle);
    lblHint->move(10, 10);
    lblHint->adjustSize();
    lblText = whiteLabel(QStringLiteral("下列人员不允许作当前业务"), songTiFont(12), imgTitle);
    lblText->move(10, 36);
    lblText->adjustSize();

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
    xImgNo->setGeometry(722 - 80, 10, 75, 25);
    xImgNo->OnClick = [this](TxImageButton *) { xImgNoClick(); };

    layout->addWidget(RzPanel1);
    layout->addWidget(Memo1, 1);
    layout->addWidget(xImagePanel1);

    // The frame panels take what the skin gives them; the client area keeps its size.
    TfrmBase::layout()->activate();
    resize(size() + (QSize(722, 452) - clientArea()->size()));
}

void TfrmHint::ShowLines(const QStringList &lines)
{
    Memo1->clear();
    QStringList ordered;
    ordered.reserve(lines.size());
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
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}
