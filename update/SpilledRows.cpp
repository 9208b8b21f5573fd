/*
 * Keeps rows in a temporary file instead of in memory and gives them back in the order added. One
 * buffer serves both directions: add fills it and writes it out in blocks, and after startReading,
 * take refills it from the file. So all adding must be done before the first startReading, and
 * that call must come before next. Records carry no type mark: rows must be read as the type they
 * were added as, field for field.
 */
#include "update/SpilledRows.h"

#include <bit>
#include <cstring>
#include <filesystem>

#include "platform/RandomName.h"
#include "platform/SystemError.h"

namespace update {
namespace {

// Bytes gathered before each write to the file and read back at a time.
constexpr std::size_t kBlockBytes = 256 * 1024;

std::string pathBytes(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

platform::File temporaryFile()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (;;) {
        const std::string name = pathBytes(folder / ("update-rows-" + platform::randomName(12) + ".tmp"));
        // Made here and nowhere else: then opened to read it back too.
        std::optional<platform::File> made = platform::File::createNew(name);
        if (!made) continue;
        platform::File file = platform::File::openOrCreate(name);
        made->close();
        // The name goes while `file` stays open, so nothing later has to delete it.
        platform::removeFile(name);
        return file;
    }
}

// Raw bytes in the machine's own order, as wide as the type given: the reading side must take the
// same width.
template <typename Number>
void putNumber(std::string& into, Number value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    into.append(bytes, sizeof value);
}

}  // namespace

SpilledRows::SpilledRows() : file_(temporaryFile()) { buffer_.reserve(kBlockBytes); }

void SpilledRows::putText(const std::string& text)
{
    putNumber(buffer_, static_cast<std::uint32_t>(text.size()));
    buffer_ += text;
}

void SpilledRows::putPrice(const StoredPrice& price)
{
    putNumber(buffer_, static_cast<std::uint8_t>(price.kind()));
    putNumber(buffer_, static_cast<std::int32_t>(price.scale()));
    putNumber(buffer_, price.digits());
}

void SpilledRows::added()
{
    ++rows_;
    // Checked after a whole row, so a block may run over: 262100 bytes gathered and a row of 80
    // are written as 262180.
    if (buffer_.size() >= kBlockBytes) {
        file_.write(buffer_);
        buffer_.clear();
    }
}

void SpilledRows::add(const PlannedRow& row)
{
    putText(row.menuCode);
    putText(row.code);
    putPrice(row.guard);
    putPrice(row.stored);
    added();
}

void SpilledRows::add(const ItemRow& row)
{
    putText(row.menuCode);
    putText(row.code);
    putPrice(row.price);
    putText(row.program);
    putText(row.department);
    added();
}

void SpilledRows::startReading()
{
    // Only the first call has rows left to write; on a later one, which rewinds, the buffer holds
    // bytes read from the file.
    if (!reading_) {
        file_.write(buffer_);
        reading_ = true;
    }
    buffer_.clear();
    readAt_ = 0;
    used_ = 0;
    left_ = rows_;
}

void SpilledRows::take(char* into, std::size_t bytes)
{
    // A value may straddle two blocks: with 1 byte left of a 4-byte length, that byte is copied,
    // the buffer refilled, and the other 3 follow.
    while (bytes > 0) {
        if (used_ == buffer_.size()) {
            buffer_.resize(kBlockBytes);
            buffer_.resize(file_.readAt(readAt_, buffer_.data(), buffer_.size()));
            readAt_ += buffer_.size();
            used_ = 0;
            if (buffer_.empty()) throw platform::SystemError("The pass's temporary file of rows ended early");
        }
        const std::size_t part = std::min(bytes, buffer_.size() - used_);
        std::memcpy(into, buffer_.data() + used_, part);
        used_ += part;
        into += part;
        bytes -= part;
    }
}

void SpilledRows::getText(std::string& text)
{
    std::uint32_t size = 0;
    take(reinterpret_cast<char*>(&size), sizeof size);
    text.resize(size);
    take(text.data(), size);
}

StoredPrice SpilledRows::getPrice()
{
    std::uint8_t kind = 0;
    std::int32_t scale = 0;
    std::int64_t digits = 0;
    take(reinterpret_cast<char*>(&kind), sizeof kind);
    take(reinterpret_cast<char*>(&scale), sizeof scale);
    take(reinterpret_cast<char*>(&digits), sizeof digits);
    // Doubles and floats are rebuilt from their bit patterns, a float's being the low 32 bits. A
    // null has had its 13 bytes taken too, so the next field starts in the right place.
    switch (static_cast<StoredPrice::Kind>(kind)) {
    case StoredPrice::Kind::Double: return StoredPrice::ofDouble(std::bit_cast<double>(digits));
    case StoredPrice::Kind::Float: return StoredPrice::ofFloat(std::bit_cast<float>(static_cast<std::int32_t>(digits)));
    case StoredPrice::Kind::Scaled: return StoredPrice::ofScaled(digits, scale);
    case StoredPrice::Kind::Null: break;
    }
    return {};
}

bool SpilledRows::nextRow()
{
    // The count ends the reading, not the end of the file, which take treats as an error.
    if (left_ == 0) return false;
    --left_;
    return true;
}

bool SpilledRows::next(PlannedRow& row)
{
    if (!nextRow()) return false;
    getText(row.menuCode);
    getText(row.code);
    row.guard = getPrice();
    row.stored = getPrice();
    return true;
}

bool SpilledRows::next(ItemRow& row)
{
    if (!nextRow()) return false;
    getText(row.menuCode);
    getText(row.code);
    row.price = getPrice();
    getText(row.program);
    getText(row.department);
    return true;
}

}  // namespace update
