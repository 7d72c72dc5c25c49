#pragma once
// In-place editor of a cell whose value is usually picked elsewhere: a line
// of text and a "..." button. The text can be made read-only so that only
// the picker behind the button fills it.

#include <QWidget>

class QLineEdit;
class QToolButton;

class EllipsisEditor : public QWidget
{
    Q_OBJECT

public:
    explicit EllipsisEditor(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void setTypeable(bool on);
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *button() const { return m_button; }

signals:
    void buttonClicked();

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
};
