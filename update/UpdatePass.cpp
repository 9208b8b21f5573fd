#include "update/UpdatePass.h"

#include "firebird/PreparedStatement.h"
#include "pricing/PriceEnvironment.h"
#include "update/RowPricing.h"

#include <optional>

namespace update {
namespace {

class NoRecorder : public PassRecorder {
public:
    void priceChanged(const PriceChange&) override {}
};

class Pass {
public:
    Pass(firebird::DatabaseSession& session, firebird::Query& rows, const PassSettings& settings,
         PassObserver& observer, PassRecorder& recorder)
        : session_(session), rows_(rows), settings_(settings), observer_(observer), recorder_(recorder),
          pricing_(session, settings),
          batchRows_(session.throughServer() ? PriceWriter::kBatchRowsThroughServer : PriceWriter::kBatchRowsInProcess)
    {
    }

    PassOutcome run(PassReport& report)
    {
        for (std::size_t t = 0; t < std::size(priceTables); ++t)
            if (walk(priceTables[t], report.tables[t]) == PassOutcome::Stopped) return PassOutcome::Stopped;
        return PassOutcome::Completed;
    }

private:
    PassOutcome walk(const PriceTable& table, TableCounts& counts)
    {
        observer_.tableStarted(table.name);
        rows_.openSelect(selectStatement(table));
        if (const auto count = rows_.rowCount(); count > 0) observer_.rowCountKnown(count);

        // Fields are found by name once per table, not once per row.
        const unsigned menuCodeField = rows_.indexOf("M_MENUCODE");
        const unsigned codeField = rows_.indexOf("M_CODE");
        const unsigned programField = rows_.indexOf("M_PROGRAM");
        const unsigned priceField = rows_.indexOf("M_Price");
        const unsigned departmentField = table.scanned ? rows_.indexOf("M_DEPARTMENT") : 0;

        std::optional<firebird::PreparedStatement> reread;
        PriceWriter writer(session_, table, settings_.lockTimeoutSeconds,
                           {[&](const PriceWrite& write, const StoredPrice& after) {
                                if (after == write.guard) return;
                                ++counts.changed;
                                recorder_.priceChanged({&table, write.menuCode, write.code, write.guard, after});
                            },
                            [&](const PriceWrite& write) { return repriced(table, write, reread); }},
                           batchRows_);

        if (table.scanned) {
            for (; !rows_.eof(); rows_.next())
                pricing_.wantDepartmentOf(rows_.columnAsString(menuCodeField), rows_.columnAsString(programField),
                                          rows_.columnAsString(departmentField));
            pricing_.fetchWantedDepartments();
            rows_.restart();
        }

        ItemRow row;
        while (!rows_.eof()) {
            row.menuCode = rows_.columnAsString(menuCodeField);
            row.code = rows_.columnAsString(codeField);
            row.program = rows_.columnAsString(programField);
            row.price = StoredPrice::of(rows_.columnValue(priceField));
            if (table.scanned) row.department = rows_.columnAsString(departmentField);
            ++counts.read;
            if (pricing_.taxCodeOf(table, row) == observer_.chosenTaxCode()) {
                ++counts.matched;
                writer.add({row.menuCode, row.code, row.price, pricing_.newPriceText(row.price), {}});
            }
            observer_.rowDone();
            if (observer_.stopRequested()) return PassOutcome::Stopped;
            rows_.next();
        }
        writer.flush();
        return PassOutcome::Completed;
    }

    // Another connection changed the row's price (or removed the row) since it
    // was read: read it again and price it from what is stored now.
    std::optional<PriceWrite> repriced(const PriceTable& table, const PriceWrite& missed,
                                       std::optional<firebird::PreparedStatement>& reread)
    {
        if (!reread) reread.emplace(session_, rereadStatement(table));
        reread->setString(0, missed.menuCode);
        reread->setString(1, missed.code);
        reread->open();
        std::optional<PriceWrite> again;
        if (reread->fetch()) {
            ItemRow row{missed.menuCode, missed.code, StoredPrice::of(reread->columnValue(0)),
                        reread->columnAsString(1), table.scanned ? reread->columnAsString(2) : std::string()};
            // Still one the pass would select and match?
            if (!row.price.isNull() && row.price.toDouble() > 0 &&
                pricing_.taxCodeOf(table, row) == observer_.chosenTaxCode())
                again = PriceWrite{row.menuCode, row.code, row.price, pricing_.newPriceText(row.price), {}};
        }
        reread->closeCursor();
        return again;
    }

    firebird::DatabaseSession& session_;
    firebird::Query& rows_;
    const PassSettings& settings_;
    PassObserver& observer_;
    PassRecorder& recorder_;
    RowPricing pricing_;
    std::size_t batchRows_;
};

} // namespace

firebird::TransactionOptions passTransaction() { return firebird::TransactionOptions{false, 1}; }

PassReport runUpdatePass(firebird::DatabaseSession& session, firebird::Query& qryTemp, const PassSettings& settings,
                         PassObserver& observer, PassRecorder& recorder)
{
    const pricing::PriceEnvironment exactPrices;  // whatever state this thread was left in
    session.startTransaction(passTransaction());
    PassReport report;
    try {
        {
            Pass pass(session, qryTemp, settings, observer, recorder);
            report.outcome = pass.run(report);
        }  // prepared statements end before the transaction does
        qryTemp.close();
        if (report.outcome != PassOutcome::Completed || settings.rollBackAtEnd) {
            session.rollback();
            return report;
        }
        recorder.beforeCommit(report);
        session.commit();
    } catch (...) {
        qryTemp.close();
        try {
            session.rollback();
        } catch (...) {
            // The engine rolls back what a lost connection left open.
        }
        throw;
    }
    // Committed: whatever happens from here on, the prices are changed.
    recorder.committed();
    return report;
}

PassOutcome runUpdatePass(firebird::DatabaseSession& session, firebird::Query& qryTemp, const PassSettings& settings,
                          PassObserver& observer)
{
    NoRecorder none;
    return runUpdatePass(session, qryTemp, settings, observer, none).outcome;
}

} // namespace update
