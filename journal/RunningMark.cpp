/*
 * Shows other programs which journals are being worked on, through a mark file beside each
 * journal. The proof of life is the exclusive lock its RunningMark holds, not the file's
 * existence: a reader that obtains a shared lock knows the writer is gone, and one that is refused
 * reads the mark's text as live.
 */
#include "journal/RunningMark.h"

#include "journal/Csv.h"
#include "journal/JournalRecords.h"

namespace journal {
namespace {

constexpr const char* kMarkExtension = ".running";

std::string writing(const std::filesystem::path& file) { return "Unable to write " + files::bytesOf(file); }

// What a live mark says; nullopt when nobody holds it (or it cannot be read).
std::optional<JournalInfo> readLiveMark(const std::filesystem::path& mark, bool removeStale)
{
    // Declared outside the attempt so that its outcome can be told afterwards: an invalid handle
    // means the mark did not open, unheld means it is stale, and otherwise it is live.
    files::Handle handle;
    bool unheld = false;
    std::string text;
    files::tried([&] {
        handle = files::Handle(platform::File::openToRead(files::bytesOf(mark)));
        unheld = handle.file().tryLock(platform::File::Lock::Shared);
        if (unheld) return;
        char block[4096];
        for (std::size_t got; (got = handle.file().read(block, sizeof block)) > 0;) {
            text.append(block, got);
            if (text.size() > CsvStream::kMaxRecordBytes) return;
        }
    });
    if (unheld) {
        // The program that wrote it is gone.
        if (removeStale) files::tried([&] { platform::removeFile(files::bytesOf(mark)); });
        return std::nullopt;
    }
    // Reading stops once the text passes the limit, so an oversized mark is cut short and must not
    // be parsed.
    if (!handle.valid() || text.size() > CsvStream::kMaxRecordBytes) return std::nullopt;
    JournalInfo info;
    CsvReader reader(text);
    while (auto fields = reader.next())
        if (!fields->empty() && !(*fields)[0].empty() && (*fields)[0][0] == '#') applyRecord(info, *fields);
    // Set after the records, so they cannot override it: pass-1.running is reported as its
    // journal, pass-1.csv.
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
    std::optional<platform::File> made =
        files::orJournalError(writing(draft), [&] { return platform::File::createNew(files::bytesOf(draft)); });
    if (!made) throw JournalError(writing(draft) + ": File exists");
    files::Handle handle(std::move(*made));
    try {
        // Lock, write, rename, in that order: renaming first would let a reader lock the mark and
        // remove it as stale.
        files::orJournalError(writing(file_), [&] {
            if (!handle.file().tryLock(platform::File::Lock::Exclusive))
                throw platform::SystemError("the mark is locked by another program");
            handle.file().write(passRecords(info));
            platform::renameFile(files::bytesOf(draft), files::bytesOf(file_));
        });
    } catch (...) {
        // The destructor does not run when the constructor throws, so the draft has to be removed
        // here.
        files::tried([&] { platform::removeFile(files::bytesOf(draft)); });
        throw;
    }
    handle_ = std::move(handle);
}

RunningMark::~RunningMark()
{
    // Removed while still held, so nobody takes it for a stale one in between.
    files::tried([&] { platform::removeFile(files::bytesOf(file_)); });
    handle_.close();
}

std::vector<JournalInfo> runningPasses(const std::filesystem::path& folder, bool removeStale)
{
    std::vector<JournalInfo> running;
    std::error_code ec;
    // A folder that cannot be opened yields an empty list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // Drafts are passed over, since the extension of pass-1.running.new is .new.
        if (entry.path().extension() != kMarkExtension) continue;
        if (auto info = readLiveMark(entry.path(), removeStale)) running.push_back(std::move(*info));
    }
    return running;
}

}  // namespace journal
