// The undo dialog of the Windows window, opened as the window opens it (on a
// thread of its own here, as no journal can be listed without a database)
// and driven through its own controls: the journals in a list view, "Undo"
// enabled only while an undoable one is selected, "Close" and Escape leave.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "winapp/ControlIds.h"
#include "winapp/UndoDialog.h"

namespace winapp {
namespace {

using namespace std::chrono_literals;

const std::wstring title = L"Update_taxrate_sprice_vorn";

// Only the change, the outcome and the undoable flag differ between entries; the other fields are
// fixed so that the tests can compare the cells with literals.
journal::UndoEntry entry(const char* change, const char* outcome, bool undoable)
{
    journal::UndoEntry e;
    e.file = "pass.csv";
    e.when = "14.12.2026 21:03";
    e.change = change;
    e.prices = "75,048";
    e.outcome = outcome;
    e.program = "window";
    e.host = "Kasse-M\xC3\xBCller";  // UTF-8
    e.undoable = undoable;
    return e;
}

// The dialog on a thread of its own, owned by a window of that thread.
class OpenDialog {
public:
    explicit OpenDialog(std::vector<journal::UndoEntry> journals) : journals_(std::move(journals))
    {
        // Registers the list view's window class for the process before the other thread creates a
        // dialog that uses it.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
        ::InitCommonControlsEx(&controls);
        // launch::async is required: a deferred task would not start until get(), and the loop
        // below would wait for a dialog nobody makes. The task uses this object through its
        // pointer, so the object must stay where it is while the dialog is open.
        chosen_ = std::async(std::launch::async, [this] {
            // The owner is created, used and destroyed in this one thread, because a window's
            // messages go to the thread that made it and only that thread may destroy it.
            const HWND owner = ::CreateWindowExW(0, WC_STATICW, L"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                                                 nullptr, nullptr, nullptr, nullptr);
            const HDC screen = ::GetDC(nullptr);
            const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
            ::ReleaseDC(nullptr, screen);
            auto chosen = chooseJournalToUndo(owner, title, HFONT(::GetStockObject(DEFAULT_GUI_FONT)), dpi, journals_);
            ::DestroyWindow(owner);
            return chosen;
        });
        // On a timeout the constructor still returns, and dialog_ is null if no such window was
        // found. Each test therefore checks dialog() first.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // Found as soon as it is made; shown once it has its controls.
        while (!((dialog_ = ::FindWindowW(L"#32770", title.c_str())) && ::IsWindowVisible(dialog_)) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
    }

    HWND dialog() const { return dialog_; }
    HWND item(int id) const { return ::GetDlgItem(dialog_, id); }
    LRESULT send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        // The dialog runs in this same process, so messages may carry pointers to local
        // structures, as the list view ones below do. A message that times out gives 0.
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(item(id), message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result);
        return LRESULT(result);
    }
    std::wstring cell(int row, int column) const
    {
        wchar_t text[256] = {};
        // The row travels in wParam and the column in iSubItem. The buffer starts zeroed, so a
        // failed read gives an empty string, and it holds at most 255 characters.
        LVITEMW it{};
        it.iSubItem = column;
        it.pszText = text;
        it.cchTextMax = 256;
        send(idUndoList, LVM_GETITEMTEXTW, row, LPARAM(&it));
        return text;
    }
    std::wstring caption(int column) const
    {
        wchar_t text[64] = {};
        LVCOLUMNW c{};
        // The mask names the fields wanted; without LVCF_TEXT the list view would not fill in the
        // caption.
        c.mask = LVCF_TEXT;
        c.pszText = text;
        c.cchTextMax = 64;
        send(idUndoList, LVM_GETCOLUMNW, column, LPARAM(&c));
        return text;
    }
    void select(int row) const
    {
        LVITEMW state{};
        // stateMask says which bits to change and state gives their new values. The list view
        // notifies its parent before the send returns, so the button can be checked straight
        // afterwards.
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        send(idUndoList, LVM_SETITEMSTATE, row, LPARAM(&state));
    }
    bool undoEnabled() const { return ::IsWindowEnabled(item(idUndoButton)); }
    // What the dialog gave back once it has closed; a failure when it stays open.
    std::optional<std::size_t> closed()
    {
        // get() waits without a limit, so a dialog that stays open is first reported and then told
        // to cancel. The result can be fetched only once, which allows one call of closed() per
        // dialog.
        if (chosen_.wait_for(15s) != std::future_status::ready) {
            ADD_FAILURE() << "the dialog stayed open";
            ::PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
        }
        return chosen_.get();
    }

private:
    // Must be declared before chosen_. Members are destroyed in reverse order, and the destructor
    // of a future from std::async waits for its task, so the entries outlive the dialog that reads
    // them. A dialog still open keeps that destructor waiting.
    std::vector<journal::UndoEntry> journals_;
    std::future<std::optional<std::size_t>> chosen_;
    HWND dialog_ = nullptr;
};

std::wstring textOf(HWND control)
{
    // The control belongs to this process, so GetWindowTextW fetches its text even though another
    // thread made it. Text beyond 255 characters is cut off.
    wchar_t text[256] = {};
    ::GetWindowTextW(control, text, 256);
    return text;
}

TEST(UndoDialog, ListsTheJournalsAndUndoesOnlyAnUndoableOne)
{
    // One entry can be undone and one cannot, so selecting each in turn shows both states of the
    // button.
    OpenDialog d({entry("6% -> 7%, tax code 1", "applied", true),
                  entry("7% -> 8%, tax code 1, XJ series", "reverted", false)});
    ASSERT_NE(d.dialog(), nullptr);
    EXPECT_EQ(textOf(d.item(idUndoHeading)), L"Changes to this database, newest first:");
    const wchar_t* const columns[] = {L"When", L"Change", L"Prices", L"Outcome", L"Program", L"Host"};
    // The header is a child window of the list view, and its handle comes back as the message's
    // result. It is asked for the number of columns, so an extra one would be noticed too.
    const HWND header = HWND(d.send(idUndoList, LVM_GETHEADER));
    EXPECT_EQ(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), LRESULT(std::size(columns)));
    for (int c = 0; c < int(std::size(columns)); ++c) EXPECT_EQ(d.caption(c), columns[c]);
    ASSERT_EQ(d.send(idUndoList, LVM_GETITEMCOUNT), 2);
    EXPECT_EQ(d.cell(0, 0), L"14.12.2026 21:03");
    EXPECT_EQ(d.cell(1, 1), L"7% -> 8%, tax code 1, XJ series");
    EXPECT_EQ(d.cell(0, 2), L"75,048");
    EXPECT_EQ(d.cell(1, 3), L"reverted");
    EXPECT_EQ(d.cell(0, 4), L"window");
    // The entry holds the bytes C3 BC, which is UTF-8 for U+00FC, so this cell shows that the host
    // name is converted and not copied byte by byte.
    EXPECT_EQ(d.cell(0, 5), L"Kasse-M\u00FCller");
    EXPECT_EQ(textOf(d.item(IDCANCEL)), L"Close");
    EXPECT_EQ(textOf(d.item(idUndoButton)), L"Undo");

