/*
 * Fills a folder with made-up journals, each a CSV of computed price rows followed by a trailer of
 * # lines. writeSyntheticJournals first compares the marker file with the requested size and
 * returns on a match; otherwise it clears the folder and has writeJournal produce each file.
 * Contents depend only on the index and row count, so a rebuild gives the same journals.
 */
#include "SyntheticJournals.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace journal_bench {
namespace {

std::string madeMark(int count, std::int64_t rows) { return std::to_string(count) + " x " + std::to_string(rows); }

void writeJournal(const std::filesystem::path& file, int store, int change, std::int64_t rows)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + file.string());
    std::fputs("table,menu_code,code,price_before,price_after\r\n", out);
    // Prices the change 6% -> 7% gives on the 0.05 grid, as a pass journals them.
    for (std::int64_t i = 0; i < rows; ++i) {
        // Runs from 50 to 19999 cents; row 1 gives 50 + 7919 = 7969, written as 79.69.
        const std::int64_t cents = 50 + (i * 7919) % 19950;
        std::fprintf(out, "MAS_PLU,%02d,%08lld,%lld.%02lld,%.15g\r\n", static_cast<int>(i % 3),
                     static_cast<long long>(i), static_cast<long long>(cents / 100), static_cast<long long>(cents % 100),
                     cents / 100.0 * 1.07 / 1.06);
    }
    const std::string database = "/srv/store" + std::to_string(store) + "/VURADEZ.GDB";
    std::fprintf(out,
                 "#journal,update-selling-price,1\r\n#kind,pass\r\n#database,%s\r\n#database_id,local:%s\r\n"
                 "#user,BVTTOY\r\n#tax_code,%d\r\n#xj_series,0\r\n#old_rate,6\r\n#new_rate,7\r\n"
                 "#started,2026-12-%02dT21:03:11+01:00\r\n#program,update-selling-price apply\r\n#host,headoffice\r\n"
                 "#process,%d\r\n#rows,MAS_DEPARTMENT,0\r\n#rows,MAS_PLU,%lld\r\n#rows,MAS_SCAN_PLU,0\r\n"
                 "#already_changed,MAS_DEPARTMENT,0\r\n#already_changed,MAS_PLU,0\r\n#already_changed,MAS_SCAN_PLU,0\r\n"
                 "#state,pending,2026-12-%02dT21:03:12+01:00\r\n#state,committed,2026-12-%02dT21:03:12+01:00\r\n",
                 database.c_str(), database.c_str(), 1 + change % 9, 1 + change % 28, 1000 + store,
                 static_cast<long long>(rows), 1 + change % 28, 1 + change % 28);
    // Buffered data may only reach the disk here, so a full disk can first show up as a failed
    // close.
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

void writeSyntheticJournals(const std::filesystem::path& folder, int count, std::int64_t rows)
{
    const std::filesystem::path made = folder / "made";
    {
        std::ifstream in(made);
        std::string said;
        if (std::getline(in, said) && said == madeMark(count, rows)) return;
    }
    // Without a matching marker everything in the folder is deleted, whatever put it there.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[64];
        // Index 450 becomes store 50, change 2 and process 1050, in the name and the trailer
        // alike. The driver's cleanup keeps files by this name prefix.
        std::snprintf(name, sizeof name, "pass-20261201-%06d-000-%d.csv", i, 1000 + i % 200);
        writeJournal(folder / name, i % 200, i / 200, rows);
    }
    // Written last, so an interrupted run leaves no marker and starts over next time.
    std::ofstream(made) << madeMark(count, rows) << "\n";
}

}  // namespace journal_bench
