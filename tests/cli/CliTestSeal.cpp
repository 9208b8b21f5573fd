// A journal is sealed: an edit that the row checks cannot see (a price
// within its rounding step, the change's or the database's records) is
// refused and changes nothing; one saved again by a spreadsheet reverts
// exactly. Names and codes a spreadsheet would run are written as text
// everywhere and come back byte for byte.
#include <gtest/gtest.h>

#include <charconv>
#include <regex>

#include "CliTestFixture.h"
#include "journal/JournalCheck.h"
#include "support/SpreadsheetSave.h"
#include "journal/Revert.h"

namespace {

using test_support::TempDatabase;

// Replaces the first match and no later ones. When `from` is absent it records a test failure but
// returns the text unchanged, so the caller goes on with an intact journal and not with a broken
// string.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The journal's records, each rewritten by `edit` (which may drop one by emptying it).
std::string rewritten(const std::string& text, const std::function<void(std::vector<std::string>&)>& edit)
{
    // The text is decoded into fields and encoded again by csvRecord, so `edit` works on plain
    // values and never has to deal with quotes or separators.
    std::string out;
    journal::CsvReader reader(text);
    while (auto record = reader.next()) {
        edit(*record);
        // An emptied record adds nothing, not even a line end, so a dropped record leaves no blank
        // line behind.
        if (!record->empty()) out += journal::csvRecord(*record);
    }
    return out;
}

// Finds a record by its first field and returns its line without the line ends. The search text is
// the line end, the key and a comma, so "#database" matches "\r\n#database," but not
// "#database_id"; for the same reason a key on the very first line is not found.
std::string recordLine(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find("\r\n" + key + ",");
    EXPECT_NE(at, std::string::npos) << key;
    return text.substr(at + 2, text.find("\r\n", at + 2) - at - 2);
}

// Two stores changed in one run: a journal each.
class SealedJournal : public cli_test::CliTest {
protected:
    // Leaves each test with both stores already changed: originalA holds A's rows before the pass,
    // appliedA and appliedB the rows after it, and textA the untouched bytes of A's journal. The
    // admin sessions are closed before the program is run and again at the end, so a test starts
    // with none open.
    void SetUp() override
    {
        originalA = cli_test::storedRows(a.adminSession());
        a.disconnectAdmin();
        b.disconnectAdmin();
        const auto apply = run(change({"apply", "--yes", "--journal-dir", journals.string(), "--db", a.folder().string(),
                                       "--db", b.folder().string()}));
        ASSERT_EQ(apply.exitStatus, 0) << apply.out << apply.err;
        // The files are told apart by the database recorded inside them, not by name or order;
        // whatever is not A's is taken as B's.
        for (const auto& file : cli_test::journalFiles(journals))
            (journal::readJournalInfo(file).database == a.path().string() ? journalA : journalB) = file;
        // Were both journals to name the same store, one path would stay empty. A fatal failure
        // here keeps the test body from running on a missing file.
        ASSERT_FALSE(journalA.empty());
        ASSERT_FALSE(journalB.empty());
        textA = cli_test::readBytes(journalA);
        appliedA = cli_test::storedRows(a.adminSession());
        appliedB = cli_test::storedRows(b.adminSession());
        a.disconnectAdmin();
        b.disconnectAdmin();
    }

    // The path is fixed, so a test chooses what is reverted by overwriting the bytes at journalA
    // and calling this again.
    cli_test::ProgramResult revertA() { return run({"revert", journalA.string(), "--yes"}); }

