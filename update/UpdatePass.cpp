#include "update/UpdatePass.h"

#include "pricing/NumberText.h"
#include "pricing/SellingPrice.h"
#include "pricing/TextOps.h"
#include "update/DepartmentTaxCodes.h"
#include "update/PreparedStatement.h"
#include "update/PriceLiteral.h"

#include <optional>

namespace update {
namespace {

struct Table {
    const char* name;
    const char* select;
    const char* update;
    bool scanned;  // scanned PLUs may defer their tax code to their department
};

constexpr Table tables[] = {
    {"MAS_DEPARTMENT", "SELECT M_MENUCODE, M_CODE, M_Price, M_PROGRAM FROM MAS_DEPARTMENT WHERE M_Price > 0",
     "UPDATE MAS_DEPARTMENT SET M_Price = ? WHERE M_MENUCODE = ? AND M_CODE = ?", false},
    {"MAS_PLU", "SELECT M_MENUCODE, M_CODE, M_Price, M_PROGRAM FROM MAS_PLU WHERE M_Price > 0",
     "UPDATE MAS_PLU SET M_Price = ? WHERE M_MENUCODE = ? AND M_CODE = ?", false},
    {"MAS_SCAN_PLU",
     "SELECT M_MENUCODE, M_CODE, M_Price, M_PROGRAM, M_DEPARTMENT FROM MAS_SCAN_PLU WHERE M_Price > 0",
     "UPDATE MAS_SCAN_PLU SET M_Price = ? WHERE M_MENUCODE = ? AND M_CODE = ?", true},
};

class Pass {
public:
    Pass(DatabaseSession& session, Query& rows, const PassSettings& settings, PassObserver& observer)
        : session_(session), rows_(rows), settings_(settings), observer_(observer),
          taxCodePosition_(settings.xjSeries ? 13 : 8), departments_(session, taxCodePosition_)
    {
    }

    PassOutcome run()
    {
        const std::int32_t oldRate = pricing::textToInt(pricing::trim(settings_.oldRateText));
        const std::int32_t newRate = pricing::textToInt(pricing::trim(settings_.newRateText));
        oldFactor_ = pricing::taxFactor(oldRate);
        newFactor_ = pricing::taxFactor(newRate);

        for (const Table& table : tables)
            if (walk(table) == PassOutcome::Stopped) return PassOutcome::Stopped;
        return PassOutcome::Completed;
    }

private:
    PassOutcome walk(const Table& table)
    {
        observer_.tableStarted(table.name);
        rows_.openSelect(table.select);
        if (const auto count = rows_.rowCount(); count > 0) observer_.rowCountKnown(count);

        // Fields are found by name once per table, not once per row.
        const unsigned menuCodeField = rows_.indexOf("M_MENUCODE");
        const unsigned codeField = rows_.indexOf("M_CODE");
        const unsigned programField = rows_.indexOf("M_PROGRAM");
        const unsigned priceField = rows_.indexOf("M_Price");
        const unsigned departmentField = table.scanned ? rows_.indexOf("M_DEPARTMENT") : 0;

        std::optional<PreparedStatement> update;
        while (!rows_.eof()) {
            const std::string menuCode = rows_.columnAsString(menuCodeField);
            const std::string code = rows_.columnAsString(codeField);
            const std::string program = rows_.columnAsString(programField);
            const std::string taxCode =
                table.scanned ? scannedTaxCode(menuCode, program, rows_.columnAsString(departmentField))
                              : characterAt(program, taxCodePosition_);

            if (taxCode == observer_.chosenTaxCode()) {
                const double newPrice = pricing::newSellingPrice(rows_.columnAsDouble(priceField), oldFactor_,
                                                                 newFactor_, settings_.roundValue,
                                                                 settings_.decimalSeparator);
                const std::string priceText = pricing::sellingPriceText(newPrice);
                try {
                    if (!update) update.emplace(session_, table.update);
                    bindPriceLiteral(*update, 0, priceText);
                    update->setString(1, menuCode);
                    update->setString(2, code);
                    update->execute();
                } catch (const DatabaseError& e) {
                    throw UpdateStatementError(e.what());
                }
            }
            observer_.rowDone();
            if (observer_.stopRequested()) return PassOutcome::Stopped;
            rows_.next();
        }
        return PassOutcome::Completed;
    }

    std::string scannedTaxCode(const std::string& menuCode, const std::string& program,
                               const std::string& departmentText)
    {
        // Normalised for every row, so "005" names department "5"; a code that
        // is no integer fails the pass even where the department isn't needed.
        const std::string department = pricing::intToText(pricing::textToInt(departmentText));
        std::string own = characterAt(program, 2);
        if (own != "0") return own;
        return departments_.taxCode(menuCode, department).value_or(own);
    }

    DatabaseSession& session_;
    Query& rows_;
    const PassSettings& settings_;
    PassObserver& observer_;
    std::size_t taxCodePosition_;
    DepartmentTaxCodes departments_;
    double oldFactor_ = 1.0;
    double newFactor_ = 1.0;
};

} // namespace

PassOutcome runUpdatePass(DatabaseSession& session, Query& qryTemp, const PassSettings& settings,
                          PassObserver& observer)
{
    session.startTransaction(TransactionOptions{true, settings.lockTimeoutSeconds});
    try {
        PassOutcome outcome;
        {
            Pass pass(session, qryTemp, settings, observer);
            outcome = pass.run();
        }  // prepared statements end before the transaction does
        qryTemp.close();
        if (outcome == PassOutcome::Completed)
            session.commit();
        else
            session.rollback();
        return outcome;
    } catch (...) {
        qryTemp.close();
        try {
            session.rollback();
        } catch (...) {
            // The engine rolls back what a lost connection left open.
        }
        throw;
    }
}

} // namespace update
