/*
 * Writes new content to a fresh file beside the target and gives it the target's name only on
 * commit, so the old content stays in place while writing goes on. outputWayOf tells beforehand
 * whether a target can be replaced like this or is a device or pipe to be written directly. The
 * order is construct, write, commit; without a successful commit the destructor deletes the fresh
 * file.
 */
#include "platform/FileReplacement.h"

#include "Wide.h"
#include "platform/RandomName.h"
#include "platform/SystemError.h"

namespace platform {
namespace {

[[noreturn]] void fail(DWORD error = ::GetLastError()) { throw SystemError(win32::systemReason(error)); }

// Names the system keeps for its devices, in every folder: CON, NUL, COM1...
bool isDeviceName(const std::wstring& path)
{
    // Only the last part up to its first dot counts: C:\logs\nul.txt becomes nul.txt, nul, then
    // NUL, a device. COM10 has five characters and is not one.
    std::wstring name = path.substr(path.find_last_of(L"\\/:") == std::wstring::npos ? 0 : path.find_last_of(L"\\/:") + 1);
    name = name.substr(0, name.find(L'.'));
    for (wchar_t& c : name) c = wchar_t(c >= L'a' && c <= L'z' ? c - 32 : c);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (name == device) return true;
    return name.size() == 4 && (name.rfind(L"COM", 0) == 0 || name.rfind(L"LPT", 0) == 0) && name[3] >= L'1' &&
           name[3] <= L'9';
}

} // namespace

OutputWay outputWayOf(const std::string& target, std::string& replaced)
{
    const std::wstring wide = win32::wideText(target);
    // \\.\pipe\..., \\.\COM1 and the like.
    if (wide.rfind(L"\\\\.\\", 0) == 0 || wide.rfind(L"//./", 0) == 0 || isDeviceName(wide)) return OutputWay::Direct;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // A missing file is fine, as it will be created; a missing folder on the way is an error.
        if (error != ERROR_FILE_NOT_FOUND) fail(error);
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        throw SystemError("it is a folder");
    }
    // Set only for Replace; Direct leaves the caller's string as it was.
    replaced = target;
    return OutputWay::Replace;
}

FileReplacement::FileReplacement(const std::string& file) : file_(file)
{
    // Another name is drawn only when the last one was taken; createNew throws on other failures.
    for (int attempt = 0; attempt < 100 && !out_; ++attempt) {
        fresh_ = file + ".part" + randomName(6);
        out_ = File::createNew(fresh_);
    }
    if (!out_) fail(ERROR_FILE_EXISTS);
}

FileReplacement::~FileReplacement()
{
    // The handle is closed first, so the delete does not have to wait for it.
    out_.reset();
    if (!placed_) ::DeleteFileW(win32::wideText(fresh_).c_str());
}

void FileReplacement::write(std::string_view bytes) { out_->write(bytes); }

void FileReplacement::commit()
{
    // The content must reach the disk before the name points to it.
    out_->sync();
    out_->close();
    // From here out_ is empty and write must not be called again, even if the move fails.
    out_.reset();
    const std::wstring file = win32::wideText(file_), fresh = win32::wideText(fresh_);
    // ReplaceFileW hands the old file's security and attributes on; a new
    // file simply takes the name.
    const bool replacing = ::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    const bool moved = replacing ? ::ReplaceFileW(file.c_str(), fresh.c_str(), nullptr, 0, nullptr, nullptr)
                                 : ::MoveFileExW(fresh.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!moved) fail();
    placed_ = true;
}

} // namespace platform
