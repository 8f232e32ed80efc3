// A stopwatch on the coarse monotonic clock. It ticks every few
// milliseconds and reads in a quarter of the precise clock's time, which
// counts where a running script looks at it before every line.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace qv {

inline int64_t CoarseMilliseconds() {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
#else
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

class TCoarseTimer {
public:
    void start() { Started = CoarseMilliseconds(); }
    void restart() { start(); }
    int64_t elapsed() const { return CoarseMilliseconds() - Started; }

private:
    int64_t Started = CoarseMilliseconds();
};

} // namespace qv
