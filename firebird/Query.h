#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firebird/BufferedRows.h"
#include "firebird/DatabaseSession.h"
#include "firebird/ResultColumns.h"
#include "firebird/SessionResource.h"

namespace firebird {

// A query object bound to a session, used in two ways: opening a select
// (the whole result is fetched at once and kept in memory, then walked with
// eof()/next()) or running a statement that returns no rows.
//
// Text fields come back byte for byte, CHAR columns with the blanks the
// engine pads them with. Field names compare without regard to case.
//
// The query may outlive its session: disconnecting closes it, and a query
// whose session was destroyed is simply closed.
class Query : private detail::SessionResource {
public:
    explicit Query(DatabaseSession& session);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Ends the open result; nothing happens when closed.
    void close();
    // Closes, prepares and opens the select; the query then stands on the
    // first row, or eof() is true at once for an empty result.
    void openSelect(const std::string& sql);
    // Closes and executes a statement that returns no rows.
    void runStatement(const std::string& sql);

    bool isOpen() const { return open_; }
    // True once the query has moved past the last row (and when closed).
    bool eof() const { return !open_ || current_ >= rows_.size(); }
    void next();
    // Back to the first row of the open result, to walk it again.
    void restart() { if (open_) positionOn(0); }
    // Rows of the whole open result; 0 when closed.
    std::int64_t rowCount() const { return static_cast<std::int64_t>(rows_.size()); }

    // Fields of the current row. Throws DatabaseError for an unknown name or
    // when the query does not stand on a row.
    std::string fieldAsString(std::string_view name) const;
    double fieldAsDouble(std::string_view name) const;
    bool fieldIsNull(std::string_view name) const;

    // The 0-based position of a field, for readers that walk many rows.
    unsigned indexOf(std::string_view name) const;

    // The same by 0-based column position, for generic readers.
    unsigned columnCount() const { return open_ ? columns_.count() : 0; }
    const std::string& columnName(unsigned index) const { return columns_.name(index); }
    std::string columnAsString(unsigned index) const;
    double columnAsDouble(unsigned index) const;
    bool columnIsNull(unsigned index) const;
    // The raw value of the current row, valid until the query moves.
    const FieldValue& columnValue(unsigned index) const { return currentField(index); }

private:
    void transactionEnding() override {}
    void connectionEnding() override { close(); }
    void sessionDestroyed() override;

    DatabaseSession& requireSession() const;
    const FieldValue& currentField(unsigned index) const;
    void positionOn(std::size_t row);

    DatabaseSession* session_;
    ResultColumns columns_;
    BufferedRows rows_;
    std::vector<FieldValue> currentFields_;
    std::size_t current_ = 0;
    bool open_ = false;
};

}  // namespace firebird
