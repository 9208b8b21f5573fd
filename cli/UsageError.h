#pragma once
// Arguments or settings that cannot be used: every problem found, each as the
// operator should read it. Nothing has been connected when this is thrown.
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

class UsageError : public std::runtime_error {
public:
    explicit UsageError(std::vector<std::string> problems)
        : std::runtime_error(problems.empty() ? std::string() : problems.front()), problems_(std::move(problems))
    {
    }
    explicit UsageError(const std::string& problem) : UsageError(std::vector<std::string>{problem}) {}

    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::vector<std::string> problems_;
};

}  // namespace cli
