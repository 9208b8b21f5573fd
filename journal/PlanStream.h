#pragma once
// A pass's plan read back from its journal as the executor writes it: the
// rows of one table at a time, through the journal writer's own open file
// (on Windows no second handle may open it), a block at a time, so memory
// stays flat however long the plan.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "journal/Csv.h"
#include "journal/FileAccess.h"
#include "update/Plan.h"
#include "update/PriceColumn.h"
#include "update/PriceTables.h"

namespace journal {

// A check of a table's planned rows read back against those written: a
// 64-bit FNV-1a hash of their cells, cheap beside the seal's SHA-256, for it
// guards only the seconds of the pass (the journal's seal guards the rest).
class PlanDigest {
public:
    void add(const std::string& menuCode, const std::string& code, const std::string& guard, const std::string& stored);
    std::uint64_t value() const { return hash_; }

private:
    void addBytes(const std::string& bytes);
    std::uint64_t hash_ = 14695981039346656037ull;
};

// What the writer knows of one table's rows in the plan.
struct PlannedTable {
    std::uint64_t at = 0;     // where its first row begins in the file
    std::uint64_t rows = 0;
    std::optional<update::PriceColumn> column;  // its prices' type, to read their texts against
    PlanDigest digest;        // of its rows' cells as written
};
using PlannedTables = std::array<PlannedTable, std::size(update::priceTables)>;

class PlanStream : public update::PlanSource {
public:
    // The plan ends at `end` (records written after it are not read).
    PlanStream(const files::Handle& file, std::filesystem::path name, std::uint64_t end, const PlannedTables& tables);

    std::uint64_t rowsOf(std::size_t table) const override;
    void startTable(std::size_t table) override;
    // Throws JournalError when the file no longer holds the rows as planned
    // (it was edited while the pass ran): the pass must then fail.
    bool next(update::PlannedRow& row) override;

private:
    [[noreturn]] void changed(const std::string& why) const;

    const files::Handle& file_;
    std::filesystem::path name_;
    std::uint64_t end_;
    const PlannedTables& tables_;
    std::size_t table_ = 0;
    std::uint64_t read_ = 0;
    std::unique_ptr<CsvStream> stream_;
    std::vector<std::string> fields_;
    PlanDigest digest_;
};

}  // namespace journal
