/*
 * Prepares one SQL statement and runs it repeatedly, either through execute or as a cursor through
 * open and fetch. Setters only store a value and its shape; the next run picks or builds the
 * message layout for the current shapes, packs the values into input_ and hands it to the engine.
 * Rows arrive in output_, and the column readers decode from there while onRow_ is set. The
 * session's notifications drive releaseAll and closeCursor, so client handles go before the
 * transaction or connection they depend on.
 */
#include "firebird/PreparedStatement.h"

#include <algorithm>
#include <cstring>

#include "firebird/FirebirdCall.h"
#include "firebird/StatementTransaction.h"

namespace firebird {
namespace {

constexpr unsigned kDialect = 3;
// Longest VARCHAR the engine accepts in a message.
constexpr unsigned kMaxTextLength = 32765;
// The engine reads a two-byte indicator beside each message field: -1 marks null and 0 marks a
// value.
constexpr std::int16_t kNullFlag = -1;
constexpr std::int16_t kNotNullFlag = 0;

}  // namespace

PreparedStatement::PreparedStatement(DatabaseSession& session, const std::string& sql)
    : session_(&session), status_(std::make_unique<fb::Status>())
{
    session.requireConnected();
    StatementTransaction transaction(session);
    auto* status = status_->wrapper();
    Firebird::IMessageMetadata* input = nullptr;
    try {
        statement_ = session.attachment_->prepare(status, transaction.get(), 0, sql.c_str(), kDialect,
                                                  Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        input = statement_->getInputMetadata(status);
        const unsigned count = input->getCount(status);
        parameters_.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            // Until a value is set, a parameter is a null string as long as
            // the described text column (so typical values fit without a
            // new layout).
            const unsigned type = input->getType(status, i) & ~1u;
            // The low bit of a type code only tells that the field is nullable. With it masked off
            // above, the plain SQL_ constants match both variants.
            const bool text = type == SQL_TEXT || type == SQL_VARYING;
            const unsigned length = text ? std::clamp(input->getLength(status, i), 1u, kMaxTextLength) : 1u;
            parameters_[i].shape = Shape{SQL_VARYING, length, 0};
        }
        fb::releaseMetadata(input);
        columns_.describe(status, statement_);
        output_.resize(columns_.messageLength());
        // Only the preparation ends here; statement_ stays usable in the transactions of later
        // runs.
        transaction.commit();
    } catch (const Firebird::FbException& e) {
        fb::releaseMetadata(input);
        // No destructor runs for a constructor that throws, so the handles acquired so far are
        // released here.
        releaseAll();
        throw fb::toDatabaseError(e);
    } catch (...) {
        fb::releaseMetadata(input);
        releaseAll();
        throw;
    }
    // Registration comes last: a throw above must not leave the session with a pointer to an
    // object that never came to exist.
    session.attach(this);
}

PreparedStatement::~PreparedStatement()
{
    releaseAll();
    if (session_)
        session_->detach(this);
}

void PreparedStatement::transactionEnding()
{
    // A cursor opened in the explicit transaction cannot outlive it.
    if (cursor_ && !cursorTransaction_)
        closeCursor();
}

void PreparedStatement::connectionEnding() { releaseAll(); }

void PreparedStatement::sessionDestroyed()
{
    releaseAll();
    // Keeps the destructor from detaching from a session that is gone.
    session_ = nullptr;
}

// Gives back every client handle, the cursor before the statement it came from. It may run
// repeatedly, for example on disconnect and again in the destructor, because each step leaves a
// null pointer or an empty container behind. parameters_ is left alone, so parameterCount still
// answers afterwards.
void PreparedStatement::releaseAll()
{
    closeCursor();
    onRow_ = false;
    fb::freeStatement(statement_);
    for (InputLayout& layout : layouts_)
        fb::releaseMetadata(layout.metadata);
    layouts_.clear();
    // layouts_ is now empty, so activeLayout_ must not be used as an index until inputLayout has
    // searched or built again.
    shapeChanged_ = true;
    columns_.clear();
}

DatabaseSession& PreparedStatement::requirePrepared() const
{
    if (!session_ || !statement_ || !session_->connected())
        throw DatabaseError("The statement is not prepared: its session was disconnected");
    return *session_;
}

PreparedStatement::Parameter& PreparedStatement::parameter(unsigned index)
{
    if (index >= parameters_.size())
        throw DatabaseError("Parameter index " + std::to_string(index) + " out of range");
    return parameters_[index];
}

// Raises shapeChanged_ only for a real difference, so setting new values of the same shape keeps
// inputLayout on its short path.
void PreparedStatement::reshape(Parameter& parameter, Shape shape)
{
    if (!(parameter.shape == shape)) {
        parameter.shape = shape;
        shapeChanged_ = true;
    }
}

void PreparedStatement::setString(unsigned index, std::string_view value)
{
    Parameter& p = parameter(index);
    if (value.size() > kMaxTextLength)
        throw DatabaseError("String parameter is too long: " + std::to_string(value.size()) + " bytes");
    Shape shape = p.shape;
    // A parameter last set as a number restarts at length 1, since its old length was the size of
    // the binary value.
    if (shape.type != SQL_VARYING)
        shape = Shape{SQL_VARYING, 1, 0};
    // With length 10, a 12-byte value gives max(12, 20) = 20, and a 50-byte value gives 50.
    // Shorter values never shrink the shape, because the message carries the actual length beside
    // the text.
    if (value.size() > shape.length)
        // Grow generously so that a run of longer values settles on one layout.
        shape.length = std::min<unsigned>(kMaxTextLength, std::max<unsigned>(
                                                              static_cast<unsigned>(value.size()), 2 * shape.length));
    reshape(p, shape);
    p.text.assign(value);
    p.null = false;
}

void PreparedStatement::setScaledInt64(unsigned index, std::int64_t value, int scale)
{
    Parameter& p = parameter(index);
    reshape(p, Shape{SQL_INT64, sizeof(std::int64_t), scale});
    p.integer = value;
    p.null = false;
}

void PreparedStatement::setDouble(unsigned index, double value)
{
    Parameter& p = parameter(index);
    reshape(p, Shape{SQL_DOUBLE, sizeof(double), 0});
    p.real = value;
    p.null = false;
}

// The shape stays as it was, so switching between null and a value needs no other layout.
void PreparedStatement::setNull(unsigned index) { parameter(index).null = true; }

// Returns the layout matching the current parameter shapes: the active one if nothing changed,
// else a remembered one, else a newly built one. The reference points into layouts_, so it holds
// only until that vector changes. Without parameters the layout has null metadata and length 0,
// and the callers then pass no input message.
const PreparedStatement::InputLayout& PreparedStatement::inputLayout()
{
    if (!shapeChanged_)
        return layouts_[activeLayout_];
    for (std::size_t i = 0; i < layouts_.size(); ++i) {
        const InputLayout& layout = layouts_[i];
        bool same = true;
        for (std::size_t p = 0; same && p < parameters_.size(); ++p)
            same = layout.shapes[p] == parameters_[p].shape;
        if (same) {
            activeLayout_ = i;
            shapeChanged_ = false;
            return layout;
        }
    }

    // A statement whose parameter types vary from one execution to the next
    // (many values, each typed as its own literal) would otherwise collect
    // layouts without end.
    constexpr std::size_t kMaxLayouts = 16;
    // The oldest built layout goes first, whether or not it was used recently. Erasing shifts the
    // others down, which is harmless because activeLayout_ is set again below: with 16 stored, 15
    // remain and the new one gets index 15.
    if (layouts_.size() == kMaxLayouts) {
        fb::releaseMetadata(layouts_.front().metadata);
        layouts_.erase(layouts_.begin());
    }

    InputLayout layout;
    const auto count = static_cast<unsigned>(parameters_.size());
    if (count > 0) {
        auto* status = status_->wrapper();
        Firebird::IMetadataBuilder* builder = fb::master()->getMetadataBuilder(status, count);
        try {
            for (unsigned i = 0; i < count; ++i) {
                const Shape& shape = parameters_[i].shape;
                builder->setType(status, i, shape.type);
                builder->setLength(status, i, shape.length);
                builder->setScale(status, i, shape.scale);
                builder->setSubType(status, i, 0);
                if (shape.type == SQL_VARYING)
                    builder->setCharSet(status, i, 0);
            }
            layout.metadata = builder->getMetadata(status);
            builder->release();
            builder = nullptr;
            // Offsets are asked from the finished metadata, since the engine decides where each
            // field and its null indicator lie.
            for (unsigned i = 0; i < count; ++i) {
                layout.shapes.push_back(parameters_[i].shape);
                layout.offsets.push_back(layout.metadata->getOffset(status, i));
                layout.nullOffsets.push_back(layout.metadata->getNullOffset(status, i));
            }
            layout.length = layout.metadata->getMessageLength(status);
        } catch (...) {
            if (builder)
                builder->release();
            // The layout is not in layouts_ yet, so releaseAll would not find this metadata.
            fb::releaseMetadata(layout.metadata);
            throw;
        }
    }
    // The buffer only grows, so one allocation serves every remembered layout.
    if (input_.size() < layout.length)
        input_.resize(layout.length);
    layouts_.push_back(std::move(layout));
    activeLayout_ = layouts_.size() - 1;
    shapeChanged_ = false;
    return layouts_.back();
}

// Packs the values for exactly the layout inputLayout has just returned; that call also makes
// input_ large enough. A null parameter gets its indicator only, and whatever bytes its field held
// before stay there unread.
void PreparedStatement::fillInput(const InputLayout& layout)
{
    unsigned char* message = input_.data();
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        const Parameter& p = parameters_[i];
        std::memcpy(message + layout.nullOffsets[i], p.null ? &kNullFlag : &kNotNullFlag, sizeof(std::int16_t));
        if (p.null)
            continue;
        unsigned char* at = message + layout.offsets[i];
        switch (p.shape.type) {
        case SQL_VARYING: {
            // The cast loses nothing, as setString admits at most 32765 bytes. The text "abc"
            // becomes a two-byte 3 followed by the three characters.
            const auto length = static_cast<std::uint16_t>(p.text.size());
            std::memcpy(at, &length, sizeof length);
            std::memcpy(at + sizeof length, p.text.data(), p.text.size());
            break;
        }
        case SQL_INT64: std::memcpy(at, &p.integer, sizeof p.integer); break;
        case SQL_DOUBLE: std::memcpy(at, &p.real, sizeof p.real); break;
        }
    }
}

