#include "journal/JournalRecords.h"

#include <algorithm>

#include "journal/Csv.h"

namespace journal {
namespace {

constexpr const char* kFormat = "update-selling-price";

std::int64_t toInt64(const std::string& text)
{
    try {
        return std::stoll(text);
    } catch (...) {
        return 0;
    }
}

// "#rows,MAS_PLU,2" into the table's place of `counts`.
void applyCount(TableCounts& counts, const std::vector<std::string>& f)
{
    if (f.size() < 3) return;
    if (const std::optional<std::size_t> t = tableIndexNamed(f[1])) counts[*t] = toInt64(f[2]);
}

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

const std::vector<std::string>& journalHeader()
{
    static const std::vector<std::string> header = {"table", "menu_code", "code", "price_before", "price_after"};
    return header;
}

const char* kindName(JournalKind kind) { return kind == JournalKind::Pass ? "pass" : "revert"; }

std::string passRecords(const JournalInfo& info)
{
    std::string out;
    appendCsvRecord(out, {kTrailerTag, kFormat, std::to_string(kJournalFormat)});
    appendCsvRecord(out, {"#kind", kindName(info.kind)});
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
    for (std::size_t t = 0; t < std::size(update::priceTables); ++t)
        appendCsvRecord(out, {"#rows", update::priceTables[t].name, std::to_string(info.rows[t])});
    for (std::size_t t = 0; t < std::size(update::priceTables); ++t)
        appendCsvRecord(out, {"#already_changed", update::priceTables[t].name, std::to_string(info.alreadyChanged[t])});
    return out;
}

std::string stateRecord(JournalState state, const std::string& time, const std::string& note, char separator)
{
    std::string out;
    if (note.empty()) appendCsvRecord(out, {"#state", stateName(state), time}, separator);
    else appendCsvRecord(out, {"#state", stateName(state), time, note}, separator);
    return out;
}

std::vector<std::pair<std::string, std::string>> sealedRecords(const JournalInfo& info)
{
    const pricing::RateChange::Fields change = info.change.fields();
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
    for (std::size_t t = 0; t < std::size(update::priceTables); ++t)
        records.emplace_back(std::string("#rows,") + update::priceTables[t].name, std::to_string(info.rows[t]));
    for (std::size_t t = 0; t < std::size(update::priceTables); ++t)
        records.emplace_back(std::string("#already_changed,") + update::priceTables[t].name,
                             std::to_string(info.alreadyChanged[t]));
    return records;
}

void readCells(std::vector<std::string>& fields, int format)
{
    if (format < kJournalFormat) return;
    for (std::string& field : fields) fromSheetText(field);
}

void readRowCells(std::vector<std::string>& fields, int format, char separator)
{
    readCells(fields, format);
    if (separator != ';' || fields.size() != kRowFields) return;
    for (std::string* price : {&fields[3], &fields[4]}) {
        const std::size_t comma = price->find(',');
        // One decimal comma, no point: any other spelling is left to be refused as no price.
        if (comma != std::string::npos && price->find(',', comma + 1) == std::string::npos &&
            price->find('.') == std::string::npos)
            (*price)[comma] = '.';
    }
}

void applyRecord(JournalInfo& info, const std::vector<std::string>& read)
{
    std::vector<std::string> f = read;
    if (read[0] == kTrailerTag) info.format = read.size() > 2 ? static_cast<int>(toInt64(read[2])) : 0;
    readCells(f, info.format);
    const std::string& key = f[0];
    const std::string value = f.size() > 1 ? f[1] : std::string();
    if (key == "#digest") info.seal.digest = f.size() > 2 && value == "sha256" ? f[2] : "unknown";
    else if (key == "#digest_rows") {
        info.seal.every = static_cast<std::uint64_t>(std::max<std::int64_t>(0, toInt64(value)));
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
    else if (key == "#rows") applyCount(info.rows, f);
    else if (key == "#already_changed") applyCount(info.alreadyChanged, f);
    else if (key == "#state") applyState(info, f);
}

}  // namespace journal
