/*
 * Does the pass one row at a time with SQL written out as text, as a baseline for the other
 * variants. One query walks a table's priced rows while the second looks up departments and runs
 * the updates. For each row the tax code is found first, and only a row under the chosen code gets
 * a new price and an UPDATE of its own.
 */
#include "Stopwatch.h"
#include "Variants.h"

#include "firebird/Query.h"
#include "pricing/NumberText.h"
#include "pricing/SellingPrice.h"
#include "pricing/TextOps.h"
#include "update/DepartmentTaxCodes.h"

namespace update_bench {
namespace {

struct Table {
    const char* select;
    const char* updatePrefix;
    bool scanned;
};

constexpr Table tables[] = {
    {"SELECT M_MENUCODE, M_CODE, M_Price, M_PROGRAM FROM MAS_DEPARTMENT WHERE M_Price > 0",
     "UPDATE MAS_DEPARTMENT SET M_Price = ", false},
    {"SELECT M_MENUCODE, M_CODE, M_Price, M_PROGRAM FROM MAS_PLU WHERE M_Price > 0", "UPDATE MAS_PLU SET M_Price = ",
     false},
    {"SELECT M_MENUCODE, M_CODE, M_Price, M_PROGRAM, M_DEPARTMENT FROM MAS_SCAN_PLU WHERE M_Price > 0",
     "UPDATE MAS_SCAN_PLU SET M_Price = ", true},
};

// Where departments and PLUs keep the tax code in M_PROGRAM; scanned PLUs keep theirs at position
// 2.
constexpr std::size_t kTaxCodePosition = 8;

}  // namespace

RunResult runNaive(const std::filesystem::path& databaseFile)
{
    firebird::DatabaseSession session;
    firebird::Query qryTemp(session);
    firebird::Query qryUpdate(session);
    session.connect({kUser, "", databaseFile.string()});
    const std::string chosenTaxCode = kTaxCode;
    std::int64_t rows = 0;

    const Stopwatch clock;
    const double oldFactor = pricing::taxFactor(pricing::textToInt(pricing::trim(kOldRate)));
    const double newFactor = pricing::taxFactor(pricing::textToInt(pricing::trim(kNewRate)));
    for (const Table& table : tables) {
        qryTemp.openSelect(table.select);
        // The count is in the loop's step, so a row skipped by continue below still counts as
        // walked.
        for (; !qryTemp.eof(); qryTemp.next(), ++rows) {
            const std::string menuCode = qryTemp.fieldAsString("M_MENUCODE");
            const std::string code = qryTemp.fieldAsString("M_CODE");
            const std::string program = qryTemp.fieldAsString("M_PROGRAM");
            std::string taxCode;
            if (table.scanned) {
                // Going through an integer drops zero padding: "0012" becomes "12", the form the
                // department's M_CODE is compared with.
                const std::string department =
                    pricing::intToText(pricing::textToInt(qryTemp.fieldAsString("M_DEPARTMENT")));
                taxCode = update::characterAt(program, 2);
                // A "0" defers to the department, at the cost of one more query for this row. If
                // no such department exists the code stays "0", and the row is repriced only if
                // that is the chosen code.
                if (taxCode == "0") {
                    qryUpdate.openSelect("SELECT M_PROGRAM FROM MAS_DEPARTMENT WHERE M_MENUCODE = " +
                                         pricing::quoted(menuCode) + " " + "AND M_CODE =" + pricing::quoted(department));
                    if (!qryUpdate.eof())
                        taxCode = update::characterAt(qryUpdate.fieldAsString("M_PROGRAM"), kTaxCodePosition);
                }
            } else {
                taxCode = update::characterAt(program, kTaxCodePosition);
            }
            if (taxCode != chosenTaxCode) continue;
            const double newPrice =
                pricing::newSellingPrice(qryTemp.fieldAsDouble("M_Price"), oldFactor, newFactor, kRoundValue);
            // Reuses the query of the department lookup, whose result has been copied into taxCode
            // by now.
            qryUpdate.runStatement(table.updatePrefix + pricing::sellingPriceText(newPrice) + " " +
                                   "WHERE M_MENUCODE = " + pricing::quoted(menuCode) + "AND M_CODE = " +
                                   pricing::quoted(code));
        }
    }
    const double seconds = clock.seconds();

    qryTemp.close();
    qryUpdate.close();
    session.disconnect();
    return {rows, seconds};
}

}  // namespace update_bench
