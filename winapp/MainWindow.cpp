#include "winapp/MainWindow.h"

#include <commctrl.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "winapp/Boxes.h"
#include "winapp/UndoDialog.h"
#include "winapp/Utf16.h"
#include "window/EntryText.h"
#include "window/ProgramTitle.h"
#include "window/ResultText.h"

namespace winapp {
namespace {

std::wstring windowText(HWND control)
{
    std::wstring text(std::size_t(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(std::size_t(::GetWindowTextW(control, text.data(), int(text.size()))));
    return text;
}

enum class Font { Small, Large };

// One control of the layout: where it is on the window (the group box's
// controls at the group box's place plus theirs), in pixels at 96 dots per
// inch; a size of 0 fits the text.
struct Placed {
    ControlId id;
    const wchar_t* kind;
    const wchar_t* text;
    DWORD style;
    int left, top, width, height;
    Font font;
};

constexpr DWORD child = WS_CHILD | WS_VISIBLE;
constexpr DWORD stop = WS_TABSTOP | WS_GROUP;  // each its own group: arrow keys move no focus
constexpr int groupLeft = 8, groupTop = 56;

// Created in the keyboard order (the tab stops first), the group box last so
// that it lies beneath the controls it frames.
const Placed layout[] = {
    {idEdOldRate, WC_EDITW, L"", child | stop | ES_AUTOHSCROLL, groupLeft + 105, groupTop + 61, 86, 24, Font::Large},
    {idEdNewRate, WC_EDITW, L"", child | stop | ES_AUTOHSCROLL, groupLeft + 105, groupTop + 89, 86, 24, Font::Large},
    // The height is the closed box's and its list's together.
    {idCboTaxCode, WC_COMBOBOXW, L"", child | stop | CBS_DROPDOWNLIST | WS_VSCROLL, groupLeft + 104, groupTop + 33, 86,
     200, Font::Small},
    {idChkXJ, WC_BUTTONW, L"XJ series", child | stop | BS_AUTOCHECKBOX, groupLeft + 104, groupTop + 12, 89, 17,
     Font::Small},
    {idBtnExecute, WC_BUTTONW, L"Execute", child | stop | BS_PUSHBUTTON, 261, 100, 91, 36, Font::Small},
    {idBtnClose, WC_BUTTONW, L"Close", child | stop | BS_PUSHBUTTON, 261, 141, 91, 33, Font::Small},
    {idEdDBPath, WC_EDITW, L"", child | stop | ES_AUTOHSCROLL, 8, 24, 361, 24, Font::Large},
    {idBtnBrowse, WC_BUTTONW, L"...", child | stop | BS_PUSHBUTTON, 370, 24, 25, 25, Font::Small},
    {idButton1, WC_BUTTONW, L"Save Setting", child | stop | BS_PUSHBUTTON, 153, 202, 87, 32, Font::Small},
    // Captioned window::kUndoCaption once made.
    {idBtnUndo, WC_BUTTONW, L"", child | stop | BS_PUSHBUTTON, 261, 202, 91, 32, Font::Small},
    {idLabel2, WC_STATICW, L"Back office DB path", child | SS_NOPREFIX, 8, 8, 0, 0, Font::Large},
    {idLabel1, WC_STATICW, L"Tax Code", child | SS_NOPREFIX, groupLeft + 16, groupTop + 35, 0, 0, Font::Large},
    {idLabel4, WC_STATICW, L"Old Rate %", child | SS_NOPREFIX, groupLeft + 16, groupTop + 62, 0, 0, Font::Large},
    {idLabel5, WC_STATICW, L"New Rate %", child | SS_NOPREFIX, groupLeft + 16, groupTop + 90, 0, 0, Font::Large},
    {idProgressBar1, PROGRESS_CLASSW, L"", child, 8, 181, 233, 17, Font::Small},
    {idLblTable, WC_STATICW, L"", child | SS_NOPREFIX, 9, 199, 0, 0, Font::Small},
    {idGroupBox1, WC_BUTTONW, L"", child | BS_GROUPBOX | WS_CLIPSIBLINGS, groupLeft, groupTop, 233, 121, Font::Small},
};

constexpr int clientWidth = 411, clientHeight = 247;
constexpr DWORD frameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
constexpr DWORD frameExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
constexpr COLORREF navy = RGB(0, 0, 128);

HFONT layoutFont(int points, int dpi)
{
    return ::CreateFontW(-::MulDiv(points, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                         L"MS Sans Serif");
}

bool isPushButton(HWND control)
{
    wchar_t kind[16] = {};
    ::GetClassNameW(control, kind, 16);
    if (::lstrcmpiW(kind, WC_BUTTONW) != 0) return false;
    const LONG_PTR type = ::GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

} // namespace

MainWindow::MainWindow(HINSTANCE instance, const std::string& settingsFolder, const std::string& title)
    : flow_(*this, settingsFolder), title_(wide(title))
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = windowClassName;
    ::RegisterClassExW(&windowClass);

    const HDC screen = ::GetDC(nullptr);
    dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    font8_ = layoutFont(8, dpi_);
    font10_ = layoutFont(10, dpi_);

    RECT frame{0, 0, scaled(clientWidth), scaled(clientHeight)};
    ::AdjustWindowRectEx(&frame, frameStyle, FALSE, frameExStyle);
    window_ = ::CreateWindowExW(frameExStyle, windowClassName, windowCaption, frameStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
    if (!window_) throw std::runtime_error("The window cannot be created: error " + std::to_string(::GetLastError()));
    createControls();
    flow_.formCreate();
}

MainWindow::~MainWindow()
{
    if (window_) ::DestroyWindow(window_);
    ::DeleteObject(font8_);
    ::DeleteObject(font10_);
}

void MainWindow::createControls()
{
    const HINSTANCE instance = HINSTANCE(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
    for (const Placed& c : layout) {
        const bool edit = ::lstrcmpW(c.kind, WC_EDITW) == 0;
        const HWND made = ::CreateWindowExW(edit ? WS_EX_CLIENTEDGE : 0, c.kind, c.text, c.style, scaled(c.left),
                                            scaled(c.top), scaled(c.width), scaled(c.height), window_,
                                            reinterpret_cast<HMENU>(INT_PTR(c.id)), instance, nullptr);
        ::SendMessageW(made, WM_SETFONT, WPARAM(c.font == Font::Large ? font10_ : font8_), FALSE);
        // The entries take any length (the system's own limit is 32,767 characters).
        if (edit) ::SendMessageW(made, EM_SETLIMITTEXT, 0, 0);
        if (c.width == 0) fitToText(made);
    }
    ::SetWindowTextW(control(idBtnUndo), wide(window::kUndoCaption).c_str());
    for (const wchar_t* code : {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"})
        ::SendMessageW(control(idCboTaxCode), CB_ADDSTRING, 0, LPARAM(code));
    ::SendMessageW(control(idProgressBar1), PBM_SETRANGE32, 0, 100);
    ::SendMessageW(control(idProgressBar1), PBM_SETPOS, 0, 0);
}

void MainWindow::fitToText(HWND label)
{
    const std::wstring text = windowText(label);
    const HDC dc = ::GetDC(label);
    const HGDIOBJ before = ::SelectObject(dc, HGDIOBJ(::SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, before);
    ::ReleaseDC(label, dc);
    ::SetWindowPos(label, nullptr, 0, 0, extent.cx, metrics.tmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::show()
{
    RECT area{}, frame{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    ::GetWindowRect(window_, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    ::SetWindowPos(window_, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::UpdateWindow(window_);
    ::SetFocus(control(idEdOldRate));
}

namespace {

ControlId idOf(window::Entry entry)
{
    switch (entry) {
    case window::Entry::DbPath: return idEdDBPath;
    case window::Entry::OldRate: return idEdOldRate;
    case window::Entry::NewRate: break;
    }
    return idEdNewRate;
}

ControlId idOf(window::Control control)
{
    using window::Control;
    switch (control) {
    case Control::DbPath: return idEdDBPath;
    case Control::Browse: return idBtnBrowse;
    case Control::OldRate: return idEdOldRate;
    case Control::NewRate: return idEdNewRate;
    case Control::TaxCode: return idCboTaxCode;
    case Control::XjSeries: return idChkXJ;
    case Control::Execute: return idBtnExecute;
    case Control::SaveSetting: return idButton1;
    case Control::Undo: return idBtnUndo;
    case Control::Close: break;
    }
    return idBtnClose;
}

window::Answer answerOf(BoxAnswer answer)
{
    switch (answer) {
    case BoxAnswer::Yes: return window::Answer::Yes;
    case BoxAnswer::No: return window::Answer::No;
    case BoxAnswer::Closed: break;
    }
    return window::Answer::Closed;
}

} // namespace

std::string MainWindow::entryText(window::Entry entry) const { return utf8(windowText(control(idOf(entry)))); }

void MainWindow::setEntryText(window::Entry entry, const std::string& text)
{
    ::SetWindowTextW(control(idOf(entry)), wide(text).c_str());
}

int MainWindow::taxCodeIndex() const { return int(::SendMessageW(control(idCboTaxCode), CB_GETCURSEL, 0, 0)); }

void MainWindow::setTaxCodeIndex(int index) { ::SendMessageW(control(idCboTaxCode), CB_SETCURSEL, index, 0); }

bool MainWindow::xjSeries() const
{
    return ::SendMessageW(control(idChkXJ), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::setXjSeries(bool checked)
{
    ::SendMessageW(control(idChkXJ), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

template <typename Box> auto MainWindow::modal(Box&& box)
{
    // The system takes the focus from the window as a box opens and gives it
    // to the window itself, not to its control, as the box closes.
    const HWND before = ::GetFocus();
    struct Restore {
        const MainWindow& window;
        HWND before;
        ~Restore()
        {
            if (!window.window_) return;
            if (window.keyboardParked_) {
                ::SetFocus(window.window_);
            } else if (::IsChild(window.window_, before) && ::IsWindowEnabled(before)) {
                ::SetFocus(before);
            }
        }
    } restore{*this, before};
    return box();
}

void MainWindow::information(const std::string& text)
{
    modal([&] { informationBox(window_, title_, wide(text)); });
}

window::Answer MainWindow::confirm(const std::string& caption, const std::string& text, window::Answer defaultButton)
{
    const BoxAnswer byDefault = defaultButton == window::Answer::No ? BoxAnswer::No : BoxAnswer::Yes;
    return answerOf(modal([&] { return confirmationBox(window_, wide(caption), wide(text), byDefault); }));
}

window::Answer MainWindow::question(const std::string& text)
{
    return answerOf(modal([&] { return questionBox(window_, title_, wide(text)); }));
}

void MainWindow::failure(const std::string& text)
{
    modal([&] { failureBox(window_, title_, wide(text)); });
}

std::optional<std::string> MainWindow::chooseFolder(const std::string& instruction)
{
    // Paths go to the shared code as UTF-8.
    if (auto folder = modal([&] { return winapp::chooseFolder(window_, wide(instruction)); })) return utf8(*folder);
    return std::nullopt;
}

std::optional<std::size_t> MainWindow::chooseJournalToUndo(const std::vector<journal::UndoEntry>& journals)
{
    return modal([&] { return winapp::chooseJournalToUndo(window_, title_, font8_, dpi_, journals); });
}

void MainWindow::setProgressMaximum(int maximum)
{
    ::SendMessageW(control(idProgressBar1), PBM_SETRANGE32, 0, maximum);
}

void MainWindow::setProgress(int position) { ::SendMessageW(control(idProgressBar1), PBM_SETPOS, position, 0); }

void MainWindow::setTableLabel(const std::string& text)
{
    const HWND label = control(idLblTable);
    ::SetWindowTextW(label, wide(text).c_str());
    fitToText(label);
}

void MainWindow::setEnabled(window::Control which, bool enabled) { ::EnableWindow(control(idOf(which)), enabled); }

void MainWindow::parkKeyboard(bool parked)
{
    const HWND close = control(idBtnClose);
    const LONG_PTR style = ::GetWindowLongPtrW(close, GWL_STYLE);
    ::SetWindowLongPtrW(close, GWL_STYLE, parked ? style & ~LONG_PTR(WS_TABSTOP) : style | WS_TABSTOP);
    keyboardParked_ = parked;
    if (parked) {
        const HWND focus = ::GetFocus();
        focusBeforePark_ = ::IsChild(window_, focus) ? focus : nullptr;
        // Keys the window itself gets go to no control (see dialogKey).
        ::SetFocus(window_);
        return;
    }
    const HWND back =
        focusBeforePark_ && ::IsWindowEnabled(focusBeforePark_) ? focusBeforePark_ : control(idBtnExecute);
    focusBeforePark_ = nullptr;
    ::SetFocus(back);
}

void MainWindow::handlePendingEvents()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(int(message.wParam));  // for the loop that ends the program
            return;
        }
        dispatch(message);
    }
}

void MainWindow::closeWindow()
{
    closing_ = true;
    if (window_) ::DestroyWindow(window_);
}

bool MainWindow::dialogKey(MSG& message)
{
    if (!window_ || !::IsChild(window_, message.hwnd)) return false;
    // Parked, no key reaches a control, not even one the mouse gave the focus
    // to (pressed on "Close" and released beside it). Alt's keys still reach
    // the window (Alt+F4 closes it as its title bar does).
    const bool key = message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_CHAR ||
                     message.message == WM_DEADCHAR;
    if (keyboardParked_ && key) return true;
    // No button is the default: Enter presses the focused one only.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && isPushButton(message.hwnd)) {
        ::SendMessageW(message.hwnd, BM_CLICK, 0, 0);
        return true;
    }
    return ::IsDialogMessageW(window_, &message);
}

void MainWindow::dispatch(MSG& message)
{
    if (dialogKey(message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

int MainWindow::run()
{
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
    return int(message.wParam);
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY && self) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        self = nullptr;
    }
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    // The flow shows its own failures; nothing may cross into the system's code.
    try {
        return self->handle(message, wParam, lParam);
    } catch (const std::exception& e) {
        failureBox(window, self->title_, wide(window::failureText(window::readableText(e.what()))));
    } catch (...) {
        failureBox(window, self->title_, L"Unexpected failure.");
    }
    return 0;
}

void MainWindow::clicked(int id)
{
    switch (id) {
    case idBtnExecute: flow_.btnExecuteClick(); break;
    case idBtnClose: flow_.btnCloseClick(); break;
    case idBtnBrowse: flow_.btnBrowseClick(); break;
    case idButton1: flow_.Button1Click(); break;
    case idBtnUndo: flow_.btnUndoClick(); break;
    default: break;
    }
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // Enter's IDOK and Escape's IDCANCEL press nothing.
        if (HIWORD(wParam) == BN_CLICKED) clicked(LOWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        if (HWND(lParam) == control(idLblTable)) {
            const HDC dc = HDC(wParam);
            ::SetTextColor(dc, navy);
            ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
            return LRESULT(::GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_CLOSE:
        // During a pass the flow stops it and closes the window once it has rolled back.
        if (closing_ || flow_.closeRequested()) closeWindow();
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default: break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

} // namespace winapp
