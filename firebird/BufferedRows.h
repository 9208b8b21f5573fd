#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "firebird/FieldValue.h"
#include "firebird/ResultColumns.h"

namespace firebird {

// Every row of a result, kept compactly in one block: per field a 16-bit
// length (0xFFFF for null) and the value's bytes, so VARCHAR columns cost
// only the bytes they hold.
class BufferedRows {
public:
    void clear();
    void append(const ResultColumns& columns, const unsigned char* message);
    std::size_t size() const { return rowStarts_.size(); }

    // Views of the fields of one row; valid until the next append or clear.
    void decode(const ResultColumns& columns, std::size_t row, std::vector<FieldValue>& fields) const;

private:
    std::vector<unsigned char> bytes_;
    std::vector<std::size_t> rowStarts_;
};

}  // namespace firebird
