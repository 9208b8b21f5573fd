#pragma once
// Reading a small file whole, and replacing its bytes without changing what
// the file is: a link stays a link, and the file keeps its owner, group, mode
// and hard links. A replacement either lands completely or leaves the file as
// it was, with no temporary file left behind.
#include <filesystem>
#include <string>

namespace settings {

struct FileContent {
    enum class State {
        Absent,      // nothing of that name (a dangling link included)
        Regular,     // a regular file; bytes holds all of it
        Unreadable,  // a folder, a device, or no right to read it
    };
    State state = State::Absent;
    std::string bytes;
};

FileContent readFileContent(const std::filesystem::path& file);

// The file a write to `file` must change: `file` itself, or the final target
// of the chain of symbolic links it names (relative links are taken from the
// folder of the link). The target need not exist yet.
std::filesystem::path finalLinkTarget(const std::filesystem::path& file);

// Gives `file` (no link: see finalLinkTarget) the bytes `after`; `before` is
// what readFileContent found there. A new file gets the mode the process
// would give any file it creates. Returns false when the file cannot be
// written; it is then as `before` found it.
//
// The new bytes go into a fresh temporary file beside it, which is synced and
// renamed over it, so a crash never leaves half a file. When the temporary
// file cannot carry the file's identity (the owner cannot be handed on, the
// folder admits no new file, or the file has further hard links), the file is
// rewritten through its own descriptor instead, with room reserved first and
// the previous bytes put back should a write still fail.
bool replaceFileBytes(const std::filesystem::path& file, const FileContent& before, const std::string& after);

} // namespace settings
