/*
 * Writes a journal's "#" records as CSV text and reads them back. The writers take a JournalInfo,
 * a Deviation or a state, while applyRecord() rebuilds a JournalInfo one record at a time and
 * deviationOf() does the same for a single "#row_..." record. "#journal" has to be applied first,
 * because the format it sets decides how the cells after it are read. sealedRecords() lists names
 * and values from the same info for the seal. Most record names are spelled out separately in
 * writer, sealed list and reader, so a renamed record must change in each of them.
 */
#include "journal/JournalRecords.h"

#include <algorithm>

#include "journal/Csv.h"

namespace journal {
namespace {

constexpr const char* kFormat = "update-selling-price";
constexpr const char* kRepriced = "#row_repriced";
constexpr const char* kFoundChanged = "#row_found_changed";
constexpr const char* kLeftAlone = "#row_left_alone";

// The count records, in their order: name, and the counts of an info.
struct CountRecord {
    const char* name;
    CountPerTable JournalInfo::*counts;
    int since;  // the first format that has it
};
// One table drives writing (countRecords), sealing (sealedRecords) and reading (applyRecord), so a
// count added here reaches all three. Its `since` must be the format that introduces it: with a
// lower one, the sealed list of older journals would grow and their digests would no longer match.
constexpr CountRecord kCountRecords[] = {
    {"#rows", &JournalInfo::changedRows, 1},
    {"#already_changed", &JournalInfo::alreadyChanged, 1},
    {"#planned", &JournalInfo::planned, kPlanFormat},
    {"#repriced", &JournalInfo::repriced, kPlanFormat},
    {"#left_alone", &JournalInfo::leftAlone, kPlanFormat},
};

// In a journal a spreadsheet saved with ';', "10,6" for "10.6".
void decimalPoint(std::string& price, char separator)
{
    // With ',' between fields a comma inside a price is no locale's decimal sign, so the text
    // stays as it is.
    if (separator != ';') return;
    const std::size_t comma = price.find(',');
    // One decimal comma, no point: any other spelling is left to be refused as no price.
    if (comma != std::string::npos && price.find(',', comma + 1) == std::string::npos &&
        price.find('.') == std::string::npos)
        price[comma] = '.';
}

// Reads leading digits as std::stoll does, so "12x" gives 12; text without a number, or one out of
// range, gives 0 instead of an exception.
std::int64_t toInt64(const std::string& text)
{
    try {
        return std::stoll(text);
    } catch (...) {
        return 0;
    }
}

// "#rows,MAS_PLU,2" into the table's place of `counts`.
void applyCount(CountPerTable& counts, const std::vector<std::string>& f)
{
    // A short record or an unknown table name changes nothing. A repeated record replaces the
    // earlier count, it does not add to it.
    if (f.size() < 3) return;
    if (const std::optional<std::size_t> t = tableIndexNamed(f[1])) counts[*t] = toInt64(f[2]);
}

// State records are applied in file order and the last known one wins. An unknown state word
// returns before anything is changed, so the previous state, time and note stay together.
void applyState(JournalInfo& info, const std::vector<std::string>& f)
{
    const std::string value = f.size() > 1 ? f[1] : std::string();
    const std::string when = f.size() > 2 ? f[2] : std::string();
    const std::string note = f.size() > 3 ? f[3] : std::string();
    JournalState state;
    if (value == "pending") state = JournalState::Pending;
    else if (value == "committed") state = JournalState::Committed;
    else if (value == "rolled back") state = JournalState::RolledBack;
    else if (value == "reverted") state = JournalState::Reverted;
    else return;
    if (state == JournalState::Pending) info.pendingAt = when;
    // A "committed" found in the database later took effect when it was pending.
    if (state == JournalState::Committed && info.committedAt.empty())
        info.committedAt = note.empty() || info.pendingAt.empty() ? when : info.pendingAt;
    info.stateTime = when;
    info.state = state;
    info.stateNote = note;
}

}  // namespace

// The column order is relied on by index: readRowCells() takes the prices from cells 3 and 4.
const std::vector<std::string>& journalHeader()
{
    static const std::vector<std::string> header = {"table", "menu_code", "code", "price_before", "price_after"};
    return header;
}

// applyRecord() compares with "revert" and takes any other word as a pass, so the two spellings
// must stay in step.
const char* kindName(JournalKind kind) { return kind == JournalKind::Pass ? "pass" : "revert"; }

std::string passRecords(const JournalInfo& info)
{
    std::string out;
    // The format written is kJournalFormat, whatever info.format holds, and this record comes
    // first because the reader needs it before the others.
    appendCsvRecord(out, {kTrailerTag, kFormat, std::to_string(kJournalFormat)});
    appendCsvRecord(out, {"#kind", kindName(info.kind)});
    // Optional records are left out when empty; a reader then keeps the field's initial value, and
    // sealedRecords() lists it as empty on both sides.
    if (!info.reverts.empty()) appendCsvRecord(out, {"#reverts", info.reverts});
    appendCsvRecord(out, {"#database", info.database});
    appendCsvRecord(out, {"#database_id", info.databaseId});
    if (!info.databaseResolved.empty()) appendCsvRecord(out, {"#database_resolved", info.databaseResolved});
    if (!info.databaseFile.empty()) appendCsvRecord(out, {"#database_file", info.databaseFile});
    if (!info.store.empty()) appendCsvRecord(out, {"#store", info.store});
    appendCsvRecord(out, {"#user", info.user});
    const pricing::RateChange::Fields change = info.change.fields();
    appendCsvRecord(out, {"#tax_code", change.taxCode});
    appendCsvRecord(out, {"#xj_series", change.xjSeries});
    appendCsvRecord(out, {"#old_rate", change.oldRate});
    appendCsvRecord(out, {"#new_rate", change.newRate});
    appendCsvRecord(out, {"#started", info.started});
    appendCsvRecord(out, {"#program", info.program});
    appendCsvRecord(out, {"#host", info.host});
    appendCsvRecord(out, {"#process", std::to_string(info.process)});
    if (!info.run.id.empty()) appendCsvRecord(out, {"#run", info.run.id, info.run.started});
    return out;
}

std::string countRecords(const JournalInfo& info)
{
    std::string out;
    for (const CountRecord& record : kCountRecords) {
        // Counts that the info's format does not have yet are passed over; those it has are
        // written for each table, zeros included.
        if (info.format < record.since) continue;
        for (std::size_t t = 0; t < std::size(update::priceTables); ++t)
            appendCsvRecord(out, {record.name, update::priceTables[t].name, std::to_string((info.*record.counts)[t])});
    }
    return out;
}

const char* deviationTag(update::RowOutcome outcome)
{
    switch (outcome) {
    case update::RowOutcome::Repriced: return kRepriced;
    case update::RowOutcome::AlreadyChanged: return kFoundChanged;
    case update::RowOutcome::LeftAlone: return kLeftAlone;
    // A row that ended as planned needs no record. The tag returned for it is one deviationNamed()
    // does not recognise.
    case update::RowOutcome::Applied: break;
    }
    return "#row_applied";
}

std::string deviationRecord(const Deviation& d)
{
    std::string out;
    // Only a repriced row carries two prices, six fields in all; the others have five, the last
    // being the price held. The deviation's line is not written.
    if (d.outcome == update::RowOutcome::Repriced)
        appendCsvRecord(out, {kRepriced, d.table, d.menuCode, d.code, d.before, d.after});
    else
        appendCsvRecord(out, {deviationTag(d.outcome), d.table, d.menuCode, d.code, d.before});
    return out;
}

std::optional<update::RowOutcome> deviationNamed(const std::string& tag)
{
    if (tag == kRepriced) return update::RowOutcome::Repriced;
    if (tag == kFoundChanged) return update::RowOutcome::AlreadyChanged;
    if (tag == kLeftAlone) return update::RowOutcome::LeftAlone;
    return std::nullopt;
}

// `fields` must hold at least one cell. Its cells are unguarded in place and, on success, moved
// into the result, so the caller cannot use them afterwards.
std::optional<Deviation> deviationOf(std::vector<std::string>& fields, int format, char separator)
{
    readCells(fields, format);
    const std::optional<update::RowOutcome> outcome = deviationNamed(fields[0]);
    // A repriced record needs both prices. The others may stop after the code, and a missing fifth
    // cell then reads like an empty price. An unknown tag also gets 4 here but is refused on the
    // next line.
    const std::size_t needed = outcome == update::RowOutcome::Repriced ? 6 : 4;
    if (!outcome || fields.size() < needed) return std::nullopt;
    // The line is set to 0 because the cells do not tell it; whoever reads the record has to fill
    // it in.
    Deviation d{*outcome, std::move(fields[1]), std::move(fields[2]), std::move(fields[3]), {}, {}, 0};
    if (fields.size() > 4) d.before = std::move(fields[4]);
    if (*outcome == update::RowOutcome::Repriced) d.after = std::move(fields[5]);
    decimalPoint(d.before, separator);
    decimalPoint(d.after, separator);
    return d;
}

std::string stateRecord(JournalState state, const std::string& time, const std::string& note, char separator)
{
    std::string out;
    if (note.empty()) appendCsvRecord(out, {"#state", stateName(state), time}, separator);
    else appendCsvRecord(out, {"#state", stateName(state), time, note}, separator);
    return out;
}

// Order and names are part of the digest, and SealCheck matches the short record digests by
// position. Reordering, renaming or inserting an entry without a format check would make journals
// already sealed appear changed.
std::vector<std::pair<std::string, std::string>> sealedRecords(const JournalInfo& info)
{
    const pricing::RateChange::Fields change = info.change.fields();
    // Empty optional values are listed too, so adding a "#store" record to a journal that had none
    // changes the digest.
    std::vector<std::pair<std::string, std::string>> records = {
        {kTrailerTag, std::to_string(info.format)},
        {"#kind", kindName(info.kind)},
        {"#reverts", info.reverts},
        {"#database", info.database},
        {"#database_id", info.databaseId},
        {"#database_resolved", info.databaseResolved},
        {"#database_file", info.databaseFile},
        {"#store", info.store},
        {"#tax_code", change.taxCode},
        {"#xj_series", change.xjSeries},
        {"#old_rate", change.oldRate},
        {"#new_rate", change.newRate},
    };
    for (const CountRecord& record : kCountRecords) {
        if (info.format < record.since) continue;
        // The table name becomes part of the record's name, as in "#rows,MAS_PLU", so a mismatch
        // can name the very table.
        for (std::size_t t = 0; t < std::size(update::priceTables); ++t)
            records.emplace_back(std::string(record.name) + "," + update::priceTables[t].name,
                                 std::to_string((info.*record.counts)[t]));
    }
    return records;
}

void readCells(std::vector<std::string>& fields, int format)
{
    // Journals of earlier formats hold plain cells; taking a guard off there could alter a value
    // that merely looks guarded.
    if (format < kSealedFormat) return;
    for (std::string& field : fields) fromSheetText(field);
}

void readRowCells(std::vector<std::string>& fields, int format, char separator)
{
    readCells(fields, format);
    // Cells 3 and 4 may not exist in a row of another length, so such a row keeps its prices as
    // read.
    if (fields.size() != kRowFields) return;
    decimalPoint(fields[3], separator);
    decimalPoint(fields[4], separator);
}

void applyRecord(JournalInfo& info, const std::vector<std::string>& read)
{
    std::vector<std::string> f = read;
    // The format is set before the cells are read, so "#journal" is itself read in the format it
    // names. Without a third field the format becomes 0 and cells are taken as they stand.
    if (read[0] == kTrailerTag) info.format = read.size() > 2 ? static_cast<int>(toInt64(read[2])) : 0;
    readCells(f, info.format);
    const std::string& key = f[0];
    const std::string value = f.size() > 1 ? f[1] : std::string();
    // A digest of another kind, or one without a value, becomes "unknown", which no hexadecimal
    // digest can equal, so the comparison fails instead of being passed over.
    if (key == "#digest") info.seal.digest = f.size() > 2 && value == "sha256" ? f[2] : "unknown";
    else if (key == "#digest_rows") {
        // A negative or unreadable step becomes 0, which SealCheck treats as having no checkpoints
        // to compare.
        info.seal.every = static_cast<std::uint64_t>(std::max<std::int64_t>(0, toInt64(value)));
        // The bound keeps the start within the record when it has only its name; the list of
        // checkpoints is then empty.
        info.seal.checkpoints.assign(f.begin() + std::min<std::size_t>(2, f.size()), f.end());
    } else if (key == "#digest_records") info.seal.records.assign(f.begin() + 1, f.end());
    else if (key == "#kind") info.kind = value == "revert" ? JournalKind::Revert : JournalKind::Pass;
    else if (key == "#database") info.database = value;
    else if (key == "#database_id") info.databaseId = value;
    else if (key == "#database_resolved") info.databaseResolved = value;
    else if (key == "#database_file") info.databaseFile = value;
    else if (key == "#store") info.store = value;
    else if (key == "#user") info.user = value;
    else if (key == "#tax_code") info.change.taxCode = value;
    else if (key == "#xj_series") info.change.xjSeries = value == "1";
    else if (key == "#old_rate") info.change.oldRate = static_cast<std::int32_t>(toInt64(value));
    else if (key == "#new_rate") info.change.newRate = static_cast<std::int32_t>(toInt64(value));
    else if (key == "#started") info.started = value;
    else if (key == "#program") info.program = value;
    else if (key == "#host") info.host = value;
    else if (key == "#process") info.process = toInt64(value);
    else if (key == "#reverts") info.reverts = value;
    else if (key == "#run") info.run = {value, f.size() > 2 ? f[2] : std::string()};
    else if (const auto count = std::find_if(std::begin(kCountRecords), std::end(kCountRecords),
                                             [&](const CountRecord& r) { return key == r.name; });
             count != std::end(kCountRecords))
        applyCount(info.*count->counts, f);
    else if (key == "#state") applyState(info, f);
}

}  // namespace journal
