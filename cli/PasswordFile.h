#pragma once
// A password kept in a file, as Firebird's own tools take it with
// -fetch_password: the first line of the file, or of standard input for "-"
// (asked for without echo when that is a terminal). A file that its group or
// others may read is refused: the password is only as safe as its file. On
// Windows "others" are the accounts its access list lets read, besides its
// owner, SYSTEM and Administrators. Only a regular file is read (standard
// input aside), and no more than 64 KiB of it; an empty first line is no
// password.
#include <stdexcept>
#include <string>

namespace cli {

// Why a password file cannot be used; the message names the file, never the password.
class PasswordFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string readPasswordFile(const std::string& file);

}  // namespace cli
