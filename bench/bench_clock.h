#pragma once
// Wall and CPU time side by side for the benchmark programs: on a shared machine the wall
// time also holds the time other programs had the cores, the process's CPU time does not.

#include <algorithm>
#include <chrono>
#include <ctime>

namespace bench {

using Clock = std::chrono::steady_clock;

// CPU time of the whole process in milliseconds.
inline double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A start point of both clocks.
struct Stamp {
    Clock::time_point wall = Clock::now();
    double cpu = cpuMs();
};

// Milliseconds of both clocks.
struct Span {
    double wall = 0;
    double cpu = 0;
};

inline Span since(const Stamp& s) {
    return {std::chrono::duration<double, std::milli>(Clock::now() - s.wall).count(),
            cpuMs() - s.cpu};
}

// The smaller of each clock.
inline Span best(Span a, Span b) {
    return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)};
}

// Both clocks over one run of f.
template <class F>
Span timed(F&& f) {
    const Stamp start;
    f();
    return since(start);
}

}  // namespace bench
