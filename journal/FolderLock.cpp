/*
 * Takes an exclusive lock on a file in the journal folder by trying, sleeping 10 milliseconds and
 * trying again until the patience is used up. A constructor that throws leaves no lock behind, as
 * the handle member closes the file.
 */
#include "journal/FolderLock.h"

#include <thread>

#include "journal/Journal.h"

namespace journal {

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw JournalError("Unable to create the journal folder " + folder.string() + ": " + ec.message());
    const std::filesystem::path file = folder / "journal.lock";
    handle_ = files::openOrCreate(file);
    if (!handle_.valid()) throw JournalError("Unable to use the journal folder " + folder.string() + ": " + files::lastError());
    // Held for a look at the folder and perhaps one at the database: short.
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (!files::tryLockExclusive(handle_)) {
        // Checked after a failed try, so a patience of zero still tries once.
        if (std::chrono::steady_clock::now() >= giveUp)
            throw JournalError("The journal folder " + folder.string() +
                               " stays locked by another program (" + file.string() + ")");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace journal
