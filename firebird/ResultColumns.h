#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "firebird/FieldValue.h"

namespace Firebird {
class IMessageMetadata;
class IStatement;
class ThrowStatusWrapper;
}  // namespace Firebird

namespace firebird {

// The columns of a select as this layer fetches them: the engine's
// description, with every type that has no FieldKind delivered as text.
class ResultColumns {
public:
    ResultColumns() = default;
    ~ResultColumns();
    ResultColumns(const ResultColumns&) = delete;
    ResultColumns& operator=(const ResultColumns&) = delete;

    void describe(Firebird::ThrowStatusWrapper* status, Firebird::IStatement* statement);
    void clear();

    Firebird::IMessageMetadata* metadata() const { return metadata_; }
    unsigned messageLength() const { return messageLength_; }
    unsigned count() const { return static_cast<unsigned>(columns_.size()); }
    const std::string& name(unsigned index) const { return columns_.at(index).name; }
    FieldKind kind(unsigned index) const { return columns_[index].kind; }
    int scale(unsigned index) const { return columns_[index].scale; }

    // Column names compare without regard to ASCII case, like the old layer.
    // Throws DatabaseError when no column has that name.
    unsigned indexOf(std::string_view name) const;

    // The value of a column in a fetched message.
    FieldValue read(const unsigned char* message, unsigned index) const;

private:
    struct Column {
        std::string name;
        FieldKind kind;
        int scale;
        bool varying;
        unsigned length;
        unsigned offset;
        unsigned nullOffset;
    };

    std::vector<Column> columns_;
    Firebird::IMessageMetadata* metadata_ = nullptr;
    unsigned messageLength_ = 0;
};

}  // namespace firebird
