#include "cli/StoreTarget.h"

#include <filesystem>

#include "cli/PathBytes.h"

#include "firebird/DatabaseAddress.h"
#include "settings/DatabaseLocation.h"

namespace cli {

StoreTarget storeTarget(const std::string& database)
{
    StoreTarget store;
    store.named = store.database = database;
    if (firebird::parseDatabaseAddress(database).remote()) {
        store.connectionString = store.journalDatabase = database;
        store.remote = true;
        return store;
    }
    // The folder as given, as the window joins it: only the checks trim it.
    store.connectionString = settings::databaseFileIn(database);
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(store.connectionString, ec);
    store.journalDatabase = ec ? store.connectionString : shown(absolute.lexically_normal());
    return store;
}

}  // namespace cli
