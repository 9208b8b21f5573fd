// The seal's parts with no database: SHA-256 against the standard's test
// vectors, the canonical form of a price, and the cells a spreadsheet would
// run, written so it shows them as text and read back byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "journal/Csv.h"
#include "journal/JournalSeal.h"
#include "journal/Sha256.h"

namespace {

// Four ways of feeding the same message must agree: whole, and cut in pieces of several sizes,
// then one message with its digest asked for halfway.
TEST(Sha256Test, StandardVectorsFedWholeOrInPieces)
{
    struct Case {
        std::string message;
        const char* digest;
    };
    // The lengths are chosen by how the padding falls in 64-byte blocks. It takes at least 9
    // bytes, so 56 bytes spill into a second block (56 + 9 = 65), 112 end inside their second, and
    // 1000000 is exactly 15625 blocks, leaving the padding a block to itself.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        // Twenty characters are enough to tell the cases apart and keep the million-byte message
        // out of a failure's output.
        SCOPED_TRACE(c.message.substr(0, 20));
        journal::Sha256 whole;
        whole.add(c.message);
        EXPECT_EQ(whole.hex(), c.digest);
        // Pieces of 1, 63, 64 and 65 bytes cross the blocks' edges every way.
        for (const std::size_t piece : {1u, 63u, 64u, 65u}) {
            // One byte at a time would mean a million calls for the longest message; the larger
            // pieces still cover it.
            if (piece == 1 && c.message.size() > 1000) continue;
            journal::Sha256 pieces;
            // substr cuts the last piece short by itself: 112 bytes in pieces of 63 go in as 63
            // and 49. The empty message adds nothing, so its digest is that of an untouched
            // object.
            for (std::size_t at = 0; at < c.message.size(); at += piece) pieces.add(c.message.substr(at, piece));
            EXPECT_EQ(pieces.hex(), c.digest) << piece;
        }
    }
    // Asking for the digest of "ab" must leave the running state unpadded, or adding "c"
    // afterwards would not give the digest of "abc".
    journal::Sha256 going;
    going.add("ab");
    EXPECT_NE(going.hex(), cases[1].digest);
    going.add("c");
    EXPECT_EQ(going.hex(), cases[1].digest) << "a digest taken on the way changes nothing";
}

// Two texts of one number must give one form, and two different numbers must not, however close
// they are.
TEST(CanonicalNumberTest, OneTextForEverySpellingOfANumber)
{
    const std::vector<std::vector<std::string>> same = {
        {"7.9", "7.90", "+7.9", "07.900", "0.79e1", "79E-1", "790e-2"},
        {"0", "0.00", "-0", ".0", "0e5"},
        {"0.00001", "1e-05", "1E-5", ".00001"},
        {"-5.029", "-5.0290", "-.5029e1"},
        {"100", "1e2", "100.", "1E+2"},
    };
    // Each spelling is compared with the first of its row, so the test holds whatever the
    // canonical form looks like.
    for (const auto& spellings : same)
        for (const std::string& text : spellings)
            EXPECT_EQ(journal::canonicalNumber(text), journal::canonicalNumber(spellings[0])) << text;
    EXPECT_NE(journal::canonicalNumber("7.9"), journal::canonicalNumber("7.92"));
    EXPECT_NE(journal::canonicalNumber("7.9"), journal::canonicalNumber("-7.9"));
    // These two differ in the fifteenth decimal; a form rounded to fewer digits would make them
    // one price.
    EXPECT_NE(journal::canonicalNumber("10.6"), journal::canonicalNumber("10.600000000000001"));
    // What is not accepted as a number comes back unchanged behind "text:", so it cannot be taken
    // for a number's form. That covers the empty text, a leading blank, a decimal comma and an
    // exponent as large as 9999999.
    for (const char* text : {"", "nan", "inf", "1e", "1.2.3", "7,9", " 7.9", "1e9999999"})
        EXPECT_EQ(journal::canonicalNumber(text), std::string("text:") + text) << text;
}

TEST(SheetTextTest, CellsThatWouldRunAreShownAsTextAndReadBackExactly)
{
    struct Case {
        std::string cell;
        std::string written;
    };
    // An apostrophe goes before a cell that starts like a formula, unless the whole cell is a
    // number: -7.5 stays, -2+3+cmd does not. A cell that already starts with one gets a second, so
    // that taking one off restores it. CSV quoting comes on top, as for the carriage return and
    // the inner quotes.
    const Case cases[] = {
        {"=SUM(1+1)", "'=SUM(1+1)"},
        {"+1+1", "'+1+1"},
        {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"'quoted", "''quoted"},
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"-7.5", "-7.5"},  // numbers are left as numbers
        {"+1e3", "+1e3"},
        {"-0.00001", "-0.00001"},
        {"1001", "1001"},
        {"Store 7", "Store 7"},
        {"", ""},
        {"a=b", "a=b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(journal::csvField(c.cell), c.written);
        // The second field puts a comma after the empty cell, so its record is not just a blank
        // line.
        const std::string record = journal::csvRecord({c.cell, "x"});
        journal::CsvReader reader(record);
        auto fields = reader.next();
        ASSERT_TRUE(fields);
        // The reader undoes the CSV quoting but leaves the apostrophe; this call takes it off in
        // the string itself, so it has to come before the comparison.
        journal::fromSheetText((*fields)[0]);
        EXPECT_EQ((*fields)[0], c.cell);
    }
}

}  // namespace
