#include "update/PriceWriter.h"

#include "update/PriceColumn.h"
#include "update/WriteBlocks.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <utility>

namespace update {
namespace {

// A price that keeps changing under the pass is read and computed again at
// most this often before the pass gives up on it.
constexpr int kMaxRereads = 10;

// Rows in one counted run: the engine's count is asked once per run, and a
// run with a missed guard is written again.
constexpr std::size_t kCountedRunRows = 256;
// Rows per execution within a counted run: every call into the engine costs
// it a little, a block its procedural steps.
constexpr std::size_t kCountedBlockRows = 32;
// A block fits one statement, and a full run is whole blocks, none padded.
static_assert(kCountedBlockRows <= kCountedRowsMax && kCountedRunRows % kCountedBlockRows == 0);

// Typed parameters per row: menu code, code, new price, guard.
constexpr unsigned kTypedParameters = 4;
// In process a round trip costs nothing and the engine runs smaller blocks
// faster; to a server every execution is a round trip.
constexpr std::size_t kTypedRowsInProcess = 32;
constexpr std::size_t kTypedRowsToServer = 64;
// Typed blocks are queued several at a time, so that a block stopped at a
// changed row has many rows after it to look at again in one go.
constexpr std::size_t kTypedBlocksQueued = 16;

// The first packed block of a queue: one that a mass change made under the
// writer stops at its first row costs little to send, and where nothing
// changed it costs one round trip more per queue.
constexpr std::size_t kPackedFirstBlockRows = 512;

// A server whose round trip takes half a millisecond or more: there a
// packed block's round trip costs more than the engine's unpacking of its
// rows, where a typed block of 64 rows costs about what unpacking them does.
constexpr double kFarRoundTripSeconds = 0.0005;

// The new price bound as it is must be stored as it is: of the column's own
// type, which the guard has (a null guard matches no row, whatever its kind).
bool inColumnType(const PriceWrite& write)
{
    return !write.exact.isNull() &&
           (write.guard.isNull() || PriceColumn::of(write.exact) == PriceColumn::of(write.guard));
}

}  // namespace

struct PriceWriter::Run {
    enum class Stop { End, Missed, Failed, NotPacked, Refused };
    std::size_t next = 0;   // the first row whose outcome is not told
    Stop stop = Stop::End;  // what that row met (End: the block's rows are told)
    long failure = 0;       // Failed: the engine's code
    Clock::time_point started;
};

namespace {

// The table's relation id, and whether it has an active trigger of its own.
struct TableFacts {
    int relationId = 0;
    bool activeTrigger = true;
};

TableFacts tableFacts(firebird::DatabaseSession& session, const PriceTable& table)
{
    firebird::PreparedStatement facts(
        session, "SELECT R.RDB$RELATION_ID, (SELECT COUNT(*) FROM RDB$TRIGGERS T "
                 "WHERE T.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND COALESCE(T.RDB$TRIGGER_INACTIVE, 0) = 0 "
                 "AND COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0) FROM RDB$RELATIONS R WHERE R.RDB$RELATION_NAME = ?");
    facts.setString(0, table.name);
    facts.open();
    TableFacts found;
    if (facts.fetch()) {
        found.relationId = static_cast<int>(firebird::fieldInteger(facts.columnValue(0)));
        found.activeTrigger = firebird::fieldInteger(facts.columnValue(1)) != 0;
    }
    facts.closeCursor();
    return found;
}

}  // namespace

WriteWay cheapestWayFor(firebird::DatabaseSession& session, const PriceTable& table)
{
    // In process a round trip costs nothing, and a row that hands back no
    // value costs the engine least; a trigger may store other than the row
    // was given, which only a value handed back shows.
    if (session.throughServer() && session.roundTripSeconds() >= kFarRoundTripSeconds) return WriteWay::Packed;
    if (session.throughServer()) return WriteWay::Typed;
    return tableFacts(session, table).activeTrigger ? WriteWay::PerRow : WriteWay::Counted;
}

std::string heldRowMessage(const PriceTable& table, const PriceWrite& write, int lockWaitSeconds,
                           const std::string& engineText)
{
    return rowName(table, write.menuCode, write.code) +
           ": another connection (a till or another program) holds this item and did not let it go within " +
           std::to_string(lockWaitSeconds) + " seconds. Running the update again when the item is free will work.\n" +
           engineText;
}

std::string refusedRowMessage(const PriceTable& table, const PriceWrite& write, const std::string& engineText)
{
    return rowName(table, write.menuCode, write.code) + ": the database refused the new price " +
           write.exact.text() + ".\n" + engineText;
}

PriceWriter::PriceWriter(firebird::DatabaseSession& session, const PriceTable& table, int lockWaitSeconds,
                         Handlers handlers, WriteWay way)
    : session_(session), table_(table), lockWait_(std::max(lockWaitSeconds, 1)), handlers_(std::move(handlers)),
      way_(way), typedRows_(session.throughServer() ? kTypedRowsToServer : kTypedRowsInProcess),
      packedParts_(kPackedPartsMax)
{
}

void PriceWriter::expectRows(std::size_t rows) { packedParts_ = packedPartsFor(rows); }

PriceWriter::~PriceWriter() = default;

std::size_t PriceWriter::rowsQueuedMax() const
{
    switch (way_) {
    case WriteWay::PerRow:
    case WriteWay::Counted: return 1;
    case WriteWay::Typed: return typedRows_ * kTypedBlocksQueued;
    case WriteWay::Packed: return kPackedRowsMax;
    }
    return 1;
}

void PriceWriter::add(PriceWrite write)
{
    if (!inColumnType(write))
        throw std::logic_error(rowName(table_, write.menuCode, write.code) + ": the new price " + write.exact.text() +
                               " is not of the column's type " + write.guard.text());
    // A savepoint lives in a transaction: statements that commit on their own have none.
    if (way_ == WriteWay::Counted && prepareBlock(write) && session_.inTransaction()) {
        writeCounted(std::move(write));
        return;
    }
    if (way_ == WriteWay::PerRow || way_ == WriteWay::Counted) {
        writeRow(std::move(write), Clock::now());
        return;
    }
    queue_.push_back({std::move(write)});
    if (queue_.size() >= rowsQueuedMax()) writeQueued();
}

void PriceWriter::flush()
{
    endRun();
    if (!queue_.empty()) writeQueued();
}

void PriceWriter::writeCounted(PriceWrite write)
{
    if (run_.empty()) {
        runSavepointStatement(savepoint_, "SAVEPOINT PRICE_RUN");
        updatesBeforeRun_ = session_.updatesOf(relationId_);
        runWritten_ = 0;
    }
    run_.push_back(std::move(write));
    if (run_.size() - runWritten_ == kCountedBlockRows && !writeCountedBlock()) return;
    if (run_.size() == kCountedRunRows) endRun();
}

bool PriceWriter::writeCountedBlock()
{
    firebird::PreparedStatement& block = *block_;
    for (std::size_t i = 0; i < kCountedBlockRows; ++i) {
        const auto at = static_cast<unsigned>(i * kTypedParameters);
        if (runWritten_ + i < run_.size()) {
            const PriceWrite& row = run_[runWritten_ + i];
            block.setString(at, row.menuCode);
            block.setString(at + 1, row.code);
            row.exact.bind(block, at + 2);
            row.guard.bind(block, at + 3);
        } else {
            for (unsigned p = 0; p < kTypedParameters; ++p) block.setNull(at + p);
        }
    }
    ++executions_;
    try {
        block.execute();
    } catch (const firebird::DatabaseError&) {
        // Which row failed is not known: every row of the run is met again on
        // its own, with the engine's words; a held row waits its whole limit
        // there, at most the transaction's own short wait more in all.
        writeRunAgain();
        return false;
    }
    runWritten_ = run_.size();
    return true;
}

void PriceWriter::endRun()
{
    if (run_.empty()) return;
    if (runWritten_ < run_.size() && !writeCountedBlock()) return;
    if (session_.updatesOf(relationId_) - updatesBeforeRun_ != run_.size()) {
        writeRunAgain();
        return;
    }
    runSavepointStatement(releaseSavepoint_, "RELEASE SAVEPOINT PRICE_RUN ONLY");
    // No trigger, the value in the column's own type: stored as given.
    for (const PriceWrite& row : std::exchange(run_, {})) handlers_.applied(row, row.exact);
}

void PriceWriter::writeRunAgain()
{
    runSavepointStatement(rollbackToSavepoint_, "ROLLBACK TO SAVEPOINT PRICE_RUN");
    runSavepointStatement(releaseSavepoint_, "RELEASE SAVEPOINT PRICE_RUN ONLY");
    for (PriceWrite& row : std::exchange(run_, {})) writeRow(std::move(row), Clock::now());
}

void PriceWriter::runSavepointStatement(std::unique_ptr<firebird::PreparedStatement>& slot, const char* sql)
{
    statement(slot, [&] { return std::string(sql); }).execute();
}

void PriceWriter::lookAhead(std::vector<Queued>& rows, std::size_t at)
{
    std::vector<std::size_t> places;
    std::vector<PriceWrite> ahead;
    for (std::size_t i = at; i < rows.size(); ++i) {
        if (rows[i].settled != Queued::Settled::No) continue;
        places.push_back(i);
        ahead.push_back(rows[i].write);
    }
    std::vector<SecondLook> looks = handlers_.lookAhead(ahead);
    if (looks.size() != ahead.size()) throw std::logic_error("a second look for every row");
    for (std::size_t k = 0; k < looks.size(); ++k) {
        Queued& row = rows[places[k]];
        switch (looks[k].verdict) {
        case SecondLook::Verdict::Unchanged: break;
        case SecondLook::Verdict::Again: row.write = std::move(looks[k].again); break;
        case SecondLook::Verdict::AlreadyChanged: row.settled = Queued::Settled::AlreadyChanged; break;
        case SecondLook::Verdict::LeftAlone: row.settled = Queued::Settled::LeftAlone; break;
        }
    }
}

void PriceWriter::writeQueued()
{
    std::vector<Queued> rows;
    rows.swap(queue_);
    bool lookedAhead = false;  // the rows of this queue had their second look
    bool firstBlock = true;
    for (std::size_t next = 0; next < rows.size();) {
        if (rows[next].settled != Queued::Settled::No) {
            tellSettled(rows[next++]);
            continue;
        }
        if (!prepareBlock(rows[next].write)) {
            writeRow(std::move(rows[next++].write), Clock::now());
            continue;
        }
        const Run run = way_ == WriteWay::Packed
                            ? runPacked(rows, next, firstBlock ? kPackedFirstBlockRows : kPackedRowsMax)
                            : runTyped(rows, next);
        firstBlock = false;
        next = run.next;
        switch (run.stop) {
        case Run::Stop::End: break;
        case Run::Stop::Refused: stepDown(); break;
        case Run::Stop::Missed:
            if (handlers_.lookAhead && !lookedAhead) {
                lookAhead(rows, next);
                lookedAhead = true;
            } else if (auto again = handlers_.missed(rows[next++].write)) {
                writeRow(std::move(*again), Clock::now());
            }
            break;
        case Run::Stop::Failed:
            // A held row is waited for on its own, the block's wait counting;
            // any other failure is met again there, with the engine's words.
            writeRow(std::move(rows[next++].write),
                     firebird::DatabaseError::isLockConflictCode(run.failure) ? run.started : Clock::now());
            break;
        case Run::Stop::NotPacked: writeRow(std::move(rows[next++].write), Clock::now()); break;
        }
    }
}

bool PriceWriter::prepareBlock(const PriceWrite& first)
{
    while (!block_ && way_ != WriteWay::PerRow) {
        try {
            switch (way_) {
            case WriteWay::Packed:
                binaryColumn_ = PriceColumn::of(first.guard).binary();
                block_ = std::make_unique<firebird::PreparedStatement>(
                    session_, packedBlock(table_, binaryColumn_, packedParts_));
                break;
            case WriteWay::Typed:
                block_ = std::make_unique<firebird::PreparedStatement>(session_, typedBlock(table_, typedRows_));
                break;
            case WriteWay::Counted:
                relationId_ = tableFacts(session_, table_).relationId;
                block_ = std::make_unique<firebird::PreparedStatement>(session_,
                                                                       countedBlock(table_, kCountedBlockRows));
                break;
            case WriteWay::PerRow: break;
            }
        } catch (const firebird::DatabaseError&) {
            stepDown();
        }
    }
    return block_ != nullptr;
}

void PriceWriter::stepDown()
{
    block_.reset();
    switch (way_) {
    case WriteWay::Packed: way_ = WriteWay::Typed; break;
    case WriteWay::Typed:
        if ((typedRows_ /= 2) < 2) way_ = WriteWay::PerRow;
        break;
    case WriteWay::Counted:
    case WriteWay::PerRow: way_ = WriteWay::PerRow; break;
    }
}

PriceWriter::Run PriceWriter::runTyped(std::vector<Queued>& rows, std::size_t start)
{
    firebird::PreparedStatement& block = *block_;
    std::vector<std::size_t> places;
    for (std::size_t i = start; i < rows.size() && places.size() < typedRows_; ++i)
        if (rows[i].settled == Queued::Settled::No) places.push_back(i);
    for (std::size_t i = 0; i < typedRows_; ++i) {
        const auto at = static_cast<unsigned>(i * kTypedParameters);
        if (i < places.size()) {
            const PriceWrite& write = rows[places[i]].write;
            block.setString(at, write.menuCode);
            block.setString(at + 1, write.code);
            write.exact.bind(block, at + 2);
            write.guard.bind(block, at + 3);
        } else {
            // Unused places match no row; the block stops at the first.
            for (unsigned p = 0; p < kTypedParameters; ++p) block.setNull(at + p);
        }
    }
    return executeBlock(rows, places, [&](std::size_t i, char) {
        return StoredPrice::of(block.columnValue(static_cast<unsigned>(2 + i)));
    });
}

PriceWriter::Run PriceWriter::runPacked(std::vector<Queued>& rows, std::size_t start, std::size_t most)
{
    std::vector<std::string> parts(packedParts_);
    std::vector<std::size_t> places;
    std::size_t part = 0;
    std::string packed;
    for (std::size_t i = start; i < rows.size() && places.size() < most; ++i) {
        if (rows[i].settled != Queued::Settled::No) continue;
        const PriceWrite& write = rows[i].write;
        packed.clear();
        const bool fits = PriceColumn::of(write.guard).binary() == binaryColumn_ && appendPackedField(packed, write.menuCode) &&
                          appendPackedField(packed, write.code) &&
                          appendPackedPrice(packed, write.exact, binaryColumn_) &&
                          appendPackedPrice(packed, write.guard, binaryColumn_);
        if (!fits) break;  // that row has its own statement
        if (parts[part].size() + packed.size() > kPackedPartBytes && ++part == parts.size()) break;
        parts[part] += packed;
        places.push_back(i);
    }
    if (places.empty()) {
        Run run;
        run.next = start;
        run.stop = Run::Stop::NotPacked;
        return run;
    }
    for (std::size_t p = 0; p < parts.size(); ++p) block_->setString(static_cast<unsigned>(p), parts[p]);
    return executeBlock(rows, places, [&](std::size_t i, char status) {
        // 'u': the engine found the stored price equal to the new one; 'o': it
        // handed back the other it stored.
        return status == 'o' ? StoredPrice::of(block_->columnValue(2)) : rows[places[i]].write.exact;
    });
}

PriceWriter::Run PriceWriter::executeBlock(std::vector<Queued>& rows, const std::vector<std::size_t>& places,
                                           const std::function<StoredPrice(std::size_t, char)>& storedOf)
{
    firebird::PreparedStatement& block = *block_;
    Run run;
    run.next = places.front();
    run.started = Clock::now();
    ++executions_;
    try {
        block.execute();
    } catch (const firebird::DatabaseError&) {
        // The block did not run at all (a failure inside it is caught there,
        // and a lost link fails the smaller ways too).
        run.stop = Run::Stop::Refused;
        return run;
    }
    const std::string statuses = block.columnAsString(0);
    std::size_t handled = 0;
    // Every row from run.next up to the block's row at `place` is settled.
    const auto reach = [&](std::size_t place) {
        for (; run.next < place; ++run.next) tellSettled(rows[run.next]);
    };
    for (; handled < std::min(statuses.size(), places.size()); ++handled) {
        const char status = statuses[handled];
        reach(places[handled]);
        if (status == 'm') {
            run.stop = Run::Stop::Missed;
            return run;
        }
        report(rows[places[handled]].write, status, storedOf(handled, status));
        ++run.next;
        if (status == 'o') return run;  // the block stopped after it; the rest go in the next
    }
    if (!block.columnIsNull(1) && handled < places.size()) {
        run.stop = Run::Stop::Failed;
        run.failure = static_cast<long>(firebird::fieldInteger(block.columnValue(1)));
        reach(places[handled]);
    } else if (handled < places.size()) {
        // Rows written without a word about them: only the whole transaction can undo that.
        throw UpdateStatementError("The price block of " + std::string(table_.name) + " answered for " +
                                   std::to_string(handled) + " of its " + std::to_string(places.size()) + " rows");
    }
    return run;
}

void PriceWriter::report(const PriceWrite& write, char status, const StoredPrice& stored)
{
    if (status != 'a')
        handlers_.applied(write, stored);
    else
        tellAlreadyChanged(write);
}

void PriceWriter::tellSettled(Queued& row)
{
    if (row.settled == Queued::Settled::AlreadyChanged)
        tellAlreadyChanged(row.write);
    else if (handlers_.leftAlone)
        handlers_.leftAlone(row.write);
}

void PriceWriter::tellAlreadyChanged(const PriceWrite& write)
{
    if (handlers_.alreadyChanged)
        handlers_.alreadyChanged(write);
    else if (auto again = handlers_.missed(write))
        writeRow(std::move(*again), Clock::now());
}

void PriceWriter::writeRow(PriceWrite write, Clock::time_point waitingSince)
{
    for (int rereads = 0;;) {
        const Clock::time_point attempt = Clock::now();
        try {
            if (const auto after = executeRow(write)) {
                handlers_.applied(write, *after);
                return;
            }
            if (handlers_.alreadyChanged && holdsNewPrice(write)) {
                handlers_.alreadyChanged(write);
                return;
            }
        } catch (const firebird::DatabaseError& failure) {
            if (!failure.isLockConflict())
                throw UpdateStatementError(refusedRowMessage(table_, write, failure.what()));
            if (Clock::now() - waitingSince >= lockWait_)
                throw UpdateStatementError(
                    heldRowMessage(table_, write, static_cast<int>(lockWait_.count()), failure.what()));
            // The holder let go (or another took the row at once): try again,
            // without hammering the server when the answer came at once.
            if (Clock::now() - attempt < std::chrono::milliseconds(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (++rereads > kMaxRereads)
            throw UpdateStatementError(rowName(table_, write.menuCode, write.code) +
                                       ": the price kept changing while it was being updated");
        auto again = handlers_.missed(write);
        if (!again) return;
        write = std::move(*again);
        waitingSince = Clock::now();
    }
}

// The stored value when the guard held; nullopt when it missed.
std::optional<StoredPrice> PriceWriter::executeRow(const PriceWrite& write)
{
    firebird::PreparedStatement& update = statement(row_, [&] {
        return std::string("UPDATE ") + table_.name +
               " SET M_Price = ? WHERE M_MENUCODE = ? AND M_CODE = ? AND M_Price = ? RETURNING M_Price";
    });
    write.exact.bind(update, 0);
    update.setString(1, write.menuCode);
    update.setString(2, write.code);
    write.guard.bind(update, 3);
    ++executions_;
    update.execute();
    // RETURNING gives null when no row was updated; a stored price is never
    // null, since the guard compares it with a value.
    if (update.columnIsNull(0)) return std::nullopt;
    return StoredPrice::of(update.columnValue(0));
}

// Whether the row holds exactly the new price.
bool PriceWriter::holdsNewPrice(const PriceWrite& write)
{
    firebird::PreparedStatement& same = statement(sameAsNew_, [&] {
        return std::string("SELECT 1 FROM ") + table_.name + " WHERE M_MENUCODE = ? AND M_CODE = ? AND M_Price = ?";
    });
    same.setString(0, write.menuCode);
    same.setString(1, write.code);
    write.exact.bind(same, 2);
    ++executions_;
    same.open();
    const bool holds = same.fetch();
    same.closeCursor();
    return holds;
}

firebird::PreparedStatement& PriceWriter::statement(std::unique_ptr<firebird::PreparedStatement>& slot,
                                                    const std::function<std::string()>& sql)
{
    if (!slot) slot = std::make_unique<firebird::PreparedStatement>(session_, sql());
    return *slot;
}

}  // namespace update
