#pragma once
// Scrolling as the sheet benchmarks measure it: one page down and its repaint
// at once, timed in CPU time of the measuring thread.

#include "bench/ThreadClock.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>

namespace bench {

// Milliseconds per page over `pages` pages from the top of the view.
inline double pageRepaintMs(QAbstractScrollArea &view, int pages)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    const auto t0 = ThreadClock::now();
    for (int i = 0; i < pages; ++i) {
        bar->setValue(bar->value() + bar->pageStep());
        view.viewport()->repaint();
    }
    return msSince(t0) / pages;
}

} // namespace bench
