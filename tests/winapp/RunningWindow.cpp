/*
 * Starts the window program as a separate process and drives it through window messages, with
 * polling in place of any signal from the program. The constructor finds the main window by class,
 * caption and process id; the other methods reach controls through that handle, or search the
 * process afresh for a dialog. Actions that may open or close a box are posted, and the result is
 * then awaited by polling, while reads are sent with a five-second limit. Failures are reported to
 * GoogleTest without an exception, so a caller must check window() before it goes on.
 */
#include "RunningWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "winapp/ControlIds.h"

namespace winapp::driving {
namespace {

using namespace std::chrono_literals;

// Wine starts a program in about two seconds; a loaded machine takes longer.
constexpr auto patience = 30s;

// The condition is tried at least once and then about every 20 ms. The deadline is looked at only
// between tries, so a condition must not block for long itself.
template <typename Condition> bool waitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

DWORD processOf(HWND window)
{
    // Stays 0 when the window has gone in the meantime, which matches no started program.
    DWORD id = 0;
    ::GetWindowThreadProcessId(window, &id);
    return id;
}

std::wstring textOf(HWND window)
{
    // WM_GETTEXT is carried across processes; GetWindowTextW would give a
    // control of another process only its caption.
    // Of any length: a box's text may run to many lines.
    DWORD_PTR length = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    // WM_GETTEXT counts the terminator in the size it is given but not in the count it returns:
    // "Close" has length 5, needs 6 characters and reports 5 copied. A message that times out
    // leaves its result at 0, and the text comes back empty.
    std::wstring text(std::size_t(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), LPARAM(text.data()), SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(std::min<std::size_t>(copied, length));
    return text;
}

std::wstring classOf(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// Carries the input and the result through the LPARAM, as a lambda used as a Windows callback can
// capture nothing. The enumeration ends before the call returns, so a local object is enough.
struct Search {
    DWORD process;
    HWND found;
};

// A visible dialog window of the process other than the main window.
std::optional<HWND> openBox(DWORD process)
{
    Search search{process, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            // #32770 is the system's window class for dialogs, message boxes included. TRUE goes
            // on to the next window, FALSE stops at the first match.
            if (processOf(window) != s->process || !::IsWindowVisible(window) || classOf(window) != L"#32770")
                return TRUE;
            s->found = window;
            return FALSE;
        },
        LPARAM(&search));
    if (!search.found) return std::nullopt;
    return search.found;
}

std::wstring staticTexts(HWND box)
{
    std::wstring text;
    ::EnumChildWindows(
        box,
        [](HWND child, LPARAM data) -> BOOL {
            auto* all = reinterpret_cast<std::wstring*>(data);
            if (classOf(child) != L"Static") return TRUE;
            const std::wstring line = textOf(child);
            // A Static control without text, such as one that shows an icon, must not add an empty
            // line.
            if (line.empty()) return TRUE;
            if (!all->empty()) *all += L'\n';
            *all += line;
            return TRUE;
        },
        LPARAM(&text));
    return text;
}

std::wstring fullPath(const wchar_t* path)
{
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW(path, MAX_PATH, full, nullptr);
    return full;
}

} // namespace

// A message that times out gives 0, the same as a real answer of 0.
LRESULT sendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result);
    return LRESULT(result);
}

RunningWindow::RunningWindow(const std::filesystem::path& folder)
{
    const std::filesystem::path program = folder / "Update_TaxRate_SPrice_Vorn.exe";
    // The empty wide literal makes the joined path literal wide. copy_file throws if the folder
    // already holds a file of that name.
    std::filesystem::copy_file(fullPath(L"" WINDOW_PROGRAM), program);
    // Quoted because the folder may contain spaces, and not const because CreateProcessW may write
    // into the command line.
    std::wstring line = L"\"" + program.wstring() + L"\"";
    // Started elsewhere: the settings must be found beside the program all the same.
    const std::wstring elsewhere = folder.parent_path().wstring();
    STARTUPINFOW start{};
    start.cb = sizeof start;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, elsewhere.c_str(), &start,
                          &process_)) {
        ADD_FAILURE() << "cannot start " << program.string();
        return;
    }
    const bool shown = waitFor([&] {
        HWND found = nullptr;
        // Passing the last hit back in continues the search behind it, so a window of the same
        // class and caption in another process is passed over. The loop ends with null when none
        // is left.
        while ((found = ::FindWindowExW(nullptr, found, windowClassName, windowCaption)))
            if (processOf(found) == process_.dwProcessId && ::IsWindowVisible(found)) break;
        window_ = found;
        return window_ != nullptr;
    });
    if (!shown) ADD_FAILURE() << "the window did not show (is there an X display for Wine?)";
}

