#pragma once
// A settings file in the classic INI layout, read and written line by line the
// way the platform's private-profile functions do it on the system this tool
// came from, so that files written by older installs keep working:
//
//   [VORN]            section names and key names match without regard to case
//   DB_PATH = "C:\x"  -> readString gives C:\x (blanks around it and one pair
//                        of enclosing quotes, single or double, are dropped)
//   OLDRATE=          -> readString gives the empty text, not the default
//
// Every read opens the file afresh; every write rewrites only the line of its
// own key (or adds it), leaving every other byte of the file as it was. Lines
// end in CR LF. Texts are bytes: nothing is re-encoded. A UTF-8 byte-order
// mark before the first line is passed over when reading and kept on writing.
// A file that cannot be read (a folder of that name, say) reads as absent.
// A write goes through a link to its target and keeps what the file is: its
// owner, mode and links, or on Windows its attributes and security (see
// platform/FileBytes.h). The file's path is bytes, as the operator gave it.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace settings {

// Raised when a key cannot be written; the message is the one the operator sees.
class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    // Longest value handed back; a longer one is cut here.
    static constexpr std::size_t maxValueLength = 2047;

    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // "0x1F" reads as hex like "$1F"; anything that is not a 32-bit integer
    // gives the default.   "3" -> 3, "0x3" -> 3, "$3" -> 3, "3.0" -> default
    std::int32_t readInteger(const std::string& section, const std::string& key,
                             std::int32_t defaultValue) const;
    // Any integer other than 0 is true; text that is no integer gives the default.
    bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // Throws IniWriteError("Unable to write to <path>") when the file cannot be written.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, std::int32_t value);
    void writeBool(const std::string& section, const std::string& key, bool value);

private:
    std::string path_;
};

} // namespace settings
