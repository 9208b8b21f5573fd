#include "update/UpdatePass.h"

#include "firebird/KeyedLookup.h"
#include "firebird/PreparedStatement.h"
#include "pricing/Errors.h"
#include "pricing/PriceEnvironment.h"
#include "update/PlanExecutor.h"
#include "update/SpilledRows.h"
#include "update/StoredValues.h"
#include "update/RowPricing.h"

#include <optional>
#include <vector>

namespace update {
namespace {

class NoRecorder : public PassRecorder {
public:
    void priceChanged(const PriceChange&) override {}
};

// The plan of a pass without a journal, each table's rows on disk from the
// read to the writing; none for a table without a row to change.
class SpilledPlan : public PlanStore, public PlanSource {
public:
    void add(const PlannedRow& row) override
    {
        std::optional<SpilledRows>& rows = tables_[row.table];
        if (!rows) rows.emplace();
        rows->add(row);
    }
    PlanSource& complete() override { return *this; }

    std::uint64_t rowsOf(std::size_t table) const override { return tables_[table] ? tables_[table]->rows() : 0; }
    void startTable(std::size_t table) override
    {
        reading_ = table;
        if (tables_[table]) tables_[table]->startReading();
    }
    bool next(PlannedRow& row) override
    {
        if (!tables_[reading_] || !tables_[reading_]->next(row)) return false;
        row.table = reading_;
        return true;
    }

private:
    std::array<std::optional<SpilledRows>, std::size(priceTables)> tables_;
    std::size_t reading_ = 0;
};

// A PassRecorder told what the executor tells: the rows whose price changed,
// those found changed already, the commit (the executor keeps the counts).
class PassRecording : public PlanRecorder {
public:
    explicit PassRecording(PassRecorder& recorder) : recorder_(recorder) {}

    void rowEnded(RowOutcome outcome, const PlannedRow& planned, const StoredPrice& before,
                  const StoredPrice& after) override
    {
        const PriceTable& table = priceTables[planned.table];
        switch (outcome) {
        case RowOutcome::Applied:
        case RowOutcome::Repriced:
            if (after != before) recorder_.priceChanged({&table, planned.menuCode, planned.code, before, after});
            return;
        case RowOutcome::AlreadyChanged: recorder_.priceAlreadyChanged(table, planned.menuCode, planned.code); return;
        case RowOutcome::LeftAlone: return;
        }
    }
    void beforeCommit() override {}
    void committed() noexcept override { recorder_.committed(); }
    void rolledBack(const std::string&) noexcept override {}
    void failed(const firebird::DatabaseSession&, const std::string&) noexcept override {}

private:
    PassRecorder& recorder_;
};

// The pass's rows, read and planned in one snapshot; and what becomes of a
// row whose guard missed: one that holds its planned price already met this
// change from another pass; one still matching is read again and repriced
// from its newest price; any other (gone, no longer matching) is left alone.
class Pass : public MissRules {
public:
    Pass(firebird::DatabaseSession& session, const PassSettings& settings, PassObserver& observer)
        : session_(session), settings_(settings), observer_(observer), pricing_(session, settings_.change, settings_.roundValue)
    {
    }

    // Every matching row of the three tables planned, in the write order: the
    // tables in turn, each table's rows as they were read.
    PassOutcome read(PassReport& report, PlanStore& plan)
    {
        observer_.phaseStarted(PassPhase::Reading);
        for (std::size_t t = 0; t < std::size(priceTables); ++t)
            if (readTable(t, report.tables[t], plan) == PassOutcome::Stopped) return PassOutcome::Stopped;
        return PassOutcome::Completed;
    }

    void judge(const PriceTable& table, const std::vector<PlannedRow>& rows,
               std::vector<MissVerdict>& verdicts) override
    {
        const std::size_t t = static_cast<std::size_t>(&table - priceTables);
        if (rows.size() == 1) {
            verdicts[0] = verdictOn(t, rows[0], rowNow(t, rows[0]));
            return;
        }
        std::optional<firebird::KeyedLookup>& lookup = lookups_[t];
        if (!lookup) lookup.emplace(session_, rowNowShape(table));
        std::vector<firebird::KeyedLookup::Key> keys;
        keys.reserve(rows.size());
        for (const PlannedRow& row : rows) keys.emplace_back(row.menuCode, row.code);
        lookup->lookUp(keys, [&](std::size_t k, const firebird::FieldValue* now) {
            std::optional<ItemRow> row;
            if (now)
                row = ItemRow{rows[k].menuCode, rows[k].code, StoredPrice::of(now[0]), firebird::fieldText(now[1]),
                              table.scanned ? firebird::fieldText(now[2]) : std::string()};
            verdicts[k] = verdictOn(t, rows[k], row);
        });
    }

