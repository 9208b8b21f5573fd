#pragma once
// A call to the system failed. what() is the system's own reason, in UTF-8
// ("No such file or directory"); callers say what they were doing.
#include <stdexcept>

namespace platform {

class SystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
