#pragma once
// The tax-code character of a department, for scanned PLUs that defer to
// their department. Each distinct (menu code, department code) is looked up
// once per pass: the pass never changes a department's flags, so the answer
// cannot change while it runs.
#include "firebird/DatabaseSession.h"
#include "firebird/PreparedStatement.h"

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
    DepartmentTaxCodes(firebird::DatabaseSession& session, std::size_t taxCodePosition)
        : session_(session), position_(taxCodePosition)
    {
    }

    using Key = std::pair<std::string, std::string>;  // menu code, department code

    // The department's tax-code character, or nullopt when no such department.
    std::optional<std::string> taxCode(const std::string& menuCode, const std::string& departmentCode);

    // Looks up many departments ahead, up to 64 to a statement in process and
    // 200 through a server, so that a server far away is asked a few times
    // rather than once per department (a larger statement costs more to
    // compile, so it is only as large as the first call needs). Where the
    // engine takes no such statement, taxCode() looks each one up itself.
    void prefetch(const std::vector<Key>& keys);

private:
    firebird::DatabaseSession& session_;
    std::size_t position_;
    std::optional<firebird::PreparedStatement> lookup_;
    std::optional<firebird::PreparedStatement> batch_;
    std::size_t batchKeys_ = 0;
    bool batchUsable_ = true;
    std::map<Key, std::optional<std::string>> known_;
};

} // namespace update
