#include "update/DepartmentTaxCodes.h"

#include <algorithm>
#include <bit>

namespace update {
namespace {

constexpr std::size_t kBatchKeysInProcess = 64;
// Each key is one table reference; the engine takes 255 in a statement.
constexpr std::size_t kBatchKeysToServer = 200;
constexpr std::size_t kBatchKeysLeast = 8;

// Each place looks up one department as the single look-up does; "found"
// tells, place by place, whether it exists.
std::string batchLookup(std::size_t keys)
{
    std::string inputs, outputs, body;
    for (std::size_t i = 0; i < keys; ++i) {
        const std::string n = std::to_string(i);
        inputs += (i ? ", m" : "m") + n + " TYPE OF COLUMN MAS_SCAN_PLU.M_MENUCODE = ?, c" + n + " VARCHAR(11) = ?";
        outputs += ", p" + n + " TYPE OF COLUMN MAS_DEPARTMENT.M_PROGRAM";
        body += " SELECT FIRST 1 M_PROGRAM FROM MAS_DEPARTMENT WHERE M_MENUCODE = :m" + n + " AND M_CODE = :c" + n +
                " INTO :p" + n + "; found = found || ROW_COUNT;";
    }
    return "EXECUTE BLOCK (" + inputs + ") RETURNS (found VARCHAR(" + std::to_string(keys) + ")" + outputs +
           ") AS BEGIN found = '';" + body + " SUSPEND; END";
}

}  // namespace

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

void DepartmentTaxCodes::prefetch(const std::vector<Key>& keys)
{
    std::vector<const Key*> wanted;
    for (const Key& key : keys)
        if (!known_.count(key)) wanted.push_back(&key);
    std::sort(wanted.begin(), wanted.end(), [](const Key* a, const Key* b) { return *a < *b; });
    wanted.erase(std::unique(wanted.begin(), wanted.end(), [](const Key* a, const Key* b) { return *a == *b; }),
                 wanted.end());

    if (!batchKeys_ && !wanted.empty()) {
        // No larger than the look-ups at hand need (to the next power of two,
        // so few sizes occur): the server compiles every place, empty or not,
        // and with a few dozen departments that compiling was most of its work.
        const std::size_t most = session_.throughServer() ? kBatchKeysToServer : kBatchKeysInProcess;
        batchKeys_ = std::min(most, std::bit_ceil(std::max(wanted.size(), kBatchKeysLeast)));
    }
    const std::size_t perStatement = batchKeys_;
    for (std::size_t start = 0; batchUsable_ && start < wanted.size(); start += perStatement) {
        try {
            if (!batch_) batch_.emplace(session_, batchLookup(perStatement));
            const std::size_t count = std::min(perStatement, wanted.size() - start);
            for (std::size_t i = 0; i < perStatement; ++i) {
                const auto at = static_cast<unsigned>(2 * i);
                if (i < count) {
                    batch_->setString(at, wanted[start + i]->first);
                    batch_->setString(at + 1, wanted[start + i]->second);
                } else {
                    batch_->setNull(at);
                    batch_->setNull(at + 1);
                }
            }
            batch_->execute();
            const std::string found = batch_->columnAsString(0);
            for (std::size_t i = 0; i < count; ++i) {
                std::optional<std::string> code;
                if (i < found.size() && found[i] == '1')
                    code = characterAt(batch_->columnAsString(static_cast<unsigned>(i + 1)), position_);
                known_.emplace(*wanted[start + i], code);
            }
        } catch (const firebird::DatabaseError&) {
            // Each department is then looked up on its own, and any real
            // failure shows there.
            batchUsable_ = false;
        }
    }
}

} // namespace update
