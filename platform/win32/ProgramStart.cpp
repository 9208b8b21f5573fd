/*
 * Prepares a console program's surroundings: arguments and environment variables are fetched as
 * wide text and turned into bytes, and the standard streams are set to binary with a UTF-8
 * console. The console's former code page is kept and put back at exit, by atexit or by
 * endProgramNow.
 */
#include "platform/ProgramStart.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

#include "Wide.h"

#include <shellapi.h>

namespace platform {
namespace {

// Zero means there is nothing to restore.
UINT consoleCodePageAtStart = 0;

void restoreConsole()
{
    if (consoleCodePageAtStart) ::SetConsoleOutputCP(consoleCodePageAtStart);
}

} // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // If the wide command line cannot be split, the runtime's own arguments serve.
    if (!wide) return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(win32::bytesOf(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

std::optional<std::string> environmentVariable(const char* name)
{
    const std::wstring wideName = win32::wideText(name);
    std::wstring value(256, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), DWORD(value.size()));
        if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        // On success the length leaves out the final null; otherwise it is the size needed with
        // it. A value of 300 characters first gives 301, then fits and gives 300. An empty
        // variable gives an empty string.
        if (length < value.size()) {
            value.resize(length);
            return win32::bytesOf(value);
        }
        value.resize(length);
    }
}

void useUtf8StandardStreams()
{
    // The C runtime's text mode would write CR LF for LF, and CR CR LF for
    // the CR LF of a CSV.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    DWORD mode = 0;
    const bool console = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
                         ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode);
    if (!console || consoleCodePageAtStart) return;
    consoleCodePageAtStart = ::GetConsoleOutputCP();
    // When the console already uses UTF-8 or refuses it, nothing was changed, so the saved page is
    // cleared.
    if (consoleCodePageAtStart == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) {
        consoleCodePageAtStart = 0;
        return;
    }
    std::atexit(restoreConsole);
}

void endProgramNow(int status)
{
    // _Exit neither flushes streams nor runs atexit functions, so both are done by hand here.
    std::fflush(stdout);
    std::fflush(stderr);
    restoreConsole();
    std::_Exit(status);
}

} // namespace platform
