#include "jetfile/index/IndexTree.h"

#include "jetfile/Refused.h"
#include "jetfile/index/Unicode.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <unordered_set>

namespace sorvane::jetfile::index {

namespace {

// Far more levels than a file of 2 GB can need: a deeper tree is a loop.
constexpr std::size_t kMaxDepth = 16;

bool allNull(const std::vector<wire::Value>& values)
{
    return std::all_of(values.begin(), values.end(), [](const wire::Value& v) { return v.kind == wire::Kind::Null; });
}

bool anyNull(const std::vector<wire::Value>& values)
{
    return std::any_of(values.begin(), values.end(), [](const wire::Value& v) { return v.kind == wire::Kind::Null; });
}

// A control character is named by its number: shown as itself it would be
// invisible in the message.
std::string characterText(char32_t c)
{
    if (c < 0x20 || c == 0x7F) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "U+%04X", unsigned(c));
        return buf;
    }
    std::string s;
    appendUtf8(c, s);
    return s;
}

std::size_t sizeOf(const Entry& e, bool leaf) { return e.key.size() + (leaf ? 4 : 8); }

std::size_t lowerBound(const std::vector<Entry>& entries, const Entry& e)
{
    return std::size_t(std::lower_bound(entries.begin(), entries.end(), e,
                                        [](const Entry& a, const Entry& b) { return compareEntries(a, b) < 0; })
                       - entries.begin());
}

} // namespace

IndexTree::IndexTree(PageStore& store, const RealIndex& definition, std::vector<KeyColumn> columns,
                     std::uint32_t tablePage, IndexPageHooks hooks, std::string tableName, std::string indexName)
    : store_(store), format_(store.format()), def_(definition), columns_(std::move(columns)), tablePage_(tablePage),
      hooks_(std::move(hooks)), tableName_(std::move(tableName)), indexName_(std::move(indexName))
{
    if (columns_.size() != def_.columns.size())
        throw Damaged("index columns do not match its definition");
}

// ---------------------------------------------------------------------------
// Keys and the checks before a change

EncodedKey IndexTree::keyOf(const std::vector<wire::Value>& values) const
{
    return encodeKey(columns_, values, format_);
}

bool IndexTree::skipped(const std::vector<wire::Value>& values) const { return def_.ignoreNulls() && allNull(values); }

void IndexTree::refuse(const EncodedKey& k, const std::vector<wire::Value>& values) const
{
    // The writer's caller says once that the file was left as it was.
    const std::string head = "表“" + tableName_ + "”的索引“" + indexName_ + "”";
    const std::string value = k.problemColumn >= 0 && std::size_t(k.problemColumn) < values.size()
        ? values[k.problemColumn].bytes
        : "";
    switch (k.problem.kind) {
    case KeyProblem::Character:
        throw Refused(head + "使用的排序规则无法写入字符“" + characterText(k.problem.character) + "”（值“" + value
                      + "”）：本程序只写入在 Access 所写索引中核实过编码的字符");
    case KeyProblem::SortOrderUnknown:
        throw Refused(head + "使用的排序规则无法写入：本程序只能写入“常规”排序规则的文本索引键");
    case KeyProblem::EmptyText: throw Refused(head + "使用的排序规则无法写入空文本的索引键");
    case KeyProblem::TrailingBlank: throw Refused(head + "使用的排序规则无法写入以空格结尾的文本（值“" + value + "”）");
    case KeyProblem::BadText: throw Refused(head + "使用的排序规则无法写入不是有效 UTF-8 的文本");
    case KeyProblem::TypeUnsupported: throw Refused(head + "包含是/否、同步复制 ID 或小数类型的列，这类索引键无法写入");
    case KeyProblem::TooLong: throw Refused(head + "的索引键超过 510 字节，无法写入");
    case KeyProblem::BadValue:
    case KeyProblem::None: break;
    }
    throw Refused(head + "中有一个值无法写成索引键");
}

std::vector<RowPointer> IndexTree::rowsWithKey(const Key& key)
{
    std::vector<RowPointer> out;
    const Entry probe{key, RowPointer{0, 0}, 0};
    Path path = descend(probe);
    IndexPage leaf = path.back().content;
    std::size_t at = lowerBound(leaf.entries, probe);
    std::size_t hops = 0;
    // Entries with the key start at the probe and may go on into next leaves.
    while (true) {
        for (; at < leaf.entries.size(); ++at) {
            if (leaf.entries[at].key != key)
                return out;
            out.push_back(leaf.entries[at].row);
        }
        if (leaf.next == 0 || ++hops > store_.pageCount())
            return out;
        leaf = load(leaf.next);
        at = 0;
    }
}

