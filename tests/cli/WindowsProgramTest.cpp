// The Windows program run as a real process (CreateProcessW), with no
// database and no Firebird client: its usage errors and help, as the Linux
// tests check them, and the message for a missing fbclient.dll. Every
// argument goes through the UTF-16 command line.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/PathText.h"

namespace {

struct Result {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

std::wstring wide(const std::string& utf8)
{
    const std::u16string units = platform::utf16FromUtf8(utf8).value();
    return std::wstring(units.begin(), units.end());
}

// One argument quoted as CommandLineToArgvW takes it back.
std::wstring quoted(const std::wstring& argument)
{
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

std::string drained(HANDLE pipe)
{
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    return bytes;
}

// Runs the program with no console input and the environment given.
Result run(const std::vector<std::string>& arguments)
{
    std::wstring line = quoted(wide(UPDATE_SELLING_PRICE_PROGRAM));
    for (const std::string& argument : arguments) line += L" " + quoted(wide(argument));
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    EXPECT_TRUE(::CreatePipe(&outRead, &outWrite, &inherited, 0));
    EXPECT_TRUE(::CreatePipe(&errRead, &errWrite, &inherited, 0));
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                   0, nullptr);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = nothing;
    start.hStdOutput = outWrite;
    start.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                          nullptr, &start, &process);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    ::CloseHandle(nothing);
    Result result;
    if (started) {
        std::thread err([&] { result.err = drained(errRead); });
        result.out = drained(outRead);
        err.join();
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        ::GetExitCodeProcess(process.hProcess, &status);
        result.exitStatus = int(status);
        ::CloseHandle(process.hProcess);
        ::CloseHandle(process.hThread);
    }
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    EXPECT_TRUE(started) << "cannot start " << UPDATE_SELLING_PRICE_PROGRAM;
    return result;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;  // expected on stderr
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// Every mistake is told plainly and exits 2, before any database is touched
// (with no client there, a connection attempt would exit 1 instead).
TEST_P(UsageErrors, ExitTwoWithTheMessage)
{
    const Result result = run(GetParam().arguments);
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.find("s3cret"), std::string::npos) << "a password was echoed";
}

const std::string kStore = "C:\\Stores\\Caf\xC3\xA9\\VURADEZ.GDB";

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "missing command"},
        UsageCase{"UnknownCommand", {"update", "--db", kStore}, "unknown command"},
        UsageCase{"UnknownOption", {"preview", "--db", kStore, "--frobnicate", "--old", "6", "--new", "7", "--tax-code", "1"},
                  "unknown option --frobnicate"},
        UsageCase{"PasswordOption", {"apply", "--db", kStore, "--old", "6", "--new", "7", "--tax-code", "1", "--password=s3cret"},
                  "there is no password option"},
        UsageCase{"NegativeRate", {"apply", "--db", kStore, "--old", "-5", "--new", "7", "--tax-code", "1", "--yes"},
                  "Old rate must be in number"},
        UsageCase{"DecimalRate", {"apply", "--db", kStore, "--old", "6", "--new", "6.5", "--tax-code", "1", "--yes"},
                  "New rate must be in number"},
        UsageCase{"RateBeyond32Bits", {"apply", "--db", kStore, "--old", "99999999999", "--new", "7", "--tax-code", "1", "--yes"},
                  "--old: '99999999999' is not a valid integer value"},
        UsageCase{"TaxCodeTen", {"preview", "--db", kStore, "--old", "6", "--new", "7", "--tax-code", "10"},
                  "--tax-code takes a tax code from 1 to 9"},
        UsageCase{"SettingsFileMissing", {"preview", "--settings", "C:\\nonexistent\\Update.ini"}, "cannot read the settings file"},
        UsageCase{"NoJobs", {"apply", "--db", kStore, "--old", "6", "--new", "7", "--tax-code", "1", "--jobs", "0", "--yes"},
                  "--jobs takes a whole number from 1 to 64"},
        UsageCase{"NoDatabase", {"apply", "--old", "6", "--new", "7", "--tax-code", "1", "--yes"}, "no database"},
        UsageCase{"OptionOfAnotherCommand", {"preview", "--db", kStore, "--old", "6", "--new", "7", "--tax-code", "1", "--report", "r.csv"},
                  "option --report does not go with preview"},
        // The name comes back as typed: UTF-16 on the command line, UTF-8 in the message.
        UsageCase{"StoresFileMissing", {"preview", "--stores", "C:\\nonexistent\\Caf\xC3\xA9.csv", "--old", "6", "--new", "7", "--tax-code", "1"},
                  "cannot read the stores file C:\\nonexistent\\Caf\xC3\xA9.csv"},
        UsageCase{"ConnectTimeoutZero", {"preview", "--db", kStore, "--connect-timeout", "0", "--old", "6", "--new", "7", "--tax-code", "1"},
                  "--connect-timeout takes a whole number from 1 to 86400"},
        UsageCase{"HistoryCsvWithAFile", {"history", "--csv=history.csv"}, "history --csv takes no value"},
        UsageCase{"NoTerminalNoYes", {"apply", "--db", kStore, "--old", "6", "--new", "7", "--tax-code", "1"},
                  "refusing to change prices without --yes when not run from a terminal"},
        UsageCase{"RevertWithoutJournal", {"revert", "--yes"}, "revert takes one journal file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsProgram, HelpAndVersion)
{
    const Result help = run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char* part : {"preview", "apply", "revert", "history", "--jobs", "Exit status", "ISC_PASSWORD"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    // Lines end as on Linux: no CR put before each LF.
    EXPECT_EQ(help.out.find('\r'), std::string::npos);
    // Where journals go here, as a Windows user names the folder.
    EXPECT_NE(help.out.find("%LOCALAPPDATA%\\update-selling-price\\journal"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("XDG"), std::string::npos) << help.out;
    const Result preview = run({"preview", "--help"});
    EXPECT_EQ(preview.exitStatus, 0);
    EXPECT_EQ(preview.out.rfind("Usage: update-selling-price preview ", 0), 0u) << preview.out;
    const Result version = run({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out.rfind("update-selling-price ", 0), 0u) << version.out;
}

// No fbclient.dll beside the program or on the search path: the program says
// so and what to install, and exits 1.
TEST(WindowsProgram, AMissingFirebirdClientIsToldAndExitsOne)
{
    // On a server: a local file would be looked for first, and is not there.
    const Result result = run({"preview", "--db", "127.0.0.1:C:\\Stores\\VURADEZ.GDB", "--old", "6", "--new", "7",
                               "--tax-code", "1"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find("fbclient.dll"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("install"), std::string::npos) << result.err;
}

}  // namespace
