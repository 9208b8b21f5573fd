#pragma once
// The targets table: each target with what was measured, its limit and
// whether it was met; a target whose variant was skipped is shown so.
#include <optional>
#include <string>
#include <vector>

namespace update_bench {

struct Target {
    std::string what;
    std::optional<double> measured;  // none: a variant it needs was skipped
    std::string limit;               // as printed, e.g. "<= 1.25"
    bool met = false;
    int decimals = 3;
};

class Targets {
public:
    // measured <= limit
    void atMost(std::string what, std::optional<double> measured, double limit, int decimals = 3);
    // measured >= limit
    void atLeast(std::string what, std::optional<double> measured, double limit, int decimals = 1);

    // Not judged: the limits are shown beside what was measured, with no verdict.
    void print(bool judged = true) const;
    bool allMet() const;  // skipped ones do not count

private:
    std::vector<Target> targets_;
};

}  // namespace update_bench
