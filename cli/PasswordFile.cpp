#include "cli/PasswordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cli {
namespace {

// Far more than any password; a larger file is no password file.
constexpr std::size_t kLongestFile = 64 * 1024;

std::string firstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string readAll(int fd, const std::string& file)
{
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw PasswordFileError("cannot read the password file " + file + ": " + std::strerror(errno));
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
        if (text.find('\n') != std::string::npos) break;
        if (text.size() > kLongestFile) throw PasswordFileError("the password file " + file + " is far too long");
    }
    return text;
}

// Standard input: typed without echo on a terminal, else its first line.
std::string fromStandardInput()
{
    termios saved{};
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
    }
    std::string text;
    try {
        text = readAll(STDIN_FILENO, "on standard input");
    } catch (...) {
        if (terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        throw;
    }
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputc('\n', stderr);
    }
    return firstLine(text);
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::string readPasswordFile(const std::string& file)
{
    if (file == "-") return fromStandardInput();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw PasswordFileError("cannot read the password file " + file + ": " + std::strerror(errno));
    struct stat info {};
    std::string problem;
    if (::fstat(fd, &info) != 0) problem = "cannot read the password file " + file + ": " + std::strerror(errno);
    else if (!S_ISREG(info.st_mode)) problem = "the password file " + file + " is not a regular file";
    else if (info.st_mode & (S_IRGRP | S_IROTH))
        problem = "the password file " + file + " may be read by others than its owner (mode " + octal(info.st_mode) +
                  "); let only its owner read it: chmod 600 " + file;
    if (!problem.empty()) {
        ::close(fd);
        throw PasswordFileError(problem);
    }
    std::string text;
    try {
        text = readAll(fd, file);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return firstLine(text);
}

}  // namespace cli
