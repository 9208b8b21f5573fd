#include "journal/Csv.h"

namespace journal {

namespace {

void appendField(std::string& out, std::string_view value)
{
    const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!quote) {
        out += value;
        return;
    }
    out += '"';
    for (const char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

template <typename Fields>
void appendRecord(std::string& out, const Fields& fields)
{
    bool first = true;
    for (const auto& field : fields) {
        if (!first) out += ',';
        first = false;
        appendField(out, field);
    }
    out += "\r\n";
}

}  // namespace

std::string csvField(std::string_view value)
{
    std::string out;
    appendField(out, value);
    return out;
}

std::string csvRecord(const std::vector<std::string>& fields)
{
    std::string out;
    appendRecord(out, fields);
    return out;
}

void appendCsvRecord(std::string& out, std::initializer_list<std::string_view> fields) { appendRecord(out, fields); }

std::optional<std::vector<std::string>> CsvReader::next()
{
    if (at_ >= text_.size()) return std::nullopt;
    std::vector<std::string> fields(1);
    bool quoted = false;
    while (at_ < text_.size()) {
        const char c = text_[at_++];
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

}  // namespace journal
