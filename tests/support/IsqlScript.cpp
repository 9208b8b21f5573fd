/*
 * Cuts a script into statements in one pass from left to right, copying characters into a buffer
 * until the current terminator turns up. The buffer is then judged on an upper-cased copy with
 * single blanks: SET TERM changes the terminator for what follows, isql settings and COMMIT are
 * dropped, and other text is kept in its own spelling. Comments and quoted text are consumed
 * before the terminator is looked for, so a semicolon inside them ends nothing.
 */
#include "support/IsqlScript.h"

#include <array>
#include <cctype>

namespace test_support {
namespace {

// The result is a view into the caller's text, so that text must outlive it.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Words separated by any run of blanks, upper-cased, for command matching.
std::string normalisedWords(std::string_view text)
{
    std::string words;
    // A blank is only remembered here and written before the next word, so the result never ends
    // in one: "set\n  term  ^" becomes "SET TERM ^".
    bool blank = false;
    for (char c : trim(text)) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = true;
            continue;
        }
        if (blank && !words.empty())
            words += ' ';
        blank = false;
        words += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return words;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isIsqlCommand(const std::string& words)
{
    static constexpr std::array<std::string_view, 12> kSettings = {
        "SET SQL DIALECT", "SET NAMES", "SET AUTODDL", "SET ECHO",     "SET BAIL",  "SET LIST",
        "SET HEADING",     "SET STATS", "SET PLAN",    "SET COUNT",    "SET WARNINGS", "SET BLOB"};
    if (words == "COMMIT" || words == "COMMIT WORK")
        return true;
    // The added blank makes the match end at a whole word: "SET LIST ON" is a setting, "SET
    // LISTING" is not.
    for (std::string_view setting : kSettings)
        if (words == setting || startsWith(words, std::string(setting) + " "))
            return true;
    return false;
}

}  // namespace

std::vector<std::string> splitIsqlScript(std::string_view script)
{
    std::vector<std::string> statements;
    std::string terminator = ";";
    std::string current;
    std::size_t i = 0;

    auto finish = [&] {
        const std::string_view text = trim(current);
        const std::string words = normalisedWords(text);
        // Since the words never end in a blank, something must follow this prefix. The terminator
        // therefore cannot become empty, which would match everywhere without moving i on.
        if (startsWith(words, "SET TERM ")) {
            // "SET TERM <new>" ended by the old terminator.
            terminator = std::string(trim(std::string_view(words).substr(9)));
        } else if (!text.empty() && !isIsqlCommand(words)) {
            statements.emplace_back(text);
        }
        current.clear();
    };

    while (i < script.size()) {
        const char c = script[i];
        if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            // Stops at the newline, which is then copied and keeps the words of the two lines
            // apart.
            while (i < script.size() && script[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
            const std::size_t end = script.find("*/", i + 2);
            i = end == std::string_view::npos ? script.size() : end + 2;
            current += ' ';
            continue;
        }
        if (c == '\'' || c == '"') {
            // A doubled quote inside the literal is just two literal quotes.
            const std::size_t start = i++;
            // 'it''s' is read as two literals side by side, 'it' and 's', and both are copied
            // unchanged.
            while (i < script.size() && script[i] != c)
                ++i;
            i = i < script.size() ? i + 1 : i;
            current.append(script.substr(start, i - start));
            continue;
        }
        if (script.compare(i, terminator.size(), terminator) == 0) {
            i += terminator.size();
            finish();
            continue;
        }
        current += c;
        ++i;
    }
    // The last statement may lack a terminator; if only blanks are left, nothing is added.
    finish();
    return statements;
}

}  // namespace test_support
