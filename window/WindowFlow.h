#pragma once
// Everything the window does, whatever draws it: reading the settings into
// the entries, "Execute" (confirmation, validation, saving, connecting, the
// repeat guard, the pass with its progress, every message), "Save Setting",
// the folder browser, "Undo…" and "Close", also during a pass. It talks to
// the screen only through a WindowView; a face forwards each click to the
// handler of the same name and asks closeRequested() before its window closes.
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "journal/Journal.h"
#include "journal/RepeatGuard.h"
#include "settings/Settings.h"
#include "update/UpdatePass.h"
#include "window/EntryText.h"
#include "window/WindowView.h"

#include <filesystem>
#include <string>

namespace window {

class WindowFlow {
public:
    // settingsFolder: the folder of "Update.ini" and of the journal folder,
    // as path bytes (see WindowView.h). Nothing is read before formCreate().
    WindowFlow(WindowView& view, std::string settingsFolder);
    ~WindowFlow();
    WindowFlow(const WindowFlow&) = delete;
    WindowFlow& operator=(const WindowFlow&) = delete;

    // The window has its controls: fill them from Update.ini (or the defaults).
    void formCreate();
    void btnExecuteClick();
    void Button1Click();  // "Save Setting"
    void btnBrowseClick();
    // "Close": closes the window, or during a pass stops it and closes the
    // window once it has rolled back.
    void btnCloseClick();
    // "Undo…": the undo dialog with this database's journals; the one
    // chosen is reverted, after one question, as `update-selling-price
    // revert` reverts it, the bar and label showing it. Close stops it.
    void btnUndoClick();
    // The title bar's close box: true when the window may close now. During
    // a pass the answer is false; the pass is stopped and the window closed
    // (through WindowView::closeWindow) once it has rolled back.
    bool closeRequested();

    // The six checks on the entries as they stand, each failure in its box.
    bool validate();
    // True from a confirmed "Execute" (or undo) until its pass has ended.
    bool passRunning() const { return passRunning_; }
    const std::string& iniFileName() const { return iniFileName_; }

    firebird::DatabaseSession dbVuraDezter;
    firebird::Query qryUpdate{dbVuraDezter};
    firebird::Query qryTemp{dbVuraDezter};
    // The rounding step of the pass.
    const double RoundValue = 0.05;

private:
    settings::Entries entriesShown() const;
    bool validate(const settings::Entries& entries);
    void executeUpdate();
    // Connects to the database file, the login from Update.ini; false when
    // it failed, after saying why.
    bool connectTo(const std::string& database, settings::DatabaseLogin& login);
    void undo();
    void runPass(const std::string& database, const std::string& userName, const settings::Entries& entries);
    journal::JournalInfo journalHeader(const std::string& database, const std::string& userName,
                                       const pricing::RateChange& change);
    bool repeatConfirmed(const journal::GuardFinding& found);
    void lockEntries(bool locked);
    void resetAfterPass();
    void closeNow();
    // Runs a handler body; a failure it raises is shown in the failure box
    // and never crosses the toolkit's event loop.
    template <typename Body> void guarded(Body&& body);

    WindowView& view_;
    std::filesystem::path settingsFolder_;
    std::string iniFileName_;
    // The bytes each edit box was filled from, so an untouched entry is
    // saved, checked and connected with exactly those bytes.
    EntryText dbPathEntry_;
    EntryText oldRateEntry_;
    EntryText newRateEntry_;
    int barMaximum_ = 100;
    bool passRunning_ = false;
    bool stopRequested_ = false;
    bool closeAfterPass_ = false;
};

} // namespace window
