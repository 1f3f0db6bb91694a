#pragma once
// One real index of a table as a B-tree of index pages: entries found,
// added and removed in key order, pages split when they fill and given back
// when they empty, and a structural check for the writer's verification.
//
// The root stays on its page for the index's life (the table definition
// names it): when the root splits, its entries move to two new pages and the
// root becomes a node above them.
#include "jetfile/PageStore.h"
#include "jetfile/RowPointer.h"
#include "jetfile/index/IndexDefinition.h"
#include "jetfile/index/IndexKey.h"
#include "jetfile/index/IndexPage.h"
#include "wire/Wire.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::jetfile::index {

// Index pages are listed in the index's own usage map (RealIndex::usageMap),
// which the table code keeps.
struct IndexPageHooks {
    std::function<void(std::uint32_t page)> added;    // after PageStore::allocatePage()
    std::function<void(std::uint32_t page)> released; // before PageStore::freePage()
};

struct IndexCheck {
    std::size_t entries = 0;
    std::size_t pages = 0;
    int depth = 0;
    std::vector<std::uint32_t> pageNumbers; // every page of the tree, ascending
    std::vector<std::string> problems;      // empty when the index is sound
    bool ok() const { return problems.empty(); }
};

// A new, empty index: one leaf page, its root. Returns the page number.
std::uint32_t createEmptyIndex(PageStore& store, std::uint32_t tablePage, const IndexPageHooks& hooks);

class IndexTree {
public:
    // columns: the key columns in the index's order (type, order, sort order).
    // tableName / indexName only go into messages.
    IndexTree(PageStore& store, const RealIndex& definition, std::vector<KeyColumn> columns, std::uint32_t tablePage,
              IndexPageHooks hooks, std::string tableName, std::string indexName);

    const RealIndex& definition() const { return def_; }

    // Throws Refused, changing nothing, when the row's values cannot go into
    // the index: a duplicate in a unique index, a NULL in an index that
    // disallows it, a key this code cannot write.
    void checkInsert(const std::vector<wire::Value>& values, RowPointer row);
    // The checks of checkInsert that need no other entry: NULLs the index
    // disallows, keys that cannot be written.
    void checkValues(const std::vector<wire::Value>& values) const;
    // Rows whose entries hold exactly this key (for unique checks that must
    // leave out rows about to go).
    std::vector<RowPointer> rowsWithKey(const Key& key);
    [[noreturn]] void refuseDuplicate() const;
    // Checks as above, then adds the entry (nothing for a NULL key of an
    // IgnoreNulls index).
    void insert(const std::vector<wire::Value>& values, RowPointer row);

    // Adds many entries whose keys the caller has built and checked (see
    // checkInsert), sorted here and added leaf by leaf.
    void insertEntries(std::vector<Entry> entries);
    // The entry a row's values make; nullopt for a NULL key an IgnoreNulls
    // index leaves out. Throws Refused as checkValues does.
    std::optional<Entry> entryFor(const std::vector<wire::Value>& values, RowPointer row) const;

    // Removes the row's entry, found by its pointer alone; false when the
    // index has none (an IgnoreNulls index and a NULL key).
    bool remove(RowPointer row);
    // The same, going straight to the entry when the old key can be encoded.
    bool remove(RowPointer row, const std::vector<wire::Value>& oldValues);
    // Many rows in one pass over the leaves.
    std::size_t removeRows(const std::vector<RowPointer>& rows);

    // Gives back every page of the index (its root too): for an index or a
    // table that is dropped. The tree is unusable afterwards.
    void releaseAll();

    // Every entry in key order.
    void walk(const std::function<void(const Entry&)>& visit);
    std::vector<Entry> entries();

    // B-tree order, bounds of every node entry, leaf chain and levels, one
    // entry per row pointer. expectedRows, when given, must be exactly the
    // rows the index holds.
    IndexCheck check(const std::vector<RowPointer>* expectedRows = nullptr);

private:
    struct Step {
        std::uint32_t page;
        IndexPage content;
        std::size_t slot; // which child was taken: an entry, or entries.size() for the tail
    };
    using Path = std::vector<Step>;

    EncodedKey keyOf(const std::vector<wire::Value>& values) const;
    bool skipped(const std::vector<wire::Value>& values) const;
    [[noreturn]] void refuse(const EncodedKey& k, const std::vector<wire::Value>& values) const;

    IndexPage load(std::uint32_t page);
    void store(std::uint32_t page, const IndexPage& content);
    std::uint32_t newPage();
    void releasePage(std::uint32_t page);
    Path descend(const Entry& e);
    std::uint32_t leftmostLeaf();
    // The leaves left to right along their chain.
    void walkLeaves(const std::function<void(const IndexPage&)>& visit);

    void insertEntry(const Entry& e);
    bool removeEntry(const Entry& e);
    void settle(Path& path, std::size_t level);
    void split(Path& path, std::size_t level);
    void dropEmpty(Path& path, std::size_t level);
    void linkNeighbours(std::uint32_t prev, std::uint32_t self, std::uint32_t next);

    PageStore& store_;
    Format format_;
    RealIndex def_;
    std::vector<KeyColumn> columns_;
    std::uint32_t tablePage_;
    IndexPageHooks hooks_;
    std::string tableName_;
    std::string indexName_;
};

} // namespace sorvane::jetfile::index
