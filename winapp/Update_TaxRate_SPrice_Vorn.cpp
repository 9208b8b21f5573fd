// Program entry: one window, shown until the operator closes it.
#include "winapp/MainWindow.h"

#include <commctrl.h>
#include <objbase.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    // The shell's folder browser needs a single-threaded apartment.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int status = 0;
    {
        winapp::MainWindow window(instance);
        window.setEvents({.close = [&] { window.destroy(); }});
        window.show();
        status = window.run();
    }
    ::CoUninitialize();
    return status;
}
