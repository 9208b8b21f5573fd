#include "cli/StoreTarget.h"

#include <filesystem>

#include "firebird/DatabaseAddress.h"
#include "settings/DatabaseLocation.h"

namespace cli {

StoreTarget storeTarget(const std::string& named)
{
    if (firebird::parseDatabaseAddress(named).remote()) return {named, named, named, true};
    // The folder as given, as the window joins it: only the checks trim it.
    const std::string file = settings::databaseFileIn(named);
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return {named, file, ec ? file : absolute.lexically_normal().string(), false};
}

}  // namespace cli
