#pragma once
// The seal of a journal: a SHA-256 digest, recorded before the commit, of
// everything a revert relies on: every row's values and the records that
// define the change and the database (sealedRecords(), JournalRecords.h).
// It is taken over a canonical form, so a journal saved again by a
// spreadsheet (CR LF or LF, a byte-order mark, other quoting, "7.90" for
// "7.9", "1E-05" for "0.00001") still matches, while any other change to a
// code, a price or a sealed record does not. It guards against accidents
// and edits, not against someone who writes a new digest too.
//
// From format 3 on the rows are those of the plan as they ended: a row
// repriced with the prices it changed from and to, and each row that did not
// change (found changed, left alone) as its "#row_..." record says, so that an
// edited record is refused too.
//
// Checkpoints (the rows' digest after every `every` rows, `every` doubled as
// needed to keep at most kMaxCheckpoints of them, and after the last row)
// and a digest per sealed record tell where a journal differs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "journal/Journal.h"
#include "journal/Sha256.h"

namespace journal {

inline constexpr std::size_t kMaxCheckpoints = 64;

// The same text for every spelling of one decimal number: "7.90", "7.9",
// "+7.9", "0.79e1" -> "79e-1". Text that is no number comes back marked as such.
std::string canonicalNumber(std::string_view text);

class RowsSeal {
public:
    void add(std::string_view table, std::string_view menuCode, std::string_view code, std::string_view before,
             std::string_view after);
    // A planned row that did not change: its record's tag, key and the price it held.
    void addUnchanged(std::string_view tag, std::string_view table, std::string_view menuCode, std::string_view code,
                      std::string_view held);
    // The rows (changed or not) taken in so far.
    std::uint64_t rows() const { return rows_; }
    // The digest of the rows so far (16 hex digits for a checkpoint, 64 whole).
    std::string digest() const { return digest_.hex(); }
    static std::string checkpointOf(const std::string& digest) { return digest.substr(0, 16); }

    // The seal of the whole journal: these rows and `info`'s sealed records.
    SealRecords seal(const JournalInfo& info) const;

private:
    void added();

    Sha256 digest_;
    std::uint64_t rows_ = 0;
    std::uint64_t every_ = 1;
    std::vector<std::string> checkpoints_;
};

// "#digest", "#digest_rows" and "#digest_records" for a seal.
std::string sealRecords(const SealRecords& seal);

// Follows the rows of a journal as they are read and says where they stop
// matching its seal.
class SealCheck {
public:
    explicit SealCheck(const JournalInfo& journal) : journal_(journal) {}
    // After each row (the reader's seal has taken it in): why the rows up to
    // here differ from the seal, naming their lines; empty while they match.
    // `record`: the line is a "#row_..." record's, after the plan.
    std::string afterRow(const RowsSeal& read, std::uint64_t line, bool record = false);
    // After the last row: why the journal differs; empty when it matches.
    std::string atEnd(const RowsSeal& read) const;

private:
    // The lines of the rows (and of the records) since the last checkpoint.
    struct Lines {
        std::uint64_t first = 0, last = 0;
        void add(std::uint64_t line);
    };
    std::string placesText() const;

    const JournalInfo& journal_;
    Lines rows_, records_;
    Lines lastRows_, lastRecords_;  // those of the latest row, for a mismatch at the end
};

}  // namespace journal
