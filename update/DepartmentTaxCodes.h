#pragma once
// The tax-code character of a department, for scanned PLUs that defer to
// their department. Each distinct (menu code, department code) is looked up
// once per pass: the pass never changes a department's flags, so the answer
// cannot change while it runs.
#include "update/DatabaseSession.h"
#include "update/PreparedStatement.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace update {

// Character `position` (counted from 1) of a flag text; empty beyond its end.
std::string characterAt(const std::string& text, std::size_t position);

class DepartmentTaxCodes {
public:
    DepartmentTaxCodes(DatabaseSession& session, std::size_t taxCodePosition)
        : session_(session), position_(taxCodePosition)
    {
    }

    // The department's tax-code character, or nullopt when no such department.
    std::optional<std::string> taxCode(const std::string& menuCode, const std::string& departmentCode);

private:
    DatabaseSession& session_;
    std::size_t position_;
    std::optional<PreparedStatement> lookup_;
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> known_;
};

} // namespace update