void IndexTree::refuseDuplicate() const
{
    throw Refused("表“" + tableName_ + "”的索引“" + indexName_ + "”不允许重复的值，已有一行的值与之相同");
}

void IndexTree::checkValues(const std::vector<wire::Value>& values) const
{
    if (values.size() != columns_.size())
        throw Damaged("wrong number of index values");
    if (def_.required() && anyNull(values))
        throw Refused("表“" + tableName_ + "”的索引“" + indexName_ + "”不允许空值");
    if (skipped(values))
        return;
    const EncodedKey k = keyOf(values);
    if (k.problem)
        refuse(k, values);
}

void IndexTree::checkInsert(const std::vector<wire::Value>& values, RowPointer)
{
    checkValues(values);
    if (skipped(values) || !def_.unique() || allNull(values))
        return;
    if (!rowsWithKey(keyOf(values).key).empty())
        refuseDuplicate();
}

void IndexTree::insert(const std::vector<wire::Value>& values, RowPointer row)
{
    checkInsert(values, row);
    if (skipped(values))
        return;
    insertEntry({keyOf(values).key, row, 0});
}

bool IndexTree::remove(RowPointer row) { return removeRows({row}) == 1; }

bool IndexTree::remove(RowPointer row, const std::vector<wire::Value>& oldValues)
{
    if (oldValues.size() == columns_.size() && !skipped(oldValues)) {
        const EncodedKey k = keyOf(oldValues);
        if (!k.problem && removeEntry({k.key, row, 0}))
            return true;
    }
    return remove(row);
}

std::size_t IndexTree::removeRows(const std::vector<RowPointer>& rows)
{
    std::unordered_set<std::uint32_t> wanted;
    for (const auto& r : rows)
        wanted.insert(r.field());
    // One pass over the leaves notes, for each leaf with rows to go, an
    // entry that finds it again; then each such leaf is changed once. Pages
    // only disappear when they empty, so a leaf's entries stay together.
    std::vector<Entry> leavesToChange;
    walkLeaves([&](const IndexPage& p) {
        for (const auto& e : p.entries)
            if (wanted.count(e.row.field())) {
                leavesToChange.push_back(p.entries.back());
                break;
            }
    });
    std::size_t removed = 0;
    for (const Entry& anchor : leavesToChange) {
        Path path = descend(anchor);
        auto& leaf = path.back().content.entries;
        const std::size_t before = leaf.size();
        leaf.erase(
            std::remove_if(leaf.begin(), leaf.end(), [&](const Entry& e) { return wanted.count(e.row.field()) > 0; }),
            leaf.end());
        removed += before - leaf.size();
        settle(path, path.size() - 1);
    }
    return removed;
}

// ---------------------------------------------------------------------------
// Pages

IndexPage IndexTree::load(std::uint32_t page)
{
    if (page == 0 || page >= store_.pageCount())
        throw Damaged("index page number out of range");
    return readIndexPage(store_.page(page), format_);
}

void IndexTree::store(std::uint32_t page, const IndexPage& content)
{
    writeIndexPage(store_.writablePage(page), content, format_);
}

std::uint32_t IndexTree::newPage()
{
    const std::uint32_t page = store_.allocatePage();
    if (hooks_.added)
        hooks_.added(page);
    return page;
}

void IndexTree::releasePage(std::uint32_t page)
{
    if (hooks_.released)
        hooks_.released(page);
    store_.freePage(page);
}

IndexTree::Path IndexTree::descend(const Entry& e)
{
    Path path;
    std::uint32_t page = def_.rootPage;
    for (std::size_t depth = 0; depth < kMaxDepth; ++depth) {
        IndexPage p = load(page);
        if (p.leaf) {
            path.push_back({page, std::move(p), 0});
            return path;
        }
        std::size_t slot = 0;
        while (slot < p.entries.size() && compareEntries(e, p.entries[slot]) > 0)
            ++slot;
        if (slot == p.entries.size() && p.tail == 0) {
            if (p.entries.empty())
                throw Damaged("index node without children");
            slot = p.entries.size() - 1; // past the last bound of a node with no tail
        }
        const std::uint32_t child = slot < p.entries.size() ? p.entries[slot].child : p.tail;
        path.push_back({page, std::move(p), slot});
        page = child;
    }
    throw Damaged("index tree too deep");
}