    // A row of A's journal with a price_before the row checks take (its
    // change gives the same price_after), as the journal of an earlier
    // version, without a seal, would be reverted; its line in `line`.
    std::string editWithinTheRoundingStep(std::uint64_t& line)
    {
        // The trial copies go to a folder of their own under the same file name, so journalA keeps
        // its sealed bytes during the search.
        const std::filesystem::path scratch = home / "scratch";
        std::filesystem::create_directories(scratch);
        for (const journal::JournalRow& row : journal::readJournal(journalA).rows) {
            if (row.table != "MAS_PLU") continue;
            // Steps grow from the smallest and are tried downwards and upwards, so the first
            // candidate accepted for a row is among the nearest to its real price. For a price of
            // 10.6 the step 1e-3 tries about 10.599 and then 10.601.
            for (const double step : {1e-9, 1e-6, 1e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 5e-2})
                for (const double sign : {-1.0, 1.0}) {
                    char text[32];
                    const double edited = std::stod(row.before) + sign * step;
                    // to_chars without a precision writes the shortest text that reads back as the
                    // same double, so no step is lost to rounding in the spelling. It adds no
                    // terminating zero, hence the string is built from the start and end pointers.
                    const std::string before(text, std::to_chars(text, text + sizeof text, edited).ptr);
                    // The code, both prices and the line end are matched together, so a price that
                    // also occurs in other rows is not replaced there.
                    const std::string from = "," + row.code + "," + row.before + "," + row.after + "\r\n";
                    const std::string edit = replaced(textA, from, "," + row.code + "," + before + "," + row.after + "\r\n");
                    // The trial copy loses its #digest records and gets "1" in the third field of
                    // #journal, so that the row checks alone judge it. `edit` itself keeps its
                    // digests and is what the caller gets. The size test also stops the second
                    // condition from reading a record that the first has just cleared.
                    cli_test::writeBytes(scratch / journalA.filename(), rewritten(edit, [](std::vector<std::string>& f) {
                                             if (f[0].rfind("#digest", 0) == 0) f.clear();
                                             if (f.size() > 2 && f[0] == "#journal") f[2] = "1";
                                         }));
                    try {
                        // Throws RevertRefused when a row check objects, and the loop then tries
                        // the next candidate; returning normally means the edit passed. The admin
                        // session stays open between candidates and is closed on both ways out of
                        // the search.
                        journal::checkRevertable(scratch / journalA.filename(), a.adminSession());
                        a.disconnectAdmin();
                        // The number comes from the intact journal and still holds for the edited
                        // text, because replacing a price adds and removes no lines.
                        line = row.line;
                        return edit;
                    } catch (const journal::RevertRefused&) {
                    }
                }
        }
        // Reached when no candidate was accepted. The failure is recorded here, and the unedited
        // text is returned so that the caller has valid bytes to work with.
        a.disconnectAdmin();
        ADD_FAILURE() << "no price_before within the rounding step found";
        return textA;
    }

