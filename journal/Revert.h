#pragma once
// Puts back the prices a journaled pass replaced, exactly: in one transaction,
// every journaled row whose price still is the pass's new price gets its old
// price back, to the bit. A row whose price differs now (edited since), or
// that is gone, is left alone and reported. The revert has a journal of its
// own (so it can be reverted in turn), and the journal it undid is marked.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "journal/Journal.h"

namespace journal {

// The journal cannot be reverted (rolled back, reverted before, another
// database); nothing was changed. The message says why.
class RevertRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LeftAlone {
    JournalRow row;
    std::string now;  // the price stored now, or empty when the row is gone
};

struct RevertResult {
    std::filesystem::path journal;  // the revert's own journal
    std::int64_t restored = 0;
    std::vector<LeftAlone> leftAlone;
};

// Checks, before anything is written, that the journal can be reverted on the
// connected database; throws RevertRefused when it cannot. A pending journal
// is first decided by the database.
Journal checkRevertable(const std::filesystem::path& journalFile, firebird::DatabaseSession& connected);

// Reverts it. The revert's journal goes into the same folder. A failure
// (a row held past lockWaitSeconds, a rejected statement, a journal that
// cannot be written) changes nothing and is thrown on.
RevertResult revertJournal(const Journal& journal, firebird::DatabaseSession& connected, int lockWaitSeconds = 10);

}  // namespace journal
