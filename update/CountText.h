#pragma once
// Counts of prices as the window and the command line both write them.
//   withThousands(1234567) -> "1,234,567"
#include <cstdint>
#include <string>

namespace update {

std::string withThousands(std::int64_t count);

}  // namespace update
