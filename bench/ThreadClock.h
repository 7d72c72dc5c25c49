#pragma once
// Timing and heap figures shared by the benchmarks that measure CPU work of
// their own thread (the sheet grid and the sheet model).

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace bench {

// Time spent by this thread: other programs on a shared machine move wall
// clock figures far more than they move this.
struct ThreadClock
{
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock, duration>;
    static time_point now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec));
    }
};

inline double msSince(ThreadClock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(ThreadClock::now() - t0).count();
}

// Best of `runs`: `f` returns the milliseconds of the part it measures, so
// that making and destroying what it measures stays out of the figure.
inline double bestMs(int runs, const std::function<double()> &f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, f());
    return best;
}

// Bytes of heap in use.
inline std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

} // namespace bench
