// The journal's promise: its rows and "pending" are on the disk, file and
// folder synced, before the transaction commits. Killing the process cannot
// show a missing sync, so the order is watched directly: this program's own
// fsync() stands in front of the system's (the journal's calls bind to it),
// and at each sync of the journal's file or folder it notes what the file
// holds and whether another connection already sees the new prices.
#include "JournalTestFixture.h"

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "journal/Csv.h"
#include "journal/Revert.h"

namespace {

std::function<void(int fd)> watchSync;

}  // namespace

extern "C" int fsync(int fd)
{
    static const auto systemFsync = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    if (watchSync) watchSync(fd);
    return systemFsync(fd);
}

namespace {

std::filesystem::path pathOf(int fd)
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
}

struct Sync {
    std::filesystem::path path;
    bool committed;        // another connection saw the new prices
    std::string fileText;  // a journal file's bytes then
};

class SyncOrderTest : public journal_test::JournalTest {
protected:
    void SetUp() override
    {
        fill(journal_test::PriceColumn::Double);
        std::filesystem::create_directories(journals);
        folder = std::filesystem::canonical(journals);
    }
    void TearDown() override { watchSync = nullptr; }

    // From now on: `committed` tells, at each sync, whether the change is committed.
    void watch(std::function<bool()> committed)
    {
        watchSync = [this, committed = std::move(committed)](int fd) {
            const std::filesystem::path synced = pathOf(fd);
            if (synced != folder && synced.parent_path() != folder) return;  // the engine's own, for one
            std::string text;
            if (synced != folder) {
                std::ifstream in(synced, std::ios::binary);
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            syncs.push_back({synced, committed(), text});
        };
    }

    static std::size_t rowsIn(const std::string& text)
    {
        std::size_t rows = 0;
        journal::CsvReader reader(text);
        reader.next();  // the header
        while (const auto record = reader.next())
            if (record->size() == 5 && (*record)[0].rfind('#', 0) != 0) ++rows;
        return rows;
    }

    // The syncs up to the first that saw the change committed.
    std::vector<Sync> beforeCommit() const
    {
        std::vector<Sync> before;
        for (const Sync& sync : syncs) {
            if (sync.committed) break;
            before.push_back(sync);
        }
        return before;
    }

    // The file was synced whole up to "pending", then its folder, both before
    // the commit; and the commit did come.
    void expectSyncedBeforeCommit(const std::filesystem::path& journal, std::size_t rows)
    {
        const std::vector<Sync> before = beforeCommit();
        std::size_t fileSynced = before.size();
        for (std::size_t i = 0; i < before.size() && fileSynced == before.size(); ++i) {
            const std::string& text = before[i].fileText;
            const std::size_t pending = text.find("#state,pending,");
            if (before[i].path == std::filesystem::canonical(journal) && pending != std::string::npos &&
                text.find("\r\n", pending) == text.size() - 2 && rowsIn(text) == rows)
                fileSynced = i;
        }
        ASSERT_LT(fileSynced, before.size()) << "the journal, all its rows and \"pending\", was not synced before the commit";
        const bool folderSynced = std::any_of(before.begin() + static_cast<std::ptrdiff_t>(fileSynced), before.end(),
                                              [&](const Sync& sync) { return sync.path == folder; });
        EXPECT_TRUE(folderSynced) << "the journal's folder was not synced after its file and before the commit";
        EXPECT_LT(before.size(), syncs.size()) << "the commit never came";
    }

    std::filesystem::path folder;
    std::vector<Sync> syncs;
};

// PLU 1001 costs 10.60 before the pass.
TEST_F(SyncOrderTest, APassSyncsItsJournalAndFolderBeforeItsCommit)
{
    watch([&] { return storedPrice("MAS_PLU", "01", "1001") != 10.6; });
    const std::filesystem::path pass = journaledPass();
    ASSERT_NE(storedPrice("MAS_PLU", "01", "1001"), 10.6);
    expectSyncedBeforeCommit(pass, 5);
}

TEST_F(SyncOrderTest, ARevertSyncsItsJournalAndFolderBeforeItsCommit)
{
    const std::filesystem::path pass = journaledPass();
    watch([&] { return storedPrice("MAS_PLU", "01", "1001") == 10.6; });
    const journal::RevertResult undone = journal::revertJournal(journal::checkRevertable(pass, session), session);
    ASSERT_EQ(storedPrice("MAS_PLU", "01", "1001"), 10.6);
    expectSyncedBeforeCommit(undone.journal, 5);
}

}  // namespace