std::uint32_t IndexTree::leftmostLeaf()
{
    std::uint32_t page = def_.rootPage;
    for (std::size_t depth = 0; depth < kMaxDepth; ++depth) {
        const IndexPage p = load(page);
        if (p.leaf)
            return page;
        if (!p.entries.empty())
            page = p.entries.front().child;
        else if (p.tail)
            page = p.tail;
        else
            throw Damaged("index node without children");
    }
    throw Damaged("index tree too deep");
}

void IndexTree::walkLeaves(const std::function<void(const IndexPage&)>& visit)
{
    std::uint32_t page = leftmostLeaf();
    std::size_t hops = 0;
    while (page != 0) {
        if (++hops > store_.pageCount())
            throw Damaged("index leaf chain loops");
        const IndexPage p = load(page);
        if (!p.leaf)
            throw Damaged("index leaf chain reaches a node page");
        visit(p);
        page = p.next;
    }
}

void IndexTree::walk(const std::function<void(const Entry&)>& visit)
{
    walkLeaves([&](const IndexPage& p) {
        for (const auto& e : p.entries)
            visit(e);
    });
}

std::vector<Entry> IndexTree::entries()
{
    std::vector<Entry> out;
    walk([&](const Entry& e) { out.push_back(e); });
    return out;
}

// ---------------------------------------------------------------------------
// Changes

void IndexTree::insertEntry(const Entry& e)
{
    Path path = descend(e);
    auto& leaf = path.back().content.entries;
    const std::size_t at = lowerBound(leaf, e);
    if (at < leaf.size() && compareEntries(leaf[at], e) == 0)
        throw Damaged("index already holds an entry for the row");
    leaf.insert(leaf.begin() + std::ptrdiff_t(at), e);
    settle(path, path.size() - 1);
}

std::optional<Entry> IndexTree::entryFor(const std::vector<wire::Value>& values, RowPointer row) const
{
    checkValues(values);
    if (skipped(values))
        return std::nullopt;
    return Entry{keyOf(values).key, row, 0};
}

void IndexTree::insertEntries(std::vector<Entry> entries)
{
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return compareEntries(a, b) < 0; });
    const std::size_t capacity = entryCapacity(format_);
    std::size_t next = 0;
    while (next < entries.size()) {
        Path path = descend(entries[next]);
        // Entries up to the bound the parents give this leaf belong in it.
        const Entry* bound = nullptr;
        for (std::size_t l = path.size() - 1; l-- > 0 && !bound;)
            if (path[l].slot < path[l].content.entries.size())
                bound = &path[l].content.entries[path[l].slot];
        IndexPage& leaf = path.back().content;
        std::size_t raw = 0;
        for (const auto& e : leaf.entries)
            raw += sizeOf(e, true);
        do {
            const Entry& e = entries[next++];
            const std::size_t at = lowerBound(leaf.entries, e);
            if (at < leaf.entries.size() && compareEntries(leaf.entries[at], e) == 0)
                throw Damaged("index already holds an entry for the row");
            leaf.entries.insert(leaf.entries.begin() + std::ptrdiff_t(at), e);
            raw += sizeOf(e, true);
            // Until the page is full (the shared prefix only makes room), so
            // that one split is enough.
        } while (next < entries.size() && (raw <= capacity || fits(leaf, format_))
                 && (!bound || compareEntries(entries[next], *bound) <= 0));
        settle(path, path.size() - 1);
    }
}

bool IndexTree::removeEntry(const Entry& e)
{
    Path path = descend(e);
    auto& leaf = path.back().content.entries;
    const std::size_t at = lowerBound(leaf, e);
    if (at == leaf.size() || compareEntries(leaf[at], e) != 0)
        return false;
    leaf.erase(leaf.begin() + std::ptrdiff_t(at));
    settle(path, path.size() - 1);
    return true;
}

