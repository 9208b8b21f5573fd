/*
 * Reads a password from the first line of a file or of standard input, and fails with
 * PasswordFileError instead of handing back an empty one. readPasswordFile() picks the source, and
 * each source turns the platform's errors into its own message. An interrupt at the prompt travels
 * as an empty password up to readPasswordFile(), which reports it.
 */
#include "cli/PasswordFile.h"

#include <cstdio>

#include "cli/Interrupt.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "platform/Terminal.h"

namespace cli {
namespace {

// Far more than any password; a larger file is no password file.
constexpr std::size_t kLongestFile = 64 * 1024;

// Text without a line break is taken whole. One '\r' is dropped, so a file with Windows line ends
// gives the same password: "abc\r\n" gives "abc".
std::string firstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string readFirstLine(platform::File& in, const std::string& file)
{
    std::string text;
    char chunk[4096];
    try {
        // Reading ends at the first line break, so a long file with a short first line is
        // accepted. The limit stops input that never breaks, such as a large binary file.
        while (const std::size_t got = in.read(chunk, sizeof chunk)) {
            text.append(chunk, got);
            if (text.find('\n') != std::string::npos) break;
            if (text.size() > kLongestFile) throw PasswordFileError("the password file " + file + " is far too long");
        }
    } catch (const platform::SystemError& e) {
        throw PasswordFileError("cannot read the password file " + file + ": " + e.what());
    }
    return firstLine(text);
}

// Standard input: typed without echo on a terminal, else its first line.
std::string fromStandardInput()
{
    const bool terminal = platform::isTerminal(platform::StandardStream::Input);
    if (terminal) {
        // On stderr, because stdout may be carrying the results.
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
    }
    std::optional<std::string> line;
    try {
        line = platform::readInputLine(platform::Echo::Hidden, kLongestFile);
    } catch (const platform::SystemError& e) {
        throw PasswordFileError(std::string("cannot read the password file on standard input: ") + e.what());
    }
    // The Enter key was not echoed either, so without this the next message would continue the
    // prompt's line.
    if (terminal) std::fputc('\n', stderr);
    // No line after an interrupt is no closed input; it falls through as an empty password.
    if (!line && !interrupted())
        throw PasswordFileError("standard input gave no password: it is closed or empty");
    if (line && line->size() > kLongestFile) throw PasswordFileError("the password file on standard input is far too long");
    return line.value_or("");
}

// A file that only its owner may read: its first line.
std::string fromOwnersFile(const std::string& file)
{
    // Held outside the try block so that the file whose permissions are checked is the open one
    // that is read afterwards, not a second opening of the same name.
    std::optional<platform::File> in;
    std::string others;
    try {
        in = platform::File::openToRead(file);
        others = in->readableByOthers();
    } catch (const platform::SystemError& e) {
        throw PasswordFileError("cannot read the password file " + file + ": " + e.what());
    }
    if (!others.empty())
        throw PasswordFileError("the password file " + file + " may be read by others than its owner (" + others +
                                "); let only its owner read it: " + platform::ownerOnlyCommand(file));
    return readFirstLine(*in, file);
}

}  // namespace

std::string readPasswordFile(const std::string& file)
{
    const std::string password = file == "-" ? fromStandardInput() : fromOwnersFile(file);
    // Surely a mistake (a file saved empty, an input that ended): a login
    // without a password is one given no password file.
    if (password.empty() && interrupted()) throw PasswordFileError("interrupted before the password was given");
    // Reached when a line was read but is empty; input that ended without any line was refused
    // earlier.
    if (password.empty() && file == "-")
        throw PasswordFileError("standard input gave no password: its first line is empty");
    if (password.empty())
        throw PasswordFileError("the password file " + file + " holds no password: its first line is empty");
    return password;
}

}  // namespace cli
