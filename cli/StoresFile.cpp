#include "cli/StoresFile.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>

#include "cli/PathBytes.h"
#include "cli/UsageError.h"
#include "journal/Csv.h"
#include "platform/File.h"
#include "platform/SystemError.h"

namespace cli {
namespace {

constexpr const char* kColumns[] = {"store", "database", "user", "password_file"};

// Far more than a chain's stores; a larger file is no stores file.
constexpr std::size_t kLargestFile = 16 << 20;

struct Record {
    std::vector<std::string> fields;
    std::size_t line;
    std::string_view text;  // as the file has it
};

// The separator the header line uses: ',' unless it separates its names by
// ';' alone (a spreadsheet in a locale that writes decimal commas).
char separatorOf(std::string_view header)
{
    bool quoted = false;
    bool semicolon = false;
    for (const char c : header.substr(0, header.find('\n'))) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == ',') return ',';
        else if (!quoted && c == ';') semicolon = true;
    }
    return semicolon ? ';' : ',';
}

// What a record's fields look like with the separator the header does not use.
char otherSeparator(char separator) { return separator == ',' ? ';' : ','; }

// The records of the text with the line each begins on, comments left out:
// a line that begins with '#' outside a quoted field. Throws, naming the
// line, where a record breaks the quoting rules.
std::vector<Record> records(std::string_view text, const std::string& named)
{
    std::vector<Record> result;
    std::optional<char> separator;
    std::size_t line = 1;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::string_view rest = text.substr(at);
        if (rest.front() == '#') {
            const std::size_t end = rest.find('\n');
            at = end == std::string_view::npos ? text.size() : at + end + 1;
            ++line;
            continue;
        }
        // The header line decides: the first that is not blank.
        if (!separator && rest.substr(0, rest.find('\n')).find_first_not_of(" \t\r") != std::string_view::npos)
            separator = separatorOf(rest);
        // One record at a time, so that a comment is never read as CSV; small
        // blocks, as a record is a line or two.
        journal::CsvReader reader(rest, separator.value_or(','), 256);
        auto fields = reader.next();
        const journal::CsvStream& stream = reader.stream();
        const std::string where = named + ", line ";
        if (stream.endedInsideQuotes())
            throw UsageError(where + std::to_string(line) + ": a quoted field is never closed (a '\"' is missing)");
        using Fault = journal::CsvStream::QuoteFault;
        const std::string faultLine = std::to_string(line + stream.quoteFaultLine() - 1);
        if (stream.quoteFault() == Fault::QuoteInUnquotedField)
            throw UsageError(where + faultLine +
                             ": a '\"' inside a field that does not begin with one (quote the whole field and "
                             "double the '\"' in it)");
        if (stream.quoteFault() == Fault::TextAfterClosingQuote)
            throw UsageError(where + faultLine + ": text after a closing '\"' (a quoted field ends at its separator)");
        const std::string_view record = rest.substr(0, stream.endOffset());
        const std::size_t startLine = line;
        line += static_cast<std::size_t>(std::count(record.begin(), record.end(), '\n'));
        at += record.size();
        if (!fields) continue;
        const bool blank = std::all_of(fields->begin(), fields->end(), [](const std::string& f) {
            return std::all_of(f.begin(), f.end(), [](unsigned char c) { return std::isspace(c); });
        });
        if (!blank) result.push_back({std::move(*fields), startLine, record});
    }
    return result;
}

// The whole file, refused unless it is a regular file of a stores file's size.
std::string contentOf(const std::filesystem::path& file, const std::string& named)
{
    std::string text;
    try {
        platform::File in = platform::File::openToRead(shown(file));
        char chunk[64 * 1024];
        while (const std::size_t got = in.read(chunk, sizeof chunk)) {
            text.append(chunk, got);
            if (text.size() > kLargestFile)
                throw UsageError(named + " is far too large for a stores file (more than " +
                                 std::to_string(kLargestFile >> 20) + " MiB)");
        }
    } catch (const platform::SystemError& e) {
        throw UsageError("cannot read " + named + ": " + e.what());
    }
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a spreadsheet's byte-order mark
    return text;
}

// For a record whose fields do not match the header's: the likely reason.
std::string hintOfSeparator(const Record& record, char separator)
{
    const char other = otherSeparator(separator);
    if (record.text.find(other) == std::string_view::npos) return {};
    return std::string(" (the header separates its columns by '") + separator + "', this line holds '" + other +
           "': save the file with one separator)";
}

std::string trimmedLower(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    text.erase(0, std::min(text.size(), text.find_first_not_of(" \t")));
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::vector<StoreEntry> readStoresFile(const std::filesystem::path& file)
{
    const std::string named = "the stores file " + shown(file);
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) throw UsageError(named + " is a folder");
    const std::string content = contentOf(file, named);
    const std::vector<Record> all = records(content, named);
    if (all.empty()) throw UsageError(named + " has no header row (store,database)");
    std::map<std::string, std::size_t> column;  // name -> position
    for (std::size_t i = 0; i < all.front().fields.size(); ++i) {
        const std::string name = trimmedLower(all.front().fields[i]);
        if (std::find(std::begin(kColumns), std::end(kColumns), name) == std::end(kColumns))
            throw UsageError(named + ", line " + std::to_string(all.front().line) + ": unknown column \"" + name +
                             "\"; the columns are store, database, user and password_file");
        if (!column.emplace(name, i).second)
            throw UsageError(named + ", line " + std::to_string(all.front().line) + ": column " + name + " twice");
    }
    if (!column.count("store") || !column.count("database"))
        throw UsageError(named + " needs a header row with the columns store and database");
    const char separator = separatorOf(all.front().text);

    std::vector<StoreEntry> stores;
    std::map<std::string, std::size_t> lineOf;  // store name -> line
    for (auto record = all.begin() + 1; record != all.end(); ++record) {
        const std::string where = named + ", line " + std::to_string(record->line);
        if (record->fields.size() != all.front().fields.size())
            throw UsageError(where + ": " + std::to_string(record->fields.size()) +
                             (record->fields.size() == 1 ? " field" : " fields") + ", the header has " +
                             std::to_string(all.front().fields.size()) + hintOfSeparator(*record, separator));
        auto field = [&](const char* name) {
            const auto at = column.find(name);
            if (at == column.end() || at->second >= record->fields.size()) return std::string();
            return record->fields[at->second];
        };
        StoreEntry entry{field("store"), field("database"), field("user"), field("password_file"), record->line};
        if (entry.name.empty()) entry.name = entry.database;
        if (entry.name.empty()) throw UsageError(where + ": neither a store name nor a database");
        if (const auto [at, added] = lineOf.emplace(entry.name, record->line); !added)
            throw UsageError(where + ": the store \"" + entry.name + "\" is named on line " +
                             std::to_string(at->second) + " already");
        stores.push_back(std::move(entry));
    }
    if (stores.empty()) throw UsageError(named + " names no store");
    return stores;
}

}  // namespace cli
