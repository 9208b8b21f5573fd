#include "platform/FileBytes.h"

#include <string_view>

#include "Wide.h"
#include "platform/RandomName.h"

namespace platform {
namespace {

using win32::OwnedHandle;
using win32::shareAll;
using win32::wideText;

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool moveTo(HANDLE file, std::uint64_t offset)
{
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(offset);
    return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
}

bool setSize(HANDLE file, std::uint64_t size) { return moveTo(file, size) && ::SetEndOfFile(file); }

bool writeAll(HANDLE file, std::string_view bytes)
{
    if (!moveTo(file, 0)) return false;
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = bytes.size() > 1u << 30 ? 1u << 30 : DWORD(bytes.size());
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// A regular file on a disk: not a folder, a console, a pipe or a device.
bool isRegular(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The attributes a replacement takes on from the file it replaces: ReplaceFileW
// carries the security, the creation time and the streams, not these.
constexpr DWORD keptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A new file beside another, under a name nobody else holds; removed again
// unless it took the other's place.
class TempFile {
public:
    TempFile(const std::string& beside, DWORD attributes)
    {
        for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
            path_ = wideText(beside + "." + randomName(6) + ".tmp");
            file_.reset(::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file_ && ::GetLastError() != ERROR_FILE_EXISTS) break;
        }
        created_ = bool(file_);
    }
    ~TempFile()
    {
        file_.reset();
        if (created_) ::DeleteFileW(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    explicit operator bool() const { return created_; }
    bool writeAndClose(std::string_view bytes)
    {
        const bool done = writeAll(file_.get(), bytes) && ::FlushFileBuffers(file_.get());
        file_.reset();
        return done;
    }
    // ReplaceFileW hands the old file's attributes, security and creation
    // time on to this one; a new file simply takes the name.
    bool takePlaceOf(const std::wstring& file, bool replacing)
    {
        const bool moved = replacing ? ::ReplaceFileW(file.c_str(), path_.c_str(), nullptr, 0, nullptr, nullptr)
                                     : ::MoveFileExW(path_.c_str(), file.c_str(),
                                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (moved) created_ = false;  // it is the file now
        return moved;
    }

private:
    std::wstring path_;
    OwnedHandle file_;
    bool created_ = false;
};

// replaced: the attributes of the file being replaced, or null for a new file.
bool replaceBeside(const std::string& file, const std::string& after, const DWORD* replaced)
{
    const bool replacing = replaced != nullptr;
    TempFile temp(file, replacing ? *replaced & keptAttributes : 0);
    if (!temp || !temp.writeAndClose(after)) return false;
    const std::wstring wide = wideText(file);
    if (!temp.takePlaceOf(wide, replacing)) return false;
    if (replacing) {
        // ReplaceFileW has no write-through: flush the file under its name.
        OwnedHandle placed(::CreateFileW(wide.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (placed) ::FlushFileBuffers(placed.get());
    }
    return true;
}

bool overwriteInPlace(HANDLE file, const std::string& before, const std::string& after)
{
    // A full disk or a quota fails here, before any byte changed.
    if (after.size() > before.size() && !setSize(file, after.size())) {
        (void)setSize(file, before.size());
        return false;
    }
    if (writeAll(file, after) && setSize(file, after.size()) && ::FlushFileBuffers(file)) return true;
    (void)(writeAll(file, before) && setSize(file, before.size()) && ::FlushFileBuffers(file));
    return false;
}

} // namespace

FileContent readFileContent(const std::string& file)
{
    using State = FileContent::State;
    OwnedHandle handle(::CreateFileW(wideText(file).c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return {isMissing(::GetLastError()) ? State::Absent : State::Unreadable, {}};
    if (!isRegular(handle.get())) return {State::Unreadable, {}};
    FileContent content{State::Regular, {}};
    char buffer[8192];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle.get(), buffer, sizeof buffer, &got, nullptr)) return {State::Unreadable, {}};
        if (got == 0) return content;
        content.bytes.append(buffer, got);
    }
}

std::string finalLinkTarget(const std::string& file)
{
    const std::wstring wide = wideText(file);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return file;
    // Opening follows the links; the handle knows where they ended.
    OwnedHandle target(::CreateFileW(wide.c_str(), 0, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                     nullptr));
    if (!target) return file;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(target.get(), path.data(), DWORD(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return file;
        if (length < path.size()) {
            path.resize(length);
            return win32::bytesOf(path);
        }
        path.resize(length);
    }
}

bool replaceFileBytes(const std::string& file, const FileContent& before, const std::string& after)
{
    if (before.state == FileContent::State::Unreadable) return false;
    if (before.state == FileContent::State::Absent) return replaceBeside(file, after, nullptr);
    // Only a file this user may write is rewritten, whichever way it is done;
    // a read-only one is not, even where the system would let its owner.
    const std::wstring wide = wideText(file);
    auto openToWrite = [&] {
        return ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    OwnedHandle handle(openToWrite());
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle || !isRegular(handle.get()) || !::GetFileInformationByHandle(handle.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return false;
    if (info.nNumberOfLinks == 1) {
        handle.reset();
        if (replaceBeside(file, after, &info.dwFileAttributes)) return true;
        handle.reset(openToWrite());
        if (!handle || !isRegular(handle.get())) return false;
    }
    return overwriteInPlace(handle.get(), before.bytes, after);
}

} // namespace platform
