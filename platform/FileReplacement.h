#pragma once
// An output file (a report, a CSV) written whole before it takes the place of
// what was there: a run that fails or is interrupted leaves the old file as
// it was. Unlike FileBytes.h the content is written as it comes, not held.
// Paths are bytes (see PathText.h).
#include <optional>
#include <string>
#include <string_view>

#include "platform/File.h"

namespace platform {

// How output meant for `target` reaches it:
//   Replace: a regular file, or a name not taken yet, replaced whole; on
//            POSIX a symbolic link is followed to the file it names, and
//            `replaced` is that file;
//   Direct:  anything else (a device, a FIFO, a terminal, the console; on
//            POSIX whatever lies under /dev or /proc, /dev/stdout included),
//            written to as it is with File::openStream.
// Throws SystemError, also when `target` is a folder.
enum class OutputWay { Replace, Direct };
OutputWay outputWayOf(const std::string& target, std::string& replaced);

class FileReplacement {
public:
    // A fresh file beside `file`, of a name nobody else holds. Throws
    // SystemError.
    explicit FileReplacement(const std::string& file);
    // Without commit() the fresh file goes again and `file` stays as it was.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void write(std::string_view bytes);
    // On disk, then in the place of `file`. POSIX: with the old file's mode
    // (a new one gets what the umask leaves of 0666), renamed over it, the
    // folder synced. Windows: ReplaceFileW, which keeps the old file's
    // security and attributes; a new file is moved into place. Throws
    // SystemError.
    void commit();

private:
    std::string file_;
    std::string fresh_;
    std::optional<File> out_;
    bool placed_ = false;
};

} // namespace platform
