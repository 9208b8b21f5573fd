#pragma once
// The ways of making the same rate change, each timed on its own copy of the
// database file. Connecting (and anything prepared ahead) is outside the
// clock except for the window, whose click connects by itself, and the
// command line, timed as a whole process.
#include "BenchSettings.h"

#include "firebird/DatabaseSession.h"

#include <filesystem>
#include <string>

namespace update_bench {

// update::runUpdatePass with an observer that does nothing, on the file
// itself or through a server.
RunResult runProduct(const firebird::ConnectionParams& database);

// The same pass while another program changes every row it will change
// between its read and its writing (that change is off the clock).
RunResult runProductAfterMassChange(const firebird::ConnectionParams& database);

// The same pass through a server while a till sells items that the pass
// reprices, each sale committed on its own (see SellingTill.h).
RunResult runProductWithSellingTill(const firebird::ConnectionParams& database);

// The command-line program applying the change through a server: the wall
// time of its whole process, connecting and journal included.
RunResult runCommandLine(const std::string& connectionString);

// The same pass behind a click on "Execute" in the window, timed from the
// confirmation's Yes to the completion box, on the platform that
// QT_QPA_PLATFORM names (offscreen when unset).
RunResult runWindow(const std::filesystem::path& databaseFile);

// The engine's floor: the same selects and the same updates (new prices
// worked out before the clock), one prepared statement per table, one
// transaction, nothing else.
RunResult runEngineLimit(const std::filesystem::path& databaseFile);

// The pass as literally described: SQL text per row, autocommitted, and a
// department look-up for every scanned PLU that defers to its department.
RunResult runNaive(const std::filesystem::path& databaseFile);

}  // namespace update_bench
