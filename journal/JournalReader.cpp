#include "journal/JournalReader.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "journal/JournalRecords.h"

namespace journal {
namespace {

constexpr std::size_t kTailBlock = 16 * 1024;
// A trailer is a few hundred bytes; one this far from the end is no trailer
// the program wrote, and the journal is read whole instead.
constexpr std::uint64_t kMaxTrailerBytes = 1 << 20;
constexpr std::string_view kTag = kTrailerTag;

std::string reading(const std::filesystem::path& file) { return "Unable to read the journal " + files::bytesOf(file); }

files::Handle openJournal(const std::filesystem::path& file)
{
    return files::Handle(
        files::orJournalError(reading(file), [&] { return platform::File::openToRead(files::bytesOf(file)); }));
}

std::uint64_t sizeOf(const files::Handle& handle, const std::filesystem::path& file)
{
    return files::orJournalError(reading(file), [&] { return handle.file().size(); });
}

std::size_t readAt(const files::Handle& handle, const std::filesystem::path& file, std::uint64_t offset, char* into,
                   std::size_t size)
{
    return files::orJournalError(reading(file), [&] { return handle.file().readAt(offset, into, size); });
}

bool isBlank(const std::vector<std::string>& fields) { return fields.size() == 1 && fields[0].empty(); }
bool isRecord(const std::vector<std::string>& fields) { return !fields[0].empty() && fields[0][0] == '#'; }

// The header row read with the separator: true when it is the journal's.
bool headerReads(std::string_view start, char separator)
{
    try {
        CsvReader reader(start, separator);
        const auto fields = reader.next();
        return fields && *fields == journalHeader();
    } catch (const CsvError&) {
        return false;
    }
}

// Where the last "#journal" of the file begins, searched from the end a
// block at a time; nullopt when the file holds none.
std::optional<std::uint64_t> lastTag(const files::Handle& handle, std::uint64_t size, const std::filesystem::path& file)
{
    std::string block;
    for (std::uint64_t end = size; end > 0;) {
        const std::uint64_t start = end > kTailBlock ? end - kTailBlock : 0;
        // A tag cut by the block's end is found whole: read a little past it.
        const std::uint64_t upTo = std::min<std::uint64_t>(size, end + kTag.size() - 1);
        block.resize(upTo - start);
        if (readAt(handle, file, start, block.data(), block.size()) != block.size())
            throw JournalError(reading(file) + ": it became shorter while it was read");
        if (const std::size_t at = block.rfind(kTag); at != std::string::npos) return start + at;
        end = start;
    }
    return std::nullopt;
}

// The format the journal's rows are written in, from its last "#journal"
// record; a journal without one yet is being written in today's.
int rowsFormat(const files::Handle& handle, const std::filesystem::path& file, char separator)
{
    const std::uint64_t size = sizeOf(handle, file);
    const std::optional<std::uint64_t> tag = lastTag(handle, size, file);
    if (!tag) return kJournalFormat;
    std::string line(64, '\0');
    line.resize(readAt(handle, file, *tag, line.data(), line.size()));
    CsvReader reader(line, separator);
    const auto fields = reader.next();
    if (!fields || fields->size() < 3) return kJournalFormat;
    try {
        return std::stoi((*fields)[2]);
    } catch (...) {
        return kJournalFormat;
    }
}

// The records from `from` to the end, when they are the trailer the program
// wrote: every record a "#" record, the first "#journal", no quote left open.
bool readTrailer(const files::Handle& handle, const std::filesystem::path& file, std::uint64_t from, std::uint64_t size,
                 JournalInfo& info)
{
    if (size - from > kMaxTrailerBytes) return false;
    std::string tail(size - from, '\0');
    if (readAt(handle, file, from, tail.data(), tail.size()) != tail.size()) return false;
    CsvReader reader(tail, info.separator);
    JournalInfo read = info;
    bool first = true;
    while (auto fields = reader.next()) {
        if (isBlank(*fields)) continue;
        if (!isRecord(*fields) || (first && (*fields)[0] != kTag)) return false;
        first = false;
        applyRecord(read, *fields);
    }
    if (first) return false;
    read.trailerAt = from;
    info = std::move(read);
    return true;
}

enum class Trailer { None, Read, NotAsWritten };

// The trailer into `info` (its file and separator set), read from the end.
Trailer trailerFromEnd(const files::Handle& handle, const std::filesystem::path& file, JournalInfo& info)
{
    const std::uint64_t size = sizeOf(handle, file);
    const std::optional<std::uint64_t> tag = lastTag(handle, size, file);
    if (!tag) return Trailer::None;  // no trailer yet: the pass never reached its commit
    // The tag starts a line, maybe quoted by a spreadsheet.
    std::uint64_t lineStart = *tag;
    char before[2] = {};
    if (lineStart >= 1 && readAt(handle, file, lineStart - 1, before, 1) == 1 && before[0] == '"') --lineStart;
    const bool startsLine = lineStart >= 1 && readAt(handle, file, lineStart - 1, before, 1) == 1 && before[0] == '\n';
    return startsLine && readTrailer(handle, file, lineStart, size, info) ? Trailer::Read : Trailer::NotAsWritten;
}

// The slow way, for a journal whose end is not as the program wrote it:
// every record read, the rows passed over.
void scanWhole(const std::filesystem::path& file, JournalInfo& info)
{
    JournalRows rows(file);
    JournalRow row;
    while (rows.next(row)) {
    }
    const std::filesystem::path name = info.file;
    info = rows.records();
    info.file = name;
}

}  // namespace

CsvStream csvStreamOf(const files::Handle& file, const std::filesystem::path& name, std::size_t blockBytes,
                      char separator)
{
    return CsvStream(
        [&file, name, offset = std::uint64_t{0}](char* into, std::size_t size) mutable {
            const std::size_t got = readAt(file, name, offset, into, size);
            offset += got;
            return got;
        },
        CsvStream::kMaxRecordBytes, blockBytes, separator);
}

char journalSeparator(const files::Handle& file, const std::filesystem::path& name)
{
    // The header row is a few dozen bytes, however it is quoted.
    std::string start(512, '\0');
    start.resize(readAt(file, name, 0, start.data(), start.size()));
    for (const char separator : {',', ';'})
        if (headerReads(start, separator)) return separator;
    throw JournalError(files::bytesOf(name) + " is not a price journal");
}

JournalInfo readJournalInfo(const std::filesystem::path& file)
{
    const files::Handle handle = openJournal(file);
    JournalInfo info;
    info.file = file;
    info.separator = journalSeparator(handle, file);
    if (trailerFromEnd(handle, file, info) == Trailer::NotAsWritten) scanWhole(file, info);
    return info;
}

Journal readJournal(const std::filesystem::path& file)
{
    Journal journal;
    JournalRows rows(file);
    JournalRow row;
    while (rows.next(row)) journal.rows.push_back(row);
    journal.info = rows.records();
    journal.info.file = file;
    return journal;
}

JournalRows::JournalRows(const std::filesystem::path& file)
    : file_(file), handle_(openJournal(file)), separator_(journalSeparator(handle_, file))
{
    format_ = rowsFormat(handle_, file_, separator_);
    stream_ = std::make_unique<CsvStream>(csvStreamOf(handle_, file_, 64 * 1024, separator_));
    try {
        stream_->next(fields_);  // the header row, as journalSeparator() read it
        if (format_ >= kPlanFormat) {
            // Where the trailer says every row ended as planned, there is no second cursor to move.
            JournalInfo trailer;
            trailer.separator = separator_;
            readsDeviations_ = trailerFromEnd(handle_, file_, trailer) != Trailer::Read || trailer.deviated();
        }
        if (readsDeviations_) {
            deviations_ = std::make_unique<CsvStream>(csvStreamOf(handle_, file_, 64 * 1024, separator_));
            deviations_->next(deviationFields_);
            nextDeviation();
        }
    } catch (const CsvError& e) {
        throw JournalError(files::bytesOf(file_) + ": " + e.what());
    }
    records_.file = file_;
    records_.separator = separator_;
}

void JournalRows::followSeal(const JournalInfo& journal) { check_ = std::make_unique<SealCheck>(journal); }

std::string JournalRows::sealMismatch() const
{
    if (!check_ || !mismatch_.empty()) return mismatch_;
    return check_->atEnd(seal_);
}

void JournalRows::checkSeal(std::uint64_t line, bool record)
{
    if (check_ && mismatch_.empty()) mismatch_ = check_->afterRow(seal_, line, record);
}

bool JournalRows::next(JournalRow& row)
{
    try {
        while (nextPlanned(row)) {
            if (!pending_ || pending_->table != row.table || pending_->menuCode != row.menuCode ||
                pending_->code != row.code) {
                seal_.add(row.table, row.menuCode, row.code, row.before, row.after);
                checkSeal(row.line, false);
                return true;
            }
            Deviation deviation = std::move(*pending_);
            nextDeviation();
            if (deviation.outcome == update::RowOutcome::Repriced) {
                row.before = std::move(deviation.before);
                row.after = std::move(deviation.after);
                row.line = deviation.line;
                seal_.add(row.table, row.menuCode, row.code, row.before, row.after);
                checkSeal(row.line, true);
                return true;
            }
            seal_.addUnchanged(deviationTag(deviation.outcome), row.table, row.menuCode, row.code, deviation.before);
            checkSeal(deviation.line, true);
        }
    } catch (const CsvError& e) {
        throw JournalError(files::bytesOf(file_) + ": " + e.what());
    }
    if (pending_)
        throw JournalError(files::bytesOf(file_) + ", line " + std::to_string(pending_->line) + ": the record " +
                           deviationTag(pending_->outcome) + " of " + pending_->table + " " + pending_->menuCode +
                           " / " + pending_->code +
                           " names no planned row (such records follow the plan, in its order)");
    return false;
}

bool JournalRows::nextPlanned(JournalRow& row)
{
    while (stream_->next(fields_)) {
        if (isBlank(fields_)) continue;
        if (isRecord(fields_)) {
            if (records_.trailerAt == 0) records_.trailerAt = stream_->offset();
            if (format_ >= kPlanFormat && deviationNamed(fields_[0])) {
                // Followed by the second cursor; one the trailer does not announce was added since.
                if (!readsDeviations_)
                    throw JournalError(files::bytesOf(file_) + ", line " + std::to_string(stream_->line()) +
                                       ": a record " + fields_[0] +
                                       " where the journal's counts say every planned row ended as planned");
                continue;
            }
            applyRecord(records_, fields_);
            continue;
        }
        if (fields_.size() != kRowFields)
            throw JournalError(files::bytesOf(file_) + ", line " + std::to_string(stream_->line()) +
                               ": a damaged record of " + std::to_string(fields_.size()) + " fields, not " +
                               std::to_string(kRowFields));
        readRowCells(fields_, format_, separator_);
        row.table.swap(fields_[0]);
        row.menuCode.swap(fields_[1]);
        row.code.swap(fields_[2]);
        row.before.swap(fields_[3]);
        row.after.swap(fields_[4]);
        row.line = stream_->line();
        return true;
    }
    return false;
}

void JournalRows::nextDeviation()
{
    pending_.reset();
    if (!deviations_) return;
    while (deviations_->next(deviationFields_)) {
        if (isBlank(deviationFields_) || !isRecord(deviationFields_)) continue;
        if (deviationFields_[0] == kTag) break;  // the trailer: the records come before it
        if (!deviationNamed(deviationFields_[0])) continue;
        const std::uint64_t line = deviations_->line();
        const std::size_t fields = deviationFields_.size();
        pending_ = deviationOf(deviationFields_, format_, separator_);
        if (!pending_)
            throw JournalError(files::bytesOf(file_) + ", line " + std::to_string(line) + ": a damaged record of " +
                               std::to_string(fields) + " fields");
        pending_->line = line;
        return;
    }
    deviations_.reset();
}

std::vector<JournalRow> sampleRows(const JournalInfo& info, std::size_t count)
{
    std::vector<JournalRow> sample;
    if (count == 0) return sample;
    const std::int64_t listed = info.listedTotal();
    constexpr std::uint64_t kReadWholeBytes = 256 * 1024;
    // Rows that did not end as planned are known only as the plan is read with its records.
    const bool deviated = info.format >= kPlanFormat && info.deviated();
    if (deviated || listed <= static_cast<std::int64_t>(4 * count) || info.trailerAt <= kReadWholeBytes) {
        // Every k-th row, k chosen from the journal's own counts.
        const auto wanted = static_cast<std::int64_t>(count);
        const std::int64_t step = std::max<std::int64_t>(1, (listed + wanted - 1) / wanted);
        JournalRows rows(info.file);
        JournalRow row;
        for (std::int64_t i = 0; rows.next(row) && sample.size() < count; ++i)
            if (i % step == 0) sample.push_back(row);
        return sample;
    }
    // Large: a row at each of `count` places, found from the line start after each.
    const files::Handle handle = openJournal(info.file);
    constexpr std::size_t kWindow = 8 * 1024;
    std::string window(kWindow, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t at = info.trailerAt * i / count;
        const std::size_t got = readAt(handle, info.file, at, window.data(), kWindow);
        if (got == 0) break;
        const std::string_view bytes(window.data(), static_cast<std::size_t>(got));
        const std::size_t lineEnd = bytes.find('\n');
        if (lineEnd == std::string_view::npos) continue;
        CsvReader reader(bytes.substr(lineEnd + 1), info.separator);
        auto fields = reader.next();
        // A record cut by the window's end has nothing after it.
        const bool whole = fields && reader.next().has_value();
        if (!whole || fields->size() != kRowFields || !update::priceTableNamed((*fields)[0]))
            continue;  // no whole row there: the trailer, or a row longer than the window
        readRowCells(*fields, info.format, info.separator);
        JournalRow row{(*fields)[0], (*fields)[1], (*fields)[2], (*fields)[3], (*fields)[4], 0};
        const bool seen = std::any_of(sample.begin(), sample.end(), [&](const JournalRow& other) {
            return other.table == row.table && other.menuCode == row.menuCode && other.code == row.code;
        });
        if (!seen) sample.push_back(std::move(row));
    }
    return sample;
}

}  // namespace journal
