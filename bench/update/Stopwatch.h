/*
 * Measures the seconds since its construction on the steady clock, so a change of system time
 * cannot distort them.
 */
#pragma once
#include <chrono>

namespace update_bench {

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace update_bench
