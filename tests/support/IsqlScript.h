#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The SQL statements of an isql script, in order, without their
// terminators. Follows SET TERM, skips comments and string literals while
// looking for terminators, and drops isql's own commands (SET TERM, SET SQL
// DIALECT, SET NAMES, SET AUTODDL, ...) and COMMIT, since every statement
// is committed as it runs.
std::vector<std::string> splitIsqlScript(std::string_view script);

}  // namespace test_support
