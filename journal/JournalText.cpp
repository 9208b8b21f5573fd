/*
 * Builds the sentences that describe a journal and its revert, from the fields of JournalInfo and
 * RevertResult alone. revertQuestion() puts describeChange() in its brackets, and
 * revertOutcomeText() and leftAloneText() cover separate parts of one result, so a caller can show
 * both.
 */
#include "journal/JournalText.h"

#include "platform/NativePath.h"
#include "update/CountText.h"

namespace journal {
namespace {

using update::withThousands;

std::string nameOf(const std::filesystem::path& file) { return platform::bytesOfPath(file.filename()); }

}  // namespace

std::string describeChange(const JournalInfo& journal)
{
    if (journal.kind == JournalKind::Revert) return "revert of " + journal.reverts;
    return journal.change.describe();
}

std::string revertQuestion(const JournalInfo& info)
{
    return "Put back " + withThousands(info.listedTotal()) + " prices of " + info.database + " that " + nameOf(info.file) +
           " (" + describeChange(info) + ", " + displayTime(info.appliedAt()) + ") changed?";
}

std::string revertOutcomeText(const RevertResult& result)
{
    // Only a count of exactly 1 takes the singular: 1 gives "1 price already held its old value",
    // while 0 and 2 give "prices ... their".
    const std::string already = withThousands(result.alreadyReverted) +
                                (result.alreadyReverted == 1 ? " price already held its" : " prices already held their") +
                                " old value";
    if (result.recorded())
        return "restored " + withThousands(result.restored) + " prices" +
               (result.alreadyReverted ? "; " + already : std::string()) + "; journal " + platform::bytesOfPath(result.journal);
    // No journal was recorded, so no path is named; the ending says why nothing was restored.
    return "nothing to put back: " + already + " (reverted elsewhere, or an older copy of the database put back)" +
           (result.leftAloneCount ? ", the rest changed since" : "") +
           "; nothing was changed, and this revert is not recorded as one";
}

std::string leftAloneText(const RevertResult& result)
{
    const std::int64_t left = result.leftAloneCount;
    if (left == 0) return {};
    // leftAloneCount is the full number and leftAlone may hold fewer: 2,500 counted with 1,000
    // kept adds "(the first 1,000 listed)", 3 of 3 adds nothing.
    return withThousands(left) +
           (left == 1 ? " row was changed since the pass and left as it is now"
                      : " rows were changed since the pass and left as they are now") +
           (result.leftAlone.size() < static_cast<std::size_t>(left)
                ? " (the first " + withThousands(static_cast<std::int64_t>(result.leftAlone.size())) + " listed)"
                : std::string()) +
           ":";
}

}  // namespace journal
