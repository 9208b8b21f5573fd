// The journal of a pass: exactly the changed rows, values that reproduce the
// stored prices to the bit, the pass's outcome, and no pass without a journal.
#include "JournalTestFixture.h"

#include <fstream>
#include <functional>

namespace {

using journal_test::PriceColumn;
using journal::JournalState;
using update::StoredPrice;

// The tests call fill themselves, so each one runs once per column type on tables it has just
// filled.
class JournalContentTest : public journal_test::JournalTest, public ::testing::WithParamInterface<PriceColumn> {};

// With equal old and new rates a price moves only where taking the tax off, rounding and adding it
// again gives another value, which leaves some matching rows unchanged for the test.
TEST_P(JournalContentTest, HoldsExactlyTheChangedRowsWithTheirStoredPrices)
{
    fill(GetParam());
    const auto before = pluPrices();
    settings = {{7, 7, "1"}};
    const std::filesystem::path file = journaledPass();
    const auto after = pluPrices();

    const journal::Journal journal = journal::readJournal(file);
    // Keyed by code and limited to MAS_PLU, since pluPrices reads that table alone; the before and
    // after texts can then be looked up in both snapshots.
    std::map<std::string, std::pair<std::string, std::string>> journaledPlus;
    std::vector<std::string> tables;
    for (const journal::JournalRow& row : journal.rows) {
        tables.push_back(row.table + " " + row.code);
        if (row.table == "MAS_PLU") journaledPlus[row.code] = {row.before, row.after};
    }
    // 1003 matched but kept its price; 2001 has another tax code.
    EXPECT_EQ(tables, (std::vector<std::string>{"MAS_DEPARTMENT 5", "MAS_PLU 1001", "MAS_PLU 1002", "MAS_SCAN_PLU S1"}));
    // The journal's text is parsed in the column type of the stored price and must equal it
    // exactly, so a price written with too few digits would fail here.
    for (const auto& [code, prices] : journaledPlus) {
        SCOPED_TRACE(code);
        EXPECT_NE(before.at(code), after.at(code));
        EXPECT_EQ(StoredPrice::parse(prices.first, update::PriceColumn::of(before.at(code))), before.at(code));
        EXPECT_EQ(StoredPrice::parse(prices.second, update::PriceColumn::of(after.at(code))), after.at(code));
    }
    EXPECT_EQ(after.at("1003"), before.at("1003"));
    // 4.65 * 1.07 = 4.9755, which the floating column keeps whole and the two-decimal column
    // stores as 4.98. The journal has to show the stored value, not the computed one, and the
    // scaled type keeps its zeros: 5.00 against 5.
    if (GetParam() == PriceColumn::Numeric)
        EXPECT_EQ(journaledPlus["1002"], (std::pair<std::string, std::string>{"5.00", "4.98"}));
    else
        EXPECT_EQ(journaledPlus["1002"], (std::pair<std::string, std::string>{"5", "4.9755"}));

    const journal::JournalInfo& info = journal.info;
    EXPECT_EQ(info.state, JournalState::Committed);
    // The counts follow the order of the tables in the list above: one department, two PLUs, one
    // scan row.
    EXPECT_EQ(info.changedRows, (std::array<std::int64_t, 3>{1, 2, 1}));
    EXPECT_EQ(info.database, databaseName());
    // canonical resolves links in the folder's path, as the id names the real file.
    EXPECT_EQ(info.databaseId, "local:" + std::filesystem::canonical(db.path()).string());
    EXPECT_EQ(info.change, (pricing::RateChange{7, 7, "1"}));
    EXPECT_FALSE(info.started.empty());
}

// Another connection sets a planned row to a price this change leaves as it
// is, between the read and the writing: read again, the row has nothing to
// be written, and the journal lists only what changed.
class PriceSetBeforeWriting : public pass_test::RecordingObserver {
public:
    // Must be set before the pass starts: calling an empty std::function throws.
    std::function<void()> change;
    void phaseStarted(update::PassPhase started) override
    {
        RecordingObserver::phaseStarted(started);
        // By this phase the pass has read its rows and planned new prices, but has not written
        // them, so the change lands exactly in between.
        if (started == update::PassPhase::Writing) change();
    }
};

TEST_P(JournalContentTest, ARowRepricedToAPriceTheChangeKeepsIsLeftAlone)
{
    fill(GetParam());
    settings = {{7, 7, "1"}};
    // header also connects the session. The pass is then run directly, because journaledPass would
    // use the fixture's own observer.
    const journal::JournalInfo info = header();
    PriceSetBeforeWriting setter;
    setter.change = [&] { db.execute("UPDATE MAS_PLU SET M_Price = 10.70 WHERE M_CODE = '1001'"); };
    std::filesystem::path file;
    const update::PassReport report = journal::runJournaledPass(session, settings, setter, journals, info, &file);

    const journal::Journal journal = journal::readJournal(file);
    std::vector<std::string> listed;
    for (const journal::JournalRow& row : journal.rows) listed.push_back(row.table + " " + row.code);
    EXPECT_EQ(listed, (std::vector<std::string>{"MAS_DEPARTMENT 5", "MAS_PLU 1002", "MAS_SCAN_PLU S1"}));
    EXPECT_EQ(journal.info.changedRows, (std::array<std::int64_t, 3>{1, 1, 1}));
    // This counts 1001, which was planned and then dropped. 1003 kept its price from the start and
    // is not counted.
    EXPECT_EQ(journal.info.leftAlone, (std::array<std::int64_t, 3>{0, 1, 0}));
    // The report and the journal must agree on the three rows written.
    EXPECT_EQ(report.changedTotal(), journal.info.listedTotal());
    EXPECT_EQ(pluPrices().at("1001"), pluPrices().at("1003"));  // 10.70 as the other connection left it
}

// The name function labels the runs Double and Numeric in place of an index.
INSTANTIATE_TEST_SUITE_P(PriceColumns, JournalContentTest, ::testing::Values(PriceColumn::Double, PriceColumn::Numeric),
                         [](const auto& info) { return std::string(info.param == PriceColumn::Double ? "Double" : "Numeric"); });

using JournalOutcomeTest = journal_test::JournalTest;

// The codes hold a comma, quotes and a byte that is not valid UTF-8 by itself, so both the CSV
// quoting and any change of encoding would show.
TEST_F(JournalOutcomeTest, CodesKeepTheirBytesAndTheFileOpensAsCsvWithAHeaderRow)
{
    insert({"MAS_PLU", "0,1", "say \"hi\"\xE9", "10.60", "00000001"});
    const std::filesystem::path file = journaledPass();
    std::ifstream in(file, std::ios::binary);
    std::string first;
    std::getline(in, first);
    // getline removes the line feed alone, and binary mode leaves the carriage return in place, so
    // this also proves the line ending is CR LF.
    EXPECT_EQ(first, "table,menu_code,code,price_before,price_after\r");
    const journal::Journal journal = journal::readJournal(file);
    ASSERT_EQ(journal.rows.size(), 1u);
    EXPECT_EQ(journal.rows[0].menuCode, "0,1");
    EXPECT_EQ(journal.rows[0].code, "say \"hi\"\xE9");
}

// Two passes end without a commit in different ways: a trigger makes the first throw at PLU 1002,
// and the observer stops the second after a row.
TEST_F(JournalOutcomeTest, AFailedOrStoppedPassIsRecordedAsRolledBackWithItsReason)
{
    fill(PriceColumn::Double);
    // The terminator is switched to ^ because the trigger's body contains semicolons, which would
    // otherwise end the statement early.
    db.executeScript("SET TERM ^ ;\nCREATE EXCEPTION E_PRICE 'price locked'^\n"
                     "CREATE TRIGGER T_PRICE FOR MAS_PLU BEFORE UPDATE AS BEGIN "
                     "IF (NEW.M_CODE = '1002') THEN EXCEPTION E_PRICE; END^\nSET TERM ; ^\n"
                     "GRANT USAGE ON EXCEPTION E_PRICE TO PUBLIC;\n");
    EXPECT_THROW(journaledPass(), update::UpdateStatementError);
    observer.stopAfterRows = 1;
    // Firebird can refuse to drop an object that another connection still uses, so the session
    // lets go first; journaledPass connects it again.
    session.disconnect();
    db.execute("DROP TRIGGER T_PRICE");
    // A stop is not an error: the call returns normally, and the journal alone tells that the pass
    // was rolled back.
    EXPECT_NO_THROW(journaledPass());

    const journal::JournalListing listing = journal::listJournals(journals);
    ASSERT_EQ(listing.journals.size(), 2u);
    std::vector<std::string> notes;
    for (const journal::JournalInfo& info : listing.journals) {
        EXPECT_EQ(info.state, JournalState::RolledBack);
        notes.push_back(info.stateNote);
    }
    // The newest journal is listed first, so the stopped pass comes before the failed one.
    EXPECT_NE(notes[0].find("stopped"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("price locked"), std::string::npos) << notes[1];
}

TEST_F(JournalOutcomeTest, NoPassRunsWhenItsJournalCannotBeWritten)
{
    fill(PriceColumn::Double);
    const auto before = allRows();
    // A plain file in the middle of the path stops the folder from being created, even for a user
    // whom permissions would not hold back. The temporary stream closes at the end of the
    // statement, so the file is there before the pass.
    std::ofstream(db.folder() / "blocker") << "a file where the journal folder should go";
    journals = db.folder() / "blocker" / "journal";
    try {
        journaledPass();
        ADD_FAILURE() << "the pass ran without a journal";
    } catch (const journal::JournalError& e) {
        // The message must name the path that is in the way, so that a user can find it.
        EXPECT_NE(std::string(e.what()).find((db.folder() / "blocker").string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(allRows(), before);
    // The refusal must not leave a transaction open on the session either.
    EXPECT_FALSE(session.inTransaction());
}

}  // namespace
