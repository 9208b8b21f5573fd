// The journal's CSV read with no database: records across blocks, a large
// journal sampled, and a state appended to a journal and read back. Built
// for Windows too, where they run under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "journal/Csv.h"
#include "journal/Journal.h"
#include "journal/JournalFolder.h"
#include "journal/JournalReader.h"
#include "journal/JournalRecords.h"
#include "support/TempFolder.h"

namespace {

using journal::JournalInfo;
using journal::JournalState;

void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(CsvStreamTest, ReadsRecordsAcrossBlocksWithTheirLinesAndOffsets)
{
    const std::string text = "\xEF\xBB\xBF" "a,\"b,\r\nc\",d\r\n\"say \"\"hi\"\"\"\n\nlast,\"\"";
    // One byte at a time: every record, quote and line end crosses a block.
    std::size_t at = 0;
    journal::CsvStream stream([&](char* into, std::size_t) -> std::size_t {
        if (at == text.size()) return 0;
        *into = text[at++];
        return 1;
    });
    using Fields = std::vector<std::string>;
    std::vector<std::tuple<Fields, std::uint64_t, std::uint64_t>> read;
    while (auto fields = stream.next()) read.emplace_back(*fields, stream.line(), stream.offset());
    const std::vector<std::tuple<Fields, std::uint64_t, std::uint64_t>> expected = {
        {Fields{"a", "b,\r\nc", "d"}, 1, 3},  // the byte-order mark is no part of the first field
        {Fields{"say \"hi\""}, 3, 16},
        {Fields{""}, 4, 29},
        {Fields{"last", ""}, 5, 30},
    };
    EXPECT_EQ(read, expected);

    journal::CsvReader whole(text);
    EXPECT_EQ(whole.next(), (Fields{"a", "b,\r\nc", "d"}));

    const std::string longRecord(100, 'x');
    std::size_t given = 0;
    journal::CsvStream limited(
        [&](char* into, std::size_t size) {
            const std::size_t n = std::min(size, longRecord.size() - given);
            longRecord.copy(into, n, given);
            given += n;
            return n;
        },
        50);
    EXPECT_THROW(limited.next(), journal::CsvError);
}

// A quote out of place is told with its line, and the bytes are read as
// before (a journal's reader goes by them); the record ends where it did.
TEST(CsvStreamTest, TellsAQuoteOutOfPlaceAndReadsOnAsBefore)
{
    using Fault = journal::CsvStream::QuoteFault;
    using Fields = std::vector<std::string>;
    const struct {
        std::string text;
        Fault fault;
        std::uint64_t faultLine;
        Fields fields;
    } cases[] = {
        {"a,\"b\r\nc\",\"say \"\"hi\"\"\",\"\"\r\nnext", Fault::None, 0, {"a", "b\r\nc", "say \"hi\"", ""}},
        {"a,b\"x\r\nnext", Fault::QuoteInUnquotedField, 1, {"a", "b\"x"}},
        {"\"a\r\nb\"x,c\r\nnext", Fault::TextAfterClosingQuote, 2, {"a\r\nbx", "c"}},
        {"\"a\" ,b\"\r\nnext", Fault::TextAfterClosingQuote, 1, {"a ", "b\""}},
    };
    for (const auto& c : cases) {
        std::size_t at = 0;
        journal::CsvStream stream(
            [&](char* into, std::size_t) -> std::size_t {
                if (at == c.text.size()) return 0;
                *into = c.text[at++];
                return 1;
            },
            journal::CsvStream::kMaxRecordBytes, 1);
        EXPECT_EQ(stream.next(), c.fields) << c.text;
        EXPECT_EQ(stream.quoteFault(), c.fault) << c.text;
        if (c.fault != Fault::None) {
            EXPECT_EQ(stream.quoteFaultLine(), c.faultLine) << c.text;
        }
        EXPECT_EQ(stream.endOffset(), c.text.size() - 4) << c.text;
        EXPECT_EQ(stream.next(), Fields{"next"}) << c.text;
        EXPECT_EQ(stream.quoteFault(), Fault::None) << c.text;
    }
}

const std::string kTrailer = "#journal,update-selling-price,1\r\n#kind,pass\r\n#rows,MAS_DEPARTMENT,0\r\n";

// A large journal is sampled at places spread over all of it, each a whole row.
TEST(JournalSampleTest, RowsComeFromTheWholeJournal)
{
    TempFolder folder;
    const std::filesystem::path file = folder / "pass-big.csv";
    constexpr int kRows = 60000;
    std::string bytes = "table,menu_code,code,price_before,price_after\r\n";
    for (int i = 0; i < kRows; ++i)
        bytes += "MAS_PLU,01,\"" + std::to_string(100000 + i) + "\",10.6,10.7\r\n";
    bytes += kTrailer + "#rows,MAS_PLU," +
             std::to_string(kRows) + "\r\n#rows,MAS_SCAN_PLU,0\r\n#state,committed,2026-12-14T21:03:12+01:00\r\n";
    writeBytes(file, bytes);

    const JournalInfo info = journal::readJournalInfo(file);
    ASSERT_EQ(info.listedTotal(), kRows);
    const std::vector<journal::JournalRow> sample = journal::sampleRows(info, 256);
    EXPECT_GE(sample.size(), 250u);
    EXPECT_LE(sample.size(), 256u);
    int first = kRows, last = 0;
    for (const journal::JournalRow& row : sample) {
        EXPECT_EQ(row.table, "MAS_PLU");
        EXPECT_EQ(row.after, "10.7");
        const int n = std::stoi(row.code) - 100000;
        ASSERT_TRUE(n >= 0 && n < kRows) << row.code;
        first = std::min(first, n);
        last = std::max(last, n);
    }
    EXPECT_LT(first, kRows / 100);
    EXPECT_GT(last, kRows - kRows / 100);
}

// A journal's state is appended after its trailer, read from the end, and
// listed with the folder; the file keeps its rows.
TEST(JournalStateTest, AnAppendedStateIsReadBack)
{
    TempFolder folder;
    const std::filesystem::path file = folder / "pass-20261214-210312-001-42.csv";
    const std::string rows = "table,menu_code,code,price_before,price_after\r\nMAS_PLU,01,\"7\",10.6,10.7\r\n";
    writeBytes(file, rows + kTrailer + "#rows,MAS_PLU,1\r\n#rows,MAS_SCAN_PLU,0\r\n#state,committed,2026-12-14T21:03:12+01:00\r\n");
    ASSERT_EQ(journal::readJournalInfo(file).state, JournalState::Committed);

    ASSERT_TRUE(journal::appendJournalState(file, JournalState::Reverted, "revert-20261215-080000-001-43.csv"));
    const JournalInfo info = journal::readJournalInfo(file);
    EXPECT_EQ(info.state, JournalState::Reverted);
    EXPECT_EQ(info.stateNote, "revert-20261215-080000-001-43.csv");
    EXPECT_EQ(info.listedTotal(), 1);
    const journal::Journal whole = journal::readJournal(file);
    ASSERT_EQ(whole.rows.size(), 1u);
    EXPECT_EQ(whole.rows[0].after, "10.7");

    const journal::JournalListing listing = journal::listJournals(folder.path());
    ASSERT_EQ(listing.journals.size(), 1u);
    EXPECT_EQ(listing.journals[0].state, JournalState::Reverted);
    EXPECT_TRUE(listing.unreadable.empty());
}

// The change's four records as journals have always held them: read back as
// the same change, written again to the same bytes and sealed with the same
// values, so that a journal of before still meets its repeat guard and seal.
TEST(JournalChangeTest, TheChangeRecordsReadAndWriteTheirOwnBytes)
{
    struct Case {
        std::string records;
        pricing::RateChange change;
    };
    const Case cases[] = {
        {"#tax_code,1\r\n#xj_series,0\r\n#old_rate,6\r\n#new_rate,7\r\n", {6, 7, "1", false}},
        {"#tax_code,9\r\n#xj_series,1\r\n#old_rate,19\r\n#new_rate,0\r\n", {19, 0, "9", true}},
        {"#tax_code,\r\n#xj_series,0\r\n#old_rate,0\r\n#new_rate,2147483647\r\n", {0, 2147483647, "", false}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        const std::filesystem::path file = folder / "pass-20261214-210312-001-42.csv";
        writeBytes(file, "table,menu_code,code,price_before,price_after\r\n" + kTrailer + "#database,db\r\n" + c.records +
                             "#rows,MAS_PLU,0\r\n#rows,MAS_SCAN_PLU,0\r\n#state,committed,2026-12-14T21:03:12+01:00\r\n");
        JournalInfo info = journal::readJournalInfo(file);
        EXPECT_EQ(info.change, c.change);
        EXPECT_NE(journal::passRecords(info).find("#user,\r\n" + c.records + "#started,"), std::string::npos)
            << journal::passRecords(info);

        std::string sealed;
        for (const auto& [key, value] : journal::sealedRecords(info))
            if (c.records.find(key + ",") != std::string::npos) sealed += key + "," + value + "\r\n";
        EXPECT_EQ(sealed, c.records);
    }
}

}  // namespace
