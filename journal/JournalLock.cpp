#include "journal/JournalLock.h"

#include <cstdio>
#include <thread>

#include "journal/Journal.h"

namespace journal {
namespace {

// FNV-1a: the same name for the same identity on every machine.
std::string lockName(const std::string& databaseId)
{
    std::uint64_t digest = 14695981039346656037ull;
    // The cast matters: a signed char above 127 would spread its sign bits and give another
    // digest.
    for (const char c : databaseId) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char name[32];
    // 16 padded digits, ".lock" and the end mark take 22 of the 32 bytes.
    std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(digest));
    return name;
}

}  // namespace

JournalLock::JournalLock(const std::filesystem::path& folder, const std::string& databaseId,
                         std::chrono::milliseconds patience)
{
    const std::filesystem::path locks = folder / "locks";
    std::error_code ec;
    std::filesystem::create_directories(locks, ec);
    if (ec) throw JournalError("Unable to create the journal folder " + files::bytesOf(folder) + ": " + ec.message());
    const std::filesystem::path file = locks / lockName(databaseId);
    const std::string doing = "Unable to use the journal folder " + files::bytesOf(folder);
    handle_ = files::Handle(
        files::orJournalError(doing, [&] { return platform::File::openOrCreate(files::bytesOf(file)); }));
    // Held for a look at the folder and one at the database: short.
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (!files::orJournalError(doing, [&] { return handle_.file().tryLock(platform::File::Lock::Exclusive); })) {
        if (std::chrono::steady_clock::now() >= giveUp)
            throw JournalError("The journals of " + databaseId + " in " + files::bytesOf(folder) +
                               " stay locked by another program (" + files::bytesOf(file) + ")");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace journal
