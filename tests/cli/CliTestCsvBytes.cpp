#include <gtest/gtest.h>

#include "CliTestFixture.h"
#include "firebird/PreparedStatement.h"

namespace {

using CsvOutput = cli_test::CliTest;
using test_support::TempDatabase;

// Codes are bytes: whatever a back office holds must come out of the CSV
// exactly, however a spreadsheet would otherwise split or re-encode it.
TEST_F(CsvOutput, KeepsEveryByteOfTheCodes)
{
    struct Code {
        std::string menuCode, code, record;  // record: the CSV line expected for it
    };
    const std::vector<Code> codes = {
        {"01", "A,B", "MAS_PLU,01,\"A,B\",10.6,10.7\r\n"},
        {"01", "say \"hi\"", "MAS_PLU,01,\"say \"\"hi\"\"\",10.6,10.7\r\n"},
        {"01", "caf\xE9", "MAS_PLU,01,caf\xE9,10.6,10.7\r\n"},
        {"01", " 7", "MAS_PLU,01,\" 7\",10.6,10.7\r\n"},
        {"01", "two\nlines", "MAS_PLU,01,\"two\nlines\",10.6,10.7\r\n"},
        {"0,\xFF", "1001", "MAS_PLU,\"0,\xFF\",1001,10.6,10.7\r\n"},
    };
    TempDatabase db;
    db.bulkInsert("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES (?, ?, 10.60, '00000001')",
                  codes.size(), [&](firebird::PreparedStatement& insert, std::size_t i) {
                      insert.setString(0, codes[i].menuCode);
                      insert.setString(1, codes[i].code);
                  });
    db.disconnectAdmin();

    const auto csv = home / "codes.csv";
    const auto preview = run(change({"preview", "--db", db.folder().string(), "--csv", csv.string()}));
    ASSERT_EQ(preview.exitStatus, 0) << preview.err;

    const std::string bytes = cli_test::readBytes(csv);
    for (const Code& c : codes) EXPECT_NE(bytes.find(c.record), std::string::npos) << c.record;
    std::vector<cli_test::PriceRow> expected;
    for (const Code& c : codes) expected.push_back({"MAS_PLU", c.menuCode, c.code, "10.6", "10.7"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(cli_test::csvPriceRows(bytes), expected);

    // The same to stdout, with the report moved out of the way to stderr.
    const auto toStdout = run(change({"preview", "--db", db.folder().string(), "--csv", "-"}));
    ASSERT_EQ(toStdout.exitStatus, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, bytes);
}

}  // namespace
