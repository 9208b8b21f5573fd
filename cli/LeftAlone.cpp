#include "cli/LeftAlone.h"

#include <cstdio>

#include "cli/Messages.h"
#include "cli/TextTable.h"
#include "update/CountText.h"

namespace cli {

void listLeftAlone(const journal::RevertResult& result, const std::string& store, std::FILE* out)
{
    using update::withThousands;
    const std::int64_t left = result.leftAloneCount;
    tell((store.empty() ? std::string() : store + ": ") + withThousands(left) +
         (left == 1 ? " row was" : " rows were") + " changed since the pass and left as they are now" +
         (result.leftAlone.size() < static_cast<std::size_t>(left)
              ? " (the first " + withThousands(static_cast<std::int64_t>(result.leftAlone.size())) + " listed)"
              : std::string()) +
         ":");
    TextTable table({"TABLE", "MENU CODE", "CODE", "BEFORE", "AFTER", "NOW"}, {false, false, false, true, true, true});
    for (const journal::LeftAlone& row : result.leftAlone)
        table.add({row.row.table, row.row.menuCode, row.row.code, row.row.before, row.row.after,
                   row.now.empty() ? "(gone)" : row.now});
    if (!store.empty()) std::fprintf(out, "%s:\n", store.c_str());
    table.print(out);
    std::fflush(out);
}

}  // namespace cli
