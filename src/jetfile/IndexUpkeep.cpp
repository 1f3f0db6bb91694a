#include "jetfile/IndexUpkeep.h"

#include "jetfile/Refused.h"

#include <set>

namespace sorvane::jetfile {

namespace {

class RefusingIndexes : public TableIndexes {
public:
    RefusingIndexes(std::string table, std::vector<int> keys) : table_(std::move(table)), keys_(std::move(keys)) {}
    std::vector<int> keyColumns() const override { return keys_; }
    void apply(const std::vector<PlacedRow>& removed, const std::vector<PlacedRow>& added) override
    {
        if (!removed.empty() || !added.empty())
            throw Refused("表“" + table_ + "”有索引，此版本还不能维护它的索引，文件未被修改");
    }
    void verify(PageStore&) override {}

private:
    std::string table_;
    std::vector<int> keys_;
};

} // namespace

std::unique_ptr<TableIndexes> RefusingIndexUpkeep::open(PageStore& store, const TableDef& table,
                                                        const std::function<void(std::uint32_t)>&)
{
    if (table.realIndexCount == 0)
        return nullptr;
    // The column numbers of each real index: ten (number, order) pairs.
    const bool jet3 = store.format().jetVersion == 3;
    const std::size_t entry = jet3 ? 39 : 52, first = jet3 ? 0 : 4;
    const ConstBytes d(table.definition);
    std::set<int> keys;
    for (std::uint32_t i = 0; i < table.realIndexCount; ++i) {
        const std::size_t at = table.indexSectionsAt + entry * i + first;
        for (int k = 0; k < 10; ++k) {
            const int col = u16(d, at + 3 * std::size_t(k));
            if (col != 0xffff)
                keys.insert(col);
        }
    }
    return std::make_unique<RefusingIndexes>(table.name, std::vector<int>(keys.begin(), keys.end()));
}

} // namespace sorvane::jetfile
