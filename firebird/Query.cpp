/*
 * Runs plain SQL text, either reading a whole select into memory or executing a statement without
 * rows. openSelect prepares, describes, fetches and commits in one go, so walking the result
 * afterwards needs neither the cursor nor the transaction. Position is a row number in rows_, and
 * positionOn decodes that row into currentFields_, from which the field readers take their values.
 * Each run closes the previous result first, and session notifications do the same.
 */
#include "firebird/Query.h"

#include "firebird/FirebirdCall.h"
#include "firebird/StatementTransaction.h"

namespace firebird {
namespace {

constexpr unsigned kDialect = 3;

}  // namespace

Query::Query(DatabaseSession& session) : session_(&session) { session.attach(this); }

Query::~Query()
{
    // Null after sessionDestroyed, when there is no session left to detach from.
    if (session_)
        session_->detach(this);
}

void Query::sessionDestroyed()
{
    close();
    session_ = nullptr;
}

DatabaseSession& Query::requireSession() const
{
    if (!session_)
        throw DatabaseError("Database is not connected");
    return *session_;
}

void Query::close()
{
    open_ = false;
    rows_.clear();
    columns_.clear();
    currentFields_.clear();
    current_ = 0;
}

void Query::openSelect(const std::string& sql)
{
    // Closing comes before any check that can throw, so a failed call never leaves the old result
    // looking current.
    close();
    DatabaseSession& session = requireSession();
    StatementTransaction transaction(session);
    fb::Status status;
    Firebird::IStatement* statement = nullptr;
    Firebird::IResultSet* cursor = nullptr;
    try {
        statement = session.attachment_->prepare(status.wrapper(), transaction.get(), 0, sql.c_str(),
                                                 kDialect, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        if (!(statement->getFlags(status.wrapper()) & Firebird::IStatement::FLAG_HAS_CURSOR))
            throw DatabaseError("The statement does not return a result set");
        columns_.describe(status.wrapper(), statement);
        cursor = statement->openCursor(status.wrapper(), transaction.get(), nullptr, nullptr,
                                       columns_.metadata(), 0);
        // One message buffer serves all fetches; append must take each row over before the next
        // fetch overwrites it.
        std::vector<unsigned char> message(columns_.messageLength());
        while (cursor->fetchNext(status.wrapper(), message.data()) == Firebird::IStatus::RESULT_OK)
            rows_.append(columns_, message.data());
        cursor->close(status.wrapper());
        cursor = nullptr;
        statement->free(status.wrapper());
        statement = nullptr;
        transaction.commit();
    } catch (const Firebird::FbException& e) {
        // The cursor goes before its statement. Either may still be null, depending on how far the
        // work got, and the helpers skip those. The rows already fetched are dropped by close, so
        // no partial result stays visible.
        fb::closeResultSet(cursor);
        fb::freeStatement(statement);
        close();
        throw fb::toDatabaseError(e);
    } catch (...) {
        fb::closeResultSet(cursor);
        fb::freeStatement(statement);
        close();
        throw;
    }
    // Must precede any reading, as eof() is true while open_ is false.
    open_ = true;
    positionOn(0);
}

void Query::runStatement(const std::string& sql)
{
    close();
    DatabaseSession& session = requireSession();
    StatementTransaction transaction(session);
    fb::Status status;
    try {
        session.attachment_->execute(status.wrapper(), transaction.get(), 0, sql.c_str(), kDialect,
                                     nullptr, nullptr, nullptr, nullptr);
    } catch (const Firebird::FbException& e) {
        throw fb::toDatabaseError(e);
    }
    transaction.commit();
}

// With three rows the position runs 0, 1, 2 and then 3, where eof() turns true; further calls stay
// at 3.
void Query::next()
{
    if (!eof())
        positionOn(current_ + 1);
}

void Query::positionOn(std::size_t row)
{
    current_ = row;
    // Past the last row currentFields_ keeps the previous row's values, which is why currentField
    // tests eof() before the index.
    if (row < rows_.size())
        rows_.decode(columns_, row, currentFields_);
}

const FieldValue& Query::currentField(unsigned index) const
{
    if (eof())
        throw DatabaseError(open_ ? "The query is at the end of its result" : "The query is not open");
    if (index >= currentFields_.size())
        throw DatabaseError("Field index " + std::to_string(index) + " out of range");
    return currentFields_[index];
}

// Needs an open result but no current row, so positions can be looked up even when the result is
// empty.
unsigned Query::indexOf(std::string_view name) const
{
    if (!open_)
        throw DatabaseError("The query is not open");
    return columns_.indexOf(name);
}

std::string Query::fieldAsString(std::string_view name) const { return columnAsString(indexOf(name)); }

double Query::fieldAsDouble(std::string_view name) const { return columnAsDouble(indexOf(name)); }

bool Query::fieldIsNull(std::string_view name) const { return columnIsNull(indexOf(name)); }

std::string Query::columnAsString(unsigned index) const { return fieldText(currentField(index)); }

double Query::columnAsDouble(unsigned index) const { return fieldDouble(currentField(index)); }

bool Query::columnIsNull(unsigned index) const { return currentField(index).null; }

}  // namespace firebird

