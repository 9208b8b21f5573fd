#include "platform/File.h"

#include "Wide.h"
#include "platform/SystemError.h"

#include <aclapi.h>
#include <sddl.h>

namespace platform {
namespace {

// Reads the last error itself, so no other system call may come between the failure and this.
[[noreturn]] void fail() { throw SystemError(win32::systemReason(::GetLastError())); }

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Returns the result of CreateFileW unchecked; the caller compares it with closed before another
// call can replace the last error.
std::intptr_t opened(const std::string& path, DWORD access, DWORD creation)
{
    const HANDLE handle = ::CreateFileW(win32::wideText(path).c_str(), access, win32::shareAll, nullptr, creation,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    return reinterpret_cast<std::intptr_t>(handle);
}

// With offset 0 and FILE_CURRENT nothing moves and now receives the present position.
bool moveTo(HANDLE file, std::int64_t offset, DWORD from, std::int64_t* now = nullptr)
{
    LARGE_INTEGER at, reached;
    at.QuadPart = offset;
    if (!::SetFilePointerEx(file, at, &reached, from)) return false;
    if (now) *now = reached.QuadPart;
    return true;
}

// One file's identity: its volume and its index there.
bool identityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION& info)
{
    // The type test keeps out pipes and consoles, which have no volume or index; info is filled
    // only when this returns true.
    return ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info);
}

// DOMAIN\name, or the SID's text when the account is unknown here.
std::string accountName(PSID sid)
{
    wchar_t name[256], domain[256];
    DWORD nameLength = 256, domainLength = 256;
    SID_NAME_USE use;
    // A name too long for these buffers fails as well and falls through to the SID's text.
    if (::LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use))
        return (domainLength ? win32::bytesOf(domain) + "\\" : std::string()) + win32::bytesOf(name);
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return "an unknown account";
    std::string shown = win32::bytesOf(text);
    ::LocalFree(text);
    return shown;
}

// The owner, SYSTEM and Administrators read whatever they like anyway.
bool mayReadAnyway(PSID sid, PSID owner)
{
    // The owner may be null, and EqualSid needs two valid SIDs, so that test comes first.
    return (owner && ::EqualSid(sid, owner)) || ::IsWellKnownSid(sid, WinLocalSystemSid) ||
           ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

} // namespace

File File::openToRead(const std::string& path)
{
    const std::intptr_t handle = opened(path, GENERIC_READ, OPEN_EXISTING);
    if (handle == closed) fail();
    File file(handle);
    // A folder is not opened at all without FILE_FLAG_BACKUP_SEMANTICS.
    switch (::GetFileType(handleOf(handle))) {
    case FILE_TYPE_DISK: return file;
    case FILE_TYPE_PIPE: throw SystemError("it is a pipe, not a regular file");
    default: throw SystemError("it is a device, not a regular file");
    }
}

File File::openToAppend(const std::string& path)
{
    // Append access without write access: each write lands at the end. Read
    // access lets the handle hold a lock (LockFileEx wants one or the other).
    const std::intptr_t handle = opened(path, FILE_GENERIC_READ | FILE_APPEND_DATA, OPEN_EXISTING);
    if (handle == closed) fail();
    return File(handle);
}

std::optional<File> File::createNew(const std::string& path)
{
    const std::intptr_t handle = opened(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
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

File File::openOrCreate(const std::string& path)
{
    // OPEN_ALWAYS keeps the content of an existing file and creates an empty one otherwise.
    const std::intptr_t handle = opened(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (handle == closed) fail();
    return File(handle);
}

File File::openStream(const std::string& path)
{
    // A pipe's server or a device answers at once or refuses.
    const std::intptr_t handle = opened(path, GENERIC_WRITE, OPEN_EXISTING);
    if (handle == closed) fail();
    return File(handle);
}

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = closed; }

File& File::operator=(File&& other) noexcept
{
    // Without this test, moving a File onto itself would close the handle it goes on to hold.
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
    // Collects from the current position, not from the start, in pieces of 64 KiB until read
    // returns 0.
    std::string bytes;
    char chunk[1 << 16];
    while (const std::size_t got = read(chunk, sizeof chunk)) bytes.append(chunk, got);
    return bytes;
}

std::size_t File::read(char* into, std::size_t size)
{
    DWORD got = 0;
    // ReadFile takes a 32-bit count, so a request for 5 GiB becomes one read of at most 1 GiB.
    // Callers must expect fewer bytes than they asked for; 0 means the end, unless size was 0.
    const DWORD chunk = size > 1u << 30 ? 1u << 30 : DWORD(size);
    if (!::ReadFile(handleOf(handle_), into, chunk, &got, nullptr)) {
        // A pipe whose writer closed is at its end.
        if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
        fail();
    }
    return got;
}

std::size_t File::readAt(std::uint64_t offset, char* into, std::size_t size)
{
    // A read at an offset moves the handle's position: put it back after.
    const HANDLE file = handleOf(handle_);
    std::int64_t position = 0;
    if (!moveTo(file, 0, FILE_CURRENT, &position)) fail();
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        // The 64-bit position is split in two halves: offset 0x100000000 with 5 bytes done gives
        // Offset 5 and OffsetHigh 1.
        at.Offset = DWORD(offset + done);
        at.OffsetHigh = DWORD((offset + done) >> 32);
        DWORD got = 0;
        const DWORD chunk = size - done > 1u << 30 ? 1u << 30 : DWORD(size - done);
        if (!::ReadFile(file, into + done, chunk, &got, &at)) {
            // With an OVERLAPPED position, reading at or past the end fails with this error
            // instead of returning 0 bytes; it ends the loop and is not thrown.
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            fail();
        }
        if (got == 0) break;
        done += got;
    }
    if (!moveTo(file, position, FILE_BEGIN)) fail();
    // Less than size only when the file ended first.
    return done;
}

std::uint64_t File::size()
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handleOf(handle_), &size)) fail();
    return std::uint64_t(size.QuadPart);
}

