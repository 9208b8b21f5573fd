#pragma once
// The window program running in a process of its own, seen from outside as
// an operator sees it: its window and controls found by their names, text
// typed into them, buttons clicked, the message boxes it opens read and
// answered. Every wait gives up after a while with a failure, never hangs.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace winapp::driving {

// A message box (or another dialog) the program opened.
struct Box {
    HWND handle = nullptr;
    std::wstring title;
    std::wstring text;  // of its Static controls that hold any, one per line
};

class RunningWindow {
public:
    // Copies the program into `folder` (where its Update.ini then lives),
    // starts it from another working folder and waits for its window.
    explicit RunningWindow(const std::filesystem::path& folder);
    // Ends the program if it still runs.
    ~RunningWindow();
    RunningWindow(const RunningWindow&) = delete;
    RunningWindow& operator=(const RunningWindow&) = delete;

    HWND window() const { return window_; }
    HWND control(int id) const;
    std::wstring text(int id) const;
    // Replaces the control's text, as typing over it would.
    void type(int id, const std::wstring& text);
    // Clicks the button (as the mouse would), without waiting for what it does.
    void click(int id);
    // Presses a key on the control that has the keyboard focus.
    void press(WPARAM key);
    HWND focus() const;
    // Presses Tab and waits for the focus to move; the control that has it then.
    HWND tab();

    // The next box the program opens; a failure when none comes.
    Box nextBox();
    // Clicks a button of the box (IDOK, IDYES, IDNO, IDCANCEL) and waits until it is gone.
    void answer(const Box& box, int button);
    // Presses a key in the box and waits until it is gone.
    void pressIn(const Box& box, WPARAM key);
    // Closes the box through its title bar and waits until it is gone.
    void closeThroughTitleBar(const Box& box);
    // True when no box is open (after the program has settled).
    bool noBoxOpen();

    // Waits for the program to end; its exit status, or nothing when it still runs.
    std::optional<DWORD> exitStatus(DWORD waitMilliseconds = 15000);

private:
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

// Sends a message that carries no pointer, with a time limit.
LRESULT sendTo(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

} // namespace winapp::driving