namespace {

// The last entry under a page: what its parent's entry for it must hold.
std::optional<Entry> subtreeMax(const IndexPage& p, const std::function<IndexPage(std::uint32_t)>& load)
{
    const IndexPage* cur = &p;
    IndexPage next;
    for (std::size_t depth = 0; depth < kMaxDepth; ++depth) {
        if (cur->leaf)
            return cur->entries.empty() ? std::nullopt : std::optional<Entry>(cur->entries.back());
        if (cur->tail == 0) {
            if (cur->entries.empty())
                return std::nullopt;
            Entry e = cur->entries.back();
            e.child = 0;
            return e;
        }
        next = load(cur->tail);
        cur = &next;
    }
    throw Damaged("index tree too deep");
}

} // namespace

// path[level] has changed in memory: write it, splitting, dropping or folding
// it as its entries require, and carry a new last entry up to the parent.
void IndexTree::settle(Path& path, std::size_t level)
{
    IndexPage& p = path[level].content;
    if (!fits(p, format_))
        return split(path, level);
    const bool empty = p.entries.empty() && (p.leaf || p.tail == 0);
    if (empty && level > 0)
        return dropEmpty(path, level);
    if (empty) {
        // The last entry of the index is gone: the root is an empty leaf again.
        IndexPage root;
        root.tablePage = tablePage_;
        store(path[0].page, root);
        return;
    }
    if (level == 0 && !p.leaf && p.entries.empty()) {
        // A root with one child left: the child moves up into the root.
        const std::uint32_t only = p.tail;
        IndexPage child = load(only);
        child.prev = child.next = 0;
        store(path[0].page, child);
        releasePage(only);
        return;
    }
    store(path[level].page, p);

    auto loader = [this](std::uint32_t page) { return load(page); };
    for (std::size_t l = level; l > 0; --l) {
        Step& parent = path[l - 1];
        if (parent.slot >= parent.content.entries.size())
            continue; // reached through the tail: no entry of the parent names its end
        const std::optional<Entry> last = subtreeMax(path[l].content, loader);
        Entry& bound = parent.content.entries[parent.slot];
        if (!last || (bound.key == last->key && bound.row == last->row))
            return;
        bound.key = last->key;
        bound.row = last->row;
        return settle(path, l - 1);
    }
}

