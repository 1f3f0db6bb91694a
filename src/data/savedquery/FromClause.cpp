#include "data/savedquery/FromClause.h"

#include "data/savedquery/JetText.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <set>

namespace sorvane::data::savedquery {
namespace {

enum class JoinKind { Inner, Left, Right };

// A table, or a join of two subtrees.
struct Node {
    int table = -1; // leaf: index into the tables
    JoinKind kind = JoinKind::Inner;
    std::unique_ptr<Node> left, right;
    QStringList on;
    std::set<int> tables; // every table below this node
};

std::unique_ptr<Node> leaf(int table)
{
    auto node = std::make_unique<Node>();
    node->table = table;
    node->tables.insert(table);
    return node;
}

bool containsAll(const Node& node, int a, int b) { return node.tables.count(a) && node.tables.count(b); }

QString keyword(JoinKind kind)
{
    switch (kind) {
    case JoinKind::Inner: return QStringLiteral("INNER JOIN");
    case JoinKind::Left: return QStringLiteral("LEFT JOIN");
    case JoinKind::Right: return QStringLiteral("RIGHT JOIN");
    }
    return {};
}

QString render(const Node& node, const std::vector<FromTable>& tables, bool nested)
{
    if (node.table >= 0)
        return tables[node.table].source;
    QString on;
    if (node.on.size() == 1) {
        on = node.on.front();
    } else {
        // Each condition in parentheses: a stored OR must not bind across the AND.
        QStringList parts;
        for (const QString& c : node.on)
            parts << QLatin1Char('(') + c + QLatin1Char(')');
        on = parts.join(QStringLiteral(" AND "));
    }
    const QString text = render(*node.left, tables, true) + QLatin1Char(' ') + keyword(node.kind) + QLatin1Char(' ')
        + render(*node.right, tables, true) + QStringLiteral(" ON ") + on;
    return nested ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

int findTable(const std::vector<FromTable>& tables, const QString& name)
{
    // Jet names are case-insensitive.
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (tables[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

QString buildFromClause(const QString& queryName, const std::vector<FromTable>& tables,
                        const std::vector<FromJoin>& joins)
{
    if (tables.empty())
        throwBadDefinition(queryName, QStringLiteral("没有列出任何表。"));

    std::vector<std::unique_ptr<Node>> groups;
    for (std::size_t i = 0; i < tables.size(); ++i)
        groups.push_back(leaf(int(i)));

    auto groupOf = [&groups](int table) {
        return std::find_if(groups.begin(), groups.end(),
                            [table](const auto& g) { return g->tables.count(table) > 0; });
    };

    for (const FromJoin& join : joins) {
        const int a = findTable(tables, join.left);
        const int b = findTable(tables, join.right);
        if (a < 0 || b < 0)
            throwBadDefinition(queryName,
                               QStringLiteral("联接引用了查询中没有的表“%1”。").arg(a < 0 ? join.left : join.right));
        if (a == b)
            throwBadDefinition(queryName, QStringLiteral("表“%1”与自身联接。").arg(join.left));
        if (join.on.trimmed().isEmpty())
            throwBadDefinition(queryName, QStringLiteral("联接“%1”与“%2”没有联接条件。").arg(join.left, join.right));
        JoinKind kind;
        switch (join.flag) {
        case 1: kind = JoinKind::Inner; break;
        case 2: kind = JoinKind::Left; break;
        case 3: kind = JoinKind::Right; break;
        default:
            throwBadDefinition(
                queryName, QStringLiteral("联接“%1”与“%2”的类型 %3 未知。").arg(join.left, join.right).arg(join.flag));
        }

        auto ga = groupOf(a);
        auto gb = groupOf(b);
        if (ga == gb) {
            // Already joined: the condition belongs to the lowest join that has both tables in scope.
            Node* node = ga->get();
            for (;;) {
                if (node->left && containsAll(*node->left, a, b))
                    node = node->left.get();
                else if (node->right && containsAll(*node->right, a, b))
                    node = node->right.get();
                else
                    break;
            }
            node->on << join.on;
            continue;
        }

        auto combined = std::make_unique<Node>();
        combined->kind = kind;
        combined->on << join.on;
        std::unique_ptr<Node> left = std::move(*ga);
        std::unique_ptr<Node> right = std::move(*gb);
        // Keep the tree growing to the left, (A JOIN B) JOIN C, when a single
        // table joins a group from the left side; an outer join turns round with it.
        if (left->table >= 0 && right->table < 0) {
            std::swap(left, right);
            if (kind == JoinKind::Left)
                combined->kind = JoinKind::Right;
            else if (kind == JoinKind::Right)
                combined->kind = JoinKind::Left;
        }
        combined->tables = left->tables;
        combined->tables.insert(right->tables.begin(), right->tables.end());
        combined->left = std::move(left);
        combined->right = std::move(right);
        // The new group takes the place of the earlier of the two.
        const auto first = std::min(ga, gb);
        const auto second = std::max(ga, gb);
        *first = std::move(combined);
        groups.erase(second);
    }

    std::sort(groups.begin(), groups.end(),
              [](const auto& x, const auto& y) { return *x->tables.begin() < *y->tables.begin(); });
    QStringList parts;
    for (const auto& g : groups)
        parts << render(*g, tables, false);
    return parts.join(QStringLiteral(", "));
}

} // namespace sorvane::data::savedquery
