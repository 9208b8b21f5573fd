#include "winapp/UndoDialog.h"

#include <commctrl.h>

#include "winapp/ControlIds.h"
#include "winapp/Utf16.h"
#include "window/UndoListText.h"

namespace winapp {
namespace {

struct Shown {
    const std::vector<journal::UndoEntry>& journals;
    std::wstring title;
    HFONT font;
    int dpi;
    int scaled(int pixels) const { return ::MulDiv(pixels, dpi, 96); }
};

// The layout, in pixels at 96 dots per inch.
constexpr int clientWidth = 720, clientHeight = 320, margin = 8, headingHeight = 16;
constexpr int buttonWidth = 91, buttonHeight = 28;
constexpr DWORD dialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

HWND make(HWND dialog, const Shown& shown, const wchar_t* kind, const std::wstring& text, DWORD style, int id,
          RECT place, DWORD exStyle = 0)
{
    const HWND made = ::CreateWindowExW(exStyle, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                                        shown.scaled(place.left), shown.scaled(place.top),
                                        shown.scaled(place.right - place.left), shown.scaled(place.bottom - place.top),
                                        dialog, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    ::SendMessageW(made, WM_SETFONT, WPARAM(shown.font), FALSE);
    return made;
}

void fillList(HWND list, const std::vector<journal::UndoEntry>& journals)
{
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (std::size_t c = 0; c < window::kUndoListColumns.size(); ++c) {
        std::wstring caption = wide(window::kUndoListColumns[c]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = c == window::kUndoListPricesColumn ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.pszText = caption.data();
        column.iSubItem = int(c);
        ::SendMessageW(list, LVM_INSERTCOLUMNW, c, LPARAM(&column));
    }
    for (std::size_t row = 0; row < journals.size(); ++row) {
        const auto cells = window::undoListRow(journals[row]);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            std::wstring cell = wide(cells[c]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = int(row);
            item.iSubItem = int(c);
            item.pszText = cell.data();
            ::SendMessageW(list, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, c == 0 ? 0 : row, LPARAM(&item));
        }
    }
    for (std::size_t c = 0; c < window::kUndoListColumns.size(); ++c)
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, c, LVSCW_AUTOSIZE_USEHEADER);
}

void layOut(HWND dialog, const Shown& shown)
{
    ::SetWindowTextW(dialog, shown.title.c_str());
    RECT frame{0, 0, shown.scaled(clientWidth), shown.scaled(clientHeight)};
    ::AdjustWindowRectEx(&frame, DWORD(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                         DWORD(::GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // Centred on the window it belongs to.
    RECT owner{};
    ::GetWindowRect(::GetWindow(dialog, GW_OWNER), &owner);
    ::SetWindowPos(dialog, nullptr, (owner.left + owner.right - width) / 2, (owner.top + owner.bottom - height) / 2,
                   width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    const bool none = shown.journals.empty();
    make(dialog, shown, WC_STATICW, wide(none ? window::kNothingJournaled : window::kUndoListHeading), SS_NOPREFIX,
         idUndoHeading, {margin, margin, clientWidth - margin, margin + headingHeight});
    const int buttonsTop = clientHeight - margin - buttonHeight;
    const HWND list = make(dialog, shown, WC_LISTVIEWW, L"",
                           WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, idUndoList,
                           {margin, margin + headingHeight + 4, clientWidth - margin, buttonsTop - margin},
                           WS_EX_CLIENTEDGE);
    fillList(list, shown.journals);
    const int closeLeft = clientWidth - margin - buttonWidth, undoLeft = closeLeft - margin - buttonWidth;
    const HWND undo = make(dialog, shown, WC_BUTTONW, L"Undo", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, idUndoButton,
                           {undoLeft, buttonsTop, undoLeft + buttonWidth, buttonsTop + buttonHeight});
    ::EnableWindow(undo, FALSE);
    make(dialog, shown, WC_BUTTONW, L"Close", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, IDCANCEL,
         {closeLeft, buttonsTop, closeLeft + buttonWidth, buttonsTop + buttonHeight});
    ::SetFocus(list);
}

// The selected row when it can be undone.
std::optional<std::size_t> undoableSelection(HWND dialog, const Shown& shown)
{
    const LRESULT row = ::SendDlgItemMessageW(dialog, idUndoList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED);
    if (row < 0 || std::size_t(row) >= shown.journals.size() || !shown.journals[std::size_t(row)].undoable)
        return std::nullopt;
    return std::size_t(row);
}

INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        layOut(dialog, *reinterpret_cast<const Shown*>(lParam));
        return FALSE;  // the focus is set
    }
    const auto* shown = reinterpret_cast<const Shown*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    if (!shown) return FALSE;
    switch (message) {
    case WM_NOTIFY: {
        const auto* note = reinterpret_cast<const NMHDR*>(lParam);
        if (note->idFrom == idUndoList && note->code == LVN_ITEMCHANGED)
            ::EnableWindow(::GetDlgItem(dialog, idUndoButton), undoableSelection(dialog, *shown).has_value());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(dialog, 0);
        } else if (LOWORD(wParam) == idUndoButton && HIWORD(wParam) == BN_CLICKED) {
            if (const auto row = undoableSelection(dialog, *shown)) ::EndDialog(dialog, INT_PTR(*row) + 1);
        }
        // IDOK, Enter without a focused button, does nothing.
        return TRUE;
    default: break;
    }
    return FALSE;
}

} // namespace

std::optional<std::size_t> chooseJournalToUndo(HWND owner, const std::wstring& title, HFONT font, int dpi,
                                               const std::vector<journal::UndoEntry>& journals)
{
    // A template without controls (they are made as the dialog starts): its
    // menu, class and title are empty.
    struct alignas(4) Template {
        DLGTEMPLATE head;
        WORD menu, windowClass, title;
    } empty{};
    empty.head.style = dialogStyle;
    const Shown shown{journals, title, font, dpi};
    const INT_PTR chosen = ::DialogBoxIndirectParamW(HINSTANCE(::GetWindowLongPtrW(owner, GWLP_HINSTANCE)),
                                                     &empty.head, owner, procedure, LPARAM(&shown));
    if (chosen <= 0) return std::nullopt;
    return std::size_t(chosen - 1);
}

} // namespace winapp
