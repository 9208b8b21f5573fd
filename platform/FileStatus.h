#pragma once
// What is at a path, without opening it. Paths are bytes (see PathText.h).
#include <string>

namespace platform {

// A regular file (through links): not a folder, a device or a pipe, and
// not absent.
bool isRegularFile(const std::string& path);

// What the file at `path` is, whatever names lead to it (hard and symbolic
// links, any spelling): its device and file number, "<device>:<number>";
// empty when the system will not say.
std::string fileIdentity(const std::string& path);

} // namespace platform
