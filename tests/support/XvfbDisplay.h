#pragma once
// A virtual X server of the caller's own, on a free display it picks itself
// (-displayfd), so a window is drawn and driven through a real X connection.
// Stopped when the object goes, and with the program however that ends.
#include <string>

#include <sys/types.h>

namespace test_support {

class XvfbDisplay {
public:
    // Whether an Xvfb program is on the PATH.
    static bool available();

    // Starts the server and waits until it accepts connections; throws when
    // it does not come up.
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N", as DISPLAY wants it.
    const std::string& name() const { return name_; }

private:
    void stop();

    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace test_support