void PreparedStatement::execute()
{
    DatabaseSession& session = requirePrepared();
    // An open cursor shares output_ with this run, so it is closed before the engine may write a
    // row there.
    closeCursor();
    onRow_ = false;
    auto* status = status_->wrapper();
    try {
        const InputLayout& layout = inputLayout();
        fillInput(layout);
        StatementTransaction transaction(session);
        const bool returnsRow = columns_.count() > 0;
        statement_->execute(status, transaction.get(), layout.metadata, layout.metadata ? input_.data() : nullptr,
                            returnsRow ? columns_.metadata() : nullptr, returnsRow ? output_.data() : nullptr);
        transaction.commit();
        // Set only after the commit, so a run that fails at any step leaves no readable row.
        onRow_ = returnsRow;
    } catch (const Firebird::FbException& e) {
        throw fb::toDatabaseError(e);
    }
}

std::uint64_t PreparedStatement::affectedRows()
{
    requirePrepared();
    try {
        return statement_->getAffectedRecords(status_->wrapper());
    } catch (const Firebird::FbException& e) {
        throw fb::toDatabaseError(e);
    }
}

void PreparedStatement::open()
{
    DatabaseSession& session = requirePrepared();
    closeCursor();
    auto* status = status_->wrapper();
    try {
        // Checked before a transaction is started, so a statement without a cursor is refused
        // without touching the engine's data.
        if (!(statement_->getFlags(status) & Firebird::IStatement::FLAG_HAS_CURSOR))
            throw DatabaseError("The statement does not return a result set");
        const InputLayout& layout = inputLayout();
        fillInput(layout);
        StatementTransaction transaction(session);
        cursor_ = statement_->openCursor(status, transaction.get(), layout.metadata,
                                         layout.metadata ? input_.data() : nullptr, columns_.metadata(), 0);
        // Rows are still to be fetched, so the transaction is not committed here. An owned one is
        // kept until closeCursor; null means the cursor lives in the explicit transaction, which
        // transactionEnding relies on.
        cursorTransaction_ = transaction.takeOwned();
    } catch (const Firebird::FbException& e) {
        throw fb::toDatabaseError(e);
    }
}

