#pragma once
// Reading journals of any size in the same memory: the rows one by one, a
// block of the file at a time (readJournalInfo() in Journal.h reads only the
// records after them). A byte-order mark and CR LF line ends read as if absent.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "journal/Csv.h"
#include "journal/FileAccess.h"
#include "journal/Journal.h"
#include "journal/JournalRecords.h"
#include "journal/JournalSeal.h"

namespace journal {

// A CSV stream over a file from its start, read `blockBytes` at a time; the
// file must stay open while it is read.
CsvStream csvStreamOf(const files::Handle& file, const std::filesystem::path& name,
                      std::size_t blockBytes = 64 * 1024, char separator = ',');

// The separator of a journal, from its header row: ',' as the program writes
// it, ';' where a spreadsheet whose locale writes decimal commas saved it.
// Throws JournalError when the header is neither: the file is no journal.
char journalSeparator(const files::Handle& file, const std::filesystem::path& name);

class JournalRows {
public:
    // Opens the journal and reads its header row; throws JournalError when it
    // cannot be read or is no journal.
    explicit JournalRows(const std::filesystem::path& file);

    // The next price the journal's pass changed; false after the last.
    // Records beginning with "#" are passed over. From format 3 on these are
    // the plan's rows as they ended (Journal.h): a second cursor over the
    // file follows the "#row_..." records after the plan in step with it, so
    // memory stays flat. Throws JournalError for a damaged record, or one of
    // those records that names no planned row in the plan's order, naming its line.
    bool next(JournalRow& row);

    // The "#" records passed over so far, read into an info (the whole
    // trailer once next() returned false).
    const JournalInfo& records() const { return records_; }
    // The seal of the rows read so far (JournalSeal.h): equal for two reads
    // of the same rows, whatever was added after them.
    const RowsSeal& seal() const { return seal_; }
    std::string rowsDigest() const { return seal_.digest(); }

    // Checks the rows against `journal`'s seal (SealCheck) as they are read,
    // the planned rows that did not change among them; `journal` must
    // outlive the reading.
    void followSeal(const JournalInfo& journal);
    // After the last row: why the rows differ from the seal, naming the
    // first lines that do; empty when they match.
    std::string sealMismatch() const;

private:
    bool nextPlanned(JournalRow& row);
    // The next "#row_..." record into pending_; none after the last.
    void nextDeviation();
    void checkSeal(std::uint64_t line, bool record);

    std::filesystem::path file_;
    files::Handle handle_;
    std::unique_ptr<CsvStream> stream_;
    std::vector<std::string> fields_;
    int format_;
    char separator_;
    JournalInfo records_;
    RowsSeal seal_;
    bool readsDeviations_ = false;  // format 3 with "#row_..." records, or no trailer to tell
    std::unique_ptr<CsvStream> deviations_;
    std::vector<std::string> deviationFields_;
    std::optional<Deviation> pending_;
    std::unique_ptr<SealCheck> check_;
    std::string mismatch_;
};

// About `count` rows spread evenly over the whole journal, for a look at the
// database; small journals are read whole, large ones at `count` places.
std::vector<JournalRow> sampleRows(const JournalInfo& info, std::size_t count);

}  // namespace journal
