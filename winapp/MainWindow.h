#pragma once
// The one window on Windows, of the system's own controls at the layout's
// pixels (96 dots per inch; scaled for another), as a face of the window's
// flow: it draws what the flow shows and hands it every click. It decides
// nothing itself.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "window/WindowFlow.h"
#include "window/WindowView.h"
#include "winapp/ControlIds.h"

namespace winapp {

class MainWindow : private window::WindowView {
public:
    // Update.ini and the journal folder live in `settingsFolder` (UTF-8);
    // the boxes are captioned `title`.
    MainWindow(HINSTANCE instance, const std::string& settingsFolder, const std::string& title);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Centred on the work area, the focus in the old-rate box.
    void show();
    // The message loop, until the window is gone; the program's exit status.
    int run();

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void clicked(int id);
    void createControls();
    HWND control(ControlId id) const { return ::GetDlgItem(window_, id); }
    int scaled(int pixels) const { return ::MulDiv(pixels, dpi_, 96); }
    void fitToText(HWND label);
    // Keys the window handles as a dialog does; true when `message` was one.
    bool dialogKey(MSG& message);
    // Runs a modal box; the focus is where it was once the box has closed.
    template <typename Box> auto modal(Box&& box);
    void dispatch(MSG& message);

    // The screen, for the flow.
    std::string entryText(window::Entry entry) const override;
    void setEntryText(window::Entry entry, const std::string& text) override;
    int taxCodeIndex() const override;
    void setTaxCodeIndex(int index) override;
    bool xjSeries() const override;
    void setXjSeries(bool checked) override;
    void information(const std::string& text) override;
    window::Answer confirm(const std::string& caption, const std::string& text, window::Answer defaultButton) override;
    window::Answer question(const std::string& text) override;
    void failure(const std::string& text) override;
    std::optional<std::string> chooseFolder(const std::string& instruction) override;
    std::optional<std::size_t> chooseJournalToUndo(const std::vector<journal::UndoEntry>& journals) override;
    void setProgressMaximum(int maximum) override;
    void setProgress(int position) override;
    void setTableLabel(const std::string& text) override;
    void setEnabled(window::Control control, bool enabled) override;
    void parkKeyboard(bool parked) override;
    void handlePendingEvents() override;
    void closeWindow() override;

    window::WindowFlow flow_;
    std::wstring title_;
    HWND window_ = nullptr;
    int dpi_ = 96;
    HFONT font8_ = nullptr;   // 8 points
    HFONT font10_ = nullptr;  // 10 points
    // While parked, the window itself has the keyboard focus; the control
    // that had it before, to have it back.
    bool keyboardParked_ = false;
    HWND focusBeforePark_ = nullptr;
    bool closing_ = false;
};

} // namespace winapp