    EXPECT_FALSE(d.undoEnabled()) << "nothing is selected yet";
    d.select(1);
    EXPECT_FALSE(d.undoEnabled()) << "a reverted pass";
    // Enter alone undoes nothing, not even the pass selected.
    d.select(0);
    EXPECT_TRUE(d.undoEnabled());
    ::PostMessageW(d.item(idUndoList), WM_KEYDOWN, VK_RETURN, 1);
    // The key is only posted. Without the pause the dialog could still be there simply because
    // Enter had not been handled yet.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(::IsWindow(d.dialog()));
    ::PostMessageW(d.item(idUndoButton), BM_CLICK, 0, 0);
    // The result is the index of the chosen entry. Index 0 differs from an empty optional, which
    // stands for leaving without a choice.
    EXPECT_EQ(d.closed(), std::optional<std::size_t>(0));
}

enum class Leaving { Close, Escape, TitleBar };

class UndoDialogLeft : public ::testing::TestWithParam<Leaving> {};

TEST_P(UndoDialogLeft, ChoosesNothing)
{
    OpenDialog d({entry("6% -> 7%, tax code 1", "applied", true)});
    ASSERT_NE(d.dialog(), nullptr);
    // An undoable entry is selected first, so Undo would have had something to return and the
    // empty result comes from the way of leaving alone.
    d.select(0);
    switch (GetParam()) {
    case Leaving::Close: ::PostMessageW(d.item(IDCANCEL), BM_CLICK, 0, 0); break;
    // Posted to the list, a child of the dialog, so that the dialog's message loop sees the key
    // and turns it into a cancel.
    case Leaving::Escape: ::PostMessageW(d.item(idUndoList), WM_KEYDOWN, VK_ESCAPE, 1); break;
    case Leaving::TitleBar: ::PostMessageW(d.dialog(), WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
    EXPECT_EQ(d.closed(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Ways, UndoDialogLeft, ::testing::Values(Leaving::Close, Leaving::Escape, Leaving::TitleBar),
                         [](const auto& info) {
                             // Gives each case a readable name. TitleBar leaves the switch and
                             // takes the return below it, so every path returns a string.
                             switch (info.param) {
                             case Leaving::Close: return "Close";
                             case Leaving::Escape: return "Escape";
                             case Leaving::TitleBar: break;
                             }
                             return "TitleBar";
                         });

TEST(UndoDialog, SaysWhenNoChangeIsJournaled)
{
    // With no entries the dialog still opens, with another heading, an empty list and Undo
    // disabled, and Close gives back no choice.
    OpenDialog d({});
    ASSERT_NE(d.dialog(), nullptr);
    EXPECT_EQ(textOf(d.item(idUndoHeading)), L"No change to this database is journaled here.");
    EXPECT_EQ(d.send(idUndoList, LVM_GETITEMCOUNT), 0);
    EXPECT_FALSE(d.undoEnabled());
    ::PostMessageW(d.item(IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_EQ(d.closed(), std::nullopt);
}

} // namespace
} // namespace winapp
