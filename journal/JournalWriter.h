#pragma once
// Writes the journal of a pass as it runs (the format: Journal.h).
#include <filesystem>
#include <memory>
#include <string>

#include "firebird/DatabaseSession.h"
#include "journal/FileAccess.h"
#include "journal/Journal.h"
#include "journal/JournalSeal.h"
#include "journal/RunningMark.h"
#include "update/UpdatePass.h"

namespace journal {

class JournalWriter : public update::PassRecorder, public update::PlanRecorder {
public:
    // `info` gives the pass (kind, database, user, tax code, rates, program);
    // the file name, the start, the machine and the process are set here.
    // Created before the first price changes, and under the journal lock of
    // its database (JournalLock.h) where the repeat guard looked: the file and the pass's
    // running mark are made here. When the folder or the file cannot be
    // written, throws JournalError and the pass must not run. The file stays
    // locked against other writers, and the mark in place, while this lives.
    JournalWriter(const std::filesystem::path& folder, JournalInfo info);
    ~JournalWriter() override;
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    const std::filesystem::path& file() const { return info_.file; }
    const JournalInfo& info() const { return info_; }

    void priceChanged(const update::PriceChange& change) override;
    // A row found already holding what this change stores: counted, not listed.
    void foundChanged(const update::PriceTable& table);
    void priceAlreadyChanged(const update::PriceTable& table, const std::string&, const std::string&) override
    {
        foundChanged(table);
    }
    // A changed row listed (priceChanged), one found changed already counted.
    void rowEnded(update::RowOutcome outcome, const update::PlannedRow& planned, const update::StoredPrice& before,
                  const update::StoredPrice& after) override;
    // The rows, the pass, its seal and "pending", on disk (file and folder) before the commit.
    void beforeCommit(const update::PassReport& report) override;
    void beforeCommit() override { beforeCommit(update::PassReport{}); }
    // "committed"; a failure here leaves "pending", which the database resolves later.
    void committed() noexcept override;
    // The pass failed, was stopped, or had nothing to do: nothing was changed, and why.
    void rolledBack(const std::string& why) noexcept override;
    // The pass failed (or stopped) on this session: rolled back, and why (the
    // reason it was cut for, if it was: DatabaseSession::cutReason), unless its
    // commit was cut off on the way; then nobody knows whether it committed,
    // and the journal stays "pending" for the database to decide on the next look.
    void failed(const firebird::DatabaseSession& session, const std::string& why) noexcept override;

private:
    void write(const std::string& text);
    void flushBuffer();
    void syncToDisk();
    void writeTrailer();
    // "Unable to <what> the journal <file>", for a message.
    std::string doing(const std::string& what) const;
    // Runs `call` on the journal's file; a refusal of the system throws JournalError.
    template <typename Call>
    decltype(auto) guarded(const std::string& what, Call&& call) const
    {
        return files::orJournalError(doing(what), std::forward<Call>(call));
    }

    JournalInfo info_;
    files::Handle file_;
    std::unique_ptr<RunningMark> mark_;
    std::string buffer_;
    RowsSeal seal_;
    bool sealed_ = false;  // the trailer is written
};

}  // namespace journal
