#include "journal/RunningMark.h"

#include "journal/Csv.h"
#include "journal/JournalRecords.h"

namespace journal {
namespace {

constexpr const char* kMarkExtension = ".running";

[[noreturn]] void failed(const std::filesystem::path& file)
{
    throw JournalError("Unable to write " + files::bytesOf(file) + ": " + files::lastError());
}

// What a live mark says; nullopt when nobody holds it (or it cannot be read).
std::optional<JournalInfo> readLiveMark(const std::filesystem::path& mark, bool removeStale)
{
    const files::Handle handle = files::openForReading(mark);
    if (!handle.valid()) return std::nullopt;
    if (files::tryLockShared(handle)) {
        // The program that wrote it is gone.
        if (removeStale) files::removeFile(mark);
        return std::nullopt;
    }
    std::string text;
    char block[4096];
    for (std::int64_t got; (got = files::readSome(handle, block, sizeof block)) > 0;) {
        text.append(block, static_cast<std::size_t>(got));
        if (text.size() > CsvStream::kMaxRecordBytes) return std::nullopt;
    }
    JournalInfo info;
    CsvReader reader(text);
    while (auto fields = reader.next())
        if (!fields->empty() && !(*fields)[0].empty() && (*fields)[0][0] == '#') applyRecord(info, *fields);
    info.file = std::filesystem::path(mark).replace_extension(".csv");
    info.running = true;
    return info;
}

}  // namespace

std::filesystem::path markOf(const std::filesystem::path& journalFile)
{
    return std::filesystem::path(journalFile).replace_extension(kMarkExtension);
}

RunningMark::RunningMark(const JournalInfo& info) : file_(markOf(info.file))
{
    // Written and locked under another name, then renamed: whoever finds the
    // mark finds it whole and held.
    std::filesystem::path draft = file_;
    draft += ".new";
    files::Handle handle = files::createNew(draft);
    if (!handle.valid()) failed(draft);
    if (!files::tryLockExclusive(handle) || !files::writeAll(handle, passRecords(info)) ||
        !files::renameFile(draft, file_)) {
        files::removeFile(draft);
        failed(file_);
    }
    handle_ = std::move(handle);
}

RunningMark::~RunningMark()
{
    // Removed while still held, so nobody takes it for a stale one in between.
    files::removeFile(file_);
    handle_.close();
}

std::vector<JournalInfo> runningPasses(const std::filesystem::path& folder, bool removeStale)
{
    std::vector<JournalInfo> running;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != kMarkExtension) continue;
        if (auto info = readLiveMark(entry.path(), removeStale)) running.push_back(std::move(*info));
    }
    return running;
}

}  // namespace journal
