// The Firebird client is found where the system keeps it, or the operator is
// told what to install, with nothing crashing on the way.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#endif

#include "platform/FirebirdClient.h"

namespace {

#ifdef _WIN32
std::filesystem::path testProgramFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(std::wstring(path, length)).parent_path();
}

// No fbclient.dll is beside the tests or on Wine's search path; the build
// puts a stand-in exporting the entry into a folder of its own.
TEST(FirebirdClient, SaysWhatToInstallThenFindsOneOnTheSearchPath)
{
    try {
        platform::firebirdMasterEntry();
        FAIL() << "found a Firebird client; this test needs a system without one";
    } catch (const platform::FirebirdClientMissing& missing) {
        const std::string message = missing.what();
        EXPECT_NE(message.find("fbclient.dll was found neither beside the program"), std::string::npos) << message;
        EXPECT_NE(message.find("install the 64-bit Firebird 3 client"), std::string::npos) << message;
    }

    const std::wstring standIn = (testProgramFolder().parent_path() / "standin").wstring();
    wchar_t path[32768];
    const DWORD length = ::GetEnvironmentVariableW(L"PATH", path, 32768);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"PATH", (standIn + L";" + std::wstring(path, length)).c_str()));

    const platform::FirebirdMasterEntry entry = platform::firebirdMasterEntry();
    ASSERT_NE(entry, nullptr);
    const HMODULE client = ::GetModuleHandleW(L"fbclient.dll");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(entry), reinterpret_cast<void*>(::GetProcAddress(client, "fb_get_master_interface")));
    EXPECT_NE(entry(), nullptr);
}
#else
TEST(FirebirdClient, TheInstalledClientGivesItsMasterInterface)
{
    const platform::FirebirdMasterEntry entry = platform::firebirdMasterEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry(), nullptr);
}
#endif

} // namespace
