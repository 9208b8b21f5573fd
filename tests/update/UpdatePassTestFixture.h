#pragma once
// Shared pieces of the update pass tests: an observer that records what the
// pass reports, and a fixture with a fresh back-office database, the program
// user's session and helpers to fill and read the three tables.
#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "pricing/TextOps.h"
#include "support/EveryRow.h"
#include "support/TempDatabase.h"
#include "update/UpdatePass.h"

namespace pass_test {

// Every report as a short text, in the order the pass made them.
class RecordingObserver : public update::PassObserver {
public:
    int stopAfterRows = -1;  // ask to stop once this many rows are done; -1: never
    std::function<bool()> stopWhen;  // asked too, when set
    std::vector<std::string> events;
    int rowsDone = 0;
    update::PassPhase phase = update::PassPhase::Reading;

    void phaseStarted(update::PassPhase started) override
    {
        phase = started;
        events.push_back(started == update::PassPhase::Reading ? "reading" : "writing");
    }
    void tableStarted(const std::string& tableName) override { events.push_back("table " + tableName); }
    void rowCountKnown(std::int64_t rows) override { events.push_back("rows " + std::to_string(rows)); }
    void rowDone() override
    {
        ++rowsDone;
        events.push_back("done");
    }
    bool stopRequested() override
    {
        return (stopAfterRows >= 0 && rowsDone >= stopAfterRows) || (stopWhen && stopWhen());
    }
};

// A row of one of the three tables; department only for scanned PLUs.
struct ItemRow {
    const char* table;
    const char* menuCode;
    const char* code;
    const char* price;  // as an SQL literal
    const char* program;
    const char* department = nullptr;
};

// The double an SQL literal such as "10.60" stands for, independent of the
// C locale.
inline double literalValue(const std::string& text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size())
        throw std::invalid_argument("not a number: " + text);
    return value;
}

// A test's name for the way of writing it runs in.
inline std::string wayName(const ::testing::TestParamInfo<update::WriteWay>& info)
{
    switch (info.param) {
    case update::WriteWay::PerRow: return "PerRow";
    case update::WriteWay::Counted: return "CountedRuns";
    case update::WriteWay::Typed: return "TypedBlocks";
    case update::WriteWay::Packed: return "PackedBlocks";
    }
    return "?";
}

class UpdatePassTest : public ::testing::Test {
protected:
    void insert(const ItemRow& row)
    {
        const bool scanned = row.department != nullptr;
        db.execute(std::string("INSERT INTO ") + row.table + " (M_MENUCODE, M_CODE, M_Price, M_PROGRAM" +
                   (scanned ? ", M_DEPARTMENT" : "") + ") VALUES (" + pricing::quoted(row.menuCode) + ", " +
                   pricing::quoted(row.code) + ", " + row.price + ", " + pricing::quoted(row.program) +
                   (scanned ? ", " + pricing::quoted(row.department) : std::string()) + ")");
    }

    update::PassOutcome run()
    {
        if (!session.connected())
            session.connect(db.connectionParams());
        return update::runUpdatePass(session, settings, observer);
    }

    // The stored price as another connection sees it (so only committed work).
    double storedPrice(const std::string& table, const std::string& menuCode, const std::string& code)
    {
        firebird::Query query(db.adminSession());
        query.openSelect("SELECT M_Price FROM " + table + " WHERE M_MENUCODE = " + pricing::quoted(menuCode) +
                         " AND M_CODE = " + pricing::quoted(code));
        if (query.eof())
            throw std::runtime_error("no row " + table + " " + menuCode + "/" + code);
        return query.fieldAsDouble("M_Price");
    }

    // Every committed row of the three tables, every column, prices to the bit.
    std::vector<std::string> allRows() { return test_support::everyRow(db.adminSession()); }

    test_support::TempDatabase db;
    firebird::DatabaseSession session;
    update::PassSettings settings{{6, 7, "1"}};
    RecordingObserver observer;
};

}  // namespace pass_test
