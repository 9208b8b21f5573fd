/*
 * Reads planned rows back from the journal and checks them against what the writer noted about
 * each table. startTable() picks a table and next() hands out its rows until the planned count is
 * reached; a row or digest that does not match ends in a JournalError.
 */
#include "journal/PlanStream.h"

#include <algorithm>

#include "journal/JournalRecords.h"

namespace journal {
void PlanDigest::addBytes(const std::string& bytes)
{
    // The cast keeps bytes above 127 from being sign-extended, which would change the hash.
    for (const char c : bytes) hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 1099511628211ull;
}

void PlanDigest::add(const std::string& menuCode, const std::string& code, const std::string& guard,
                     const std::string& stored)
{
    // Each cell's length before it, so no two rows' cells run together alike.
    for (const std::string* cell : {&menuCode, &code, &guard, &stored}) {
        // "12" and "3" hash as "2:12" "1:3", but "1" and "23" as "1:1" "2:23".
        addBytes(std::to_string(cell->size()) + ":");
        addBytes(*cell);
    }
}

PlanStream::PlanStream(const files::Handle& file, std::filesystem::path name, std::uint64_t end,
                       const PlannedTables& tables)
    : file_(file), name_(std::move(name)), end_(end), tables_(tables)
{
}

std::uint64_t PlanStream::rowsOf(std::size_t table) const { return table < tables_.size() ? tables_[table].rows : 0; }

void PlanStream::startTable(std::size_t table)
{
    table_ = table;
    read_ = 0;
    digest_ = PlanDigest();
    stream_.reset();
    // With no stream open, next() reports the end at once.
    if (rowsOf(table) == 0) return;
    const std::string doing = "Unable to read the journal " + files::bytesOf(name_);
    stream_ = std::make_unique<CsvStream>(
        [this, doing, offset = tables_[table].at](char* into, std::size_t size) mutable {
            // Reading stops at the plan's end: 4,000 bytes before it, a request for 65,536 gets at
            // most 4,000, and the one after that 0, which ends the data.
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - offset));
            if (wanted == 0) return std::size_t{0};
            const std::size_t got =
                files::orJournalError(doing, [&] { return file_.file().readAt(offset, into, wanted); });
            offset += got;
            return got;
        },
        CsvStream::kMaxRecordBytes, 64 * 1024);
}

void PlanStream::changed(const std::string& why) const
{
    throw JournalError("The plan in the journal " + files::bytesOf(name_) + " was changed while its pass ran (" + why +
                       "); the pass stops and changes nothing");
}

bool PlanStream::next(update::PlannedRow& row)
{
    if (!stream_ || read_ >= rowsOf(table_)) return false;
    const PlannedTable& table = tables_[table_];
    const char* name = update::priceTables[table_].name;
    try {
        if (!stream_->next(fields_) || fields_.size() != kRowFields) changed(std::string("a row of ") + name + " is missing or damaged");
    } catch (const CsvError& e) {
        changed(e.what());
    }
    readCells(fields_, kPlanFormat);
    // A table with rows has a column type, because planRow() refuses a row without one.
    const update::PriceColumn column = update::PriceColumn::of(*table.column);
    const std::optional<update::StoredPrice> guard = update::StoredPrice::parse(fields_[3], column);
    const std::optional<update::StoredPrice> stored = update::StoredPrice::parse(fields_[4], column);
    if (fields_[0] != name || !guard || !stored) changed(std::string("a row of ") + name + " is not as planned");
    digest_.add(fields_[1], fields_[2], fields_[3], fields_[4]);
    // The digest can only be compared at the last row, after the earlier ones were handed out, so
    // a mismatch must fail the whole pass.
    if (++read_ == rowsOf(table_)) {
        if (digest_.value() != table.digest.value()) changed(std::string("the rows of ") + name + " are not as planned");
    }
    row.table = table_;
    // Swapped rather than copied, and only after the digest has taken in the cells.
    row.menuCode.swap(fields_[1]);
    row.code.swap(fields_[2]);
    row.guard = *guard;
    row.stored = *stored;
    return true;
}

}  // namespace journal
