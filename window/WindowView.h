#pragma once
// The screen of the one window, as the window's flow (WindowFlow.h) sees it.
// A face (the Qt widget, the Win32 dialog, a test) draws the controls and
// boxes and hands the operator's clicks to the flow; it decides nothing.
//
// Texts are UTF-8 at this interface; a face converts them to its own form
// (UTF-16 on Windows). Paths the flow stores come back as the platform's
// path bytes (the file system's own bytes on POSIX, UTF-8 on Windows).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "journal/Undo.h"

namespace window {

// The three edit boxes.
enum class Entry { DbPath, OldRate, NewRate };

// Every control whose enabled state the flow sets.
enum class Control { DbPath, Browse, OldRate, NewRate, TaxCode, XjSeries, Execute, SaveSetting, Close, Undo };

enum class Answer { Yes, No, Closed };

class WindowView {
public:
    virtual ~WindowView() = default;

    // The edit boxes' texts, as shown.
    virtual std::string entryText(Entry entry) const = 0;
    virtual void setEntryText(Entry entry, const std::string& text) = 0;
    // The tax-code list's position: 0 for "1" ... 8 for "9"; -1 for none
    // (no item selected, no text shown).
    virtual int taxCodeIndex() const = 0;
    virtual void setTaxCodeIndex(int index) = 0;
    virtual bool xjSeries() const = 0;
    virtual void setXjSeries(bool checked) = 0;

    // Modal boxes, captioned with the program title unless a caption is given.
    // Text and "OK", no icon.
    virtual void information(const std::string& text) = 0;
    // Question icon, Yes and No, defaultButton (Yes or No) the default;
    // Escape answers No; closing the box through its title bar answers Closed.
    virtual Answer confirm(const std::string& caption, const std::string& text, Answer defaultButton) = 0;
    // A question whose safe answer is No: No is the default, Escape and the
    // title bar answer No.
    virtual Answer question(const std::string& text) = 0;
    // A failure that ended a handler: stop icon, "OK". Shown as given.
    virtual void failure(const std::string& text) = 0;
    // The folder browser with this instruction; the chosen folder as the
    // platform names it (path bytes), or nullopt when cancelled.
    virtual std::optional<std::string> chooseFolder(const std::string& instruction) = 0;

    // The undo dialog ("Undo…"), modal: lists the journals, newest first, a
    // row each (when, change, prices, outcome, program, host); its "Undo"
    // button is enabled only while an undoable entry is selected. The index
    // of the entry chosen with "Undo", or nullopt when the dialog was closed.
    virtual std::optional<std::size_t> chooseJournalToUndo(const std::vector<journal::UndoEntry>& journals) = 0;

    // The progress bar, 0 to maximum (maximum at least 1).
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgress(int position) = 0;
    // The label under the bar: the table being worked on, or empty.
    virtual void setTableLabel(const std::string& text) = 0;
    virtual void setEnabled(Control control, bool enabled) = 0;
    // While a pass (or an undo) runs, no key may press a button: "Close"
    // stays enabled for the mouse, and one stray Return or Space on it would
    // stop the pass. Parked, the keyboard focus is on the window itself,
    // where keys do nothing, and "Close" is out of the tab order; unparked,
    // both are as before and the focus is back where it was (on "Execute"
    // when that is gone). The flow parks it before it disables the controls
    // and unparks it after it has enabled them again.
    virtual void parkKeyboard(bool parked) = 0;

    // The pass runs on the window's thread: this lets the toolkit handle
    // every pending event (repaint, clicks on "Close") and returns.
    virtual void handlePendingEvents() = 0;
    // Closes the window for good (the program ends); the face must not ask
    // the flow again whether it may close.
    virtual void closeWindow() = 0;
};

} // namespace window
