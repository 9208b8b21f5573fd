#pragma once
// What the update pass tells its caller while it runs, and what it asks. The
// window turns these into its label, progress bar and event handling; a
// benchmark or a test can watch or ignore them.
#include <cstdint>
#include <string>

namespace update {

class PassObserver {
public:
    virtual ~PassObserver() = default;
    // A table's walk begins: progress back to 0, the table's name shown.
    virtual void tableStarted(const std::string& tableName) = 0;
    // The walked table's selected rows; only called when there is at least one.
    virtual void rowCountKnown(std::int64_t rows) = 0;
    // After every row, matched or not: one step of progress, time to breathe.
    virtual void rowDone() = 0;
    // The tax code to match, asked anew for every row (empty: none chosen).
    virtual std::string chosenTaxCode() = 0;
    // Polled after every row; true stops the pass, which then changes nothing.
    virtual bool stopRequested() { return false; }
};

} // namespace update
