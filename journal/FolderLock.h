#pragma once
// Programs that use one journal folder take turns at the moment that counts:
// the repeat guard's look at the folder and the new pass's journal and mark.
// Without it two passes started at once would both find the folder clear.
// The lock is a file "journal.lock" in the folder, held while this object
// lives (and let go by the system when the program dies).
#include <chrono>
#include <filesystem>

#include "journal/FileAccess.h"

namespace journal {

class FolderLock {
public:
    // Makes the folder when missing and waits for the lock, at most `patience`;
    // throws JournalError when the folder cannot be used or the wait runs out.
    explicit FolderLock(const std::filesystem::path& folder,
                        std::chrono::milliseconds patience = std::chrono::seconds(60));
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    void unlock() { handle_.close(); }

private:
    files::Handle handle_;
};

}  // namespace journal
