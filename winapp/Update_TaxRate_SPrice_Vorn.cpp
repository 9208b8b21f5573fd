// Program entry: one window, shown until the operator closes it.
#include "winapp/MainWindow.h"

#include <commctrl.h>
#include <objbase.h>

#include <exception>
#include <string>

#include "platform/ThisProcess.h"
#include "settings/SettingsFolder.h"
#include "winapp/Boxes.h"
#include "winapp/Utf16.h"
#include "window/EntryText.h"
#include "window/ProgramTitle.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The shell's folder browser needs a single-threaded apartment.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::string program = platform::programFile();
    // Update.ini is looked for beside the program file, whatever the working
    // folder; where it cannot be kept there, in the user's own folder.
    const std::string folder =
        settings::windowSettingsFolder(program.substr(0, program.find_last_of("\\/") + 1));
    const std::string title = window::programTitle(program);
    int status = 0;
    try {
        winapp::MainWindow window(instance, folder, title);
        window.show();
        status = window.run();
    } catch (const std::exception& e) {
        const std::string message = window::failureText(window::readableText(e.what()));
        winapp::failureBox(nullptr, winapp::wide(title), winapp::wide(message));
        status = 1;
    }
    ::CoUninitialize();
    return status;
}
