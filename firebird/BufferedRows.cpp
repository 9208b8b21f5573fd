/*
 * Packs fetched rows one behind another into a single byte block and hands them back as views.
 * append writes each field as a two-byte length and its bytes, and notes where the row began;
 * decode walks the same layout from that start. Kind and scale are not stored, so decode must be
 * given the same columns as append.
 */
#include "firebird/BufferedRows.h"

#include <cstring>

namespace firebird {
namespace {

constexpr std::uint16_t kNullLength = 0xFFFF;

}  // namespace

void BufferedRows::clear()
{
    bytes_.clear();
    rowStarts_.clear();
}

void BufferedRows::append(const ResultColumns& columns, const unsigned char* message)
{
    // Noted before any field is written: the end of the block so far is where this row starts.
    rowStarts_.push_back(bytes_.size());
    for (unsigned i = 0; i < columns.count(); ++i) {
        const FieldValue value = columns.read(message, i);
        // Text columns hold at most 32767 bytes, so a real length never
        // reaches the null marker.
        const std::uint16_t length = value.null ? kNullLength : static_cast<std::uint16_t>(value.length);
        // Appended, not resized and then overwritten: no zero fill per field.
        const auto* lengthBytes = reinterpret_cast<const unsigned char*>(&length);
        bytes_.insert(bytes_.end(), lengthBytes, lengthBytes + sizeof length);
        if (!value.null && value.length)
            bytes_.insert(bytes_.end(), value.data, value.data + value.length);
    }
}

void BufferedRows::decode(const ResultColumns& columns, std::size_t row, std::vector<FieldValue>& fields) const
{
    fields.resize(columns.count());
    const unsigned char* at = bytes_.data() + rowStarts_[row];
    for (unsigned i = 0; i < columns.count(); ++i) {
        std::uint16_t length;
        // Copied out, since a length can sit at an odd address: after a 3-byte text the next one
        // follows 5 bytes on.
        std::memcpy(&length, at, sizeof length);
        at += sizeof length;
        FieldValue& value = fields[i];
        value.kind = columns.kind(i);
        value.scale = columns.scale(i);
        value.null = length == kNullLength;
        value.data = value.null ? nullptr : at;
        value.length = value.null ? 0 : length;
        if (!value.null)
            at += length;
    }
}

}  // namespace firebird