void IndexTree::split(Path& path, std::size_t level)
{
    Step& s = path[level];
    IndexPage& p = s.content;
    IndexPage left, right;
    Entry leftLast;
    // The pages the entries before and after `cut` make.
    auto halves = [&](std::size_t cut) {
        left = right = IndexPage{};
        left.leaf = right.leaf = p.leaf;
        left.level = right.level = p.level;
        left.tablePage = right.tablePage = tablePage_;
        if (p.leaf) {
            left.entries.assign(p.entries.begin(), p.entries.begin() + std::ptrdiff_t(cut));
            right.entries.assign(p.entries.begin() + std::ptrdiff_t(cut), p.entries.end());
            leftLast = left.entries.back();
        } else {
            // The child named by entry `cut` becomes the left page's tail, its
            // bound the left page's last entry.
            left.entries.assign(p.entries.begin(), p.entries.begin() + std::ptrdiff_t(cut));
            left.tail = p.entries[cut].child;
            leftLast = p.entries[cut];
            right.entries.assign(p.entries.begin() + std::ptrdiff_t(cut) + 1, p.entries.end());
            right.tail = p.tail;
        }
        leftLast.child = 0;
    };

    std::size_t total = 0;
    for (const auto& e : p.entries)
        total += sizeOf(e, p.leaf);
    std::size_t middle = 0, bytes = 0;
    while (middle < p.entries.size() && bytes + sizeOf(p.entries[middle], p.leaf) <= total / 2)
        bytes += sizeOf(p.entries[middle++], p.leaf);
    const std::size_t lo = 1, hi = p.leaf ? p.entries.size() - 1 : p.tail ? p.entries.size() - 1 : p.entries.size() - 2;
    if (p.entries.size() < 2 || hi < lo)
        throw Damaged("index entries too long to split");

    // Entries that share most of their bytes (many rows with one key) fit a
    // page only through their common prefix, which a different key among
    // them shortens: the half of the bytes need not fit. The left page fits
    // up to some cut, the right one from some cut on; the cut is the middle
    // where both fit, else the left page takes all it can and the rest is
    // split again.
    std::size_t leftMost = lo, upper = hi; // the left page fits up to leftMost
    while (leftMost < upper) {
        const std::size_t m = leftMost + (upper - leftMost + 1) / 2;
        halves(m);
        if (fits(left, format_))
            leftMost = m;
        else
            upper = m - 1;
    }
    std::size_t lower = lo, rightLeast = hi; // the right page fits from rightLeast on
    while (lower < rightLeast) {
        const std::size_t m = lower + (rightLeast - lower) / 2;
        halves(m);
        if (fits(right, format_))
            rightLeast = m;
        else
            lower = m + 1;
    }
    const std::size_t cut = rightLeast <= leftMost ? std::clamp(middle, rightLeast, leftMost) : leftMost;
    halves(cut);
    const bool rightFits = fits(right, format_);
    if (!fits(left, format_))
        throw Damaged("index entries too long to split");

    if (level == 0) {
        const std::uint32_t l = newPage();
        const std::uint32_t r = newPage();
        left.next = r;
        right.prev = l;
        store(l, left);
        IndexPage root;
        root.leaf = false;
        root.tablePage = tablePage_;
        root.level = std::uint8_t(p.level + 1);
        root.entries.push_back({leftLast.key, leftLast.row, l});
        root.tail = r;
        const std::uint32_t rootPage = s.page;
        if (rightFits) {
            store(r, right);
            store(rootPage, root);
            return;
        }
        path = {Step{rootPage, std::move(root), 1}, Step{r, std::move(right), 0}};
        return split(path, 1);
    }

    const std::uint32_t r = newPage();
    left.prev = p.prev;
    left.next = r;
    right.prev = s.page;
    right.next = p.next;
    if (p.next) {
        IndexPage after = load(p.next);
        after.prev = r;
        store(p.next, after);
    }
    store(s.page, left);
    if (rightFits)
        store(r, right);

    Step& parent = path[level - 1];
    auto& pe = parent.content.entries;
    std::size_t rightSlot;
    if (parent.slot < pe.size()) {
        const Entry oldBound = pe[parent.slot];
        pe[parent.slot] = {leftLast.key, leftLast.row, s.page};
        pe.insert(pe.begin() + std::ptrdiff_t(parent.slot) + 1, {oldBound.key, oldBound.row, r});
        rightSlot = parent.slot + 1;
    } else {
        pe.push_back({leftLast.key, leftLast.row, s.page});
        parent.content.tail = r;
        rightSlot = pe.size();
    }
    if (!rightFits) {
        parent.slot = rightSlot;
        path.resize(level + 1);
        path[level] = Step{r, std::move(right), 0};
        return split(path, level);
    }
    path.resize(level); // the parent is the last step now
    settle(path, level - 1);
}

void IndexTree::linkNeighbours(std::uint32_t prev, std::uint32_t self, std::uint32_t next)
{
    if (prev) {
        IndexPage p = load(prev);
        if (p.next == self)
            p.next = next;
        store(prev, p);
    }
    if (next) {
        IndexPage n = load(next);
        if (n.prev == self)
            n.prev = prev;
        store(next, n);
    }
}

void IndexTree::dropEmpty(Path& path, std::size_t level)
{
    const Step s = path[level];
    linkNeighbours(s.content.prev, s.page, s.content.next);
    releasePage(s.page);
    Step& parent = path[level - 1];
    auto& pe = parent.content.entries;
    if (parent.slot < pe.size()) {
        pe.erase(pe.begin() + std::ptrdiff_t(parent.slot));
    } else if (!pe.empty()) {
        parent.content.tail = pe.back().child;
        pe.pop_back();
    } else {
        parent.content.tail = 0;
    }
    path.resize(level);
    // The parent's slot no longer names a child; settle only reads it to
    // carry a bound up, which must now come from the grandparent's view.
    parent.slot = parent.content.entries.size();
    settle(path, level - 1);
}

std::uint32_t createEmptyIndex(PageStore& store, std::uint32_t tablePage, const IndexPageHooks& hooks)
{
    const std::uint32_t page = store.allocatePage();
    if (hooks.added)
        hooks.added(page);
    IndexPage root;
    root.tablePage = tablePage;
    writeIndexPage(store.writablePage(page), root, store.format());
    return page;
}

void IndexTree::releaseAll()
{
    const IndexCheck c = check();
    if (!c.ok())
        throw Damaged("index to drop is damaged: " + c.problems.front());
    for (std::uint32_t page : c.pageNumbers)
        releasePage(page);
}

