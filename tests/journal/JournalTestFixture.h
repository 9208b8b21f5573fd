/*
 * Fills a test database with rows whose new prices are easy to follow, runs a journaled pass over
 * them and reads the stored prices back. A test calls fill first, adjusts settings if it needs
 * other rates, then calls journaledPass, which builds its header, connecting the session if
 * necessary, and returns the path of the journal written. Prices are read through the admin
 * session, apart from the session under test, so they can be compared whether that one is
 * connected or not. Free helpers read, write and edit a file's exact bytes.
 */
#pragma once
// A back office with a few PLUs in either price column type, the program's
// session, and a journal folder: the pieces every journal test needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../update/UpdatePassTestFixture.h"
#include "firebird/DatabaseAddress.h"
#include "journal/Journal.h"
#include "journal/JournalFolder.h"
#include "journal/RepeatGuard.h"
#include "journal/JournaledPass.h"
#include "update/StoredPrice.h"

namespace journal_test {

// Binary mode keeps line endings as they are. A file that cannot be opened gives an empty string,
// not an error.
inline std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The search goes on behind each replacement, so a new text that contains the old one is not
// replaced again: "a" to "aa" turns "aba" into "aabaa". The text to replace must not be empty,
// since an empty one matches everywhere.
inline std::string replacedAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// Chooses the column type a test runs with; update::PriceColumn is another type, which describes a
// column to the program.
enum class PriceColumn { Double, Numeric };

inline const char* columnName(PriceColumn column) { return column == PriceColumn::Double ? "DOUBLE PRECISION" : "NUMERIC(15,2)"; }

class JournalTest : public pass_test::UpdatePassTest {
protected:
    // Tax code 1 but for PLU 2001. At 7 % -> 7 % PLU 1003 keeps its price
    // (10.70 / 1.07 = 10.00 -> 10.7); every other matching row changes.
    void fill(PriceColumn column)
    {
        // Only the numeric case rebuilds the table; otherwise the one already there is used.
        if (column == PriceColumn::Numeric) {
            db.execute("DROP TABLE MAS_PLU");
            db.execute("CREATE TABLE MAS_PLU (M_MENUCODE VARCHAR(10) NOT NULL, M_CODE VARCHAR(20) NOT NULL, "
                       "M_NAME VARCHAR(40), M_Price NUMERIC(15,2), M_PROGRAM VARCHAR(30), "
                       "PRIMARY KEY (M_MENUCODE, M_CODE))");
            // The grants went with the dropped table, so other users need them again on the new
            // one.
            db.execute("GRANT ALL ON MAS_PLU TO PUBLIC");
        }
        insert({"MAS_DEPARTMENT", "01", "5", "2.12", "00000001"});
        insert({"MAS_PLU", "01", "1001", "10.60", "00000001"});
        insert({"MAS_PLU", "01", "1002", "5.00", "00000001"});
        insert({"MAS_PLU", "01", "1003", "10.70", "00000001"});
        insert({"MAS_PLU", "01", "2001", "10.60", "00000002"});
        insert({"MAS_SCAN_PLU", "01", "S1", "1.06", "00", "005"});
    }

    std::string databaseName() const { return db.path().string(); }

    journal::JournalInfo header()
    {
        // A test may disconnect the session and go on: the next header or pass connects it again.
        // This has to come before identifyDatabase, which is given the session.
        if (!session.connected()) session.connect(db.connectionParams());
        journal::JournalInfo info;
        info.database = databaseName();
        journal::identifyDatabase(info, session, info.database);
        info.user = "BVTTOY";
        // Taken at the time of the call, so a test changes settings first and asks for the header
        // afterwards.
        info.change = settings.change;
        return info;
    }

    // A journaled pass; returns its journal file.
    std::filesystem::path journaledPass()
    {
        const journal::JournalInfo info = header();
        // Handed out through the pointer. When the pass throws, the caller gets no path and has to
        // find the journal through listJournals.
        std::filesystem::path file;
        journal::runJournaledPass(session, settings, observer, journals, info, &file);
        return file;
    }

    // Every PLU price as the database stores it, exactly.
    std::map<std::string, update::StoredPrice> pluPrices()
    {
        std::map<std::string, update::StoredPrice> prices;
        firebird::Query query(db.adminSession());
        query.openSelect("SELECT M_CODE, M_Price FROM MAS_PLU");
        // The key is the code without its menu code, so codes must be unique across menus in a
        // test that uses this.
        for (; !query.eof(); query.next())
            prices[query.columnAsString(0)] = update::StoredPrice::of(query.columnValue(1));
        return prices;
    }

    // Just a path; nothing is created here. It is built from db, a member of the base class, which
    // is constructed earlier.
    std::filesystem::path journals = db.folder() / "journal";
};

}  // namespace journal_test
