// The window program as a store's operator meets it on Windows: started from
// its own file, it shows the entries of Update.ini beside it, and "Save
// Setting", "Execute", "..." and "Close" are clicked in its own controls,
// its boxes read and answered. No database is reachable here (no Firebird
// client for Windows): a pass is the window flow's and the Qt window's to
// test; here Execute meets validation and a missing fbclient.dll.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "RunningWindow.h"
#include "platform/PathText.h"
#include "support/TempFolder.h"
#include "winapp/ControlIds.h"

namespace winapp {
namespace {

using driving::Box;
using driving::RunningWindow;
using driving::sendTo;

const std::wstring title = L"Update_taxrate_sprice_vorn";

std::string utf8(const std::wstring& text)
{
    return platform::utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

std::string fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

int layoutPixels(int pixels)
{
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return ::MulDiv(pixels, dpi, 96);
}

struct Placed {
    int id;
    const wchar_t* kind;
    const wchar_t* text;  // as first shown, without Update.ini
    int left, top, width, height;  // 0: fitted to the text, not checked
};

// The layout at 96 dots per inch; the group box's controls at its place plus theirs.
const Placed layout[] = {
    {idLabel2, L"Static", L"Back office DB path", 8, 8, 0, 0},
    {idEdDBPath, L"Edit", L"C:\\QelDev\\NewVorn\\Db", 8, 24, 361, 24},
    {idBtnBrowse, L"Button", L"...", 370, 24, 25, 25},
    {idGroupBox1, L"Button", L"", 8, 56, 233, 121},
    {idChkXJ, L"Button", L"XJ series", 8 + 104, 56 + 12, 89, 17},
    {idLabel1, L"Static", L"Tax Code", 8 + 16, 56 + 35, 0, 0},
    {idCboTaxCode, L"ComboBox", L"1", 8 + 104, 56 + 33, 86, 0},
    {idLabel4, L"Static", L"Old Rate %", 8 + 16, 56 + 62, 0, 0},
    {idEdOldRate, L"Edit", L"6", 8 + 105, 56 + 61, 86, 24},
    {idLabel5, L"Static", L"New Rate %", 8 + 16, 56 + 90, 0, 0},
    {idEdNewRate, L"Edit", L"0", 8 + 105, 56 + 89, 86, 24},
    {idBtnExecute, L"Button", L"Execute", 261, 100, 91, 36},
    {idBtnClose, L"Button", L"Close", 261, 141, 91, 33},
    {idProgressBar1, L"msctls_progress32", L"", 8, 181, 233, 17},
    {idLblTable, L"Static", L"", 9, 199, 0, 0},
    {idButton1, L"Button", L"Save Setting", 153, 202, 87, 32},
    {idBtnUndo, L"Button", L"Undo\u2026", 261, 202, 91, 32},
};

const int keyboardOrder[] = {idEdOldRate, idEdNewRate, idCboTaxCode, idChkXJ,   idBtnExecute,
                             idBtnClose,  idEdDBPath,  idBtnBrowse,  idButton1, idBtnUndo};
const int pushButtons[] = {idBtnBrowse, idBtnExecute, idBtnClose, idButton1, idBtnUndo};

TEST(WindowProgram, StartsWithTheDefaultsInItsLayoutAndKeyboardOrder)
{
    TempFolder folder;
    RunningWindow w(folder.path());
    ASSERT_NE(w.window(), nullptr);

    wchar_t caption[64] = {};
    ::GetWindowTextW(w.window(), caption, 64);
    EXPECT_EQ(std::wstring(caption), windowCaption);
    RECT client{};
    ::GetClientRect(w.window(), &client);
    EXPECT_EQ(client.right, layoutPixels(411));
    EXPECT_EQ(client.bottom, layoutPixels(247));
    const LONG_PTR style = ::GetWindowLongPtrW(w.window(), GWL_STYLE);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0) << "the frame is a fixed dialog's";
    EXPECT_NE(style & WS_SYSMENU, 0) << "a close box in the title bar";

    for (const Placed& c : layout) {
        SCOPED_TRACE(utf8(c.text) + " (" + std::to_string(c.id) + ")");
        const HWND control = w.control(c.id);
        ASSERT_NE(control, nullptr);
        wchar_t kind[64] = {};
        ::GetClassNameW(control, kind, 64);
        EXPECT_EQ(std::wstring(kind), c.kind);
        EXPECT_EQ(w.text(c.id), c.text);
        RECT place{};
        ::GetWindowRect(control, &place);
        ::MapWindowPoints(nullptr, w.window(), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, layoutPixels(c.left));
        EXPECT_EQ(place.top, layoutPixels(c.top));
        if (c.width) {
            EXPECT_EQ(place.right - place.left, layoutPixels(c.width));
        } else {
            EXPECT_TRUE(c.text[0] == 0 || place.right > place.left) << "a label fits its text";
        }
        if (c.height) {
            EXPECT_EQ(place.bottom - place.top, layoutPixels(c.height));
        }
        EXPECT_TRUE(::IsWindowEnabled(control));
    }
    for (int button : pushButtons)
        EXPECT_EQ(::GetWindowLongPtrW(w.control(button), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON)
            << "no default button: " << button;
    RECT client96{0, 0, layoutPixels(411), layoutPixels(247)}, undo{};
    ::GetWindowRect(w.control(idBtnUndo), &undo);
    ::MapWindowPoints(nullptr, w.window(), reinterpret_cast<POINT*>(&undo), 2);
    EXPECT_TRUE(undo.right <= client96.right && undo.bottom <= client96.bottom) << "inside the client area";
    for (int edit : {idEdDBPath, idEdOldRate, idEdNewRate})
        EXPECT_GT(sendTo(w.control(edit), EM_GETLIMITTEXT), 1'000'000) << "an entry takes any length";
    EXPECT_EQ(sendTo(w.control(idCboTaxCode), CB_GETCOUNT), 9);
    EXPECT_EQ(sendTo(w.control(idCboTaxCode), CB_GETCURSEL), 0);
    EXPECT_EQ(sendTo(w.control(idChkXJ), BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(sendTo(w.control(idProgressBar1), PBM_GETRANGE, FALSE), 100);
    EXPECT_EQ(sendTo(w.control(idProgressBar1), PBM_GETPOS), 0);

    // The focus starts in the old-rate box; Tab visits the controls in the
    // keyboard order and comes back to the first.
    EXPECT_EQ(w.focus(), w.control(idEdOldRate));
    for (std::size_t i = 1; i <= std::size(keyboardOrder); ++i)
        EXPECT_EQ(w.tab(), w.control(keyboardOrder[i % std::size(keyboardOrder)])) << "Tab number " << i;
    EXPECT_TRUE(w.noBoxOpen());
}

std::string resourceText(HMODULE program, LPCWSTR name, LPCWSTR type)
{
    const HRSRC found = ::FindResourceW(program, name, type);
    if (!found) return {};
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(program, found)));
    return std::string(bytes, ::SizeofResource(program, found));
}

std::wstring versionValue(const std::wstring& file, const wchar_t* name)
{
    std::vector<char> info(::GetFileVersionInfoSizeW(file.c_str(), nullptr));
    if (info.empty() || !::GetFileVersionInfoW(file.c_str(), 0, DWORD(info.size()), info.data())) return {};
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!::VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) return {};
    return std::wstring(value, length ? length - 1 : 0);
}

// Drawn with common controls 6, scaled by the program itself (no system
// stretching), run as the operator; and it says what it is.
TEST(WindowProgram, CarriesItsManifestAndVersion)
{
    wchar_t program[MAX_PATH] = {};
    ::GetFullPathNameW(L"" WINDOW_PROGRAM, MAX_PATH, program, nullptr);
    const HMODULE image = ::LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    const std::string manifest = resourceText(image, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ::FreeLibrary(image);
    for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", ">true</dpiAware>",
                             "level=\"asInvoker\""})
        EXPECT_NE(manifest.find(part), std::string::npos) << part << " in\n" << manifest;
    EXPECT_EQ(versionValue(program, L"ProductName"), L"Update Selling Price");
    EXPECT_EQ(utf8(versionValue(program, L"FileVersion")), WINDOW_PROGRAM_VERSION);
    EXPECT_EQ(versionValue(program, L"OriginalFilename"), L"Update_TaxRate_SPrice_Vorn.exe");
}

// An Update.ini carried over from an 8-bit installation, with a comment,
// another section and the login, which a save must keep byte for byte.
const std::string carriedOver = "; kept as written\r\n[OTHER]\r\nKEY=value\r\n[VORN]\r\nDB_PATH=C:\\Donn\xE9" "es\r\n"
                                "OLDRATE=6\r\nNEWRATE=0\r\nTAXCODE=0\r\nXJCHECK=0\r\nDB_USER=CASHIER\r\n"
                                "DB_PASSWORD=s3cret\r\n";

TEST(WindowProgram, SaveSettingWritesUpdateIniBesideTheProgramByteForByte)
{
    TempFolder folder;
    writeFile(folder / "Update.ini", carriedOver);
    RunningWindow w(folder.path());
    ASSERT_NE(w.window(), nullptr);
    EXPECT_EQ(w.text(idEdDBPath), L"C:\\Donn\u00E9es");

    w.type(idEdNewRate, L" 7 ");  // saved as typed, blanks and all
    sendTo(w.control(idCboTaxCode), CB_SETCURSEL, 3);
    w.click(idChkXJ);
    w.click(idButton1);
    const Box saved = w.nextBox();
    EXPECT_EQ(saved.title, title);
    EXPECT_EQ(saved.text, L"Setting Saved");
    w.pressIn(saved, VK_ESCAPE);  // as OK does

    // What the settings code writes on Linux for the same entries.
    EXPECT_EQ(fileBytes(folder / "Update.ini"),
              "; kept as written\r\n[OTHER]\r\nKEY=value\r\n[VORN]\r\nDB_PATH=C:\\Donn\xE9" "es\r\n"
              "OLDRATE=6\r\nNEWRATE= 7 \r\nTAXCODE=3\r\nXJCHECK=1\r\nDB_USER=CASHIER\r\n"
              "DB_PASSWORD=s3cret\r\n");
    EXPECT_TRUE(w.noBoxOpen());
}

enum class Confirmation { Yes, No, Escape, TitleBar, Enter };

struct ExecuteCase {
    const char* name;
    const wchar_t* folder;  // in the test's folder; "" leaves the box empty
    const wchar_t* oldRate;
    const wchar_t* newRate;
    Confirmation confirmation;
    std::vector<std::wstring> messages;  // in order; a message ending in "..." is a beginning
    std::vector<std::wstring> lastMentions;  // what the last message names besides
    bool savesEntries;                       // else no Update.ini is written
    bool warned = false;  // the change is probably not the one meant: No is the default
};

void PrintTo(const ExecuteCase& c, std::ostream* out) { *out << c.name; }

// The folder "Café" holds a VURADEZ.GDB (no database: its bytes must stay).
const wchar_t* const store = L"Caf\u00E9";
const std::string gdbBytes = "not a database, and never changed";

class Execute : public ::testing::TestWithParam<ExecuteCase> {};

TEST_P(Execute, ConfirmsChecksAndSaysWhatStoppedIt)
{
    const ExecuteCase& c = GetParam();
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / store);
    writeFile(folder.path() / store / "VURADEZ.GDB", gdbBytes);
    RunningWindow w(folder.path());
    ASSERT_NE(w.window(), nullptr);
    w.type(idEdDBPath, *c.folder ? (folder.path() / c.folder).wstring() : L"");
    w.type(idEdOldRate, c.oldRate);
    w.type(idEdNewRate, c.newRate);

