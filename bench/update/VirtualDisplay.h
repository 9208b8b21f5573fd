#pragma once
// An Xvfb server of the benchmark's own, so the window variant is drawn and
// driven through a real X connection, with the event handling and painting
// an operator's desktop costs, rather than through Qt's offscreen platform.
#include <string>

#include <sys/types.h>

namespace update_bench {

class VirtualDisplay {
public:
    // Whether an Xvfb program is on the PATH.
    static bool available();

    // Starts Xvfb on the first free display from :90 up and waits until it
    // accepts connections; throws when none comes up.
    VirtualDisplay();
    ~VirtualDisplay();  // stops the server
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", as DISPLAY wants it.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace update_bench
