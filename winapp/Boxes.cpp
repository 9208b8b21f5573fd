#include "winapp/Boxes.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cwchar>

namespace winapp {
namespace {

// A Yes/No message box of the system takes neither Escape nor its close box.
// A hook on the thread catches the box as it is activated and gives both an
// answer of their own.
struct KeyAnswers {
    int escape;
    int closeBox;
};

constexpr int closedByTitleBar = 0x7FFF;  // no button of a message box has this code

thread_local KeyAnswers* pendingAnswers = nullptr;

LRESULT CALLBACK boxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data)
{
    const auto* answers = reinterpret_cast<const KeyAnswers*>(data);
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        ::EndDialog(box, answers->closeBox);
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(box, answers->escape);
        return 0;
    }
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(box, boxProcedure, id);
    return ::DefSubclassProc(box, message, wParam, lParam);
}

LRESULT CALLBACK activationHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && pendingAnswers) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        ::SetWindowSubclass(box, boxProcedure, 1, reinterpret_cast<DWORD_PTR>(pendingAnswers));
        ::EnableMenuItem(::GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
        pendingAnswers = nullptr;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

BoxAnswer yesNoBox(HWND owner, const std::wstring& caption, const std::wstring& text, UINT defaultButton,
                   KeyAnswers answers)
{
    pendingAnswers = &answers;
    const HHOOK hook = ::SetWindowsHookExW(WH_CBT, activationHook, nullptr, ::GetCurrentThreadId());
    const int result = ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | defaultButton);
    if (hook) ::UnhookWindowsHookEx(hook);
    pendingAnswers = nullptr;
    if (result == IDYES) return BoxAnswer::Yes;
    if (result == IDNO) return BoxAnswer::No;
    return BoxAnswer::Closed;
}

} // namespace

void informationBox(HWND owner, const std::wstring& title, const std::wstring& text)
{
    ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK);
}

BoxAnswer confirmationBox(HWND owner, const std::wstring& caption, const std::wstring& text, BoxAnswer defaultButton)
{
    return yesNoBox(owner, caption, text, defaultButton == BoxAnswer::No ? MB_DEFBUTTON2 : MB_DEFBUTTON1,
                    {IDNO, closedByTitleBar});
}

BoxAnswer questionBox(HWND owner, const std::wstring& title, const std::wstring& text)
{
    const BoxAnswer answer = yesNoBox(owner, title, text, MB_DEFBUTTON2, {IDNO, IDNO});
    return answer == BoxAnswer::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

void failureBox(HWND owner, const std::wstring& title, const std::wstring& text)
{
    ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

std::optional<std::wstring> chooseFolder(HWND owner, const std::wstring& instruction)
{
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.pidlRoot = nullptr;  // the desktop
    browse.lpszTitle = instruction.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&browse);
    if (!chosen) return std::nullopt;
    std::wstring path(32768, L'\0');
    const bool named = ::SHGetPathFromIDListEx(chosen, path.data(), DWORD(path.size()), GPFIDL_DEFAULT);
    ::CoTaskMemFree(chosen);
    if (!named) return std::nullopt;
    path.resize(std::wcslen(path.c_str()));
    return path;
}

} // namespace winapp
