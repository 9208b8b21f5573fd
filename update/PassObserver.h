#pragma once
// What the update pass tells its caller while it runs, and what it asks. The
// window turns these into its label, progress bar and event handling; a
// benchmark or a test can watch or ignore them.
#include <cstdint>
#include <string>

namespace update {

enum class PassPhase {
    Reading,  // the tables are read and priced; no row is taken
    Writing,  // the new prices are written; rows are held until the end
};

class PassObserver {
public:
    virtual ~PassObserver() = default;
    // Each phase walks the three tables in turn (tableStarted, rowDone ...).
    virtual void phaseStarted(PassPhase) {}
    // A table's walk begins: progress back to 0, the table's name shown.
    virtual void tableStarted(const std::string& tableName) = 0;
    // The walked table's rows (read: selected; written: to change); only
    // called when there is at least one.
    virtual void rowCountKnown(std::int64_t rows) = 0;
    // After every row read (matched or not), and every row written: one step
    // of progress, time to breathe.
    virtual void rowDone() = 0;
    // Polled after every row read and every row handed to the writer (whose
    // blocks run a few thousand rows at most); true stops the pass, which
    // then changes nothing.
    virtual bool stopRequested() { return false; }
};

} // namespace update
