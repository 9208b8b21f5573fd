// A pass's plan in its journal, with the real writer and reader and no
// database: the plan streamed back through the writer's own file, the rows
// that did not end as planned recorded after it, the rows read back as the
// pass changed them, the seal over all of it (also after a spreadsheet saved
// the journal again), and journals of the formats before. Built for Windows
// too, where they run under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "journal/Csv.h"
#include "journal/Journal.h"
#include "journal/JournalReader.h"
#include "journal/JournalSeal.h"
#include "journal/JournalWriter.h"
#include "support/TempFolder.h"
#include "update/Plan.h"

namespace {

using journal::JournalInfo;
using journal::JournalState;
using update::PlannedRow;
using update::RowOutcome;
using update::StoredPrice;

constexpr std::size_t kDepartment = 0, kPlu = 1, kScanPlu = 2;

std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

StoredPrice dbl(double value) { return StoredPrice::ofDouble(value); }
StoredPrice cents(std::int64_t digits) { return StoredPrice::ofScaled(digits, -2); }

JournalInfo passInfo()
{
    JournalInfo info;
    info.kind = journal::JournalKind::Pass;
    info.database = "/srv/store/VURADEZ.GDB";
    info.databaseId = "local:/srv/store/VURADEZ.GDB";
    info.user = "BVTTOY";
    info.change = {6, 7, "1"};
    info.program = "test";
    return info;
}

// A row and how it ends, with what it held and holds then.
struct Step {
    PlannedRow row;
    RowOutcome outcome;
    StoredPrice before, after;
};

// Codes a spreadsheet would run, quote or trim; prices of both column types.
std::vector<Step> steps()
{
    return {
        {{kDepartment, "01", "5", cents(212), cents(214)}, RowOutcome::Applied, cents(212), cents(214)},
        {{kDepartment, "01", "=SUM(1+1)", cents(500), cents(505)}, RowOutcome::LeftAlone, {}, {}},  // gone
        {{kPlu, "01", "1001", dbl(10.6), dbl(10.7)}, RowOutcome::Applied, dbl(10.6), dbl(10.7)},
        {{kPlu, "01", "a,\"b\"", dbl(5), dbl(5.35)}, RowOutcome::Repriced, dbl(5.1), dbl(5.457)},
        {{kPlu, "'02", " 7", dbl(4), dbl(4.28)}, RowOutcome::AlreadyChanged, dbl(4.28), dbl(4.28)},
        {{kPlu, "01", "1004", dbl(3), dbl(3.21)}, RowOutcome::LeftAlone, dbl(3.5), dbl(3.5)},
        // Told as applied, but the engine stored another value: journaled as stored.
        {{kPlu, "01", "1005", dbl(2), dbl(2.14)}, RowOutcome::Applied, dbl(2), dbl(std::nextafter(2.14, 0.0))},
        {{kScanPlu, "01", "77", dbl(2), dbl(2.14)}, RowOutcome::Applied, dbl(2), dbl(2.14)},
    };
}

std::string text(const journal::JournalRow& row)
{
    return row.table + "|" + row.menuCode + "|" + row.code + "|" + journal::canonicalNumber(row.before) + "|" +
           journal::canonicalNumber(row.after);
}

std::string text(const char* table, const std::string& menuCode, const std::string& code, const StoredPrice& before,
                 const StoredPrice& after)
{
    return std::string(table) + "|" + menuCode + "|" + code + "|" + journal::canonicalNumber(before.text()) + "|" +
           journal::canonicalNumber(after.text());
}

// The rows the pass changed, as the steps say.
std::vector<std::string> changedRows(const std::vector<Step>& all)
{
    std::vector<std::string> rows;
    for (const Step& s : all) {
        const char* table = update::priceTables[s.row.table].name;
        if (s.outcome == RowOutcome::Repriced ||
            (s.outcome == RowOutcome::Applied && !s.after.isNull() && s.after != s.row.stored))
            rows.push_back(text(table, s.row.menuCode, s.row.code, s.before, s.after));
        else if (s.outcome == RowOutcome::Applied)
            rows.push_back(text(table, s.row.menuCode, s.row.code, s.row.guard, s.row.stored));
    }
    return rows;
}

struct ReadBack {
    std::vector<std::string> rows;
    std::vector<std::uint64_t> lines;
    std::string sealMismatch;
};

ReadBack readBack(const std::filesystem::path& file)
{
    const JournalInfo info = journal::readJournalInfo(file);
    ReadBack read;
    journal::JournalRows rows(file);
    rows.followSeal(info);
    journal::JournalRow row;
    while (rows.next(row)) {
        read.rows.push_back(text(row));
        read.lines.push_back(row.line);
    }
    read.sealMismatch = rows.sealMismatch();
    return read;
}

class JournalPlanTest : public ::testing::Test {
protected:
    // A pass of the steps: planned, streamed back, every row's end told,
    // committed. Returns the journal.
    std::filesystem::path journaledPlan(const std::vector<Step>& all, std::size_t toldRows = SIZE_MAX,
                                        bool commit = true)
    {
        journal::JournalWriter writer(folder.path(), passInfo());
        for (const Step& s : all) writer.planRow(s.row);
        writer.planComplete();
        update::PlanSource& plan = writer.plan();
        // The steps are in the plan's order: the plan streams back as they are.
        std::size_t k = 0;
        for (std::size_t t = 0; t < std::size(update::priceTables); ++t) {
            plan.startTable(t);
            PlannedRow row;
            std::uint64_t n = 0;
            for (; plan.next(row); ++n, ++k) {
                if (k >= all.size()) {
                    ADD_FAILURE() << "more rows stream back than were planned";
                    break;
                }
                const Step& step = all[k];
                EXPECT_EQ(row.table, step.row.table);
                EXPECT_EQ(row.menuCode, step.row.menuCode);
                EXPECT_EQ(row.code, step.row.code);
                EXPECT_EQ(row.guard, step.row.guard) << row.code;
                EXPECT_EQ(row.stored, step.row.stored) << row.code;
                if (k < toldRows) writer.rowEnded(step.outcome, row, step.before, step.after);
            }
            EXPECT_EQ(n, plan.rowsOf(t));
        }
        EXPECT_EQ(k, all.size());
        if (!commit) {
            writer.rolledBack("stopped");
            return writer.file();
        }
        writer.beforeCommit();
        writer.committed();
        return writer.file();
    }