    w.click(idBtnExecute);
    const Box confirmation = w.nextBox();
    EXPECT_EQ(confirmation.title, L"Confirm");
    // The change it names, and a warning line below when there is one.
    const std::wstring change = std::wstring(L"Are you sure you want to proceed the update ?\nDatabase folder: ") +
                                (*c.folder ? (folder.path() / c.folder).wstring() : L"") + L"\nTax code 1\n" +
                                c.oldRate + L"% -> " + c.newRate + L"%";
    if (c.warned) {
        EXPECT_EQ(confirmation.text.substr(0, change.size() + 1), change + L"\n");
        EXPECT_GT(confirmation.text.size(), change.size() + 1) << "a warning";
    } else {
        EXPECT_EQ(confirmation.text, change);
    }
    switch (c.confirmation) {
    case Confirmation::Yes: w.answer(confirmation, IDYES); break;
    case Confirmation::No: w.answer(confirmation, IDNO); break;
    case Confirmation::Escape: w.pressIn(confirmation, VK_ESCAPE); break;
    case Confirmation::TitleBar: w.closeThroughTitleBar(confirmation); break;
    case Confirmation::Enter: w.pressIn(confirmation, VK_RETURN); break;
    }
    for (const std::wstring& expected : c.messages) {
        const Box box = w.nextBox();
        EXPECT_EQ(box.title, title);
        // From the confirmation to the end, the entries are locked, and no
        // key can reach "Close", which the mouse still can.
        EXPECT_FALSE(::IsWindowEnabled(w.control(idBtnExecute)));
        EXPECT_TRUE(::IsWindowEnabled(w.control(idBtnClose)));
        EXPECT_EQ(::GetWindowLongPtrW(w.control(idBtnClose), GWL_STYLE) & WS_TABSTOP, 0);
        if (expected.ends_with(L"...")) {
            EXPECT_EQ(box.text.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3));
        } else {
            EXPECT_EQ(box.text, expected);
        }
        if (&expected == &c.messages.back()) {
            for (const std::wstring& part : c.lastMentions)
                EXPECT_NE(box.text.find(part), std::wstring::npos) << utf8(part);
        }
        w.answer(box, IDOK);
    }
    EXPECT_TRUE(w.noBoxOpen());

    // Saved as a new file: the folder's name in UTF-8, the rates as typed.
    const std::string saved = "[VORN]\r\nDB_PATH=" + utf8((folder.path() / c.folder).wstring()) +
                              "\r\nOLDRATE=" + utf8(c.oldRate) +
                              "\r\nNEWRATE=" + utf8(c.newRate) +
                              "\r\nTAXCODE=0\r\nXJCHECK=0\r\n";
    EXPECT_EQ(fileBytes(folder / "Update.ini"), c.savesEntries ? saved : "");
    EXPECT_EQ(fileBytes(folder.path() / store / "VURADEZ.GDB"), gdbBytes);
    std::error_code noJournal;
    EXPECT_TRUE(std::filesystem::is_empty(folder / "journal", noJournal) || noJournal) << "no journal was written";
    // The window is as it was: ready for the next try, the focus where it was
    // (not on "Close", where Enter would end the program).
    EXPECT_TRUE(::IsWindowEnabled(w.control(idBtnExecute)));
    EXPECT_NE(::GetWindowLongPtrW(w.control(idBtnClose), GWL_STYLE) & WS_TABSTOP, 0);
    EXPECT_EQ(w.focus(), w.control(idBtnExecute)) << "the click gave it the focus";
    EXPECT_EQ(w.text(idLblTable), L"");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Execute,
    ::testing::Values(
        ExecuteCase{"AnsweredNo", store, L"6", L"7", Confirmation::No, {}, {}, false},
        ExecuteCase{"EscapeAnswersNo", store, L"6", L"7", Confirmation::Escape, {}, {}, false},
        // Enter answers the default: Yes for a usual change, No for one
        // probably not meant (nothing checked or saved then).
        ExecuteCase{"EnterAnswersYes", L"Caf\u00E9\\nowhere", L"6", L"7", Confirmation::Enter,
                    {L"VURADEZ.GDB not found in mention path"}, {}, false},
        ExecuteCase{"EqualRatesEnterAnswersNo", store, L"6", L"6", Confirmation::Enter, {}, {}, false, true},
        ExecuteCase{"FarRateEnterAnswersNo", store, L"6", L"70", Confirmation::Enter, {}, {}, false, true},
        ExecuteCase{"EqualRatesYesGoesOn", L"Caf\u00E9\\nowhere", L"6", L"6", Confirmation::Yes,
                    {L"VURADEZ.GDB not found in mention path"}, {}, false, true},
        // The title bar answers neither Yes nor No: it goes on like Yes.
        ExecuteCase{"TitleBarGoesOn", L"Caf\u00E9\\nowhere", L"6", L"7", Confirmation::TitleBar,
                    {L"VURADEZ.GDB not found in mention path"}, {}, false},
        ExecuteCase{"MissingFolder", L"Caf\u00E9\\nowhere", L"6", L"7", Confirmation::Yes,
                    {L"VURADEZ.GDB not found in mention path"}, {}, false},
        ExecuteCase{"WrongRates", store, L"-5", L"6.5", Confirmation::Yes,
                    {L"Old rate must be in number", L"New rate must be in number"}, {}, false},
        ExecuteCase{"NothingTyped", L"", L"", L"", Confirmation::Yes,
                    {L"Please select Back Office DB path", L"VURADEZ.GDB not found in mention path",
                     L"Please input old rate", L"Please input new rate"},
                    {}, false},
        // Everything right, but no Firebird client: the entries are saved
        // (the folder's name as UTF-8), the database is not touched.
        ExecuteCase{"NoFirebirdClient", store, L"6", L"7", Confirmation::Yes,
                    {L"Database connection failed, with message : ..."}, {L"fbclient.dll", L"install"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowProgram, TheFolderBrowserAsksForADirectoryAndCancelChangesNothing)
{
    TempFolder folder;
    RunningWindow w(folder.path());
    ASSERT_NE(w.window(), nullptr);
    w.click(idBtnBrowse);
    const Box browser = w.nextBox();
    EXPECT_NE(browser.text.find(L"Choose a directory"), std::wstring::npos)
        << utf8(browser.text);
    w.answer(browser, IDCANCEL);
    EXPECT_EQ(w.text(idEdDBPath), L"C:\\QelDev\\NewVorn\\Db");
    EXPECT_TRUE(w.noBoxOpen());
}

// No button is the default or the cancel button: Enter presses the focused
// button only, Escape none.
TEST(WindowProgram, EnterPressesOnlyTheFocusedButtonAndEscapeNone)
{
    TempFolder folder;
    RunningWindow w(folder.path());
    ASSERT_NE(w.window(), nullptr);
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) w.press(key);  // in the old-rate box
    EXPECT_TRUE(w.noBoxOpen());
    ::PostMessageW(w.window(), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(w.noBoxOpen());
    EXPECT_FALSE(w.exitStatus(0)) << "Escape closed the window";

    // Tab to "Save Setting" (last but one of the keyboard order), then Enter.
    for (std::size_t i = 2; i < std::size(keyboardOrder); ++i) w.tab();
    ASSERT_EQ(w.focus(), w.control(idButton1));
    w.press(VK_RETURN);
    const Box saved = w.nextBox();
    EXPECT_EQ(saved.text, L"Setting Saved");
    w.answer(saved, IDOK);
    EXPECT_FALSE(fileBytes(folder / "Update.ini").empty());

    // The focus is back on "Save Setting" once the box is gone; one Tab
    // more, Enter presses "Undo…", which finds no database in the folder.
    EXPECT_TRUE(w.noBoxOpen());
    EXPECT_EQ(w.focus(), w.control(idButton1));
    EXPECT_EQ(w.tab(), w.control(idBtnUndo));
    w.press(VK_RETURN);
    const Box undo = w.nextBox();
    EXPECT_EQ(undo.text, L"VURADEZ.GDB not found in mention path");
    w.answer(undo, IDOK);
}

struct UndoCase {
    const char* name;
    const wchar_t* folder;  // in the test's folder; "" leaves the box empty
    std::vector<std::wstring> messages;  // in order; a message ending in "..." is a beginning
};

void PrintTo(const UndoCase& c, std::ostream* out) { *out << c.name; }

class Undo : public ::testing::TestWithParam<UndoCase> {};

// "Undo…" checks the folder as Execute does and connects before it lists a
// journal: here it gets no further, and changes and saves nothing.
TEST_P(Undo, ChecksTheFolderAndSaysWhatStoppedIt)
{
    const UndoCase& c = GetParam();
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / store);
    writeFile(folder.path() / store / "VURADEZ.GDB", gdbBytes);
    RunningWindow w(folder.path());
    ASSERT_NE(w.window(), nullptr);
    w.type(idEdDBPath, *c.folder ? (folder.path() / c.folder).wstring() : L"");

    w.click(idBtnUndo);
    for (const std::wstring& expected : c.messages) {
        const Box box = w.nextBox();
        EXPECT_EQ(box.title, title);
        if (expected.ends_with(L"...")) {
            EXPECT_EQ(box.text.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3));
        } else {
            EXPECT_EQ(box.text, expected);
        }
        w.answer(box, IDOK);
    }
    EXPECT_TRUE(w.noBoxOpen());
    EXPECT_EQ(fileBytes(folder / "Update.ini"), "");
    EXPECT_EQ(fileBytes(folder.path() / store / "VURADEZ.GDB"), gdbBytes);
    EXPECT_FALSE(std::filesystem::exists(folder / "journal"));
    EXPECT_TRUE(::IsWindowEnabled(w.control(idBtnUndo)));
    EXPECT_TRUE(::IsWindowEnabled(w.control(idBtnExecute)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Undo,
    ::testing::Values(UndoCase{"MissingFolder", L"Caf\u00E9\\nowhere", {L"VURADEZ.GDB not found in mention path"}},
                      UndoCase{"NothingTyped",
                               L"",
                               {L"Please select Back Office DB path", L"VURADEZ.GDB not found in mention path"}},
                      UndoCase{"NoFirebirdClient", store, {L"Database connection failed, with message : ..."}}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Closing { CloseButton, TitleBar };

class Closes : public ::testing::TestWithParam<Closing> {};

// The program ends at once, and writes nothing: entries typed since are lost.
TEST_P(Closes, EndsTheProgramAndSavesNothing)
{
    TempFolder folder;
    writeFile(folder / "Update.ini", carriedOver);
    RunningWindow w(folder.path());
    ASSERT_NE(w.window(), nullptr);
    w.type(idEdOldRate, L"17");
    if (GetParam() == Closing::CloseButton)
        w.click(idBtnClose);
    else
        ::PostMessageW(w.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(w.exitStatus(), std::optional<DWORD>(0));
    EXPECT_EQ(fileBytes(folder / "Update.ini"), carriedOver);
}

INSTANTIATE_TEST_SUITE_P(Ways, Closes, ::testing::Values(Closing::CloseButton, Closing::TitleBar),
                         [](const auto& info) {
                             return info.param == Closing::CloseButton ? "CloseButton" : "TitleBar";
                         });

} // namespace
} // namespace winapp