    void writingEnded() override
    {
        for (auto& reread : rereads_) reread.reset();
        for (auto& lookup : lookups_) lookup.reset();
        for (auto& values : values_) values.reset();
    }

private:
    PassOutcome readTable(std::size_t t, TableTally& counts, PlanStore& plan)
    {
        const PriceTable& table = priceTables[t];
        observer_.tableStarted(table.name);
        SpilledRows rows;
        fetchRows(table, rows);
        if (rows.rows() > 0) observer_.rowCountKnown(static_cast<std::int64_t>(rows.rows()));

        // One row's texts, their buffers reused from row to row.
        ItemRow row;
        if (table.scanned) {
            for (rows.startReading(); rows.next(row);)
                pricing_.wantDepartmentOf(row.menuCode, row.program, row.department);
            pricing_.fetchWantedDepartments();
        }

        for (rows.startReading(); rows.next(row);) {
            ++counts.read;
            if (taxCodeOf(table, row) == settings_.change.taxCode) {
                ++counts.matched;
                valuesOf(t, row.price).want(pricing_.newPriceText(row.price));
            }
            observer_.rowDone();
            if (observer_.stopRequested()) return PassOutcome::Stopped;
        }
        if (counts.matched == 0) return PassOutcome::Completed;

        // Each new price's exact value known, the rows planned with it.
        values_[t]->fetch();
        PlannedRow planned;
        for (rows.startReading(); rows.next(row);)
            if (taxCodeOf(table, row) == settings_.change.taxCode && planFrom(t, row, planned)) plan.add(planned);
        return PassOutcome::Completed;
    }

    // The row planned from its price, as the read finds it or as a second
    // look finds it now; false when the change leaves that price as it is:
    // nothing to write.
    bool planFrom(std::size_t t, const ItemRow& row, PlannedRow& plannedRow)
    {
        plannedRow.stored = valuesOf(t, row.price).of(pricing_.newPriceText(row.price));
        if (plannedRow.stored == row.price) return false;
        plannedRow.table = t;
        plannedRow.menuCode = row.menuCode;
        plannedRow.code = row.code;
        plannedRow.guard = row.price;
        return true;
    }

    StoredValues& valuesOf(std::size_t t, const StoredPrice& price)
    {
        if (!values_[t]) values_[t].emplace(session_, priceTables[t], PriceColumn::of(price));
        return *values_[t];
    }

    // Every row the pass selects from the table, onto disk as it comes.
    void fetchRows(const PriceTable& table, SpilledRows& rows)
    {
        firebird::PreparedStatement select(session_, selectStatement(table));
        select.open();
        // The columns in the order selectStatement() names them.
        ItemRow row;
        while (select.fetch()) {
            firebird::assignFieldText(select.columnValue(0), row.menuCode);
            firebird::assignFieldText(select.columnValue(1), row.code);
            row.price = StoredPrice::of(select.columnValue(2));
            firebird::assignFieldText(select.columnValue(3), row.program);
            if (table.scanned) firebird::assignFieldText(select.columnValue(4), row.department);
            rows.add(row);
        }
        select.closeCursor();
    }

    // A row whose guard missed, as it is now (nothing when it is gone).
    MissVerdict verdictOn(std::size_t t, const PlannedRow& planned, const std::optional<ItemRow>& now)
    {
        MissVerdict verdict;
        if (!now) {
            verdict.outcome = RowOutcome::LeftAlone;
            return verdict;
        }
        verdict.now = now->price;
        if (now->price == planned.guard) return verdict;  // written as planned
        if (now->price == planned.stored) {
            verdict.outcome = RowOutcome::AlreadyChanged;
            return verdict;
        }
        // Still one the pass would select and match?
        if (!now->price.isNull() && now->price.toDouble() > 0 &&
            taxCodeOf(priceTables[t], *now) == settings_.change.taxCode && planFrom(t, *now, verdict.again)) {
            verdict.outcome = RowOutcome::Repriced;
        } else {
            verdict.outcome = RowOutcome::LeftAlone;
        }
        return verdict;
    }

    // One row read again on its own.
    std::optional<ItemRow> rowNow(std::size_t t, const PlannedRow& planned)
    {
        const PriceTable& table = priceTables[t];
        std::optional<firebird::PreparedStatement>& reread = rereads_[t];
        if (!reread) reread.emplace(session_, rereadStatement(table));
        reread->setString(0, planned.menuCode);
        reread->setString(1, planned.code);
        reread->open();
        std::optional<ItemRow> row;
        if (reread->fetch())
            row = ItemRow{planned.menuCode, planned.code, StoredPrice::of(reread->columnValue(0)),
                          reread->columnAsString(1), table.scanned ? reread->columnAsString(2) : std::string()};
        reread->closeCursor();
        return row;
    }

