#include "settings/IniFile.h"

#include "platform/FileBytes.h"
#include "pricing/NumberText.h"

#include <optional>
#include <string_view>
#include <vector>

namespace settings {
namespace {

using platform::FileContent;

constexpr const char* lineEnd = "\r\n";

struct Line {
    std::string text;    // without its line end
    std::string ending;  // "\r\n", "\n" or "" for a last line without one
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimBlanks(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c); };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::vector<Line> splitLines(std::string_view content)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t nl = content.find('\n', pos);
        Line line;
        if (nl == std::string::npos) {
            line.text = std::string(content.substr(pos));
            pos = content.size();
        } else {
            line.text = std::string(content.substr(pos, nl - pos));
            line.ending = "\n";
            pos = nl + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.ending = line.ending.empty() ? "\r" : "\r\n";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The file's lines. Some editors save a UTF-8 byte-order mark before the
// first line; it is no part of that line's text, and goes back where it was.
struct Document {
    std::string byteOrderMark;
    std::vector<Line> lines;
};

Document parse(std::string_view content)
{
    constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
    Document doc;
    if (content.starts_with(utf8Mark)) {
        doc.byteOrderMark = utf8Mark;
        content.remove_prefix(utf8Mark.size());
    }
    doc.lines = splitLines(content);
    return doc;
}

std::string compose(const Document& doc)
{
    std::string out = doc.byteOrderMark;
    for (const auto& line : doc.lines) out += line.text + line.ending;
    return out;
}

// Section name of a header line such as "  [VORN] ", if it is one.
std::optional<std::string> sectionName(const std::string& line)
{
    std::string t = trimBlanks(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    std::size_t close = t.find(']');
    std::string name = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    return trimBlanks(name);
}

// Key name of a "key=value" line; comment lines and lines without "=" have none.
std::optional<std::string> keyName(const std::string& line, std::string* value = nullptr)
{
    std::string t = trimBlanks(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    if (value) *value = t.substr(eq + 1);
    return trimBlanks(std::string_view(t).substr(0, eq));
}

// The index range [first, end) of the section's body, if the section exists.
struct SectionRange {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionRange> findSection(const std::vector<Line>& lines, const std::string& section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = sectionName(lines[i].text);
        if (!name || !equalsIgnoringCase(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !sectionName(lines[end].text)) ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<std::string> findValue(const std::string& content, const std::string& section,
                                     const std::string& key)
{
    const auto lines = parse(content).lines;
    auto range = findSection(lines, section);
    if (!range) return std::nullopt;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        std::string value;
        auto name = keyName(lines[i].text, &value);
        if (name && equalsIgnoringCase(*name, key)) return trimBlanks(value);
    }
    return std::nullopt;
}

std::string unquote(std::string value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const
{
    // A file that is absent or cannot be read (a folder of that name, say)
    // simply holds no settings.
    const FileContent content = platform::readFileContent(path_);
    if (content.state != FileContent::State::Regular) return defaultValue;
    auto value = findValue(content.bytes, section, key);
    if (!value) return defaultValue;
    std::string result = unquote(*value);
    if (result.size() > maxValueLength) result.resize(maxValueLength);
    return result;
}

std::int32_t IniFile::readInteger(const std::string& section, const std::string& key,
                                  std::int32_t defaultValue) const
{
    // "0x1F" needs no rewrite to "$1F": the integer reader takes both prefixes.
    return pricing::textToIntDefault(readString(section, key, ""), defaultValue);
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value)
{
    const IniWriteError failure("Unable to write to " + path_);
    // A link is written through, so the file it names is the one that changes.
    const std::string target = platform::finalLinkTarget(path_);
    // Never replace a file whose other lines could not be read first.
    const FileContent before = platform::readFileContent(target);
    if (before.state == FileContent::State::Unreadable) throw failure;
    Document doc = parse(before.bytes);
    auto& lines = doc.lines;
    const std::string newLine = key + "=" + value;

    auto range = findSection(lines, section);
    if (range) {
        bool replaced = false;
        for (std::size_t i = range->header + 1; i < range->end && !replaced; ++i) {
            auto name = keyName(lines[i].text);
            if (name && equalsIgnoringCase(*name, key)) {
                lines[i].text = newLine;
                replaced = true;
            }
        }
        if (!replaced) {
            // New keys go after the last non-blank line of the section.
            std::size_t at = range->end;
            while (at > range->header + 1 && trimBlanks(lines[at - 1].text).empty()) --at;
            if (lines[at - 1].ending.empty()) lines[at - 1].ending = lineEnd;
            lines.insert(lines.begin() + std::ptrdiff_t(at), Line{newLine, lineEnd});
        }
    } else {
        if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = lineEnd;
        lines.push_back(Line{"[" + section + "]", lineEnd});
        lines.push_back(Line{newLine, lineEnd});
    }

    if (!platform::replaceFileBytes(target, before, compose(doc))) throw failure;
}

void IniFile::writeInteger(const std::string& section, const std::string& key, std::int32_t value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

} // namespace settings
