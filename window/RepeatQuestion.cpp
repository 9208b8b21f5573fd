/*
 * Words the messages about a change that the journal already knows: made before, made in part,
 * running now, or recorded in a file that cannot be read. The two questions and the running
 * message share changeText, so a change reads the same in each. The functions only build text;
 * asking and acting on the answer is left to the caller.
 */
#include "window/RepeatQuestion.h"

namespace window {

namespace {

// "from 6% to 7% for tax code 1"
std::string changeText(const journal::JournalInfo& journal)
{
    const pricing::RateChange& change = journal.change;
    const std::string taxCode = change.taxCode.empty() ? "no tax code" : "tax code " + change.taxCode;
    return "from " + pricing::percentText(change.oldRate) + " to " + pricing::percentText(change.newRate) + " for " +
           taxCode + (change.xjSeries ? " (XJ series)" : "");
}

std::string pricesText(std::int64_t prices) { return withThousands(prices) + (prices == 1 ? " price" : " prices"); }

}  // namespace

std::string repeatQuestion(const journal::JournalInfo& applied)
{
    return "These prices were already changed " + changeText(applied) + " on " +
           journal::displayTime(applied.appliedAt()) + " (" + pricesText(applied.listedTotal()) + "). Change them again?";
}

std::string mixedQuestion(const journal::GuardFinding& finding)
{
    const journal::JournalInfo& applied = finding.journal;
    return "These prices were changed " + changeText(applied) + " on " + journal::displayTime(applied.appliedAt()) +
           " (" + pricesText(applied.listedTotal()) + "), but the database holds the new prices on " +
           withThousands(finding.shows.newPrices) + " and the old prices on " + withThousands(finding.shows.oldPrices) +
           " of " + withThousands(finding.shows.looked()) + " prices looked at. Change them again?";
}

std::string runningMessage(const journal::JournalInfo& running)
{
    // A revert reads "are being changed back from 6% to 7%": the rates stay in the order the
    // journal's change holds them.
    const bool revert = running.kind == journal::JournalKind::Revert;
    return std::string("These prices are being changed ") + (revert ? "back " : "") + changeText(running) +
           " right now, " + journal::runningSince(running) + ". Nothing was changed.";
}

namespace {

// Notes and journal texts may start in lower case. Only an ASCII letter is raised, so a first byte
// belonging to a longer UTF-8 character stays intact.
std::string sentence(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

std::string applyingMessage(const std::string& note) { return sentence(note + ": applying."); }

std::string unreadableMessage(const journal::GuardFinding& finding)
{
    return sentence(journal::unreadableText(finding) + ". Nothing was changed.");
}

} // namespace window
