#pragma once
// TProgressLine: a line on standard error that follows the long steps of a
// batch (the unit, persons done of the step's total, persons per second and
// the time left). The grid compiler reports its steps to the module's
// progress window; the line reads that window a few times a second while
// the compiler lets pending events run once per person, so the road itself
// knows nothing of it.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>

class TProgressLine : public QObject
{
    Q_OBJECT
public:
    explicit TProgressLine(std::FILE *out, QObject *parent = nullptr);
    ~TProgressLine() override;

    // The unit now running, its place among all.
    void setUnit(const QString &unit, int index, int count);
    // Clears the line.
    void finish();

private:
    void update();

    std::FILE *m_out;
    QTimer m_timer;
    QString m_unit;
    int m_index = 0;
    int m_count = 0;
    QString m_caption;     // of the step last seen
    QElapsedTimer m_step;  // since that step began
    int m_lastWidth = 0;
};
