/*
 * Answers tax-code questions from a map kept for the object's lifetime, and goes to the database
 * only for keys the map lacks. Single questions and prefetched batches both go through lookUp,
 * which fills the map, so a prefetch beforehand spares taxCode its own lookups.
 */
#include "update/DepartmentTaxCodes.h"

#include <algorithm>

namespace update {
namespace {

firebird::KeyedLookup::Shape departmentProgram()
{
    // The department code comes from a scanned PLU, normalised ("005" -> "5").
    return {"MAS_DEPARTMENT",
            {"M_MENUCODE", "M_CODE"},
            {"TYPE OF COLUMN MAS_SCAN_PLU.M_MENUCODE", "VARCHAR(11)"},
            {{"M_PROGRAM", "TYPE OF COLUMN MAS_DEPARTMENT.M_PROGRAM"}}};
}

}  // namespace

std::string characterAt(const std::string& text, std::size_t position)
{
    // Position 0 must be caught here, as position - 1 would wrap around and make substr throw. For
    // "00000001", position 8 gives "1" and 9 gives an empty text.
    if (position == 0 || position > text.size()) return {};
    return text.substr(position - 1, 1);
}

DepartmentTaxCodes::DepartmentTaxCodes(firebird::DatabaseSession& session, std::size_t taxCodePosition)
    : position_(taxCodePosition), lookup_(session, departmentProgram())
{
}

std::optional<std::string> DepartmentTaxCodes::taxCode(const std::string& menuCode,
                                                       const std::string& departmentCode)
{
    Key key(menuCode, departmentCode);
    if (auto found = known_.find(key); found != known_.end()) return found->second;
    lookUp({key});
    // Relies on lookUp having stored an entry even for a missing department; at() throws
    // otherwise.
    return known_.at(key);
}

void DepartmentTaxCodes::prefetch(const std::vector<Key>& keys)
{
    std::vector<Key> wanted;
    for (const Key& key : keys)
        if (!known_.count(key)) wanted.push_back(key);
    // Sorted first because unique drops only neighbouring duplicates.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    lookUp(wanted);
}

void DepartmentTaxCodes::lookUp(const std::vector<Key>& keys)
{
    lookup_.lookUp(keys, [&](std::size_t i, const firebird::FieldValue* program) {
        // Stays nullopt when no row was found, unlike the empty text of a flag that is too short.
        std::optional<std::string> code;
        if (program) code = characterAt(firebird::fieldText(*program), position_);
        known_.emplace(keys[i], code);
    });
}

} // namespace update
