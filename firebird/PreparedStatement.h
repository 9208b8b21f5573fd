#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "firebird/FieldValue.h"
#include "firebird/ResultColumns.h"
#include "firebird/SessionResource.h"

namespace Firebird {
class IStatement;
class IResultSet;
class ITransaction;
class IMessageMetadata;
}  // namespace Firebird

namespace firebird {

namespace fb {
class Status;
}

// A statement with '?' parameters, prepared once and executed many times in
// the session's current transaction (or autocommitted when none is open).
//
// Each setter also chooses the type in which the value travels, so the
// engine converts it as it would convert the same value written as a
// literal in the SQL text. Parameters start as null. The shapes of the
// parameters seen so far are remembered, so executing again with values of
// the same types costs no new metadata.
//
// Disconnecting the session releases the prepared statement; using it
// afterwards throws DatabaseError.
class PreparedStatement : private detail::SessionResource {
public:
    PreparedStatement(DatabaseSession& session, const std::string& sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    bool prepared() const { return statement_ != nullptr; }
    unsigned parameterCount() const { return static_cast<unsigned>(parameters_.size()); }

    // Parameters by 0-based position.
    // A string literal: the bytes unchanged, character set NONE.
    void setString(unsigned index, std::string_view value);
    // An exact numeric literal: value x 10^scale, as the engine's own
    // convention writes it (5.029 is value 5029 with scale -3).
    void setScaledInt64(unsigned index, std::int64_t value, int scale);
    void setDouble(unsigned index, double value);
    void setNull(unsigned index);

    // Runs the statement; for a statement that returns one row (a singleton
    // select or a procedure call) the row is then readable by column.
    void execute();
    // Rows changed by the last execute (asked from the engine on demand).
    std::uint64_t affectedRows();

    // Cursor over a select's rows: open(), then fetch() until it is false.
    void open();
    bool fetch();
    void closeCursor();

    unsigned columnCount() const { return columns_.count(); }
    const std::string& columnName(unsigned index) const { return columns_.name(index); }
    std::string columnAsString(unsigned index) const;
    double columnAsDouble(unsigned index) const;
    bool columnIsNull(unsigned index) const;
    FieldKind columnKind(unsigned index) const { return columns_.kind(index); }
    int columnScale(unsigned index) const { return columns_.scale(index); }
    // The raw value, valid until the next execute or fetch.
    FieldValue columnValue(unsigned index) const { return column(index); }

private:
    struct Shape {
        unsigned type;
        unsigned length;
        int scale;
        bool operator==(const Shape&) const = default;
    };
    struct Parameter {
        Shape shape;
        bool null = true;
        std::string text;
        std::int64_t integer = 0;
        double real = 0;
    };
    struct InputLayout {
        std::vector<Shape> shapes;
        Firebird::IMessageMetadata* metadata = nullptr;
        std::vector<unsigned> offsets;
        std::vector<unsigned> nullOffsets;
        unsigned length = 0;
    };

    void transactionEnding() override;
    void connectionEnding() override;
    void sessionDestroyed() override;

    DatabaseSession& requirePrepared() const;
    Parameter& parameter(unsigned index);
    void reshape(Parameter& parameter, Shape shape);
    const InputLayout& inputLayout();
    void fillInput(const InputLayout& layout);
    FieldValue column(unsigned index) const;
    void releaseAll();

    DatabaseSession* session_;
    std::unique_ptr<fb::Status> status_;
    Firebird::IStatement* statement_ = nullptr;
    Firebird::IResultSet* cursor_ = nullptr;
    // The cursor's own transaction when it was opened outside an explicit one.
    Firebird::ITransaction* cursorTransaction_ = nullptr;
    std::vector<Parameter> parameters_;
    std::vector<InputLayout> layouts_;
    std::size_t activeLayout_ = 0;
    bool shapeChanged_ = true;
    std::vector<unsigned char> input_;
    ResultColumns columns_;
    std::vector<unsigned char> output_;
    bool onRow_ = false;
};

}  // namespace firebird
