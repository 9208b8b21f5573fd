#pragma once
// Reading a small file whole, and replacing its bytes without changing what
// the file is. A replacement either lands completely or leaves the file as it
// was, with no temporary file left behind.
//
// The new bytes go into a fresh file beside the old one, which is flushed to
// disk and then takes the old one's place:
//   POSIX:   renamed over it, the folder synced, owner, group and mode handed
//            on first;
//   Windows: ReplaceFileW, which keeps the old file's security and creation
//            time; the new file is made with its attributes (hidden, system,
//            archive). A read-only file is not written.
// Where the fresh file cannot carry the file's identity (the owner cannot be
// handed on, the folder admits no new file, the file has further hard links),
// the file is rewritten through its own handle instead, with room reserved
// first and the previous bytes put back should a write still fail.
//
// Paths are bytes (see PathText.h).
#include <string>

namespace platform {

struct FileContent {
    enum class State {
        Absent,      // nothing of that name (a dangling link included)
        Regular,     // a regular file; bytes holds all of it
        Unreadable,  // a folder, a device, a pipe, or no right to read it
    };
    State state = State::Absent;
    std::string bytes;
};

FileContent readFileContent(const std::string& file);

// The file a write to `file` must change: `file` itself, or the final target
// of the chain of symbolic links it names. The target need not exist yet
// (POSIX; on Windows a link to nothing is written over as a file).
std::string finalLinkTarget(const std::string& file);

// Gives `file` (no link: see finalLinkTarget) the bytes `after`; `before` is
// what readFileContent found there. A new file gets what the system gives any
// new file there. Returns false when the file cannot be written; it is then
// as `before` found it.
bool replaceFileBytes(const std::string& file, const FileContent& before, const std::string& after);

} // namespace platform
