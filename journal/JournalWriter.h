#pragma once
// Writes the journal of a pass as it runs (the format: Journal.h).
#include <filesystem>
#include <memory>
#include <string>

#include "firebird/DatabaseSession.h"
#include "journal/FileAccess.h"
#include "journal/Journal.h"
#include "journal/JournalSeal.h"
#include "journal/PlanStream.h"
#include "journal/RunningMark.h"
#include "update/Plan.h"
#include "update/UpdatePass.h"

namespace journal {

class JournalWriter : public update::PlanRecorder, public update::PlanStore {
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

    // The plan (Journal.h, format 3), before the first price changes: every
    // row to change, table by table in the write order, each table's rows
    // together (price_before the guard, price_after the value to store).
    // Throws JournalError when it cannot be written, or for a row out of
    // that order or of another price type than its table's first.
    void planRow(const update::PlannedRow& row);
    // After the last planned row: the plan is in the file (written, not synced).
    void planComplete();
    // A pass's plan store: planRow(), then planComplete() and plan().
    void add(const update::PlannedRow& row) override { planRow(row); }
    update::PlanSource& complete() override
    {
        planComplete();
        return plan();
    }
    // The plan read back from the file, table by table (PlanStream.h); only
    // after planComplete(). Valid while this lives.
    update::PlanSource& plan();
    // How a planned row ended, told for every one in plan order by the
    // executor: `before` what it held, `after` what it holds now (Null where
    // not read). A journal without a plan (a revert's) lists the row when its
    // price changed and counts one found changed already. With a plan:
    // Applied: nothing is written, unless `before` or `after` is
    // known and differs from the plan: then it is journaled as repriced, the
    // prices it really changed from and to. Repriced: a "#row_repriced"
    // record with them. AlreadyChanged (it held `planned.stored`), LeftAlone
    // (it held `before`; Null: gone): a record naming the row. Throws
    // JournalError when it cannot be written, or for a row told out of the plan's order.
    void rowEnded(update::RowOutcome outcome, const update::PlannedRow& planned, const update::StoredPrice& before,
                  const update::StoredPrice& after) override;

    // The rows, the pass, its seal and "pending", on disk (file and folder) before the commit.
    void beforeCommit() override;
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
    // A journal without a plan: the row listed as changed.
    void listChanged(const update::PriceChange& change);
    void write(const std::string& text);
    void flushBuffer();
    void syncToDisk();
    void writeTrailer();
    // Planned rows no outcome was told for (the pass stopped on the way):
    // counted and sealed as the journal reads them, as planned.
    void sealUntold();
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
    bool listsChanges_ = false;  // a row was listed as changed (a journal without a plan)
    std::uint64_t flushed_ = 0;  // bytes in the file
    // The plan: where each table's rows are, their count, type and digest.
    bool planning_ = false;
    bool planComplete_ = false;
    std::size_t planTable_ = 0;  // the table of the last planned row
    PlannedTables planned_;
    std::uint64_t planEnd_ = 0;
    std::unique_ptr<PlanStream> plan_;
    // The outcomes told so far: the table of the last, the rows of each.
    std::size_t endedTable_ = 0;
    std::array<std::uint64_t, std::size(update::priceTables)> ended_{};
};

}  // namespace journal
