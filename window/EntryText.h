#pragma once
// The text an edit box shows for a settings entry, and the bytes that text
// stands for. Entries are bytes: most files hold ASCII or UTF-8, but a file
// carried over from an 8-bit installation holds its code page's bytes, which
// are no valid UTF-8. Those are shown one character per byte, read as the
// Western Windows code page (1252; the five bytes it leaves unassigned show
// as the control characters of the same number), so every byte has exactly
// one character and back. Shown texts are UTF-8.
//
// An entry the operator did not change goes back exactly as it was read:
//
//   EntryText path("C:\\Donn\xE9" "es");   path.shown() == "C:\\Données"
//   path.bytesFor("C:\\Données")   -> "C:\\Donn\xE9" "es"    untouched
//   path.bytesFor("C:\\Données 2") -> "C:\\Donn\xE9" "es 2"  edited, still 8-bit
//   path.bytesFor("C:\\Ωmega")     -> "C:\\\xCE\xA9mega"     Ω has no 8-bit code: UTF-8
//
// Edited text keeps the encoding its entry was read in, so one file does not
// mix the two: an entry that was 8-bit is written 8-bit while every character
// has a code there, and as UTF-8 otherwise; every other entry (UTF-8, plain
// ASCII, or one filled from nothing) is written as UTF-8.
#include <string>

namespace window {

class EntryText {
public:
    EntryText() = default;
    explicit EntryText(std::string bytes);

    const std::string& bytes() const { return bytes_; }
    const std::string& shown() const { return shown_; }
    // The bytes to store for what the box holds now (UTF-8).
    std::string bytesFor(const std::string& text) const;

private:
    std::string bytes_;
    std::string shown_;
    bool eightBit_ = false;
};

// Bytes of unknown encoding (a failure's message, say) as text to show: the
// bytes themselves when they are UTF-8, else one character per byte as above.
std::string readableText(const std::string& bytes);

} // namespace window
