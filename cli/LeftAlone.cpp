/*
 * Prints what a revert did not touch: the summary goes to stderr through tell(), the rows to `out`
 * as a table.
 */
#include "cli/LeftAlone.h"

#include <cstdio>

#include "cli/Messages.h"
#include "cli/TextTable.h"
#include "journal/JournalText.h"

namespace cli {

void listLeftAlone(const journal::RevertResult& result, const std::string& store, std::FILE* out)
{
    tell((store.empty() ? std::string() : store + ": ") + journal::leftAloneText(result));
    TextTable table({"TABLE", "MENU CODE", "CODE", "BEFORE", "AFTER", "NOW"}, {false, false, false, true, true, true});
    for (const journal::LeftAlone& row : result.leftAlone)
        table.add({row.row.table, row.row.menuCode, row.row.code, row.row.before, row.row.after,
                   row.now.empty() ? "(gone)" : row.now});
    // The store's name is repeated here because tell() wrote it to stderr, which may go elsewhere.
    if (!store.empty()) std::fprintf(out, "%s:\n", store.c_str());
    table.print(out);
    std::fflush(out);
}

}  // namespace cli
