/*
 * Scans /proc/self/status for the VmHWM line and converts the number after its six-character
 * label.
 */
#include "PeakMemory.h"

#include <fstream>
#include <string>

namespace update_bench {

long ownPeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace update_bench
