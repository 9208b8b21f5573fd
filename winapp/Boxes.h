#pragma once
// The window's modal boxes and the shell's folder browser. Every box blocks
// the window until it is closed.
#include <optional>
#include <string>

#include <windows.h>

namespace winapp {

enum class BoxAnswer { Yes, No, Closed };

// Text and "OK", no icon; Enter and Escape press OK.
void informationBox(HWND owner, const std::wstring& title, const std::wstring& text);
// Question icon, Yes and No, `defaultButton` (Yes or No) the default; Escape
// answers No, the title bar's close box answers neither (Closed).
BoxAnswer confirmationBox(HWND owner, const std::wstring& caption, const std::wstring& text, BoxAnswer defaultButton);
// A question whose safe answer is No: No is the default, and Escape and the
// close box answer it too.
BoxAnswer questionBox(HWND owner, const std::wstring& title, const std::wstring& text);
// Stop icon and "OK".
void failureBox(HWND owner, const std::wstring& title, const std::wstring& text);

// The desktop as the root, nothing preselected, only folders of the file
// system; the chosen folder's full path, nothing when cancelled.
std::optional<std::wstring> chooseFolder(HWND owner, const std::wstring& instruction);

} // namespace winapp