    TempDatabase a{TempDatabase::Contents::SchemaAndDemoData};
    TempDatabase b{TempDatabase::Contents::SchemaAndDemoData};
    std::map<cli_test::RowKey, cli_test::StoredRow> originalA, appliedA, appliedB;
    std::filesystem::path journalA, journalB;
    std::string textA;
};

// Each case puts one altered journal in place of A's, tries the revert and compares everything
// that could have moved. A refusal must leave both stores as they were, so the cases can follow
// one another without a fresh apply.
TEST_F(SealedJournal, AnEditTheRowChecksCannotSeeIsRefusedAndChangesNothing)
{
    std::uint64_t editedLine = 0;
    const std::string withinStep = editWithinTheRoundingStep(editedLine);
    const std::string textB = cli_test::readBytes(journalB);
    // Starts from A's journal and takes over B's three identity records, while the rows and
    // digests stay A's. If the names alone were believed, A's prices would be written to store B.
    std::string namesB = textA;
    for (const char* key : {"#database", "#database_id", "#database_file"})
        namesB = replaced(namesB, recordLine(textA, key), recordLine(textB, key));
    // `expected` is the part of the message that differs by case: a changed row is reported as a
    // digest that does not match, a changed header record by its own key, and a removed digest as
    // missing.
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"a price_before within the rounding step", withinStep, "as its pass wrote them (its digest does not match)"},
        {"#tax_code", replaced(textA, "\r\n#tax_code,1\r\n", "\r\n#tax_code,2\r\n"),
         "its record #tax_code is not as its pass wrote it (its digest does not match)"},
        {"#xj_series", replaced(textA, "\r\n#xj_series,0\r\n", "\r\n#xj_series,1\r\n"),
         "its record #xj_series is not as its pass wrote it (its digest does not match)"},
        {"store A's journal made to name store B", namesB,
         "its record #database is not as its pass wrote it (its digest does not match)"},
        {"the digest taken away", rewritten(textA, [](std::vector<std::string>& f) {
             if (f[0].rfind("#digest", 0) == 0) f.clear();
         }),
         "its #digest record is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole file is written anew for each case, so an edit does not carry over into the
        // next one.
        cli_test::writeBytes(journalA, c.bytes);
        const auto revert = revertA();
        EXPECT_EQ(revert.exitStatus, 1) << revert.err;
        EXPECT_NE(revert.err.find(journalA.filename().string() + ": "), std::string::npos) << revert.err;
        EXPECT_NE(revert.err.find(c.expected), std::string::npos) << revert.err;
        EXPECT_NE(revert.err.find(". The journal is not as its pass wrote it; nothing was changed"), std::string::npos)
            << revert.err;
        // Both stores are read, not just A, because the case that names store B could do its
        // damage there.
        EXPECT_TRUE(cli_test::storedRows(a.adminSession()) == appliedA);
        EXPECT_TRUE(cli_test::storedRows(b.adminSession()) == appliedB);
        a.disconnectAdmin();
        b.disconnectAdmin();
        // The two files are those of SetUp; a third would mean that the revert had begun before it
        // noticed the edit.
        EXPECT_EQ(cli_test::journalFiles(journals).size(), 2u) << "a revert journal was started";
        // B's journal must still read as committed: a refused revert may not mark another store's
        // pass as reverted either.
        EXPECT_EQ(journal::readJournalInfo(journalB).state, journal::JournalState::Committed);
    }
    // The edited row is named: its line, or the lines between two checkpoints around it.
    cli_test::writeBytes(journalA, withinStep);
    const std::string err = revertA().err;
    std::smatch lines;
    ASSERT_TRUE(std::regex_search(err, lines, std::regex("lines? ([0-9]+)(?: to ([0-9]+))? (is|are) not"))) << err;
    // With a range the edited line must lie inside it. With a single number the two comparisons
    // use the same value from both sides, so it has to be exactly the edited line.
    EXPECT_LE(std::stoull(lines[1]), editedLine) << err;
    EXPECT_GE(lines[2].matched ? std::stoull(lines[2]) : std::stoull(lines[1]), editedLine) << err;

    // With the original bytes back in place the same command succeeds, which shows that the
    // refusals came from the edits and that none of them left something behind that blocks a later
    // revert.
    cli_test::writeBytes(journalA, textA);
    const auto revert = revertA();
    EXPECT_EQ(revert.exitStatus, 0) << revert.err;
    EXPECT_TRUE(cli_test::storedRows(a.adminSession()) == originalA);
}

// Saved again by a spreadsheet: a byte-order mark, every cell quoted, a
// price spelled with a trailing zero. Reverted to the bit.
TEST_F(SealedJournal, ASpreadsheetsSavedCopyRevertsExactly)
{
    bool respelled = false;
    // The mark is put in front of the first quoted cell and outside its quotes, so the reader
    // meets it before any field.
    std::string saved = "\xEF\xBB\xBF";
    journal::CsvReader reader(textA);
    while (auto record = reader.next()) {
        std::vector<std::string>& f = *record;
        // Respells one price, the first price_before that has a decimal point: 10.6 would become
        // 10.60, the same number in other bytes. The header has five fields too, but its names
        // hold no point and it is passed over.
        if (!respelled && f.size() == 5 && f[3].find('.') != std::string::npos) {
            f[3] += "0";
            respelled = true;
        }
        for (std::size_t i = 0; i < f.size(); ++i) {
            saved += i ? ",\"" : "\"";
            // Inside a quoted cell a quote is written twice, so a"b is saved as "a""b".
            for (const char c : f[i]) saved += c == '"' ? std::string("\"\"") : std::string(1, c);
            saved += '"';
        }
        saved += "\r\n";
    }
    // Without a respelled price the test would pass while covering nothing but the mark and the
    // quotes.
    ASSERT_TRUE(respelled);
    cli_test::writeBytes(journalA, saved);
    const auto revert = revertA();
    EXPECT_EQ(revert.exitStatus, 0) << revert.err;
    // The exit status alone would not tell whether the digest was still recognised, so the
    // messages must not speak of a missing one either.
    EXPECT_EQ(revert.err.find("no digest"), std::string::npos) << revert.err;
    EXPECT_TRUE(cli_test::storedRows(a.adminSession()) == originalA);
}