RunningWindow::~RunningWindow()
{
    // The handle is still null if the program never started. Otherwise this object owns both
    // handles, and it waits after TerminateProcess because that call returns before the process
    // has ended.
    if (!process_.hProcess) return;
    if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_.hProcess, 99);
        ::WaitForSingleObject(process_.hProcess, 10000);
    }
    ::CloseHandle(process_.hProcess);
    ::CloseHandle(process_.hThread);
}

HWND RunningWindow::control(int id) const { return ::GetDlgItem(window_, id); }

std::wstring RunningWindow::text(int id) const { return textOf(control(id)); }

void RunningWindow::type(int id, const std::wstring& text)
{
    DWORD_PTR done = 0;
    ::SendMessageTimeoutW(control(id), WM_SETTEXT, 0, LPARAM(text.c_str()), SMTO_ABORTIFHUNG, 5000, &done);
}

// Posted because a sent click would not return until the button's handler is done, which for a
// modal box means until it is answered.
void RunningWindow::click(int id) { ::PostMessageW(control(id), BM_CLICK, 0, 0); }

HWND RunningWindow::focus() const
{
    // GetFocus would report only on the calling thread; this asks about the program's main thread.
    // cbSize must be set or the call fails.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(process_.dwThreadId, &info);
    return info.hwndFocus;
}

void RunningWindow::press(WPARAM key)
{
    // Keys are posted so that they pass through the program's message loop, where dialog keys such
    // as Tab are handled. In the key-up value the two top bits say that the key was down and is
    // now released.
    const HWND target = focus();
    ::PostMessageW(target, WM_KEYDOWN, key, 1);
    ::PostMessageW(target, WM_KEYUP, key, LPARAM(0xC0000001));
}

HWND RunningWindow::tab()
{
    const HWND before = focus();
    press(VK_TAB);
    EXPECT_TRUE(waitFor([&] { return focus() != before; })) << "Tab moved no focus";
    return focus();
}

Box RunningWindow::nextBox()
{
    Box box;
    std::optional<HWND> found;
    // The condition stores its last search result in found, so the box is not looked up again. On
    // failure the returned box has a null handle.
    if (!waitFor([&] { return (found = openBox(process_.dwProcessId)).has_value(); })) {
        ADD_FAILURE() << "no box was opened";
        return box;
    }
    box.handle = *found;
    // The box fills its controls as it opens.
    waitFor([&] { return !staticTexts(box.handle).empty() || !::IsWindow(box.handle); });
    box.title = textOf(box.handle);
    box.text = staticTexts(box.handle);
    return box;
}

void RunningWindow::answer(const Box& box, int button)
{
    const HWND pressed = ::GetDlgItem(box.handle, button);
    ASSERT_NE(pressed, nullptr) << "the box has no button " << button;
    ::PostMessageW(pressed, BM_CLICK, 0, 0);
    // Waiting for the window to be gone keeps a following nextBox() from finding this same box
    // again.
    EXPECT_TRUE(waitFor([&] { return !::IsWindow(box.handle); })) << "the box stayed open";
}

void RunningWindow::pressIn(const Box& box, WPARAM key)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(process_.dwThreadId, &info);
    // The key goes to the focused control only if it lies inside this box, else to the box itself,
    // so it cannot land in the main window.
    const HWND target = info.hwndFocus && ::IsChild(box.handle, info.hwndFocus) ? info.hwndFocus : box.handle;
    ::PostMessageW(target, WM_KEYDOWN, key, 1);
    ::PostMessageW(target, WM_KEYUP, key, LPARAM(0xC0000001));
    EXPECT_TRUE(waitFor([&] { return !::IsWindow(box.handle); })) << "the box stayed open";
}

void RunningWindow::closeThroughTitleBar(const Box& box)
{
    ::PostMessageW(box.handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(waitFor([&] { return !::IsWindow(box.handle); })) << "the box stayed open";
}

bool RunningWindow::noBoxOpen()
{
    // A message the window answers only once it is back in its own loop.
    sendTo(window_, WM_NULL);
    // Leaves time for a box that is only just being opened; without it the search could come too
    // early and find none.
    std::this_thread::sleep_for(300ms);
    return !openBox(process_.dwProcessId);
}

std::optional<DWORD> RunningWindow::exitStatus(DWORD waitMilliseconds)
{
    // The exit code is read only after the process has ended, as a running one would report
    // STILL_ACTIVE. A wait of 0 just asks.
    if (!process_.hProcess || ::WaitForSingleObject(process_.hProcess, waitMilliseconds) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD status = 0;
    ::GetExitCodeProcess(process_.hProcess, &status);
    return status;
}

} // namespace winapp::driving
