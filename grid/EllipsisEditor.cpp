/*
 * Lays out a frameless line edit and a fixed 20-pixel "..." button side by side with no margins,
 * forwards the button's click as buttonClicked, and applies text, setText and setTypeable to the
 * line.
 */
#include "grid/EllipsisEditor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

EllipsisEditor::EllipsisEditor(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_button(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit->setFrame(false);
    m_button->setText(QStringLiteral("..."));
    // The button takes no focus and the widget passes its focus on to the line, so typing in the
    // cell reaches the text.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setFixedWidth(20);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    setAutoFillBackground(true);
    connect(m_button, &QToolButton::clicked, this, &EllipsisEditor::buttonClicked);
}

QString EllipsisEditor::text() const
{
    return m_edit->text();
}

void EllipsisEditor::setText(const QString &text)
{
    m_edit->setText(text);
}

void EllipsisEditor::setTypeable(bool on)
{
    m_edit->setReadOnly(!on);
}
