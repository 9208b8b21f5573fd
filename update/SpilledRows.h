#pragma once
// Rows of one table that a pass keeps between two of its steps, on disk so
// that its memory does not grow with the store: the rows it read, until they
// are priced; its plan, from its read to its writing. Appended
// in one order and read back in the same, as often as needed. The file lives
// in the system's temporary folder and loses its name as soon as it is made,
// so a pass that dies leaves nothing behind. One file holds one kind of row.
#include <cstdint>
#include <string>

#include "platform/File.h"
#include "update/Plan.h"
#include "update/RowPricing.h"

namespace update {

class SpilledRows {
public:
    // Throws platform::SystemError when no temporary file can be made.
    SpilledRows();
    SpilledRows(const SpilledRows&) = delete;
    SpilledRows& operator=(const SpilledRows&) = delete;

    void add(const PlannedRow& row);
    void add(const ItemRow& row);
    std::uint64_t rows() const { return rows_; }
    // The rows from the first on, once every row is added; again from the
    // first when called again.
    void startReading();
    // The planned row; its `table` is left as it is (one file holds one table).
    bool next(PlannedRow& row);
    bool next(ItemRow& row);

private:
    void putText(const std::string& text);
    void putPrice(const StoredPrice& price);
    void added();
    bool nextRow();
    void take(char* into, std::size_t bytes);
    void getText(std::string& text);
    StoredPrice getPrice();

    platform::File file_;
    std::string buffer_;
    std::uint64_t rows_ = 0;
    bool reading_ = false;
    std::uint64_t readAt_ = 0;  // where the next read from the file begins
    std::size_t used_ = 0;      // bytes of buffer_ already read back
    std::uint64_t left_ = 0;    // rows not yet read back
};

}  // namespace update
