#include "update/CountText.h"

namespace update {

std::string withThousands(std::int64_t count)
{
    std::string digits = std::to_string(count < 0 ? -count : count);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
    return count < 0 ? "-" + digits : digits;
}

}  // namespace update