bool PreparedStatement::fetch()
{
    onRow_ = false;
    if (!cursor_)
        return false;
    try {
        if (cursor_->fetchNext(status_->wrapper(), output_.data()) == Firebird::IStatus::RESULT_OK) {
            onRow_ = true;
            return true;
        }
    } catch (const Firebird::FbException& e) {
        // The error is converted first and thrown last, with the cursor closed between. Further
        // fetch calls then return false instead of repeating the failure.
        const DatabaseError failure = fb::toDatabaseError(e);
        closeCursor();
        throw failure;
    }
    // Running out of rows also ends the cursor's own transaction, without waiting for the caller
    // to close.
    closeCursor();
    return false;
}

// Closes the cursor before ending the transaction it reads in. Errors are swallowed, because this
// also runs from the destructor; if the commit fails, a rollback takes its place. Calling it with
// nothing open does nothing.
void PreparedStatement::closeCursor()
{
    fb::closeResultSet(cursor_);
    if (cursorTransaction_) {
        fb::QuietStatus status;
        cursorTransaction_->commit(status.wrapper());
        if (status.failed())
            fb::rollbackTransaction(cursorTransaction_);
        cursorTransaction_ = nullptr;
    }
}

// The returned value points into output_ rather than owning its bytes, so the next row overwrites
// what it refers to.
FieldValue PreparedStatement::column(unsigned index) const
{
    if (!onRow_)
        throw DatabaseError("The statement does not stand on a row");
    if (index >= columns_.count())
        throw DatabaseError("Column index " + std::to_string(index) + " out of range");
    return columns_.read(output_.data(), index);
}

std::string PreparedStatement::columnAsString(unsigned index) const { return fieldText(column(index)); }

double PreparedStatement::columnAsDouble(unsigned index) const { return fieldDouble(column(index)); }

bool PreparedStatement::columnIsNull(unsigned index) const { return column(index).null; }

}  // namespace firebird
