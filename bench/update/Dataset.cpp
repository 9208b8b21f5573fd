/*
 * Generates the benchmark's rows from a fixed seed, loads them into a database and works out in
 * memory which prices an update should change and to what. makeDataset fills departments, PLUs and
 * scanned items as tables 0, 1 and 2, and both load and planUpdates depend on those positions. The
 * rows all draw from one generator in sequence, so adding, dropping or moving a draw changes the
 * rows after it.
 */
#include "Dataset.h"

#include "BenchSettings.h"
#include "pricing/NumberText.h"
#include "pricing/SellingPrice.h"
#include "support/TempDatabase.h"
#include "update/DepartmentTaxCodes.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace update_bench {
namespace {

constexpr std::size_t kDepartmentsPerMenu = 500;
constexpr std::size_t kPlus = 100'000;
constexpr std::size_t kScannedPlus = 50'000;
// Counted from 1, so program() writes it at index 7. Scanned items keep their code at position 2
// instead.
constexpr std::size_t kTaxCodePosition = 8;

// splitmix64: small, fast and identical on every platform, unlike the
// standard distributions.
class Random {
public:
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must not be 0.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    bool oneIn(std::uint64_t n) { return below(n) == 0; }

private:
    // Each makeDataset call starts from this seed, so runs with the same rowsPercent() get
    // identical rows.
    std::uint64_t state_ = 20240601;
};

char digit(std::uint64_t d) { return char('0' + d); }

// Half the rows carry the chosen tax code, the rest one of the other eight.
char taxCode(Random& random) { return random.below(2) ? kTaxCode[0] : digit(2 + random.below(8)); }

// Flag text of 16 characters with the tax code at `position`.
std::string program(Random& random, std::size_t position, char code)
{
    std::string flags(16, '0');
    // Draws for all 16 characters, including the one overwritten next, so the number of draws does
    // not depend on the position.
    for (char& c : flags) c = random.oneIn(4) ? '1' : '0';
    flags[position - 1] = code;
    return flags;
}

// Mostly 0.50 to 199.99, a few dearer items, one in a hundred open-priced.
std::int64_t cents(Random& random)
{
    // A price of 0 marks the open-priced rows, which rowsSelected and planUpdates both leave out.
    if (random.oneIn(100)) return 0;
    if (random.oneIn(20)) return 20'000 + std::int64_t(random.below(80'000));
    return 50 + std::int64_t(random.below(19'950));
}

// The first half goes to menu "01" and the rest to "02"; with an odd count the extra row lands in
// "02".
const char* menuCode(std::size_t index, std::size_t count) { return index < count / 2 ? "01" : "02"; }


}  // namespace

