#pragma once
// ProgressGuard: a window's progress bar for the length of one step, a load
// or a move of many rows. The bar shows once the step knows how many units
// it will take, and is hidden again, back at zero, however the step ends,
// an error included, so that no bar is left standing over a window that
// waits for the operator.

#include <QProgressBar>

#include <algorithm>

namespace kit {

class ProgressGuard
{
public:
    explicit ProgressGuard(QProgressBar *bar) : m_bar(bar) {}
    ~ProgressGuard()
    {
        m_bar->hide();
        m_bar->setValue(0);
    }
    ProgressGuard(const ProgressGuard &) = delete;
    ProgressGuard &operator=(const ProgressGuard &) = delete;

    // Shows the bar at 0 of `maximum` units (a negative count as none).
    void start(int maximum)
    {
        m_bar->setMinimum(0);
        m_bar->setMaximum(std::max(maximum, 0));
        m_bar->setValue(0);
        m_bar->show();
    }
    // One more unit done.
    void advance() { m_bar->setValue(m_bar->value() + 1); }

private:
    QProgressBar *m_bar;
};

} // namespace kit
