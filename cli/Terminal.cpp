#include "cli/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <iostream>

#include "cli/Interrupt.h"
#include "cli/UsageError.h"

namespace cli {

bool canAsk() { return ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO); }

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO); }

TerminalSize terminalSize()
{
    TerminalSize result;
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) {
        if (size.ws_col > 0) result.columns = size.ws_col;
        if (size.ws_row > 0) result.rows = size.ws_row;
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
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    std::string answer;
    // Ctrl-C while the question waits is a "no" (the caller sees interrupted()).
    if (!waitForInput(STDIN_FILENO) || !std::getline(std::cin, answer)) {
        std::fputc('\n', stderr);
        return false;
    }
    for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
    return answer == "y" || answer == "yes";
}

}  // namespace cli
