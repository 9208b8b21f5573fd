#pragma once
// What the tests of the command-line program share: a temporary folder, the
// program's environment (journals never land in the real home folder), and
// the stored rows of a back office read exactly, to compare before and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ProgramRun.h"
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "journal/Csv.h"
#include "journal/Journal.h"
#include "support/FirebirdServer.h"
#include "support/TempDatabase.h"
#include "update/StoredPrice.h"
#include "update/UpdatePass.h"

namespace cli_test {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-cli-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern);
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// An Update.ini as the window writes it: section VORN, CR LF line ends.
inline void writeSettings(const std::filesystem::path& file, const std::vector<std::string>& lines)
{
    std::string text = "[VORN]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    writeBytes(file, text);
}

// A table row's key: table, menu code, code.
using RowKey = std::tuple<std::string, std::string, std::string>;

struct StoredRow {
    std::string otherColumns;  // every column but the price, as text
    std::string price;         // exact (see StoredPrice::text)
    bool operator==(const StoredRow&) const = default;
};

// Every row of the three tables, prices exact to the bit.
inline std::map<RowKey, StoredRow> storedRows(firebird::DatabaseSession& session)
{
    std::map<RowKey, StoredRow> rows;
    firebird::Query query(session);
    for (const char* table : update::passTables) {
        query.openSelect(std::string("SELECT * FROM ") + table);
        for (; !query.eof(); query.next()) {
            StoredRow row;
            for (unsigned i = 0; i < query.columnCount(); ++i) {
                if (query.columnName(i) == "M_PRICE") row.price = update::StoredPrice::of(query.columnValue(i)).text();
                else row.otherColumns += query.columnAsString(i) + '|';
            }
            rows[{table, query.fieldAsString("M_MENUCODE"), query.fieldAsString("M_CODE")}] = row;
        }
    }
    return rows;
}

// One changed price: table, menu code, code, price before, price after.
using PriceRow = std::array<std::string, 5>;

// The prices that differ between two readings of the same rows; fails the
// test when anything but a price differs.
inline std::vector<PriceRow> changedPrices(const std::map<RowKey, StoredRow>& before,
                                           const std::map<RowKey, StoredRow>& after)
{
    std::vector<PriceRow> changed;
    EXPECT_EQ(before.size(), after.size());
    for (const auto& [key, row] : before) {
        const auto now = after.find(key);
        if (now == after.end()) {
            ADD_FAILURE() << "row gone: " << std::get<0>(key) << " " << std::get<2>(key);
            continue;
        }
        EXPECT_EQ(now->second.otherColumns, row.otherColumns);
        if (now->second.price != row.price)
            changed.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), row.price, now->second.price});
    }
    std::sort(changed.begin(), changed.end());
    return changed;
}

// The records of a CSV after its header, sorted.
inline std::vector<PriceRow> csvPriceRows(const std::string& text, std::vector<std::string>* header = nullptr)
{
    journal::CsvReader reader(text);
    const auto first = reader.next();
    if (header && first) *header = *first;
    std::vector<PriceRow> rows;
    while (const auto record = reader.next()) {
        if (record->size() != 5) {
            ADD_FAILURE() << "a record of " << record->size() << " fields";
            continue;
        }
        rows.push_back({(*record)[0], (*record)[1], (*record)[2], (*record)[3], (*record)[4]});
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

inline std::vector<PriceRow> journalPriceRows(const std::filesystem::path& file)
{
    std::vector<PriceRow> rows;
    for (const journal::JournalRow& row : journal::readJournal(file).rows)
        rows.push_back({row.table, row.menuCode, row.code, row.before, row.after});
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The journals of a folder, by file name.
inline std::vector<std::filesystem::path> journalFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".csv") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The program's login to the test's server, from the environment.
inline ProgramEnvironment serverLogin(const test_support::FirebirdServer& server)
{
    return {{{"ISC_USER", test_support::FirebirdServer::kProgramUser},
             {"ISC_PASSWORD", server.password(test_support::FirebirdServer::kProgramUser)}},
            {}};
}

// The line of apply's final table that names this store.
inline std::string tableLine(const std::string& out, const std::string& store)
{
    const std::size_t at = out.find("\n" + store + " ");
    if (at == std::string::npos) return {};
    return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

// Every demo row as the window's pass leaves it: the pass run in this
// process on a twin of the demo database.
inline std::map<RowKey, StoredRow> demoRowsAfterThePass(const update::PassSettings& settings)
{
    class Unwatched : public update::PassObserver {
    public:
        void tableStarted(const std::string&) override {}
        void rowCountKnown(std::int64_t) override {}
        void rowDone() override {}
    };
    test_support::TempDatabase twin(test_support::TempDatabase::Contents::SchemaAndDemoData);
    {
        firebird::DatabaseSession session;
        session.connect(twin.connectionParams());
        Unwatched observer;
        EXPECT_EQ(update::runUpdatePass(session, settings, observer), update::PassOutcome::Completed);
    }
    return storedRows(twin.adminSession());
}

// A back office whose MAS_PLU prices are NUMERIC(15,2) instead of DOUBLE
// PRECISION, filled with the demo rows.
inline void makeNumericPluPrices(test_support::TempDatabase& db)
{
    db.execute("DROP TABLE MAS_PLU");
    db.execute("CREATE TABLE MAS_PLU (M_MENUCODE VARCHAR(10) NOT NULL, M_CODE VARCHAR(20) NOT NULL, "
               "M_NAME VARCHAR(40), M_Price NUMERIC(15,2) DEFAULT 0, M_PROGRAM VARCHAR(30), "
               "PRIMARY KEY (M_MENUCODE, M_CODE))");
    db.execute("GRANT ALL ON MAS_PLU TO PUBLIC");
}

class CliTest : public ::testing::Test {
protected:
    // The program as the operator runs it, with its data folder in `home`.
    ProgramResult run(const std::vector<std::string>& arguments, ProgramEnvironment environment = {})
    {
        environment.variables.emplace("XDG_DATA_HOME", (home / "data").string());
        return runProgram(arguments, environment);
    }

    // The same, left running for the test to act on.
    std::unique_ptr<RunningProgram> start(const std::vector<std::string>& arguments, ProgramEnvironment environment = {})
    {
        environment.variables.emplace("XDG_DATA_HOME", (home / "data").string());
        return std::make_unique<RunningProgram>(arguments, environment);
    }

    // A change every test can make: 6 % -> 7 % on tax code 1.
    static std::vector<std::string> change(std::vector<std::string> arguments)
    {
        for (const char* word : {"--old", "6", "--new", "7", "--tax-code", "1"}) arguments.push_back(word);
        return arguments;
    }

    TempFolder home;
    std::filesystem::path journals = home / "journal";
};

}  // namespace cli_test
