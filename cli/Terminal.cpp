/*
 * Asks the operator for consent and measures the terminal, reading answers from stdin and writing
 * only to stderr. requireConsentPossible turns away early a run whose question confirm could not
 * get answered, and yes lets both pass without a terminal.
 */
#include "cli/Terminal.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "cli/Messages.h"
#include "cli/UsageError.h"
#include "platform/SystemError.h"
#include "platform/Terminal.h"

namespace cli {
namespace {

// Far longer than any answer.
constexpr std::size_t kLongestAnswer = 4096;

}  // namespace

bool canAsk()
{
    return platform::isTerminal(platform::StandardStream::Input) &&
           platform::isTerminal(platform::StandardStream::Error);
}

bool stderrIsTerminal() { return platform::isTerminal(platform::StandardStream::Error); }

TerminalSize terminalSize()
{
    TerminalSize result;
    if (const auto size = platform::terminalSize(platform::StandardStream::Error)) {
        // Each dimension is checked alone: a reported 0 x 50 gives 80 columns and 50 rows.
        if (size->columns > 0) result.columns = size->columns;
        if (size->rows > 0) result.rows = size->rows;
    }
    return result;
}

void requireConsentPossible(bool yes)
{
    if (!yes && !canAsk()) throw UsageError("refusing to change prices without --yes when not run from a terminal");
}

bool confirm(const std::string& question, bool yes)
{
    if (yes) return true;
    std::fprintf(stderr, "%s [y/N] ", terminalText(question, true).c_str());
    std::fflush(stderr);
    // Ctrl-C while the question waits is a "no" (the caller sees interrupted()).
    std::optional<std::string> typed;
    try {
        typed = platform::readInputLine(platform::Echo::Shown, kLongestAnswer);
    } catch (const platform::SystemError&) {
        // Input that cannot be read gives no consent.
    }
    if (!typed) {
        // The prompt left the cursor on its line, so without this newline the next message would
        // follow it there.
        std::fputc('\n', stderr);
        return false;
    }
    std::string& answer = *typed;
    // The unsigned char cast matters because tolower is undefined for negative values. Blanks are
    // trimmed at the end only: "YES " agrees, " y" does not.
    for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
    return answer == "y" || answer == "yes";
}

}  // namespace cli
