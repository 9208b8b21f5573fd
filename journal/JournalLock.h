#pragma once
// Programs that keep the journals of one database in one folder take turns
// at the moment that counts: the repeat guard's look at the folder (and at
// the database) and the new pass's journal and running mark. Without it two
// passes started at once would both find the folder clear. Programs working
// on other databases never wait: each database has its own lock, a file
// "locks/<digest of the database's identity>.lock" in the journal folder,
// held while this object lives (and let go by the system when the program
// dies).
#include <chrono>
#include <filesystem>
#include <string>

#include "journal/FileAccess.h"

namespace journal {

class JournalLock {
public:
    // Makes the folders when missing and waits for the lock, at most
    // `patience`; throws JournalError when the folder cannot be used or the
    // wait runs out.
    JournalLock(const std::filesystem::path& folder, const std::string& databaseId,
                std::chrono::milliseconds patience = std::chrono::seconds(60));
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;

    void unlock() { handle_.close(); }

private:
    files::Handle handle_;
};

}  // namespace journal
