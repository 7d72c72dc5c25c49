/*
 * Draws a one-line progress report on the given stream, redrawn every 250 ms by a timer started in
 * the constructor. The ProgressDisplay callbacks only store the step's total, done count and
 * caption. update reads these values, times each step from the first draw that shows its caption,
 * and derives the rate and the time left. finish stops the timer and blanks the line, and the
 * destructor calls it.
 */
#include "cli/allowance-batch/ProgressLine.h"

#include <algorithm>

TProgressLine::TProgressLine(std::FILE *out, QObject *parent)
    : QObject(parent)
    , m_out(out)
{
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &TProgressLine::update);
    m_timer.start();
}

TProgressLine::~TProgressLine()
{
    finish();
}

void TProgressLine::setUnit(const QString &unit, int index, int count)
{
    m_unit = unit;
    m_index = index;
    m_count = count;
    // This makes the next draw restart the step timer, even when the new unit's first step has the
    // caption the last one had.
    m_caption.clear();
}

void TProgressLine::finish()
{
    m_timer.stop();
    if (m_lastWidth > 0) {
        // Spaces cover the widest line drawn, then the carriage return puts the cursor back at the
        // start of the line, so later output begins on a clean line.
        std::fprintf(m_out, "\r%*s\r", m_lastWidth, "");
        std::fflush(m_out);
        m_lastWidth = 0;
    }
}

void TProgressLine::showProgress(int total, const QString &caption)
{
    m_shown = true;
    m_total = total;
    m_done = 0;
    // hideProgress only stops the drawing; the last line stays until finish.
    m_text = caption;
}

void TProgressLine::setProgress(int done, const QString &caption)
{
    m_done = done;
    m_text = caption;
}

void TProgressLine::update()
{
    if (!m_shown)
        return;
    // The caption names the step ("正在保存...:共 N 人 ..."); its part up to
    // the count tells one step from the next.
    const QString caption = m_text.section(QLatin1Char(':'), 0, 0);
    if (caption != m_caption) {
        m_caption = caption;
        m_step.start();
    }
    const int done = m_done;
    const int total = m_total;
    const double seconds = m_step.isValid() ? m_step.elapsed() / 1000.0 : 0;
    const double rate = seconds > 0 ? done / seconds : 0;
    // For example, with 300 done after 2 seconds the rate is 150 per second, and for a total of
    // 1000 the time left is 700 / 150 ≈ 4.67, shown as "5 秒".
    const QString left = rate > 0 ? QStringLiteral("%1 秒").arg(qRound((total - done) / rate)) : QStringLiteral("-");
    const QString step = caption.startsWith(QStringLiteral("正在加载"))   ? QStringLiteral("加载")
                         : caption.startsWith(QStringLiteral("正在计算")) ? QStringLiteral("计算")
                                                                          : QStringLiteral("保存");
    const QByteArray line = QStringLiteral("单位 %1（%2/%3）%4 %5/%6 人，%7 人/秒，剩余 %8")
                                .arg(m_unit)
                                .arg(m_index + 1)
                                .arg(m_count)
                                .arg(step)
                                .arg(done)
                                .arg(total)
                                .arg(qRound(rate))
                                .arg(left)
                                .toUtf8();
    const int width = int(line.size());
    // Trailing spaces pad up to the widest earlier line, so a shorter line hides what is left of a
    // longer one. The widths are counted in UTF-8 bytes.
    std::fprintf(m_out, "\r%s%*s", line.constData(), std::max(0, m_lastWidth - width), "");
    std::fflush(m_out);
    m_lastWidth = std::max(width, m_lastWidth);
}