    static firebird::KeyedLookup::Shape rowNowShape(const PriceTable& table)
    {
        const std::string column = std::string("TYPE OF COLUMN ") + table.name + ".";
        firebird::KeyedLookup::Shape shape{table.name,
                                           {"M_MENUCODE", "M_CODE"},
                                           {column + "M_MENUCODE", column + "M_CODE"},
                                           {{"M_Price", column + "M_Price"}, {"M_PROGRAM", column + "M_PROGRAM"}}};
        if (table.scanned) shape.values.push_back({"M_DEPARTMENT", column + "M_DEPARTMENT"});
        return shape;
    }

    // The department code of a scanned PLU that is no number fails the pass
    // with the conversion's message; the row is named so it can be put right.
    std::string taxCodeOf(const PriceTable& table, const ItemRow& row)
    {
        try {
            return pricing_.taxCodeOf(table, row);
        } catch (const pricing::ConversionError& e) {
            throw pricing::ConversionError("The department code of " + rowName(table, row.menuCode, row.code) +
                                           " is not a number: " + e.what());
        }
    }

    firebird::DatabaseSession& session_;
    // A copy: nothing the caller does during the pass changes what it matches.
    const PassSettings settings_;
    PassObserver& observer_;
    RowPricing pricing_;
    std::array<std::optional<StoredValues>, std::size(priceTables)> values_;
    std::array<std::optional<firebird::PreparedStatement>, std::size(priceTables)> rereads_;
    std::array<std::optional<firebird::KeyedLookup>, std::size(priceTables)> lookups_;
};

std::string alreadyChangedUnlessChanged(const PlanCounts& counts)
{
    std::int64_t changed = 0, already = 0;
    for (const TableOutcomes& table : counts) {
        changed += table.changed;
        already += table.alreadyChanged;
    }
    return changed == 0 && already > 0 ? kAlreadyChangedNote : "";
}

}  // namespace

firebird::TransactionOptions passTransaction() { return firebird::TransactionOptions{false, 1}; }

firebird::TransactionOptions readTransaction()
{
    firebird::TransactionOptions options;
    options.snapshot = true;
    options.readOnly = true;
    return options;
}

namespace {

// Reads and plans into `store` (a temporary file when none is given), then
// hands the plan to the executor.
void runPass(firebird::DatabaseSession& session, const PassSettings& settings, PassObserver& observer,
             PlanRecorder& recorder, PlanStore* store, PassReport& report)
{
    const pricing::PriceEnvironment exactPrices;  // whatever state this thread was left in
    Pass pass(session, settings, observer);
    std::optional<SpilledPlan> spilled;
    PlanStore& plan = store ? *store : spilled.emplace();
    ExecutionSettings execution{settings.lockTimeoutSeconds, settings.rollBackAtEnd, settings.writeWay};
    execution.unchangedNote = alreadyChangedUnlessChanged;
    std::optional<PlanExecutor> executor;
    try {
        session.startTransaction(readTransaction());
        report.outcome = pass.read(report, plan);
        if (report.outcome == PassOutcome::Completed) {
            executor.emplace(session, plan.complete(), pass, recorder, observer, execution);
            executor->prepare();
        }
        // The snapshot ends. Nothing was written, so a rollback (which the
        // engine records as a commit) rather than a commit that, cut off on
        // its way, would leave in doubt whether prices changed.
        session.rollback();
    } catch (...) {
        executor.reset();  // its statements end before the transaction does
        pass.writingEnded();
        rollBackQuietly(session);
        recordFailure(recorder, session);
        throw;
    }
    if (report.outcome == PassOutcome::Stopped) {
        recorder.failed(session, execution.stoppedNote);
        return;
    }
    switch (executor->run()) {
    case PlanOutcome::Committed:
    case PlanOutcome::RolledBack: break;
    case PlanOutcome::Stopped: report.outcome = PassOutcome::Stopped; break;
    case PlanOutcome::NothingToDo: report.outcome = PassOutcome::AlreadyChanged; break;
    }
    for (std::size_t t = 0; t < std::size(priceTables); ++t) {
        report.tables[t].changed = executor->counts()[t].changed;
        report.tables[t].alreadyChanged = executor->counts()[t].alreadyChanged;
    }
}

}  // namespace

PassReport runUpdatePass(firebird::DatabaseSession& session, const PassSettings& settings,
                         PassObserver& observer, PlanRecorder& recorder, PlanStore* plan)
{
    PassReport report;
    runPass(session, settings, observer, recorder, plan, report);
    return report;
}

PassReport runUpdatePass(firebird::DatabaseSession& session, const PassSettings& settings,
                         PassObserver& observer, PassRecorder& recorder)
{
    PassReport report;
    PassRecording recording(recorder);
    runPass(session, settings, observer, recording, nullptr, report);
    return report;
}

PassOutcome runUpdatePass(firebird::DatabaseSession& session, const PassSettings& settings,
                          PassObserver& observer)
{
    NoRecorder none;
    return runUpdatePass(session, settings, observer, none).outcome;
}

}  // namespace update
