#pragma once
// The one window, drawn with the system's own controls at the layout's
// pixels (96 dots per inch; scaled for another), and every screen operation
// the program needs of it. The window decides nothing: a click, and the
// close box, go to the Events it was made with.
#include <functional>
#include <string>

#include <windows.h>

#include "winapp/ControlIds.h"

namespace winapp {

class MainWindow {
public:
    struct Events {
        std::function<void()> execute;      // "Execute"
        std::function<void()> close;        // "Close"
        std::function<void()> browse;       // "..."
        std::function<void()> save;         // "Save Setting"
        std::function<void()> closeBox;     // the title bar's close box, Alt+F4
    };

    explicit MainWindow(HINSTANCE instance);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void setEvents(Events events) { events_ = std::move(events); }
    HWND handle() const { return window_; }
    // Centred on the work area, the focus in the old-rate box.
    void show();
    // Ends the program once the message loop sees it.
    void destroy();

    // UTF-16 on screen, UTF-8 here.
    std::string text(ControlId edit) const;
    void setText(ControlId edit, const std::string& text);
    // The drop-down's position, -1 when nothing is selected, and its text.
    int taxCodeIndex() const;
    void setTaxCodeIndex(int index);
    std::string taxCodeText() const;
    bool xjSeries() const;
    void setXjSeries(bool checked);
    void setTableLabel(const std::string& text);
    void setProgressMaximum(int maximum);
    void setProgress(int position);
    // The entries, "...", "Execute" and "Save Setting"; "Close" stays enabled.
    void setEntriesEnabled(bool enabled);

    // Handles every message waiting, as the message loop would.
    void handlePendingMessages();
    // The message loop, until the window is gone; the program's exit status.
    int run();

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    HWND control(ControlId id) const { return ::GetDlgItem(window_, id); }
    int scaled(int pixels) const { return ::MulDiv(pixels, dpi_, 96); }
    void fitToText(HWND label);
    // Keys the window handles as a dialog does; true when `message` was one.
    bool dialogKey(MSG& message);
    void dispatch(MSG& message);

    HWND window_ = nullptr;
    int dpi_ = 96;
    HFONT font8_ = nullptr;   // 8 points
    HFONT font10_ = nullptr;  // 10 points
    Events events_;
};

} // namespace winapp
