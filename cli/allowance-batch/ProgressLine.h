#pragma once
// TProgressLine: a line on standard error that follows the long steps of a
// batch (the unit, persons done of the step's total, persons per second and
// the time left). It is the process's progress display: the grid compiler
// reports its steps to it as the windows' road reports them to the progress
// window, and the line is drawn a few times a second while the compiler
// lets pending events run once per person, so the road itself knows nothing
// of it.

#include "ui/ProgressDisplay.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>

class TProgressLine : public QObject, public kit::ProgressDisplay
{
    Q_OBJECT
public:
    explicit TProgressLine(std::FILE *out, QObject *parent = nullptr);
    ~TProgressLine() override;

    // The unit now running, its place among all.
    void setUnit(const QString &unit, int index, int count);
    // Clears the line.
    void finish();

    // The steps of the unit.
    void showProgress(int total, const QString &caption) override;
    void setProgress(int done, const QString &caption) override;
    void hideProgress() override { m_shown = false; }

private:
    void update();

    std::FILE *m_out;
    QTimer m_timer;
    QString m_unit;
    int m_index = 0;
    int m_count = 0;
    bool m_shown = false;  // a step is running
    QString m_text;        // the step's caption as last reported
    int m_total = 0;
    int m_done = 0;
    QString m_caption;     // of the step last drawn
    QElapsedTimer m_step;  // since that step began
    int m_lastWidth = 0;
};
