/*
 * Writes and reads comma-separated records so that fields holding commas, quotes or line breaks
 * survive the round trip; the reader advances one shared position through its text, a record per
 * call.
 */
#include "update/Csv.h"

namespace update {

std::string csvField(std::string_view value)
{
    const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!quote) return std::string(value);
    std::string out = "\"";
    for (const char c : value) {
        // A quote inside the value is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csvRecord(const std::vector<std::string>& fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        out += csvField(fields[i]);
    }
    out += "\r\n";
    return out;
}

std::optional<std::vector<std::string>> CsvReader::next()
{
    if (at_ >= text_.size()) return std::nullopt;
    // Starts with one field, so a blank line gives a record of one empty field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    while (at_ < text_.size()) {
        const char c = text_[at_++];
        // Taken anew for each character, since emplace_back may move the fields.
        std::string& field = fields.back();
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (at_ < text_.size() && text_[at_] == '"') {
                field += '"';
                ++at_;
            } else {
                quoted = false;
            }
        } else if (c == '"' && field.empty()) {
            // A quote opens quoting only while the field is still empty; in ab"c it is plain text.
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            break;
        } else if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') {
            ++at_;
            break;
        } else {
            field += c;
        }
    }
    return fields;
}

}  // namespace update