Dataset makeDataset()
{
    Random random;
    Dataset data;
    auto& departments = data.tables[0];
    auto& plus = data.tables[1];
    auto& scanned = data.tables[2];

    for (std::size_t i = 0; i < 2 * kDepartmentsPerMenu; ++i) {
        // Codes run from 1 to 500 and then start again for the second menu: row 0 and row 500 are
        // both "1", so a department is identified only by menu and code together.
        const std::string code = std::to_string(i % kDepartmentsPerMenu + 1);
        // Braces evaluate left to right, so the price is drawn before the tax code and flags;
        // plain function arguments would leave that order to the compiler.
        departments.push_back({menuCode(i, 2 * kDepartmentsPerMenu), code, "DEPARTMENT " + code, cents(random),
                               program(random, kTaxCodePosition, taxCode(random)), {}});
    }
    // Only PLUs and scanned items scale. The departments stay complete, so a department number
    // drawn below exists in both menus at any size.
    const std::size_t pluCount = kPlus * rowsPercent() / 100;
    const std::size_t scannedCount = kScannedPlus * rowsPercent() / 100;
    for (std::size_t i = 0; i < pluCount; ++i) {
        const std::string code = std::to_string(100'000 + i);
        plus.push_back({menuCode(i, pluCount), code, "PLU ITEM " + code, cents(random),
                        program(random, kTaxCodePosition, taxCode(random)), {}});
    }
    for (std::size_t i = 0; i < scannedCount; ++i) {
        // 13-digit barcode: a random maker part, then the row index keeps it unique.
        char code[16];
        std::snprintf(code, sizeof code, "49%05llu%06zu", static_cast<unsigned long long>(random.below(100'000)), i);
        // Every third item gets '0', meaning that its department's tax code applies. No code is
        // drawn for those rows.
        const char own = i % 3 == 0 ? '0' : taxCode(random);
        const std::uint64_t department = 1 + random.below(kDepartmentsPerMenu);
        char departmentText[8];
        // One in four numbers is padded to three digits, so department 7 may appear as "007"
        // although its own row has the code "7".
        std::snprintf(departmentText, sizeof departmentText, random.oneIn(4) ? "%03llu" : "%llu",
                      static_cast<unsigned long long>(department));
        scanned.push_back({menuCode(i, scannedCount), code, "SCANNED ITEM " + std::string(code), cents(random),
                           program(random, 2, own), departmentText});
    }
    return data;
}

void load(const Dataset& data, test_support::TempDatabase& database)
{
    // Stock that a till counts down as it sells; no price depends on it.
    database.execute("ALTER TABLE MAS_SCAN_PLU ADD M_STOCK INTEGER DEFAULT 0 NOT NULL");
    // In the order of data.tables; only the last statement has a sixth parameter, which is why the
    // department is bound for table 2 alone.
    const char* inserts[] = {
        "INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_NAME, M_Price, M_PROGRAM) VALUES (?, ?, ?, ?, ?)",
        "INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_NAME, M_Price, M_PROGRAM) VALUES (?, ?, ?, ?, ?)",
        "INSERT INTO MAS_SCAN_PLU (M_MENUCODE, M_CODE, M_NAME, M_Price, M_PROGRAM, M_DEPARTMENT) "
        "VALUES (?, ?, ?, ?, ?, ?)",
    };
    for (std::size_t t = 0; t < data.tables.size(); ++t) {
        const auto& rows = data.tables[t];
        database.bulkInsert(inserts[t], rows.size(), [&](firebird::PreparedStatement& insert, std::size_t i) {
            const ItemRow& row = rows[i];
            insert.setString(0, row.menuCode);
            insert.setString(1, row.code);
            insert.setString(2, row.name);
            // Stored as the literal 12.34 would store it.
            insert.setScaledInt64(3, row.cents, -2);
            insert.setString(4, row.program);
            if (t == 2) insert.setString(5, row.department);
        });
    }
}

// Counts priced rows whatever their tax code, so it is normally larger than the number of rows in
// the plan.
std::int64_t rowsSelected(const Dataset& data)
{
    std::int64_t count = 0;
    for (const auto& rows : data.tables)
        for (const ItemRow& row : rows) count += row.cents > 0;
    return count;
}

// Lists each priced row whose effective tax code is the chosen one, with its new price as text. A
// row is listed even if rounding brings it back to its old price.
UpdatePlan planUpdates(const Dataset& data)
{
    std::map<std::pair<std::string, std::string>, std::string> departmentPrograms;
    for (const ItemRow& d : data.tables[0]) departmentPrograms[{d.menuCode, d.code}] = d.program;

    const double oldFactor = pricing::taxFactor(pricing::textToInt(kOldRate));
    const double newFactor = pricing::taxFactor(pricing::textToInt(kNewRate));
    UpdatePlan plan;
    for (std::size_t t = 0; t < data.tables.size(); ++t) {
        for (const ItemRow& row : data.tables[t]) {
            if (row.cents <= 0) continue;
            std::string code = update::characterAt(row.program, t == 2 ? 2 : kTaxCodePosition);
            if (t == 2 && code == "0") {
                // The round trip through a number drops the padding: "007" becomes 7 and then "7",
                // the form used as key. If no department matches, the code stays "0" and the row
                // is skipped below.
                const auto found = departmentPrograms.find({row.menuCode, std::to_string(std::stoi(row.department))});
                if (found != departmentPrograms.end()) code = update::characterAt(found->second, kTaxCodePosition);
            }
            if (code != kTaxCode) continue;
            // The double the engine stores for the literal: hundredths / 100, correctly rounded.
            const double price = double(row.cents) / 100.0;
            plan[t].push_back({row.menuCode, row.code,
                               pricing::sellingPriceText(pricing::newSellingPrice(price, oldFactor, newFactor,
                                                                                  kRoundValue))});
        }
    }
    return plan;
}

}  // namespace update_bench