// Saved again by a spreadsheet whose locale separates fields by ';' and
// writes decimal commas: history lists it, the guard finds the change in it
// (apply leaves the store alone), and it reverts to the bit and is marked so.
TEST_F(SealedJournal, ASemicolonAndDecimalCommaSaveIsReadGuardedAndReverted)
{
    const std::string saved = test_support::savedWithDecimalCommas(textA);
    // Checks the helper's output before it is used: the header must stand at the very start and
    // have semicolons between its names.
    ASSERT_EQ(saved.rfind("table;menu_code;code;price_before;price_after\r\n", 0), 0u);
    // Fields are now separated by ';', so a comma from the first MAS_PLU row on stands for a
    // decimal comma. Without one, the number format would go untested.
    ASSERT_NE(saved.find(",", saved.find("\r\nMAS_PLU;")), std::string::npos) << "a decimal comma";
    cli_test::writeBytes(journalA, saved);

    // A journal that cannot be parsed would be listed as unreadable, so both the absence of that
    // word and the presence of the file name are checked.
    const auto history = run({"history", "--journal-dir", journals.string()});
    EXPECT_EQ(history.exitStatus, 0) << history.err;
    EXPECT_EQ(history.out.find("unreadable"), std::string::npos) << history.out;
    EXPECT_NE(history.out.find(journalA.filename().string()), std::string::npos) << history.out;

    // Applying the same change again has to find the earlier pass in the re-saved file. Were it
    // overlooked, the prices would be raised a second time; status 4 and the skipped line show
    // that it was found.
    const auto again = run(change({"apply", "--yes", "--journal-dir", journals.string(), "--db", a.folder().string()}));
    EXPECT_EQ(again.exitStatus, 4) << again.out << again.err;
    EXPECT_NE(cli_test::tableLine(again.out, a.folder().string()).find("skipped: already applied on"), std::string::npos)
        << again.out;
    EXPECT_TRUE(cli_test::storedRows(a.adminSession()) == appliedA);
    a.disconnectAdmin();

    const auto revert = revertA();
    EXPECT_EQ(revert.exitStatus, 0) << revert.out << revert.err;
    EXPECT_EQ(revert.err.find("no digest"), std::string::npos) << revert.err;
    EXPECT_TRUE(cli_test::storedRows(a.adminSession()) == originalA);
    // The state is read back from the re-saved file itself, so the mark of the revert must be
    // legible next to records that use semicolons.
    EXPECT_EQ(journal::readJournalInfo(journalA).state, journal::JournalState::Reverted);
}

// A store named like a formula and an item code like one: text in every CSV
// (preview, report, journal, history), and the very bytes when read back
// and reverted. A store name with escape sequences reaches the terminal
// shown, not obeyed.
using SheetText = cli_test::CliTest;