void File::write(std::string_view bytes)
{
    // Each round drops what WriteFile took from the front of the view: 2.5 GiB goes out as 1, 1
    // and 0.5 GiB if each call takes all it is offered.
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

bool File::tryLock(Lock kind)
{
    // Windows locks are mandatory for the bytes they cover: cover one no
    // content reaches, and only other lockers notice.
    OVERLAPPED farBeyondTheEnd{};
    // The halves form offset 0x7FFFFFFFFFFFFFFE. Locks on different bytes do not conflict, so
    // everyone who is to respect this lock must use the same offset.
    farBeyondTheEnd.Offset = 0xFFFFFFFE;
    farBeyondTheEnd.OffsetHigh = 0x7FFFFFFF;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == Lock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (::LockFileEx(handleOf(handle_), flags, 0, 1, 0, &farBeyondTheEnd)) return true;
    // Someone else holds a conflicting lock; any other error is a real failure and throws.
    if (::GetLastError() == ERROR_LOCK_VIOLATION) return false;
    fail();
}

std::string File::readableByOthers()
{
    PSID owner = nullptr;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // owner and access point into descriptor, so it may be freed only after the loop has used
    // them. The error is the return value, not the last error.
    const DWORD error = ::GetSecurityInfo(handleOf(handle_), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                          &access, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) throw SystemError(win32::systemReason(error));
    std::string readers;
    // A missing list lets everyone in, while a list with no entries lets nobody in and leaves
    // readers empty.
    if (!access) readers = "everyone (the file has no access list)";
    for (DWORD i = 0; access && i < access->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(access, i, &entry)) continue;
        const auto* header = static_cast<ACE_HEADER*>(entry);
        // Only plain allow entries are counted; an inherit-only entry applies to children, not to
        // this object.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // Reading may be granted by the file right itself or by a generic right that includes it.
        if (!(allowed->Mask & (FILE_READ_DATA | GENERIC_READ | GENERIC_ALL))) continue;
        const PSID sid = &allowed->SidStart;
        if (mayReadAnyway(sid, owner)) continue;
        readers += (readers.empty() ? "" : ", ") + accountName(sid);
    }
    ::LocalFree(descriptor);
    return readers;
}

bool File::isStandardOutput()
{
    BY_HANDLE_FILE_INFORMATION mine, out;
    // Serial number and both index halves must match for it to be the same file. When either
    // handle is a console or a pipe, identityOf fails and the answer is false.
    return identityOf(handleOf(handle_), mine) && identityOf(::GetStdHandle(STD_OUTPUT_HANDLE), out) &&
           mine.dwVolumeSerialNumber == out.dwVolumeSerialNumber && mine.nFileIndexHigh == out.nFileIndexHigh &&
           mine.nFileIndexLow == out.nFileIndexLow;
}

void File::close()
{
    const HANDLE handle = handleOf(handle_);
    // Marked before the call, so the destructor does not close the handle a second time when
    // CloseHandle fails and fail throws.
    handle_ = closed;
    if (!::CloseHandle(handle)) fail();
}

// Flushes nothing and reports success; renameFile asks for write-through itself.
bool syncFolder(const std::string&) { return true; }

void renameFile(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of becoming a copy.
    if (!::MoveFileExW(win32::wideText(from).c_str(), win32::wideText(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail();
}

std::string ownerOnlyCommand(const std::string& path)
{
    // Only builds the text and runs nothing. The quotes keep a path with spaces together, and
    // %USERNAME% is left for the command prompt to expand.
    return "icacls \"" + path + "\" /inheritance:r /grant:r \"%USERNAME%\":F";
}

void removeFile(const std::string& path)
{
    if (!::DeleteFileW(win32::wideText(path).c_str())) fail();
}

} // namespace platform
