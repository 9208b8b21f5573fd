// update-selling-price: the command-line companion of the Update Selling
// Price window. See update-selling-price(1) and --help.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/ApplyCommand.h"
#include "cli/ExitStatus.h"
#include "cli/HelpText.h"
#include "cli/HistoryCommand.h"
#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "cli/PreviewCommand.h"
#include "cli/RevertCommand.h"
#include "cli/UsageError.h"
#include "platform/ProgramStart.h"

namespace {

int run(const cli::CommandLine& line)
{
    if (line.help) {
        std::fputs(cli::helpText(line.command).c_str(), stdout);
        return cli::kSuccess;
    }
    if (line.version) {
        std::fputs(cli::versionText().c_str(), stdout);
        return cli::kSuccess;
    }
    switch (line.command) {
    case cli::Command::Preview: return cli::runPreview(line);
    case cli::Command::Apply: return cli::runApply(line);
    case cli::Command::Revert: return cli::runRevert(line);
    case cli::Command::History: return cli::runHistory(line);
    case cli::Command::None: break;
    }
    return cli::kUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::useUtf8StandardStreams();
    int status;
    try {
        cli::takeInterrupts();
        // As UTF-8 bytes on every system (on Windows made from the UTF-16 command line).
        std::vector<std::string> arguments = platform::commandLineArguments(argc, argv);
        std::vector<char*> pointers;
        for (std::string& argument : arguments) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        status = run(cli::parseCommandLine(static_cast<int>(arguments.size()), pointers.data()));
    } catch (const cli::UsageError& e) {
        // Cut short by an interrupt (a password awaited on standard input): said below.
        if (!cli::interrupted()) {
            for (const std::string& problem : e.problems()) cli::tell(problem);
            std::fprintf(stderr, "Try '%s --help' for more information.\n", cli::kProgramName);
        }
        status = cli::kUsage;
    } catch (const std::exception& e) {
        cli::tell(e.what());
        status = cli::kFailed;
    }
    // The commands say what an interrupt left behind; before one began, nothing was done.
    if (cli::interrupted() && status != cli::kInterrupted) {
        cli::tell("stopped: interrupted; nothing was changed");
        status = cli::kInterrupted;
    }
    return status;
}