// Follows one awkward store name and one awkward item code through preview, apply, history and
// revert. In the files they must appear in their text form, while the values read back from the
// journal must equal the originals.
TEST_F(SheetText, FormulaLikeNamesAndCodesAreTextEverywhere)
{
    const std::string storeName = "=HYPERLINK(\"http://x\";\"y\")", code = "=SUM(1+1)";
    const std::string evilName = "Evil\x1b]0;owned\x07\x1b[2J";
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase other(TempDatabase::Contents::SchemaAndDemoData);
    db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_NAME, M_Price, M_PROGRAM) VALUES ('01', '" + code +
               "', 'FORMULA', 10.6, '00000001')");
    // Taken after the insert, so the final comparison covers the formula item as well as the demo
    // rows.
    const auto original = cli_test::storedRows(db.adminSession());
    db.disconnectAdmin();
    other.disconnectAdmin();
    const auto storesFile = home / "stores.csv";
    // As a person writes it: the name quoted for its own quotes only.
    cli_test::writeBytes(storesFile, "store,database\r\n\"=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\"," +
                                         db.folder().string() + "\r\n\"" + evilName + "\"," + other.folder().string() +
                                         "\r\n");
    const auto sheetCell = [](const std::string& text) { return journal::csvField(text); };
    // Fixes the text form by a literal, =SUM(1+1) becoming '=SUM(1+1). Without this the later
    // checks would compare csvField with itself and pass even if it changed nothing.
    ASSERT_EQ(sheetCell(code), "'" + code);

    const auto preview = run(change({"preview", "--stores", storesFile.string(), "--csv", (home / "preview.csv").string(),
                                     "--journal-dir", journals.string()}));
    ASSERT_EQ(preview.exitStatus, 0) << preview.err;
    EXPECT_NE(cli_test::readBytes(home / "preview.csv").find("," + sheetCell(code) + ","), std::string::npos);

    const auto apply = run(change({"apply", "--stores", storesFile.string(), "--yes", "--journal-dir", journals.string(),
                                   "--report", (home / "report.csv").string()}));
    ASSERT_EQ(apply.exitStatus, 0) << apply.out << apply.err;
    // The first line end closes the header. Both searches giving the same position means that this
    // store's row comes directly after it and begins with the text form of the name.
    EXPECT_EQ(cli_test::readBytes(home / "report.csv").find("\r\n" + sheetCell(storeName) + ","), 
              cli_test::readBytes(home / "report.csv").find("\r\n")) << cli_test::readBytes(home / "report.csv");
    // Escape (0x1b) and bell (0x07) are looked for as raw bytes in both streams, since either one
    // may end up on a terminal.
    for (const std::string* output : {&apply.out, &apply.err}) {
        EXPECT_EQ(output->find('\x1b'), std::string::npos) << *output;
        EXPECT_EQ(output->find('\x07'), std::string::npos) << *output;
    }
    EXPECT_NE(apply.out.find("Evil\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos) << apply.out;

    std::filesystem::path journal;
    // readJournalInfo has to return the name without the added apostrophe, otherwise no file
    // matches and the assertion below stops the test.
    for (const auto& file : cli_test::journalFiles(journals))
        if (journal::readJournalInfo(file).store == storeName) journal = file;
    ASSERT_FALSE(journal.empty());
    const std::string bytes = cli_test::readBytes(journal);
    EXPECT_NE(bytes.find("\r\n#store," + sheetCell(storeName) + "\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\r\nMAS_PLU,01," + sheetCell(code) + ",10.6,"), std::string::npos) << bytes;
    const auto rows = journal::readJournal(journal).rows;
    // Compares with the bare code: a row still carrying the apostrophe would give a count of 0.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const journal::JournalRow& r) { return r.code == code; }), 1);

    const auto history = run({"history", "--journal-dir", journals.string(), "--csv"});
    EXPECT_EQ(history.exitStatus, 0) << history.err;
    EXPECT_NE(history.out.find("," + sheetCell(storeName) + ","), std::string::npos) << history.out;

    const auto revert = run({"revert", journal.string(), "--yes"});
    EXPECT_EQ(revert.exitStatus, 0) << revert.err;
    // The formula item must be back at its old price too, so the code read from the journal has to
    // lead to the same row in the database.
    EXPECT_TRUE(cli_test::storedRows(db.adminSession()) == original);
}

}  // namespace