    TempFolder folder;
};

TEST_F(JournalPlanTest, ThePlanAndHowEachRowEndedReadBackAsThePricesChanged)
{
    const std::vector<Step> all = steps();
    const std::filesystem::path file = journaledPlan(all);

    const JournalInfo info = journal::readJournalInfo(file);
    EXPECT_EQ(info.format, journal::kJournalFormat);
    EXPECT_EQ(info.state, JournalState::Committed);
    const journal::CountPerTable planned{2, 5, 1}, changed{1, 3, 1}, found{0, 1, 0}, repriced{0, 2, 0}, left{1, 1, 0};
    EXPECT_EQ(info.planned, planned);
    EXPECT_EQ(info.changedRows, changed);
    EXPECT_EQ(info.alreadyChanged, found);
    EXPECT_EQ(info.repriced, repriced);
    EXPECT_EQ(info.leftAlone, left);
    EXPECT_TRUE(info.deviated());

    const ReadBack read = readBack(file);
    EXPECT_EQ(read.rows, changedRows(all));
    EXPECT_EQ(read.sealMismatch, "");
    EXPECT_EQ(journal::readJournal(file).rows.size(), read.rows.size());
    // A repriced row is named where its record stands, after the plan.
    EXPECT_GT(read.lines[2], all.size() + 1);
    EXPECT_EQ(read.lines[0], 2u);
    // The sample for the database's look is of the rows changed too.
    std::vector<std::string> sample;
    for (const journal::JournalRow& row : journal::sampleRows(info, 16)) sample.push_back(text(row));
    EXPECT_EQ(sample, read.rows);
}

TEST_F(JournalPlanTest, APlanWhoseRowsAllEndedAsPlannedHasNoRecordsAfterIt)
{
    std::vector<Step> all;
    for (int i = 0; i < 300; ++i)
        all.push_back({{kPlu, "01", std::to_string(1000 + i), dbl(10.6), dbl(10.7)}, RowOutcome::Applied, {}, {}});
    const std::filesystem::path file = journaledPlan(all);
    EXPECT_EQ(readBytes(file).find("#row_"), std::string::npos);
    const JournalInfo info = journal::readJournalInfo(file);
    EXPECT_FALSE(info.deviated());
    EXPECT_EQ(info.changedRows[kPlu], 300);
    const ReadBack read = readBack(file);
    EXPECT_EQ(read.rows.size(), 300u);
    EXPECT_EQ(read.sealMismatch, "");

    // A "#row_..." record the counts do not announce was added since.
    writeBytes(file, replaced(readBytes(file), "#journal,", "#row_left_alone,MAS_PLU,01,1005,10.6\r\n#journal,"));
    EXPECT_THROW(readBack(file), journal::JournalError);
}

// Many blocks of the file apart, the records follow the plan in step, and
// the seal's checkpoints (many rows apart by now) still name the one edited.
TEST_F(JournalPlanTest, ALongPlanIsReadInStepWithItsRecords)
{
    std::vector<Step> all;
    const RowOutcome outcomes[] = {RowOutcome::Applied, RowOutcome::Repriced, RowOutcome::Applied,
                                   RowOutcome::AlreadyChanged, RowOutcome::Applied, RowOutcome::LeftAlone};
    for (int i = 0; i < 20000; ++i) {
        const RowOutcome outcome = outcomes[(i / 7) % 6 == 0 ? i % 6 : 0];
        const bool applied = outcome == RowOutcome::Applied;
        all.push_back({{i < 15000 ? kPlu : kScanPlu, "01", std::to_string(100000 + i), dbl(10.6), dbl(10.7)},
                       outcome, applied ? StoredPrice() : dbl(10.8), applied ? StoredPrice() : dbl(10.9)});
    }
    const std::filesystem::path file = journaledPlan(all);
    const ReadBack read = readBack(file);
    EXPECT_EQ(read.rows, changedRows(all));
    EXPECT_EQ(read.sealMismatch, "");
    EXPECT_EQ(journal::readJournalInfo(file).listedTotal(), static_cast<std::int64_t>(read.rows.size()));

    const std::string written = readBytes(file);
    const std::size_t record = written.find("#row_left_alone,MAS_SCAN_PLU");
    ASSERT_NE(record, std::string::npos);
    const long line = 1 + std::count(written.begin(), written.begin() + static_cast<long>(record), '\n');
    std::string edited = written;
    edited.replace(edited.find("10.8", record), 4, "10.5");
    writeBytes(file, edited);
    const std::string mismatch = readBack(file).sealMismatch;
    std::smatch named;
    ASSERT_TRUE(std::regex_search(mismatch, named, std::regex("lines? (\\d+)(?: to (\\d+))? \\(records"))) << mismatch;
    const long first = std::stol(named[1]), last = named[2].matched ? std::stol(named[2]) : first;
    EXPECT_TRUE(first <= line && line <= last) << line << ": " << mismatch;
    // Records in a block of many rows: named with them, the rows' lines first.
    EXPECT_NE(mismatch.find(" and line"), std::string::npos) << mismatch;
}

// Each edit of a record after the plan is refused by the seal, naming the
// record's line, or by the reader when the record names no planned row.
TEST_F(JournalPlanTest, AnEditedRecordOfHowARowEndedIsRefusedNamingIt)
{
    const std::filesystem::path file = journaledPlan(steps());
    const std::string written = readBytes(file);
    const auto lineOf = [&](const std::string& start) {
        const std::size_t at = written.find(start);
        return std::to_string(1 + std::count(written.begin(), written.begin() + static_cast<long>(at), '\n'));
    };
    struct Case {
        std::string from, to, line;
    };
    const Case cases[] = {
        {"5.457\r\n", "5.458\r\n", lineOf("#row_repriced,MAS_PLU,01,\"a")},
        {"#row_found_changed", "#row_left_alone", lineOf("#row_found_changed")},
        {"#row_left_alone,MAS_PLU,01,1004,3.5", "#row_left_alone,MAS_PLU,01,1004,3.6", lineOf("#row_left_alone,MAS_PLU")},
        {"#row_left_alone,MAS_PLU,01,1004", "#row_left_alone,MAS_PLU,01,1003", lineOf("#row_left_alone,MAS_PLU")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        writeBytes(file, replaced(written, c.from, c.to));
        try {
            const ReadBack read = readBack(file);
            EXPECT_NE(read.sealMismatch.find("line " + c.line), std::string::npos) << read.sealMismatch;
        } catch (const journal::JournalError& e) {
            EXPECT_NE(std::string(e.what()).find("line " + c.line), std::string::npos) << e.what();
        }
    }
    // A record taken away makes its row one that changed as planned: not as sealed.
    writeBytes(file, replaced(written, written.substr(written.find("#row_found_changed"),
                                                      written.find("\r\n", written.find("#row_found_changed")) + 2 -
                                                          written.find("#row_found_changed")),
                              ""));
    EXPECT_NE(readBack(file).sealMismatch, "");
    writeBytes(file, written);
    EXPECT_EQ(readBack(file).sealMismatch, "");
}

// A spreadsheet whose locale writes decimal commas saved it again: ';'
// between fields, every field quoted, prices "10,7" or respelled, a
// byte-order mark, LF line ends.
TEST_F(JournalPlanTest, AJournalSavedAgainByASpreadsheetReadsAndMatchesItsSeal)
{
    const std::vector<Step> all = steps();
    const std::filesystem::path file = journaledPlan(all);
    const ReadBack asWritten = readBack(file);

    std::string saved = "\xEF\xBB\xBF";
    const std::string written = readBytes(file);
    journal::CsvReader reader(written);
    while (auto fields = reader.next()) {
        std::vector<std::string> cells = *fields;
        for (std::string& cell : cells) {
            const bool number = !cell.empty() && cell.find_first_not_of("0123456789.") == std::string::npos &&
                                cell.find('.') != std::string::npos;
            if (number) cell = journal::canonicalNumber(cell) == journal::canonicalNumber("10.7")
                                   ? "10,70"
                                   : cell.replace(cell.find('.'), 1, ",");
        }
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The cell's bytes as read, quoted whole.
            std::string cell = "\"";
            for (const char c : cells[i]) cell += c == '"' ? "\"\"" : std::string(1, c);
            line += (i ? ";" : "") + cell + "\"";
        }
        saved += line + "\n";
    }
    writeBytes(file, saved);
    const JournalInfo info = journal::readJournalInfo(file);
    EXPECT_EQ(info.separator, ';');
    EXPECT_EQ(info.changedRows[kPlu], 3);
    const ReadBack read = readBack(file);
    EXPECT_EQ(read.rows, asWritten.rows);
    EXPECT_EQ(read.sealMismatch, "");
}

// The pass stopped after some of its rows: nothing changed, and the journal
// reads every planned row after them as planned, its counts and seal so too.
// One that stopped after the plan never reached its trailer.
TEST_F(JournalPlanTest, APassStoppedOnTheWayLeavesAJournalThatSaysSo)
{
    const std::vector<Step> all = steps();
    const std::filesystem::path rolledBack = journaledPlan(all, 4, false);
    const JournalInfo info = journal::readJournalInfo(rolledBack);
    EXPECT_EQ(info.state, JournalState::RolledBack);
    EXPECT_EQ(info.inEffectTotal(), 0);
    const ReadBack read = readBack(rolledBack);
    EXPECT_EQ(static_cast<std::int64_t>(read.rows.size()), info.listedTotal());
    EXPECT_EQ(read.sealMismatch, "");

    std::filesystem::path cut;
    {
        journal::JournalWriter writer(folder.path(), passInfo());
        for (const Step& s : all) writer.planRow(s.row);
        writer.planComplete();
        cut = writer.file();
    }
    const JournalInfo incomplete = journal::readJournalInfo(cut);
    EXPECT_EQ(incomplete.state, JournalState::Incomplete);
    EXPECT_EQ(incomplete.inEffectTotal(), 0);
}

TEST_F(JournalPlanTest, APlanOutOfOrderOrEditedWhileThePassRunsIsRefused)
{
    journal::JournalWriter writer(folder.path(), passInfo());
    writer.planRow({kPlu, "01", "1", dbl(1), dbl(1.07)});
    EXPECT_THROW(writer.planRow({kDepartment, "01", "2", dbl(1), dbl(1.07)}), journal::JournalError);
    EXPECT_THROW(writer.planRow({kPlu, "01", "3", cents(100), cents(107)}), journal::JournalError);
    EXPECT_THROW(writer.plan(), journal::JournalError);
    writer.planRow({kPlu, "01", "4", dbl(2), dbl(2.14)});
    writer.planRow({kScanPlu, "01", "5", dbl(3), dbl(3.21)});
    writer.planComplete();
    EXPECT_THROW(writer.rowEnded(RowOutcome::Applied, {kScanPlu, "01", "5", dbl(3), dbl(3.21)}, {}, {}),
                 journal::JournalError);

    // Another program rewrote a planned price in the file.
    {
        std::fstream edit(writer.file(), std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(edit)), std::istreambuf_iterator<char>());
        edit.seekp(static_cast<std::streamoff>(bytes.find("2.14")));
        edit << "2.15";
    }
    update::PlanSource& plan = writer.plan();
    plan.startTable(kPlu);
    PlannedRow row;
    EXPECT_TRUE(plan.next(row));
    EXPECT_THROW(plan.next(row), journal::JournalError);
}

