#pragma once
// Progress of the stores on stderr, one line per store. On a terminal the
// lines are redrawn in place (at most about ten times a second, so a fast
// pass is not slowed by its own display); otherwise each step of note is one
// plain line, for logs.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "update/PassObserver.h"

namespace cli {

class ProgressBoard {
public:
    ProgressBoard(const std::vector<std::string>& storeNames, bool live);
    ~ProgressBoard();
    ProgressBoard(const ProgressBoard&) = delete;
    ProgressBoard& operator=(const ProgressBoard&) = delete;

    // What a store is doing outside the walk: "connecting", ...
    void status(std::size_t store, const std::string& text);
    void tableStarted(std::size_t store, const std::string& table);
    void rowCountKnown(std::size_t store, std::int64_t rows);
    void rowDone(std::size_t store);
    void finished(std::size_t store, const std::string& outcome);
    // The last drawing; afterwards stderr is free for other messages.
    void close();

private:
    struct Line {
        std::string name;
        std::string table;
        std::string text;  // a status or the outcome, shown instead of a bar
        std::int64_t rows = 0;
        std::atomic<std::int64_t> done{0};
    };

    void redraw(bool force);
    void drawLocked();
    void plainLine(std::size_t store, const std::string& text);
    std::string lineText(const Line& line) const;

    std::vector<std::unique_ptr<Line>> lines_;
    std::size_t nameWidth_ = 0;
    bool live_;
    bool drawn_ = false;
    bool closed_ = false;
    std::mutex mutex_;
    std::atomic<std::int64_t> lastDraw_{0};  // steady clock, nanoseconds
};

// The pass's observer for one store: reports to the board and stops the
// pass on Ctrl-C.
class StoreProgress : public update::PassObserver {
public:
    StoreProgress(ProgressBoard& board, std::size_t store) : board_(board), store_(store) {}
    // Each table is walked twice, read and then given its new prices (by a
    // preview too, which rolls them back): the line says which.
    void phaseStarted(update::PassPhase phase) override { writing_ = phase == update::PassPhase::Writing; }
    void tableStarted(const std::string& tableName) override
    {
        board_.tableStarted(store_, tableName + (writing_ ? ", new prices" : ", reading"));
    }
    void rowCountKnown(std::int64_t rows) override { board_.rowCountKnown(store_, rows); }
    void rowDone() override { board_.rowDone(store_); }
    bool stopRequested() override;

private:
    ProgressBoard& board_;
    std::size_t store_;
    bool writing_ = false;
};

}  // namespace cli
