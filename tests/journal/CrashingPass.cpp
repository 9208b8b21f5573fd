// A pass that dies: run as its own process, it plans into its journal and is
// killed just before its commit or just after it, as a power cut would.
//   journal_crashing_pass DATABASE JOURNAL_FOLDER before-commit|after-commit
#include <csignal>
#include <cstdio>
#include <string>

#include "firebird/DatabaseAddress.h"
#include "journal/JournalFolder.h"
#include "journal/JournalWriter.h"
#include "update/UpdatePass.h"

namespace {

class Observer : public update::PassObserver {
public:
    void tableStarted(const std::string&) override {}
    void rowCountKnown(std::int64_t) override {}
    void rowDone() override {}
};

// The journal's own recorder, but the process dies at the commit.
class DyingRecorder : public update::PlanRecorder {
public:
    DyingRecorder(journal::JournalWriter& journal, bool beforeCommit) : journal_(journal), beforeCommit_(beforeCommit) {}
    void rowEnded(update::RowOutcome outcome, const update::PlannedRow& planned, const update::StoredPrice& before,
                  const update::StoredPrice& after) override
    {
        journal_.rowEnded(outcome, planned, before, after);
    }
    void beforeCommit() override
    {
        journal_.beforeCommit();
        if (beforeCommit_) std::raise(SIGKILL);
    }
    void committed() noexcept override { std::raise(SIGKILL); }
    void rolledBack(const std::string& why) noexcept override { journal_.rolledBack(why); }
    void failed(const firebird::DatabaseSession& session, const std::string& why) noexcept override
    {
        journal_.failed(session, why);
    }

private:
    journal::JournalWriter& journal_;
    bool beforeCommit_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DATABASE JOURNAL_FOLDER before-commit|after-commit\n", argv[0]);
        return 2;
    }
    firebird::DatabaseSession session;
    session.connect({"BVTTOY", "", argv[1]});
    journal::JournalInfo header;
    header.database = argv[1];
    journal::identifyDatabase(header, session, argv[1]);
    header.user = "BVTTOY";
    header.change = {6, 7, "1"};
    journal::JournalWriter journal(argv[2], header);
    DyingRecorder recorder(journal, std::string(argv[3]) == "before-commit");
    Observer observer;
    update::runUpdatePass(session, update::PassSettings{{6, 7, "1"}}, observer, recorder, &journal);
    return 1;  // never reached: the recorder kills the process
}
