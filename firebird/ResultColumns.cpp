/*
 * Describes a statement's output message and reads single fields out of it. describe lets numbers
 * and character columns come in their own form and asks the engine to deliver the other types as
 * VARCHAR, so readers handle few kinds. The adjusted metadata must be the one passed when a row is
 * requested, because read relies on its offsets. metadata_ is owned here and released by clear,
 * which also runs before each new description.
 */
#include "firebird/ResultColumns.h"

#include <cstdint>
#include <cstring>

#include "firebird/FirebirdCall.h"

namespace firebird {
namespace {

// Long enough for the engine's text form of dates, times and booleans.
constexpr unsigned kTextFormLength = 64;
// Text blobs come as the longest VARCHAR a message can hold.
constexpr unsigned kBlobTextLength = 32765;

// Expects the type code with its nullable bit cleared: SQL_LONG is 496, and 497 would fall to the
// default. On false, kind is left untouched and the caller chooses it.
bool readDirectly(unsigned sqlType, FieldKind& kind)
{
    switch (sqlType) {
    case SQL_TEXT:
    case SQL_VARYING: kind = FieldKind::Text; return true;
    case SQL_SHORT: kind = FieldKind::Int16; return true;
    case SQL_LONG: kind = FieldKind::Int32; return true;
    case SQL_INT64: kind = FieldKind::Int64; return true;
    case SQL_FLOAT: kind = FieldKind::Float; return true;
    case SQL_DOUBLE: kind = FieldKind::Double; return true;
    default: return false;
    }
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the letters a to z are folded, so "Id" equals "ID", while bytes outside ASCII must match
// exactly.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

}  // namespace

ResultColumns::~ResultColumns() { clear(); }

void ResultColumns::clear()
{
    columns_.clear();
    fb::releaseMetadata(metadata_);
    messageLength_ = 0;
}

// Replaces any earlier description. A statement without output columns leaves the object empty
// with null metadata, so a count of 0 tells callers to pass no output message. If a step throws,
// everything acquired here is released and the object is empty again.
void ResultColumns::describe(Firebird::ThrowStatusWrapper* status, Firebird::IStatement* statement)
{
    clear();
    Firebird::IMessageMetadata* described = statement->getOutputMetadata(status);
    Firebird::IMetadataBuilder* builder = nullptr;
    try {
        const unsigned count = described->getCount(status);
        if (count == 0) {
            described->release();
            return;
        }
        // The builder starts from the described columns, so only those needing conversion have to
        // be changed.
        builder = described->getBuilder(status);
        std::vector<FieldKind> kinds(count);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned type = described->getType(status, i) & ~1u;
            if (!readDirectly(type, kinds[i])) {
                builder->setType(status, i, SQL_VARYING);
                builder->setLength(status, i, type == SQL_BLOB ? kBlobTextLength : kTextFormLength);
                builder->setCharSet(status, i, 0);
                builder->setSubType(status, i, 0);
                builder->setScale(status, i, 0);
                kinds[i] = FieldKind::Text;
            }
        }
        metadata_ = builder->getMetadata(status);
        builder->release();
        builder = nullptr;
        described->release();
        // Nulling each pointer after its release keeps the handler below from releasing it twice
        // if a later call throws.
        described = nullptr;

        messageLength_ = metadata_->getMessageLength(status);
        columns_.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            // Types, lengths and offsets are read from the adjusted metadata: turning one column
            // into VARCHAR changes its size and can move the columns after it.
            const unsigned type = metadata_->getType(status, i) & ~1u;
            columns_.push_back(Column{metadata_->getAlias(status, i), kinds[i],
                                      metadata_->getScale(status, i), type == SQL_VARYING,
                                      metadata_->getLength(status, i), metadata_->getOffset(status, i),
                                      metadata_->getNullOffset(status, i)});
        }
    } catch (...) {
        if (builder)
            builder->release();
        if (described)
            described->release();
        clear();
        throw;
    }
}

// With duplicate names the first column wins; the later ones can be reached by position only.
unsigned ResultColumns::indexOf(std::string_view name) const
{
    for (unsigned i = 0; i < columns_.size(); ++i)
        if (sameName(columns_[i].name, name))
            return i;
    throw DatabaseError("Field '" + std::string(name) + "' not found");
}

// Returns a view into message without copying, so the buffer must outlive the value. The index is
// not checked here and must be below count().
FieldValue ResultColumns::read(const unsigned char* message, unsigned index) const
{
    const Column& column = columns_[index];
    FieldValue value;
    value.kind = column.kind;
    value.scale = column.scale;
    std::int16_t nullFlag;
    std::memcpy(&nullFlag, message + column.nullOffset, sizeof nullFlag);
    value.null = nullFlag != 0;
    // A null value still carries its kind and scale, but its data is not set from the message.
    if (value.null)
        return value;
    // A VARCHAR starts with a two-byte length: at offset 4, "abc" has 3 in bytes 4 and 5 and its
    // text from byte 6. Other columns fill their declared length, which is why CHAR values keep
    // their padding.
    if (column.varying) {
        std::uint16_t length;
        std::memcpy(&length, message + column.offset, sizeof length);
        value.data = message + column.offset + sizeof length;
        value.length = length;
    } else {
        value.data = message + column.offset;
        value.length = column.length;
    }
    return value;
}

}  // namespace firebird
