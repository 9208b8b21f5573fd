/*
 * Turns a guard finding into the words a user reads: guardReason words the verdict, skipReason
 * decides whether those words hold the store back given --again, and applyingNotes lists what does
 * not stop it.
 */
#include "cli/RepeatGuard.h"

#include "cli/PathBytes.h"

#include "update/CountText.h"

namespace cli {

std::string guardReason(const journal::GuardFinding& finding)
{
    switch (finding.verdict) {
    case journal::GuardFinding::Verdict::Running: return "this change is " + journal::runningText(finding.running);
    case journal::GuardFinding::Verdict::Mixed:
        return journal::mixedText(finding) + "; check the prices (--again applies the change anyway)";
    case journal::GuardFinding::Verdict::Unreadable: return journal::unreadableText(finding) + ", or apply with --again";
    case journal::GuardFinding::Verdict::InEffect:
    case journal::GuardFinding::Verdict::Clear: break;
    }
    const journal::JournalInfo& applied = finding.journal;
    return "already applied on " + journal::displayTime(applied.appliedAt()) + " (" +
           update::withThousands(applied.listedTotal()) + " prices), journal " + shown(applied.file.filename());
}

std::string skipReason(const journal::GuardFinding& finding, bool again)
{
    switch (finding.verdict) {
    case journal::GuardFinding::Verdict::Clear: return {};
    // A change still running holds the store back even with --again; the verdicts below give way
    // to it.
    case journal::GuardFinding::Verdict::Running: return guardReason(finding);
    case journal::GuardFinding::Verdict::InEffect:
    case journal::GuardFinding::Verdict::Mixed:
    case journal::GuardFinding::Verdict::Unreadable: break;
    }
    return again ? std::string() : guardReason(finding);
}

std::string applyingNotes(const journal::GuardFinding& finding)
{
    std::string notes;
    // Two notes A and B become "; A: applying; B: applying", ready to follow other text; no notes
    // give an empty string.
    for (const std::string& note : finding.notes) notes += "; " + note + ": applying";
    return notes;
}

}  // namespace cli
