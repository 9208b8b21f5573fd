/*
 * Turns fields into CSV text and cuts CSV text back into fields. The writing functions meet in
 * appendField, which first marks cells a spreadsheet would run and then decides on quotes. Reading
 * goes through one loop, CsvStream::next, which draws blocks through fill and keeps its position
 * and line between calls, so a record may span blocks. Sheet marks stay in the fields it returns;
 * fromSheetText has to be called on a cell to take one off.
 */
#include "journal/Csv.h"

#include <algorithm>

namespace journal {

namespace {

// The whole text must be one number: "5." and ".5" pass, while "." and "1e" lack digits. In "-1+2"
// the scan stops at offset 2 of 4, so that cell gets the mark.
bool isNumber(std::string_view text)
{
    std::size_t at = 0, digits = 0;
    const auto skipDigits = [&] {
        std::size_t n = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++n;
        return n;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    digits += skipDigits();
    if (at < text.size() && text[at] == '.') ++at, digits += skipDigits();
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (skipDigits() == 0) return false;
    }
    return at == text.size();
}

bool runsInSheet(std::string_view value)
{
    if (value.empty()) return false;
    const char c = value.front();
    return (c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r' || c == kSheetTextMark) &&
           !isNumber(value);
}

void appendField(std::string& out, std::string_view value, char separator)
{
    // Declared outside the if because value becomes a view of it and is read until the function
    // returns. Marking comes before quoting, so the mark lands inside the quotes: =A,B becomes
    // "'=A,B".
    std::string guarded;
    if (runsInSheet(value)) {
        guarded.reserve(value.size() + 1);
        guarded += kSheetTextMark;
        guarded += value;
        value = guarded;
    }
    const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                       value.find(separator) != std::string_view::npos ||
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
void appendRecord(std::string& out, const Fields& fields, char separator)
{
    bool first = true;
    for (const auto& field : fields) {
        if (!first) out += separator;
        first = false;
        appendField(out, field, separator);
    }
    out += "\r\n";
}

}  // namespace

void fromSheetText(std::string& cell)
{
    if (!cell.empty() && cell.front() == kSheetTextMark) cell.erase(0, 1);
}

std::string csvField(std::string_view value)
{
    std::string out;
    appendField(out, value, ',');
    return out;
}

std::string csvRecord(const std::vector<std::string>& fields, char separator)
{
    std::string out;
    appendRecord(out, fields, separator);
    return out;
}

void appendCsvRecord(std::string& out, std::initializer_list<std::string_view> fields, char separator)
{
    appendRecord(out, fields, separator);
}

CsvStream::CsvStream(Source source, std::size_t maxRecordBytes, std::size_t blockBytes, char separator)
    : source_(std::move(source)), maxRecordBytes_(maxRecordBytes), separator_(separator), buffer_(blockBytes)
{
}

bool CsvStream::fill()
{
    // Adding the old block's size before at_ is reset keeps filled_ + at_ an offset in the source:
    // 100 + 0 after a first block of 100 bytes.
    filled_ += end_;
    at_ = end_ = 0;
    if (ended_) return false;
    end_ = source_(buffer_.data(), buffer_.size());
    ended_ = end_ == 0;
    return !ended_;
}

bool CsvStream::next(std::vector<std::string>& fields)
{
    if (!started_) {
        started_ = true;
        // The first three bytes, however the source hands them out.
        while (end_ < 3 && !ended_) {
            const std::size_t got = source_(buffer_.data() + end_, buffer_.size() - end_);
            ended_ = got == 0;
            end_ += got;
        }
        if (end_ >= 3 && std::string_view(buffer_.data(), 3) == "\xEF\xBB\xBF") at_ = 3;
    }
    // Running out here, before a record starts, is the end, so a final line break adds no record,
    // while a blank line gives one empty field.
    if (at_ >= end_ && !fill()) return false;
    recordLine_ = line_;
    recordOffset_ = filled_ + at_;
    std::size_t count = 1;
    // The caller's strings are cleared and refilled; the resize after the loop drops those this
    // record did not reach.
    if (fields.empty()) fields.emplace_back();
    fields[0].clear();
    bool quoted = false;
    bool closed = false;  // a quoted field just ended: only a separator or the line's end may follow
    quoteFault_ = QuoteFault::None;
    const auto fault = [&](QuoteFault kind) {
        if (quoteFault_ != QuoteFault::None) return;
        quoteFault_ = kind;
        quoteFaultLine_ = line_;
    };
    std::size_t bytes = 0;
    // Looking ahead may call fill, which overwrites the block and resets at_. That is why c is a
    // copy, and how a doubled quote or CR LF split between two blocks is still recognised.
    auto peek = [&]() -> int { return at_ < end_ || fill() ? static_cast<unsigned char>(buffer_[at_]) : -1; };
    for (;;) {
        if (at_ >= end_ && !fill()) break;
        const char c = buffer_[at_++];
        if (++bytes > maxRecordBytes_)
            throw CsvError("a record at line " + std::to_string(recordLine_) + " is longer than " +
                           std::to_string(maxRecordBytes_) + " bytes");
        std::string& field = fields[count - 1];
        if (quoted) {
            if (c != '"') {
                if (c == '\n') ++line_;
                field += c;
            } else if (peek() == '"') {
                field += '"';
                ++at_;
            } else {
                quoted = false;
                closed = true;
            }
            continue;
        }
        // "ab"c reads as abc with TextAfterClosingQuote; ab"c keeps its quote and reports
        // QuoteInUnquotedField.
        if (closed && c != separator_ && c != '\n' && c != '\r')
            fault(QuoteFault::TextAfterClosingQuote);
        else if (c == '"' && !field.empty())
            fault(QuoteFault::QuoteInUnquotedField);
        closed = false;
        if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == separator_) {
            // Growing the vector may move its strings, so the loop takes its field reference anew
            // on each turn.
            if (fields.size() <= count) fields.emplace_back();
            fields[count++].clear();
        } else if (c == '\n') {
            ++line_;
            break;
        } else if (c == '\r' && peek() == '\n') {
            ++at_;
            ++line_;
            break;
        } else {
            field += c;
        }
    }
    // True only when the bytes ran out inside quotes, since both line-end breaks lie outside them.
    openQuote_ = quoted;
    fields.resize(count);
    return true;
}

std::optional<std::vector<std::string>> CsvStream::next()
{
    std::vector<std::string> fields;
    if (!next(fields)) return std::nullopt;
    return fields;
}

// The text is viewed, not copied, so it must outlive the reader. Once rest_ is empty the source
// returns 0, which ends the stream.
CsvReader::CsvReader(std::string_view text, char separator, std::size_t blockBytes)
    : rest_(text), stream_(
                       [this](char* into, std::size_t size) {
                           const std::size_t n = std::min(size, rest_.size());
                           rest_.copy(into, n);
                           rest_.remove_prefix(n);
                           return n;
                       },
                       CsvStream::kMaxRecordBytes, blockBytes, separator)
{
}

}  // namespace journal
