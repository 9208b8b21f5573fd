#pragma once
// Comma-separated records as RFC 4180 writes them, byte for byte:
//   csvField("01")          -> 01
//   csvField("A,B")         -> "A,B"
//   csvField("say \"hi\"")  -> "say ""hi"""
//   csvField(" 7")          -> " 7"   (quoted, so no reader trims the blank)
// Bytes above 127 pass as they are; nothing is re-encoded.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace journal {

std::string csvField(std::string_view value);
// The fields joined by commas, ended by CR LF.
std::string csvRecord(const std::vector<std::string>& fields);
// The same record added to the end of `out`, for writers of many records.
void appendCsvRecord(std::string& out, std::initializer_list<std::string_view> fields);

// Reads records one after another from a whole text; a quoted field may hold
// commas, quotes (doubled) and line breaks. Lines end in LF or CR LF.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}
    // The next record's fields; nullopt at the end of the text.
    std::optional<std::vector<std::string>> next();

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace journal
