#include "update/UpdatePass.h"

#include "firebird/KeyedLookup.h"
#include "firebird/PreparedStatement.h"
#include "pricing/Errors.h"
#include "pricing/PriceEnvironment.h"
#include "update/SpilledRows.h"
#include "update/RowPricing.h"

#include <optional>
#include <vector>

namespace update {
namespace {

class NoRecorder : public PassRecorder {
public:
    void priceChanged(const PriceChange&) override {}
};

// Each table's planned rows, on disk from the read to the writing; none for a
// table without a row to change.
using TableWrites = std::array<std::optional<SpilledRows>, std::size(priceTables)>;

class Pass {
public:
    Pass(firebird::DatabaseSession& session, const PassSettings& settings, PassObserver& observer,
         PassRecorder& recorder)
        : session_(session), settings_(settings), observer_(observer), recorder_(recorder),
          pricing_(session, settings_.change, settings_.roundValue)
    {
    }

    // Every matching row of the three tables priced, in the write order: the
    // tables in turn, each table's rows as they were read.
    PassOutcome read(PassReport& report, TableWrites& writes)
    {
        observer_.phaseStarted(PassPhase::Reading);
        for (std::size_t t = 0; t < std::size(priceTables); ++t)
            if (readTable(priceTables[t], report.tables[t], writes[t]) == PassOutcome::Stopped)
                return PassOutcome::Stopped;
        return PassOutcome::Completed;
    }

    // Ahead of the writing, still without a row taken: the way of writing and
    // each table's statements, so that rows are held as briefly as can be.
    void prepareWriting(PassReport& report, const TableWrites& writes)
    {
        for (std::size_t t = 0; t < std::size(priceTables); ++t) {
            if (!writes[t]) continue;
            writers_[t].emplace(session_, priceTables[t], settings_.lockTimeoutSeconds,
                                handlersFor(priceTables[t], report.tables[t], rereads_[t]),
                                settings_.writeWay.value_or(cheapestWayFor(session_, priceTables[t])));
            writers_[t]->expectRows(static_cast<std::size_t>(writes[t]->rows()));
            writers_[t]->prepare(writes[t]->firstWrite());
        }
    }

    PassOutcome write(TableWrites& writes)
    {
        observer_.phaseStarted(PassPhase::Writing);
        for (std::size_t t = 0; t < std::size(priceTables); ++t)
            if (writeTable(priceTables[t], writers_[t], writes[t]) == PassOutcome::Stopped) return PassOutcome::Stopped;
        return PassOutcome::Completed;
    }

private:
    PassOutcome readTable(const PriceTable& table, TableCounts& counts, std::optional<SpilledRows>& writes)
    {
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

        PriceWrite planned;
        for (rows.startReading(); rows.next(row);) {
            ++counts.read;
            if (taxCodeOf(table, row) == settings_.change.taxCode) {
                ++counts.matched;
                planned.menuCode = row.menuCode;
                planned.code = row.code;
                planned.guard = row.price;
                planned.literal = pricing_.newPriceText(row.price);
                if (!writes) writes.emplace();
                writes->add(planned);
            }
            observer_.rowDone();
            if (observer_.stopRequested()) return PassOutcome::Stopped;
        }
        return PassOutcome::Completed;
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

    PriceWriter::Handlers handlersFor(const PriceTable& table, TableCounts& counts,
                                      std::optional<firebird::PreparedStatement>& reread)
    {
        return {[&](const PriceWrite& write, const StoredPrice& after) {
                    if (after != write.guard) {
                        ++counts.changed;
                        recorder_.priceChanged({&table, write.menuCode, write.code, write.guard, after});
                    }
                    observer_.rowDone();
                },
                [&](const PriceWrite& write) {
                    auto again = repriced(table, write, reread);
                    if (!again) observer_.rowDone();  // left as another connection left it
                    return again;
                },
                [&](const PriceWrite& write) {
                    ++counts.alreadyChanged;
                    recorder_.priceAlreadyChanged(table, write.menuCode, write.code);
                    observer_.rowDone();
                },
                [&](const std::vector<PriceWrite>& ahead) { return secondLooks(table, ahead); }};
    }

    // The rows from one whose guard missed on, as they are now, each judged as
    // the single second look judges it (repriced()); a row after the first
    // whose stored new price is not certain beforehand is left for the
    // writing to tell whether it holds that price already.
    std::vector<SecondLook> secondLooks(const PriceTable& table, const std::vector<PriceWrite>& ahead)
    {
        std::optional<firebird::KeyedLookup>& lookup = lookups_[static_cast<std::size_t>(&table - priceTables)];
        if (!lookup) lookup.emplace(session_, rowNowShape(table));
        std::vector<firebird::KeyedLookup::Key> keys;
        keys.reserve(ahead.size());
        for (const PriceWrite& write : ahead) keys.emplace_back(write.menuCode, write.code);
        std::vector<SecondLook> looks(ahead.size());
        lookup->lookUp(keys, [&](std::size_t k, const firebird::FieldValue* now) {
            const PriceWrite& write = ahead[k];
            SecondLook& look = looks[k];
            if (!now) {
                look.verdict = SecondLook::Verdict::LeftAlone;  // gone
                observer_.rowDone();
                return;
            }
            ItemRow row{write.menuCode, write.code, StoredPrice::of(now[0]), firebird::fieldText(now[1]),
                        table.scanned ? firebird::fieldText(now[2]) : std::string()};
            if (row.price == write.guard) return;  // Unchanged
            const std::optional<StoredPrice> stored =
                write.exact.isNull() ? predict(write.literal, write.guard).certain() : write.exact;
            if (stored && row.price == *stored) {
                look.verdict = SecondLook::Verdict::AlreadyChanged;
                return;
            }
            if (!stored && k > 0) return;  // the writing tells
            if (!row.price.isNull() && row.price.toDouble() > 0 && taxCodeOf(table, row) == settings_.change.taxCode) {
                look.verdict = SecondLook::Verdict::Again;
                look.again = PriceWrite{row.menuCode, row.code, row.price, pricing_.newPriceText(row.price), {}};
            } else {
                look.verdict = SecondLook::Verdict::LeftAlone;  // no longer one the pass would change
                observer_.rowDone();
            }
        });
        return looks;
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

    PassOutcome writeTable(const PriceTable& table, std::optional<PriceWriter>& writer, std::optional<SpilledRows>& writes)
    {
        observer_.tableStarted(table.name);
        if (!writes) return PassOutcome::Completed;
        observer_.rowCountKnown(static_cast<std::int64_t>(writes->rows()));
        writes->startReading();
        for (PriceWrite write; writes->next(write);) {
            writer->add(std::move(write));
            if (observer_.stopRequested()) return PassOutcome::Stopped;
        }
        writer->flush();
        writes.reset();
        return observer_.stopRequested() ? PassOutcome::Stopped : PassOutcome::Completed;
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
                taxCodeOf(table, row) == settings_.change.taxCode)
                again = PriceWrite{row.menuCode, row.code, row.price, pricing_.newPriceText(row.price), {}};
        }
        reread->closeCursor();
        return again;
    }

