#pragma once
// The journal's files on the platform layer: an open file held by a handle,
// and the one way a refusal of the system becomes a JournalError that says
// what the journal was doing and the system's reason.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "journal/Journal.h"
#include "platform/File.h"
#include "platform/SystemError.h"

namespace journal::files {

// An open file, closed (and so unlocked) when the handle goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(platform::File file) : file_(std::move(file)) {}

    bool valid() const { return file_.has_value(); }
    // Only on a valid handle. The file's position moves with reads: not const.
    platform::File& file() const { return *file_; }
    void close() { file_.reset(); }

private:
    mutable std::optional<platform::File> file_;
};

// Runs `call`, which uses the platform layer; when the system refuses it
// throws JournalError("<doing>: <the system's reason>").
template <typename Call>
decltype(auto) orJournalError(const std::string& doing, Call&& call)
{
    try {
        return std::forward<Call>(call)();
    } catch (const platform::SystemError& e) {
        throw JournalError(doing + ": " + e.what());
    }
}

// Runs `call` where a failure changes nothing the caller needs (a lock only
// held for others' sake, a file already gone); false when the system refused.
template <typename Call>
bool tried(Call&& call)
{
    try {
        std::forward<Call>(call)();
        return true;
    } catch (const platform::SystemError&) {
        return false;
    }
}

// The byte form of a path, as the platform layer takes it, and back.
std::string bytesOf(const std::filesystem::path& path);
std::filesystem::path pathOf(std::string_view bytes);

}  // namespace journal::files
