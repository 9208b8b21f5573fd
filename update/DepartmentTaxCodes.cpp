#include "update/DepartmentTaxCodes.h"

namespace update {

std::string characterAt(const std::string& text, std::size_t position)
{
    if (position == 0 || position > text.size()) return {};
    return text.substr(position - 1, 1);
}

std::optional<std::string> DepartmentTaxCodes::taxCode(const std::string& menuCode,
                                                       const std::string& departmentCode)
{
    auto key = std::make_pair(menuCode, departmentCode);
    if (auto found = known_.find(key); found != known_.end()) return found->second;

    if (!lookup_)
        lookup_.emplace(session_, "SELECT M_PROGRAM FROM MAS_DEPARTMENT WHERE M_MENUCODE = ? AND M_CODE = ?");
    lookup_->setString(0, menuCode);
    lookup_->setString(1, departmentCode);
    lookup_->open();
    std::optional<std::string> code;
    if (lookup_->fetch()) code = characterAt(lookup_->columnAsString(0), position_);
    lookup_->closeCursor();
    known_.emplace(std::move(key), code);
    return code;
}

} // namespace update