// ---------------------------------------------------------------------------
// Structural check

IndexCheck IndexTree::check(const std::vector<RowPointer>* expectedRows)
{
    IndexCheck r;
    std::set<std::uint32_t> seen;
    std::vector<std::uint32_t> leaves;
    std::vector<std::uint32_t> rows;
    int leafDepth = -1;
    auto problem = [&](std::uint32_t page, const std::string& what) {
        r.problems.push_back("页 " + std::to_string(page) + "：" + what);
    };

    std::function<std::optional<Entry>(std::uint32_t, const Entry*, const Entry*, int)> visit;
    visit = [&](std::uint32_t page, const Entry* lo, const Entry* hi, int depth) -> std::optional<Entry> {
        if (!seen.insert(page).second) {
            problem(page, "在索引树中出现两次");
            return std::nullopt;
        }
        if (depth > int(kMaxDepth)) {
            problem(page, "索引树过深");
            return std::nullopt;
        }
        IndexPage p;
        try {
            p = load(page);
        } catch (const Damaged& e) {
            problem(page, std::string("不是可读的索引页（") + e.what() + "）");
            return std::nullopt;
        }
        ++r.pages;
        if (p.tablePage != tablePage_)
            problem(page, "所属表定义页不符");
        for (std::size_t i = 0; i < p.entries.size(); ++i) {
            const Entry& e = p.entries[i];
            if (i > 0 && compareEntries(p.entries[i - 1], e) >= 0)
                problem(page, "条目顺序错误");
            if (lo && compareEntries(*lo, e) >= 0)
                problem(page, "条目不大于上一层的下界");
            if (hi && compareEntries(e, *hi) > 0)
                problem(page, "条目超出上一层的上界");
        }
        if (p.leaf) {
            if (leafDepth < 0)
                leafDepth = depth;
            else if (leafDepth != depth)
                problem(page, "叶页深度不一致");
            if (p.level != 0)
                problem(page, "叶页的层号不为 0");
            leaves.push_back(page);
            for (const auto& e : p.entries)
                rows.push_back(e.row.field());
            r.entries += p.entries.size();
            return p.entries.empty() ? std::nullopt : std::optional<Entry>(p.entries.back());
        }
        if (p.entries.empty() && p.tail == 0) {
            problem(page, "节点页没有子页");
            return std::nullopt;
        }
        std::optional<Entry> last;
        for (std::size_t i = 0; i < p.entries.size(); ++i) {
            const Entry* childLo = i == 0 ? lo : &p.entries[i - 1];
            last = visit(p.entries[i].child, childLo, &p.entries[i], depth + 1);
            if (!last || last->key != p.entries[i].key || last->row != p.entries[i].row)
                problem(page, "节点条目与子页 " + std::to_string(p.entries[i].child) + " 的最后条目不符");
            last = p.entries[i];
        }
        if (p.tail) {
            const Entry* tailLo = p.entries.empty() ? lo : &p.entries.back();
            last = visit(p.tail, tailLo, hi, depth + 1);
        }
        return last;
    };

    visit(def_.rootPage, nullptr, nullptr, 0);
    r.depth = leafDepth + 1;
    r.pageNumbers.assign(seen.begin(), seen.end());

    // The leaves, left to right, must be one chain in both directions.
    if (!leaves.empty()) {
        std::uint32_t prev = 0;
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            try {
                const IndexPage p = load(leaves[i]);
                if (p.prev != prev)
                    problem(leaves[i], "前一页指针不符");
                const std::uint32_t expectedNext = i + 1 < leaves.size() ? leaves[i + 1] : 0;
                if (p.next != expectedNext)
                    problem(leaves[i], "后一页指针不符");
            } catch (const Damaged&) {}
            prev = leaves[i];
        }
    }

    std::vector<std::uint32_t> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        r.problems.push_back("同一行在索引中有多个条目");
    if (expectedRows) {
        std::vector<std::uint32_t> want;
        for (const auto& x : *expectedRows)
            want.push_back(x.field());
        std::sort(want.begin(), want.end());
        if (want != sorted)
            r.problems.push_back("索引条目与表中的行不一致（索引 " + std::to_string(sorted.size()) + " 条，应为 "
                                 + std::to_string(want.size()) + " 条）");
    }
    return r;
}

} // namespace sorvane::jetfile::index
