// Program entry: one window, shown until the operator closes it.
#include "winapp/MainWindow.h"

#include <commctrl.h>
#include <objbase.h>

#include <string>

#include "platform/PathText.h"
#include "window/ProgramTitle.h"

namespace {

// The program file's full path, UTF-8.
std::string programFile()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return platform::utf8FromUtf16(std::u16string(path.begin(), path.end()));
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    // The shell's folder browser needs a single-threaded apartment.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::string program = programFile();
    // Update.ini is looked for beside the program file, whatever the working folder.
    const std::string folder = program.substr(0, program.find_last_of("\\/") + 1);
    int status = 0;
    {
        winapp::MainWindow window(instance, folder, window::programTitle(program));
        window.show();
        status = window.run();
    }
    ::CoUninitialize();
    return status;
}
