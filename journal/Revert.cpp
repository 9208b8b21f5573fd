#include "journal/Revert.h"

#include <optional>

#include "firebird/DatabaseAddress.h"
#include "journal/CurrentPrice.h"
#include "journal/JournalLock.h"
#include "journal/JournalFolder.h"
#include "journal/JournalReader.h"
#include "journal/JournalWriter.h"
#include "journal/PricesNow.h"
#include "journal/RepeatGuard.h"
#include "pricing/PriceEnvironment.h"
#include "update/PriceWriter.h"
#include "update/StoredPrice.h"
#include "update/UpdatePass.h"

namespace journal {
namespace {

// The journal as its folder tells now: decided, in effect, and nobody at
// work on its change. Throws RevertRefused.
JournalInfo revertableNow(const JournalInfo& journal, firebird::DatabaseSession& connected)
{
    const std::string name = journal.file.filename().string();
    JournalListing listing = listJournals(journal.file.parent_path());
    for (const JournalInfo& other : listing.journals) {
        if (!other.running || !sameChange(other, journal)) continue;
        const std::string what = name + " cannot be reverted now: its change is " + runningText(other) +
                                 ". Nothing was changed.";
        if (other.kind == JournalKind::Revert) throw RevertedElsewhere(what, runningText(other));
        throw RevertRefused(what);
    }
    resolvePending(listing, journal, connected);
    JournalInfo now = journal;
    for (const JournalInfo& other : listing.journals)
        if (other.file.filename() == journal.file.filename()) now = other;

    switch (now.state) {
    case JournalState::Incomplete:
    case JournalState::RolledBack:
        throw RevertRefused(name + " changed no price: its pass never committed. Nothing was changed.");
    case JournalState::Pending:
        throw RevertRefused("The database cannot tell whether the pass of " + name +
                            " was committed (every row changed since); nothing was changed.");
    case JournalState::Committed:
    case JournalState::Reverted: break;
    }
    if (!inEffect(now, listing.journals)) {
        const JournalInfo* by = revertOf(now, listing.journals);
        const std::string byWhom = by ? " by " + by->file.filename().string() : std::string();
        throw RevertedElsewhere(name + " was already reverted" +
                                    (by ? " on " + displayTime(by->appliedAt()) + byWhom : std::string()) +
                                    "; nothing was changed.",
                                "already reverted" + byWhom);
    }
    return now;
}

update::StoredPrice exactPrice(const std::string& text, const update::StoredPrice& column, const JournalRow& row)
{
    if (auto price = update::StoredPrice::parse(text, column)) return *price;
    throw RevertRefused("The journal's price " + text + " for " + row.table + " " + row.menuCode + " / " + row.code +
                        " (line " + std::to_string(row.line) + ") is no exact value of the price column now; "
                        "nothing was changed.");
}

std::string nothingToPutBack(const RevertResult& result)
{
    return "nothing to put back: " + std::to_string(result.alreadyReverted) + " prices already held their old price, " +
           std::to_string(result.leftAloneCount) + " had changed since";
}

}  // namespace

JournalInfo checkRevertable(const std::filesystem::path& journalFile, firebird::DatabaseSession& connected)
{
    const JournalInfo told = readJournalInfo(journalFile);
    const std::string name = journalFile.filename().string();
    JournalInfo connectedTo;
    identifyDatabase(connectedTo, connected, told.database);
    if (!sameDatabase(told, connectedTo))
        throw RevertRefused(name + " belongs to the database " + told.databaseId + ", not to " +
                            connectedTo.databaseId + "; nothing was changed.");
    JournalInfo journal = revertableNow(told, connected);
    const JournalCheck checked = checkJournalRows(journal, connected);
    journal.checkedRows = checked.rowsDigest;
    journal.checkedSealed = checked.sealed;
    return journal;
}

RevertResult revertJournal(const JournalInfo& journal, firebird::DatabaseSession& connected, int lockWaitSeconds,
                           const std::string& program, const RunStamp& run, update::PassObserver* progress)
{
    const pricing::PriceEnvironment exactPrices;  // the engine converts the prices put back in this thread
    JournalInfo header = journal;
    header.kind = JournalKind::Revert;
    header.reverts = journal.file.filename().string();
    header.rows = {};
    header.alreadyChanged = {};
    header.state = JournalState::Incomplete;
    header.stateNote.clear();
    header.program = program;
    header.run = run;
    header.running = false;
    // The database as it is known now (an earlier version's journal may name
    // it otherwise): its lock and the revert's journal are those of a pass.
    identifyDatabase(header, connected, journal.database);

    RevertResult result;
    std::optional<JournalWriter> undo;
    {
        // Looked at again under the lock: another program may have reverted
        // it since it was checked, or be reverting it now.
        const std::filesystem::path folder = journal.file.parent_path();
        JournalLock lock(folder, databaseKey(header));
        revertableNow(journal, connected);
        undo.emplace(folder, header);
    }
    result.journal = undo->file();
    try {
        connected.startTransaction(update::passTransaction());
        update::PassReport report;
        // Table by table in the pass's order, each table's rows in the
        // journal's order: the order its pass wrote them in, so that a revert
        // and a pass of one database (or two reverts) meet their shared rows
        // in the same order and never wait for each other in a circle.
        for (std::size_t t = 0; t < std::size(update::priceTables); ++t) {
            if (journal.rows[t] == 0) continue;
            const update::PriceTable& table = update::priceTables[t];
            CurrentPrice current(connected, table);
            std::optional<PricesNow> pricesNow;  // made when first needed
            // A row whose guard missed: put back already, or left alone.
            const auto missed = [&](const update::PriceWrite& write,
                                    const std::optional<update::StoredPrice>& now) {
                if (now && *now == write.exact) {
                    // Put back already, by another revert or a backup.
                    ++result.alreadyReverted;
                    undo->foundChanged(table);
                    return;
                }
                ++result.leftAloneCount;
                if (result.leftAlone.size() < kListedLeftAlone)
                    result.leftAlone.push_back(
                        {{table.name, write.menuCode, write.code, write.exact.text(), write.guard.text()},
                         now ? now->text() : std::string()});
            };
            update::PriceWriter writer(
                connected, table, lockWaitSeconds,
                update::PriceWriter::Handlers{
                    [&](const update::PriceWrite& write, const update::StoredPrice& after) {
                        ++result.restored;
                        ++report.tables[t].changed;
                        undo->priceChanged({&table, write.menuCode, write.code, write.guard, after});
                    },
                    [&](const update::PriceWrite& write) -> std::optional<update::PriceWrite> {
                        missed(write, current.of(write.menuCode, write.code));
                        return std::nullopt;
                    },
                    {},
                    [&](const std::vector<update::PriceWrite>& ahead) {
                        std::vector<PricesNow::Key> keys;
                        for (const update::PriceWrite& write : ahead) keys.emplace_back(write.menuCode, write.code);
                        if (!pricesNow) pricesNow.emplace(connected, table);
                        const auto now = pricesNow->of(keys);
                        std::vector<update::SecondLook> looks(ahead.size());
                        for (std::size_t k = 0; k < ahead.size(); ++k) {
                            if (now[k] && *now[k] == ahead[k].guard) continue;  // still the pass's price
                            missed(ahead[k], now[k]);
                            looks[k].verdict = update::SecondLook::Verdict::LeftAlone;
                        }
                        return looks;
                    }},
                update::cheapestWayFor(connected, table));
            writer.expectRows(journal.rows[t]);
            if (progress) {
                progress->tableStarted(table.name);
                progress->rowCountKnown(journal.rows[t]);
            }
            JournalRows rows(journal.file);
            JournalRow row;
            while (rows.next(row))
                if (row.table == table.name) {
                    writer.add({row.menuCode, row.code, exactPrice(row.after, current.column(), row), {},
                                exactPrice(row.before, current.column(), row)});
                    if (!progress) continue;
                    progress->rowDone();
                    if (progress->stopRequested()) throw RevertStopped();
                }
            writer.flush();
            // Read again to write: the rows must be those that were checked.
            if (rows.rowsDigest() != journal.checkedRows)
                throw RevertRefused(journal.file.filename().string() +
                                    " was changed while it was being reverted; nothing was changed.");
        }
        if (!result.recorded()) {
            connected.rollback();
            undo->rolledBack(nothingToPutBack(result));
            return result;
        }
        undo->beforeCommit(report);
        connected.commit();
    } catch (const std::exception& failure) {
        try {
            connected.rollback();
        } catch (...) {
        }
        undo->failed(connected, failure.what());
        throw;
    }
    undo->committed();
    markReverted(journal.file, result.journal.filename().string());
    return result;
}

}  // namespace journal
