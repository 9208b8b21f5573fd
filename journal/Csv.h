#pragma once
// Comma-separated records as RFC 4180 writes them, byte for byte:
//   csvField("01")          -> 01
//   csvField("A,B")         -> "A,B"
//   csvField("say \"hi\"")  -> "say ""hi"""
//   csvField(" 7")          -> " 7"   (quoted, so no reader trims the blank)
//   csvField("=SUM(A1)")    -> '=SUM(A1)
//   csvField("-7.5")        -> -7.5
// Bytes above 127 pass as they are; nothing is re-encoded.
//
// Every CSV written for people opens in a spreadsheet, which would run a
// text cell beginning with "=", "+", "-", "@", a tab or a carriage return
// as a formula: such a cell gets a leading "'" (kSheetTextMark), which the
// spreadsheet shows as text. A number ("-7.5", "+1e3") is left as it is. A
// cell that itself begins with "'" gets one more, so fromSheetText(), which
// takes off one leading "'", gives back the very bytes written.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace journal {

inline constexpr char kSheetTextMark = '\'';

std::string csvField(std::string_view value);
// A cell read back as csvField() wrote it: one leading kSheetTextMark taken off.
void fromSheetText(std::string& cell);
// The fields joined by commas (or the separator given: a record added to a
// file a spreadsheet saved with ';'), ended by CR LF.
std::string csvRecord(const std::vector<std::string>& fields, char separator = ',');
// The same record added to the end of `out`, for writers of many records.
void appendCsvRecord(std::string& out, std::initializer_list<std::string_view> fields, char separator = ',');

// A record longer than the reader takes (a damaged or hostile file).
class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads records one after another, a block of bytes at a time, so a file of
// any size takes the same memory. A quoted field may hold commas, quotes
// (doubled) and line breaks. Lines end in LF or CR LF; a UTF-8 byte-order
// mark at the very start is skipped (a spreadsheet saved the file again).
// Fields are separated by commas, or by the separator given (a spreadsheet
// whose locale writes decimal commas separates them with ';').
class CsvStream {
public:
    // Fills `into` with up to `size` bytes; 0 at the end. May throw.
    using Source = std::function<std::size_t(char* into, std::size_t size)>;

    static constexpr std::size_t kMaxRecordBytes = 1 << 20;

    explicit CsvStream(Source source, std::size_t maxRecordBytes = kMaxRecordBytes, std::size_t blockBytes = 64 * 1024,
                       char separator = ',');

    // The next record's fields; false at the end. Throws CsvError for a
    // record longer than the limit.
    bool next(std::vector<std::string>& fields);
    std::optional<std::vector<std::string>> next();

    // The line (counted from 1) and the byte offset where the record last read began.
    std::uint64_t line() const { return recordLine_; }
    std::uint64_t offset() const { return recordOffset_; }
    // The last record's quotes never closed: it ran to the end of the bytes.
    bool endedInsideQuotes() const { return openQuote_; }
    // The first place the last record broke the quoting rules, if it did. Its
    // bytes are read as they stand all the same (a quote kept, the text after
    // a closing quote added to the field); a reader of files people edit may
    // refuse the record instead.
    enum class QuoteFault { None, QuoteInUnquotedField, TextAfterClosingQuote };
    QuoteFault quoteFault() const { return quoteFault_; }
    std::uint64_t quoteFaultLine() const { return quoteFaultLine_; }
    // The bytes taken from the source up to the end of the last record.
    std::uint64_t endOffset() const { return filled_ + at_; }

private:
    bool fill();

    Source source_;
    std::size_t maxRecordBytes_;
    char separator_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool started_ = false;
    bool openQuote_ = false;
    QuoteFault quoteFault_ = QuoteFault::None;
    std::uint64_t quoteFaultLine_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t recordLine_ = 0;
    std::uint64_t filled_ = 0;  // bytes of the blocks before this one
    std::uint64_t recordOffset_ = 0;
};

// The same over a whole text in memory.
class CsvReader {
public:
    explicit CsvReader(std::string_view text, char separator = ',', std::size_t blockBytes = 64 * 1024);
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;
    std::optional<std::vector<std::string>> next() { return stream_.next(); }
    const CsvStream& stream() const { return stream_; }

private:
    std::string_view rest_;
    CsvStream stream_;
};

}  // namespace journal