    firebird::DatabaseSession& session_;
    // A copy: nothing the caller does during the pass changes what it matches.
    const PassSettings settings_;
    PassObserver& observer_;
    PassRecorder& recorder_;
    RowPricing pricing_;
    std::array<std::optional<firebird::PreparedStatement>, std::size(priceTables)> rereads_;
    std::array<std::optional<firebird::KeyedLookup>, std::size(priceTables)> lookups_;
    std::array<std::optional<PriceWriter>, std::size(priceTables)> writers_;
};

// Ends whatever transaction is open, after a failure or a stop.
void rollBackQuietly(firebird::DatabaseSession& session)
{
    try {
        session.rollback();
    } catch (...) {
        // The engine rolls back what a lost connection left open.
    }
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

PassReport runUpdatePass(firebird::DatabaseSession& session, const PassSettings& settings,
                         PassObserver& observer, PassRecorder& recorder)
{
    const pricing::PriceEnvironment exactPrices;  // whatever state this thread was left in
    PassReport report;
    try {
        {
            Pass pass(session, settings, observer, recorder);
            TableWrites writes;
            session.startTransaction(readTransaction());
            report.outcome = pass.read(report, writes);
            if (report.outcome == PassOutcome::Completed) pass.prepareWriting(report, writes);
            // The snapshot ends. Nothing was written, so a rollback (which the
            // engine records as a commit) rather than a commit that, cut off on
            // its way, would leave in doubt whether prices changed.
            session.rollback();
            if (report.outcome != PassOutcome::Completed) return report;

            session.startTransaction(passTransaction());
            report.outcome = pass.write(writes);
        }  // prepared statements end before the transaction does
        if (report.outcome == PassOutcome::Completed && report.changed() == 0 && report.alreadyChanged() > 0)
            report.outcome = PassOutcome::AlreadyChanged;
        if (report.outcome != PassOutcome::Completed || settings.rollBackAtEnd) {
            session.rollback();
            return report;
        }
        recorder.beforeCommit(report);
        session.commit();
    } catch (...) {
        rollBackQuietly(session);
        throw;
    }
    // Committed: whatever happens from here on, the prices are changed.
    recorder.committed();
    return report;
}

PassOutcome runUpdatePass(firebird::DatabaseSession& session, const PassSettings& settings,
                          PassObserver& observer)
{
    NoRecorder none;
    return runUpdatePass(session, settings, observer, none).outcome;
}

}  // namespace update
