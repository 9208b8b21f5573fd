#pragma once
// The tax-code character of a department, for scanned PLUs that defer to
// their department. Each distinct (menu code, department code) is looked up
// once per pass: the pass never changes a department's flags, so the answer
// cannot change while it runs.
#include "firebird/DatabaseSession.h"
#include "firebird/KeyedLookup.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace update {

// Character `position` (counted from 1) of a flag text; empty beyond its end.
std::string characterAt(const std::string& text, std::size_t position);

class DepartmentTaxCodes {
public:
    DepartmentTaxCodes(firebird::DatabaseSession& session, std::size_t taxCodePosition);

    using Key = firebird::KeyedLookup::Key;  // menu code, department code

    // The department's tax-code character, or nullopt when no such department.
    std::optional<std::string> taxCode(const std::string& menuCode, const std::string& departmentCode);

    // Looks up many departments ahead, a few statements for all of them
    // (firebird/KeyedLookup.h), so that a server far away is asked a few
    // times rather than once per department.
    void prefetch(const std::vector<Key>& keys);

private:
    void lookUp(const std::vector<Key>& keys);

    std::size_t position_;
    firebird::KeyedLookup lookup_;
    std::map<Key, std::optional<std::string>> known_;
};

} // namespace update
