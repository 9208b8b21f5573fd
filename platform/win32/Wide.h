#pragma once
// The Windows side's edge between the program's byte texts and the system's
// UTF-16 ones.
#include <string>
#include <string_view>

#include <windows.h>

namespace platform::win32 {

// UTF-8 bytes as UTF-8; bytes that are no UTF-8 as text of the ANSI code
// page, which is how programs before this one wrote paths into Update.ini
// ("C:\Donn\xE9es" with code page 1252 is C:\Données).
std::wstring wideText(std::string_view bytes);

// Always UTF-8 (lone surrogates in their three-byte form).
std::string bytesOf(std::wstring_view text);

// The system's words for an error code, in UTF-8, without the final period.
std::string systemReason(DWORD error);

// Closes on destruction; a failed open is INVALID_HANDLE_VALUE (or null).
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (*this) ::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

// Files are shared with every other reader, writer and renamer, as POSIX does.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace platform::win32