// Journals of the formats before the plan read as they always did: every
// row a price changed, a "#row_..." record none of theirs.
TEST_F(JournalPlanTest, JournalsOfEarlierFormatsReadAsBefore)
{
    for (const int format : {1, 2}) {
        SCOPED_TRACE(format);
        const std::filesystem::path file = folder / ("pass-" + std::to_string(format) + ".csv");
        writeBytes(file, "table,menu_code,code,price_before,price_after\r\n"
                         "MAS_PLU,01,1001,10.6,10.7\r\nMAS_PLU,01,'=1,5,5.35\r\n"
                         "#row_left_alone,MAS_PLU,01,1001,10.6\r\n"
                         "#journal,update-selling-price," + std::to_string(format) +
                             "\r\n#kind,pass\r\n#rows,MAS_PLU,2\r\n#already_changed,MAS_PLU,1\r\n"
                             "#state,committed,2026-12-14T21:03:12+01:00\r\n");
        const JournalInfo info = journal::readJournalInfo(file);
        EXPECT_EQ(info.listedTotal(), 2);
        std::vector<std::string> rows;
        for (const journal::JournalRow& row : journal::readJournal(file).rows) rows.push_back(text(row));
        const std::string code = format == 1 ? "'=1" : "=1";
        EXPECT_EQ(rows, (std::vector<std::string>{"MAS_PLU|01|1001|" + journal::canonicalNumber("10.6") + "|" +
                                                      journal::canonicalNumber("10.7"),
                                                  "MAS_PLU|01|" + code + "|5e0|535e-2"}));
        EXPECT_EQ(journal::sampleRows(info, 4).size(), 2u);
    }
}

}  // namespace
