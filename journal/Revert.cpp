#include "journal/Revert.h"

#include <optional>

#include "firebird/DatabaseAddress.h"
#include "journal/CurrentPrice.h"
#include "journal/JournalFolder.h"
#include "pricing/PriceEnvironment.h"
#include "update/PriceWriter.h"
#include "update/StoredPrice.h"
#include "update/UpdatePass.h"

namespace journal {
namespace {

update::StoredPrice exactPrice(const std::string& text, const update::StoredPrice& column, const JournalRow& row)
{
    if (auto price = update::StoredPrice::parse(text, column)) return *price;
    throw RevertRefused("The journal's price " + text + " for " + row.table + " " + row.menuCode + " / " + row.code +
                        " is no exact value of the price column now; nothing was changed.");
}

}  // namespace

Journal checkRevertable(const std::filesystem::path& journalFile, firebird::DatabaseSession& connected)
{
    Journal journal = readJournal(journalFile);
    const JournalInfo& info = journal.info;
    const std::string name = journalFile.filename().string();

    const std::string connectedId = firebird::databaseIdentity(connected, info.database);
    if (connectedId != info.databaseId)
        throw RevertRefused(name + " belongs to the database " + info.databaseId + ", not to " + connectedId +
                            "; nothing was changed.");

    JournalListing listing = listJournals(journalFile.parent_path());
    resolvePending(listing, info.databaseId, connected);
    for (const JournalInfo& other : listing.journals)
        if (other.file.filename() == journalFile.filename()) journal.info = other;

    switch (journal.info.state) {
    case JournalState::Incomplete:
    case JournalState::RolledBack:
        throw RevertRefused(name + " changed no price: its pass never committed. Nothing was changed.");
    case JournalState::Pending:
        throw RevertRefused("The database cannot tell whether the pass of " + name +
                            " was committed (every row changed since); nothing was changed.");
    case JournalState::Committed:
    case JournalState::Reverted: break;
    }
    if (!inEffect(journal.info, listing.journals)) {
        const JournalInfo* by = revertOf(journal.info, listing.journals);
        throw RevertRefused(name + " was already reverted" +
                            (by ? " on " + displayTime(by->appliedAt()) + " by " + by->file.filename().string()
                                : std::string()) +
                            "; nothing was changed.");
    }
    return journal;
}

RevertResult revertJournal(const Journal& journal, firebird::DatabaseSession& connected, int lockWaitSeconds)
{
    const pricing::PriceEnvironment exactPrices;  // the engine converts the prices put back in this thread
    JournalInfo header = journal.info;
    header.kind = JournalKind::Revert;
    header.reverts = journal.info.file.filename().string();
    header.rows = {};
    header.state = JournalState::Incomplete;
    header.stateNote.clear();

    RevertResult result;
    JournalWriter revertJournal(journal.info.file.parent_path(), header);
    result.journal = revertJournal.file();
    try {
        connected.startTransaction(update::passTransaction());
        update::PassReport report;
        for (std::size_t t = 0; t < std::size(update::priceTables); ++t) {
            const update::PriceTable& table = update::priceTables[t];
            std::optional<CurrentPrice> current;
            std::optional<update::PriceWriter> writer;
            for (const JournalRow& row : journal.rows) {
                if (row.table != table.name) continue;
                if (!current) {
                    current.emplace(connected, table);
                    writer.emplace(connected, table, lockWaitSeconds,
                                   update::PriceWriter::Handlers{
                                       [&](const update::PriceWrite& write, const update::StoredPrice& after) {
                                           ++result.restored;
                                           ++report.tables[t].changed;
                                           revertJournal.priceChanged({&table, write.menuCode, write.code, write.guard, after});
                                       },
                                       [&](const update::PriceWrite& write) -> std::optional<update::PriceWrite> {
                                           const auto now = current->of(write.menuCode, write.code);
                                           JournalRow left{table.name, write.menuCode, write.code,
                                                           write.exact.text(), write.guard.text()};
                                           result.leftAlone.push_back({left, now ? now->text() : std::string()});
                                           return std::nullopt;
                                       }},
                                   connected.throughServer() ? update::PriceWriter::kBatchRowsThroughServer
                                                             : update::PriceWriter::kBatchRowsInProcess);
                }
                writer->add({row.menuCode, row.code, exactPrice(row.after, current->column(), row), {},
                             exactPrice(row.before, current->column(), row)});
            }
            if (writer) writer->flush();
        }
        revertJournal.beforeCommit(report);
        connected.commit();
    } catch (const std::exception& failure) {
        try {
            connected.rollback();
        } catch (...) {
        }
        revertJournal.rolledBack(failure.what());
        throw;
    }
    revertJournal.committed();
    try {
        appendJournalState(journal.info.file, JournalState::Reverted, result.journal.filename().string());
    } catch (const JournalError&) {
        // The revert's own journal names the one it undid; that is what counts.
    }
    return result;
}

}  // namespace journal
