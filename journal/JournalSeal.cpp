/*
 * Computes a running digest over a journal's rows and compares it with the one recorded when the
 * journal was written. RowsSeal takes rows in order and keeps short checkpoints at a regular step;
 * seal() adds the descriptive records and yields the final values, which sealRecords() writes as
 * CSV. SealCheck follows a second reading: afterRow() must be called once a row is in the
 * RowsSeal, and atEnd() after the last. Checkpoints narrow a difference to a range of lines, and
 * the record digests name a changed record.
 */
#include "journal/JournalSeal.h"

#include <cctype>

#include "journal/Csv.h"
#include "journal/JournalRecords.h"

namespace journal {
namespace {

constexpr std::size_t kRecordDigestDigits = 8;

// The length in front keeps field borders distinct: "ab","c" is digested as "2:ab1:c" but "a","bc"
// as "1:a2:bc".
void addField(Sha256& digest, std::string_view field)
{
    digest.add(std::to_string(field.size()));
    digest.add(":");
    digest.add(field);
}

// Empty text passes, which lets canonicalNumber() accept ".5" and "5."; it refuses the case where
// both sides are empty itself.
bool digitsOnly(std::string_view text)
{
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string rangeText(std::uint64_t first, std::uint64_t last)
{
    return first == last ? "line " + std::to_string(first)
                         : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

// Brings equal numbers to one spelling, so a spreadsheet that rewrites a price does not break the
// seal. "10.60", "10.6" and "1.06e1" all give "106e-1". Anything else keeps its full text behind
// "text:", which no number's form begins with.
std::string canonicalNumber(std::string_view text)
{
    const std::string_view given = text;
    const auto notANumber = [&] { return "text:" + std::string(given); };
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string_view exponentText;
    if (const std::size_t e = text.find_first_of("eE"); e != std::string_view::npos) {
        exponentText = text.substr(e + 1);
        text = text.substr(0, e);
        if (!exponentText.empty() && (exponentText.front() == '+' || exponentText.front() == '-'))
            exponentText.remove_prefix(exponentText.front() == '+' ? 1 : 0);
        const std::string_view digits = exponentText.substr(exponentText.front() == '-' ? 1 : 0);
        if (digits.empty() || digits.size() > 6 || !digitsOnly(digits)) return notANumber();
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || !digitsOnly(whole) || !digitsOnly(fraction)) return notANumber();
    std::string digits = std::string(whole) + std::string(fraction);
    // Dropping the point is made good in the exponent: "10.60" becomes the digits 1060 with
    // exponent -2.
    long long exponent = (exponentText.empty() ? 0 : std::stoll(std::string(exponentText))) -
                         static_cast<long long>(fraction.size());
    const std::size_t first = digits.find_first_not_of('0');
    // Zero is returned before the sign is looked at, so "-0.00" and "0" agree.
    if (first == std::string::npos) return "0";
    digits.erase(0, first);
    // A digit other than zero is known to be left, so the loop ends before the string is empty.
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

void RowsSeal::add(std::string_view table, std::string_view menuCode, std::string_view code, std::string_view before,
                   std::string_view after)
{
    addField(digest_, table);
    addField(digest_, menuCode);
    addField(digest_, code);
    // Only prices are put in canonical form; table and codes count byte for byte, so a code "007"
    // differs from "7".
    addField(digest_, canonicalNumber(before));
    addField(digest_, canonicalNumber(after));
    digest_.add("\n");
    added();
}

void RowsSeal::addUnchanged(std::string_view tag, std::string_view table, std::string_view menuCode,
                            std::string_view code, std::string_view held)
{
    // A table's name never begins with "#": no row reads the same.
    addField(digest_, tag);
    addField(digest_, table);
    addField(digest_, menuCode);
    addField(digest_, code);
    addField(digest_, canonicalNumber(held));
    digest_.add("\n");
    added();
}

void RowsSeal::added()
{
    // Each checkpoint covers the rows from the first one on, not just its own block.
    if (++rows_ % every_ != 0) return;
    checkpoints_.push_back(checkpointOf(digest()));
    if (checkpoints_.size() <= kMaxCheckpoints) return;
    // Every other one: those at the multiples of twice the step.
    std::vector<std::string> kept;
    // With a step of 4 and checkpoints at rows 4, 8, 12, 16 and 20, those at 8 and 16 stay and the
    // step becomes 8. The list stays bounded however many rows come.
    for (std::size_t i = 1; i < checkpoints_.size(); i += 2) kept.push_back(std::move(checkpoints_[i]));
    checkpoints_ = std::move(kept);
    every_ *= 2;
}

SealRecords RowsSeal::seal(const JournalInfo& info) const
{
    SealRecords seal;
    seal.every = every_;
    seal.checkpoints = checkpoints_;
    // Rows after the last full step get a closing checkpoint: 250 rows at a step of 100 give
    // three. atEnd() counts on the same rule.
    if (rows_ % every_ != 0) seal.checkpoints.push_back(checkpointOf(digest()));
    // Works on a copy, so the running digest stays one of rows alone and more rows can follow.
    Sha256 whole = digest_;
    whole.add("records\n");
    for (const auto& [name, value] : sealedRecords(info)) {
        addField(whole, name);
        addField(whole, value);
        whole.add("\n");
        Sha256 one;
        addField(one, name);
        addField(one, value);
        // Shortened, as it only serves to name the record that differs; the whole digest decides
        // whether anything does.
        seal.records.push_back(one.hex().substr(0, kRecordDigestDigits));
    }
    seal.digest = whole.hex();
    return seal;
}

std::string sealRecords(const SealRecords& seal)
{
    std::string out;
    appendCsvRecord(out, {"#digest", "sha256", seal.digest});
    std::vector<std::string> rows = {"#digest_rows", std::to_string(seal.every)};
    rows.insert(rows.end(), seal.checkpoints.begin(), seal.checkpoints.end());
    out += csvRecord(rows);
    std::vector<std::string> records = {"#digest_records"};
    records.insert(records.end(), seal.records.begin(), seal.records.end());
    out += csvRecord(records);
    return out;
}

void SealCheck::Lines::add(std::uint64_t line)
{
    // 0 stands for no line yet, so line numbers must start at 1.
    if (first == 0 || line < first) first = line;
    if (line > last) last = line;
}

std::string SealCheck::placesText() const
{
    // Right after a checkpoint the current block is empty, so the last line read is named instead.
    // This happens when rows are missing from the end.
    const bool inBlock = rows_.first || records_.first;
    const Lines& rows = inBlock ? rows_ : lastRows_;
    const Lines& records = inBlock ? records_ : lastRecords_;
    std::string text;
    bool many = false;
    if (rows.first) {
        text = rangeText(rows.first, rows.last);
        many = rows.first != rows.last;
    }
    if (records.first) {
        if (!text.empty()) {
            text += " and ";
            many = true;
        }
        text += rangeText(records.first, records.last) + " (records of rows that did not end as planned)";
        many = many || records.first != records.last;
    }
    return text + (many ? " are" : " is");
}

std::string SealCheck::afterRow(const RowsSeal& read, std::uint64_t line, bool record)
{
    (record ? records_ : rows_).add(line);
    // Only the latest line is remembered here, either a row's or a record's, so the other one is
    // cleared.
    lastRows_ = lastRecords_ = {};
    (record ? lastRecords_ : lastRows_).add(line);
    const std::uint64_t every = journal_.seal.every;
    if (every == 0 || read.rows() % every != 0) return {};
    // The row just read is already counted: at a step of 100, row 200 belongs to checkpoint index
    // 1. The journal's step is used, not that of `read`, which may differ while reading.
    const std::uint64_t at = read.rows() / every - 1;
    const std::vector<std::string>& checkpoints = journal_.seal.checkpoints;
    // Since checkpoints cover all rows so far, one changed row makes the later ones differ too;
    // only the first mismatch tells where the change is.
    const bool same = at < checkpoints.size() && checkpoints[at] == RowsSeal::checkpointOf(read.digest());
    // The text is made before the block's lines are cleared for the next one.
    const std::string places = placesText();
    rows_ = records_ = {};
    return same ? std::string() : places + " not as its pass wrote them";
}

std::string SealCheck::atEnd(const RowsSeal& read) const
{
    const SealRecords& told = journal_.seal;
    // A step of 0 is replaced to keep the divisions valid; the test below still reports it as a
    // mismatch.
    const std::uint64_t every = told.every == 0 ? 1 : told.every;
    const std::uint64_t full = read.rows() / every;
    const bool partial = read.rows() % every != 0;
    // The count is compared first, so back() is reached only when the list holds the closing
    // checkpoint.
    if (told.every == 0 || told.checkpoints.size() != full + (partial ? 1 : 0) ||
        (partial && told.checkpoints.back() != RowsSeal::checkpointOf(read.digest()))) {
        if (read.rows() == 0) return "its rows are not those its pass wrote (it lists none)";
        return placesText() + " not as its pass wrote them (rows are missing, added or changed there)";
    }
    // The rows agree here, so any difference left lies in the records. They are sealed again from
    // the journal's own info and compared one by one.
    const SealRecords now = read.seal(journal_);
    if (now.digest == told.digest) return {};
    const std::vector<std::pair<std::string, std::string>> records = sealedRecords(journal_);
    for (std::size_t i = 0; i < records.size(); ++i)
        if (i >= told.records.size() || told.records[i] != now.records[i])
            return "its record " + records[i].first + " is not as its pass wrote it";
    // Each record matches its short digest, so what disagrees is the whole digest itself.
    return "its #digest record is not as its pass wrote it";
}

}  // namespace journal
