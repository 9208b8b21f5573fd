#include "platform/File.h"

#include "Wide.h"
#include "platform/SystemError.h"

namespace platform {
namespace {

[[noreturn]] void fail() { throw SystemError(win32::systemReason(::GetLastError())); }

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::intptr_t opened(const std::string& path, DWORD access, DWORD creation)
{
    const HANDLE handle = ::CreateFileW(win32::wideText(path).c_str(), access, win32::shareAll, nullptr, creation,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    return reinterpret_cast<std::intptr_t>(handle);
}

} // namespace

File File::openToRead(const std::string& path)
{
    const std::intptr_t handle = opened(path, GENERIC_READ, OPEN_EXISTING);
    if (handle == closed) fail();
    return File(handle);
}

File File::openToAppend(const std::string& path)
{
    // Append access without write access: each write lands at the end.
    const std::intptr_t handle = opened(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_EXISTING);
    if (handle == closed) fail();
    return File(handle);
}

std::optional<File> File::createNew(const std::string& path)
{
    const std::intptr_t handle = opened(path, GENERIC_WRITE, CREATE_NEW);
    if (handle != closed) return File(handle);
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
    // A folder of that name refuses access: something of that name is there.
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(win32::wideText(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    }
    ::SetLastError(error);
    fail();
}

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = closed; }

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (handle_ != closed) ::CloseHandle(handleOf(handle_));
        handle_ = other.handle_;
        other.handle_ = closed;
    }
    return *this;
}

File::~File()
{
    if (handle_ != closed) ::CloseHandle(handleOf(handle_));
}

std::string File::readAll()
{
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handleOf(handle_), chunk, sizeof chunk, &got, nullptr)) fail();
        if (got == 0) return bytes;
        bytes.append(chunk, got);
    }
}

void File::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = bytes.size() > 1u << 30 ? 1u << 30 : DWORD(bytes.size());
        if (!::WriteFile(handleOf(handle_), bytes.data(), chunk, &written, nullptr)) fail();
        bytes.remove_prefix(written);
    }
}

void File::sync()
{
    if (!::FlushFileBuffers(handleOf(handle_))) fail();
}

bool File::tryLock()
{
    // Windows locks are mandatory for the bytes they cover: cover one no
    // content reaches, and only other lockers notice.
    OVERLAPPED farBeyondTheEnd{};
    farBeyondTheEnd.Offset = 0xFFFFFFFE;
    farBeyondTheEnd.OffsetHigh = 0x7FFFFFFF;
    if (::LockFileEx(handleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &farBeyondTheEnd))
        return true;
    if (::GetLastError() == ERROR_LOCK_VIOLATION) return false;
    fail();
}

void File::close()
{
    const HANDLE handle = handleOf(handle_);
    handle_ = closed;
    if (!::CloseHandle(handle)) fail();
}

bool syncFolder(const std::string&) { return true; }

} // namespace platform
