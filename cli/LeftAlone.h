#pragma once
// The rows a revert left alone because they changed since the pass, as
// revert lists them: a line on stderr, the rows on stdout.
#include <cstdio>
#include <string>

#include "journal/Revert.h"

namespace cli {

// "3 rows were changed since the pass and left as they are now:" (prefixed
// with "STORE: " when `store` is given), then TABLE, MENU CODE, CODE,
// BEFORE, AFTER and NOW of each listed row, to `out`.
void listLeftAlone(const journal::RevertResult& result, const std::string& store = {}, std::FILE* out = stdout);

}  // namespace cli
