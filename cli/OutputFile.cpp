/*
 * Sends results to a replacement file, a directly written stream or stdout, the way being chosen
 * once in the constructor. write() gathers bytes in a buffer for the first two, flush() hands them
 * on, and commit() must be called last for the output to be complete. System errors on these paths
 * pass through fail(), which names the target.
 */
#include "cli/OutputFile.h"

#include <cstdio>
#include <stdexcept>

#include "platform/SystemError.h"

namespace cli {
namespace {

constexpr std::size_t kBufferLimit = 64 * 1024;

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(target)
{
    if (target == "-") {
        standardOutput_ = true;
        return;
    }
    try {
        // Filled in by outputWayOf: the path to replace, which can differ from the target when
        // that is a symbolic link.
        std::string replaced;
        if (platform::outputWayOf(target, replaced) == platform::OutputWay::Direct) {
            direct_ = platform::File::openStream(target);
            // A path such as /dev/stdout can also be the program's standard output, so the opened
            // stream is asked.
            standardOutput_ = direct_->isStandardOutput();
        } else {
            replacement_ = std::make_unique<platform::FileReplacement>(replaced);
        }
    } catch (const platform::SystemError& e) {
        fail(e.what());
    }
}

// Does not flush: without commit() the bytes still in the buffer are dropped, for a directly
// written stream too.
OutputFile::~OutputFile() = default;

void OutputFile::write(std::string_view bytes)
{
    // stdout has a buffer of its own, shared with whatever else goes there.
    if (!replacement_ && !direct_) {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return;
    }
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferLimit) flush();
}

void OutputFile::flush()
{
    try {
        if (replacement_) replacement_->write(buffer_);
        else if (direct_) direct_->write(buffer_);
    } catch (const platform::SystemError& e) {
        // Emptied before fail() throws, so that a later flush does not send the same bytes again.
        buffer_.clear();
        fail(e.what());
    }
    buffer_.clear();
}

void OutputFile::commit()
{
    // First, since the buffer may still hold up to the last 64 KiB and nothing can be written once
    // the file is renamed or closed. For stdout the buffer is empty and this does nothing.
    flush();
    try {
        // write() does not look at the result of fwrite; for stdout an earlier failure shows here
        // through ferror.
        if (replacement_) replacement_->commit();
        else if (direct_) direct_->close();
        else if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw platform::SystemError("the output could not be written");
    } catch (const platform::SystemError& e) {
        fail(e.what());
    }
}

void OutputFile::fail(const std::string& why) const { throw std::runtime_error("cannot write " + target_ + ": " + why); }

}  // namespace cli
