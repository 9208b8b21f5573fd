/*
 * Keeps one Line of state per store and shows it on stderr, either as a block redrawn in place or
 * as separate timestamped lines. Status, table and outcome change under mutex_, which is let go
 * before redraw or plainLine takes it again; the count of finished rows is atomic and bypasses the
 * lock. Once close has set closed_, neither path writes any more, so other output can follow.
 * StoreProgress forwards a pass's events here and answers its stop question from the interrupt
 * flag.
 */
#include "cli/Progress.h"

#include <algorithm>
#include <cstdio>

#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "cli/Terminal.h"
#include "journal/Journal.h"

namespace cli {
namespace {

constexpr std::int64_t kRedrawEveryNs = 100'000'000;  // ~10 drawings a second
constexpr int kBarWidth = 24;
constexpr std::size_t kLongestName = 40;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ProgressBoard::ProgressBoard(const std::vector<std::string>& storeNames, bool live) : live_(live)
{
    // Each Line sits behind a unique_ptr because its atomic member makes it neither copyable nor
    // movable. The vector keeps its size after this loop, which lets rowDone index it without the
    // lock.
    for (const std::string& name : storeNames) {
        auto line = std::make_unique<Line>();
        line->name = terminalText(name);
        line->text = "waiting";
        nameWidth_ = std::max(nameWidth_, std::min(line->name.size(), kLongestName));
        lines_.push_back(std::move(line));
    }
    // More lines than the screen holds cannot be redrawn in place.
    if (live_ && static_cast<int>(lines_.size()) >= terminalSize().rows) live_ = false;
    // Every line ends in a newline, so the cursor needs a row of its own below the board: 24
    // stores on 24 rows would already scroll, and live_ has been turned off for them.
    if (live_) redraw(true);
}

ProgressBoard::~ProgressBoard() { close(); }

void ProgressBoard::status(std::size_t store, const std::string& text)
{
    {
        // The lock ends with this block because redraw and plainLine lock the same mutex_, which
        // is not recursive: calling them while holding it would deadlock.
        std::lock_guard lock(mutex_);
        lines_[store]->text = text;
    }
    if (live_) redraw(true);
    else plainLine(store, text);
}

void ProgressBoard::tableStarted(std::size_t store, const std::string& table)
{
    {
        std::lock_guard lock(mutex_);
        Line& line = *lines_[store];
        line.table = table;
        line.text.clear();
        line.rows = 0;
        line.done = 0;
    }
    if (live_) redraw(true);
    else plainLine(store, table);
}

void ProgressBoard::rowCountKnown(std::size_t store, std::int64_t rows)
{
    std::lock_guard lock(mutex_);
    lines_[store]->rows = rows;
}

void ProgressBoard::rowDone(std::size_t store)
{
    lines_[store]->done.fetch_add(1, std::memory_order_relaxed);
    if (live_) redraw(false);
}

void ProgressBoard::finished(std::size_t store, const std::string& outcome)
{
    {
        std::lock_guard lock(mutex_);
        lines_[store]->text = outcome;
    }
    if (live_) redraw(true);
    else plainLine(store, outcome);
}

void ProgressBoard::close()
{
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (live_) drawLocked();
    closed_ = true;
}

void ProgressBoard::redraw(bool force)
{
    const std::int64_t now = nowNs();
    if (!force && now - lastDraw_.load(std::memory_order_relaxed) < kRedrawEveryNs) return;
    // A forced drawing waits for the mutex because it shows a change of state; an unforced one is
    // dropped, as a later drawing shows the newer count anyway.
    std::unique_lock lock(mutex_, std::defer_lock);
    if (force) lock.lock();
    else if (!lock.try_lock()) return;  // another store is drawing right now
    lastDraw_.store(now, std::memory_order_relaxed);
    if (!closed_) drawLocked();
}

void ProgressBoard::drawLocked()
{
    const std::size_t columns = static_cast<std::size_t>(std::max(terminalSize().columns, 20));
    std::string frame;
    // Back to the board's first line, then every line cleared and rewritten.
    if (drawn_) frame += "\x1b[" + std::to_string(lines_.size()) + "A";
    for (const auto& line : lines_) {
        std::string text = lineText(*line);
        if (text.size() >= columns) text.resize(columns - 1);  // a wrapped line would break the redraw
        frame += "\r\x1b[2K" + text + "\n";
    }
    std::fwrite(frame.data(), 1, frame.size(), stderr);
    std::fflush(stderr);
    drawn_ = true;
}

std::string ProgressBoard::lineText(const Line& line) const
{
    // A name of 45 characters with nameWidth_ 40 keeps its end: substr(45 - 40 + 3) leaves 37
    // characters after the three dots.
    std::string name = line.name.size() > nameWidth_ ? "..." + line.name.substr(line.name.size() - nameWidth_ + 3)
                                                     : line.name;
    name.resize(nameWidth_, ' ');
    if (!line.text.empty()) return name + "  " + terminalText(oneLine(line.text));

    const std::int64_t done = line.done.load(std::memory_order_relaxed);
    std::string table = line.table;
    table.resize(std::max<std::size_t>(table.size(), 24), ' ');  // "MAS_SCAN_PLU, new prices"
    if (line.rows == 0) return name + "  " + table;  // no row count yet (or an empty table)
    // With 100 of 300 rows done this gives 33 percent, and 33 * 24 / 100 makes 7 marks and 17
    // dots. The cap at 100 keeps the number of dots from going negative when more rows are done
    // than were counted.
    const std::int64_t percent = std::min<std::int64_t>(100, done * 100 / line.rows);
    const int filled = static_cast<int>(percent * kBarWidth / 100);
    char figures[64];
    std::snprintf(figures, sizeof figures, " %3lld%%  %lld/%lld", static_cast<long long>(percent),
                  static_cast<long long>(done), static_cast<long long>(line.rows));
    return name + "  " + table + " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]" +
           figures;
}

void ProgressBoard::plainLine(std::size_t store, const std::string& text)
{
    std::lock_guard lock(mutex_);
    if (closed_) return;  // a store abandoned while connecting says nothing after the table
    // Each line says when, so that a log of the night reads on its own.
    std::fprintf(stderr, "%s %s: %s\n", journal::journalTimeNow().c_str(), lines_[store]->name.c_str(),
                 terminalText(oneLine(text)).c_str());
    std::fflush(stderr);
}

bool StoreProgress::stopRequested() { return interrupted(); }

}  // namespace cli
