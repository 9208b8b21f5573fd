/*
 * Decides whether output goes straight to its target or through a replacement file, and carries
 * out the replacement. outputWayOf follows links to the real file and hands back its path, so that
 * the link itself survives. FileReplacement then collects the bytes in a new file in the same
 * folder, and commit renames it over the old one. Without a commit the old file stays as it was
 * and the destructor removes the new one.
 */
#include "platform/FileReplacement.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RandomName.h"
#include "platform/SystemError.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Enough for any chain of links a person makes; more is a loop.
constexpr int kMostLinks = 40;

[[noreturn]] void fail(int error) { throw SystemError(std::strerror(error)); }

// Compares the text of the path without following links. The slash at the end of `folder` matters:
// "/dev/stdout" matches "/dev/", "/device" does not.
bool isUnder(const fs::path& path, const char* folder)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal().native().rfind(folder, 0) == 0;
}

mode_t umaskNow()
{
    // The mask can be read only by setting it, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

OutputWay outputWayOf(const std::string& target, std::string& replaced)
{
    // Link by link: one into /dev or /proc (/dev/stdout -> /proc/self/fd/1 ->
    // the file a shell opened) is a stream, not a file to replace, wherever
    // it leads.
    fs::path at = target;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        if (isUnder(at, "/dev/") || isUnder(at, "/proc/")) return OutputWay::Direct;
        struct stat info {};
        // lstat looks at the link itself, where stat would skip to its end and hide a step through
        // /dev.
        if (::lstat(at.c_str(), &info) != 0) {
            if (errno != ENOENT) fail(errno);
            replaced = at.native();  // made new
            return OutputWay::Replace;
        }
        if (S_ISLNK(info.st_mode)) {
            std::error_code ec;
            const fs::path next = fs::read_symlink(at, ec);
            if (ec) throw SystemError(ec.message());
            // A relative link counts from the folder it lies in: out/log pointing to a.txt gives
            // out/a.txt.
            at = next.is_absolute() ? next : at.parent_path() / next;
            continue;
        }
        if (S_ISDIR(info.st_mode)) throw SystemError("it is a folder");
        if (!S_ISREG(info.st_mode)) return OutputWay::Direct;
        replaced = at.native();
        return OutputWay::Replace;
    }
    fail(ELOOP);
}

FileReplacement::FileReplacement(const std::string& file) : file_(file)
{
    // Only a name already taken leads to another try; any other failure throws from createNew.
    for (int attempt = 0; attempt < 100 && !out_; ++attempt) {
        fresh_ = file + ".part" + randomName(6);
        out_ = File::createNew(fresh_);
    }
    if (!out_) fail(EEXIST);
    struct stat old {};
    // An existing file passes on its permission bits. A new one gets what the umask allows: 022
    // gives 0644.
    const mode_t mode = ::stat(file.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~umaskNow();
    ::fchmod(int(out_->handle_), mode);
}

FileReplacement::~FileReplacement()
{
    // Closes the file before its name is removed.
    out_.reset();
    if (!placed_) ::unlink(fresh_.c_str());
}

void FileReplacement::write(std::string_view bytes) { out_->write(bytes); }

void FileReplacement::commit()
{
    // The bytes must reach the disk before the rename; otherwise a crash could leave the final
    // name on an incomplete file. Until placed_ is set, a throw here still has the destructor
    // remove the new file.
    out_->sync();
    out_->close();
    out_.reset();
    renameFile(fresh_, file_);
    placed_ = true;
    const std::string folder = fs::path(file_).parent_path().native();
    syncFolder(folder.empty() ? "." : folder);
}

} // namespace platform
