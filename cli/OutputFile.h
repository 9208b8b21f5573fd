#pragma once
// A file the program writes its results to (preview --csv, apply --report):
//   - a regular file, or a name not taken yet, is written to a temporary
//     file in its folder and renamed over it by commit() only: a run that
//     fails or is interrupted leaves the old file as it was;
//   - a symbolic link is followed and its target replaced the same way;
//   - anything else (a device, a FIFO, a terminal, /dev/stdout and whatever
//     else lies under /dev or /proc) is written directly, never replaced;
//   - "-" is standard output.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/File.h"
#include "platform/FileReplacement.h"

namespace cli {

class OutputFile {
public:
    // Opened at once, so that a file that cannot be written is known before
    // anything is connected. Throws std::runtime_error ("cannot write ...").
    explicit OutputFile(const std::string& target);
    // Without commit() a replacement is dropped and the target stays as it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The program's own standard output, named "-" or otherwise: whatever
    // else goes there must go elsewhere.
    bool isStandardOutput() const { return standardOutput_; }
    void write(std::string_view bytes);
    // Everything written reaches the target; throws std::runtime_error.
    void commit();

private:
    [[noreturn]] void fail(const std::string& why) const;
    void flush();

    std::string target_;
    // One of the three: a replacement, a stream written directly, or stdout.
    std::unique_ptr<platform::FileReplacement> replacement_;
    std::optional<platform::File> direct_;
    bool standardOutput_ = false;
    std::string buffer_;
};

}  // namespace cli
