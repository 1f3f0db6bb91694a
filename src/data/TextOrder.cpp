/*
 * Reduces the provider's text comparison to -1, 0 or 1 and sorts indices with it, so that texts
 * become integer ranks.
 */
#include "data/TextOrder.h"

#include "data/jetsql/JetSql.h"

#include <algorithm>
#include <numeric>

namespace sorvane::data {

int compareText(const QString& a, const QString& b)
{
    const int c = jetsql::compareText(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::vector<std::int32_t> rankTexts(const std::vector<QString>& texts)
{
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compareText(texts[a], texts[b]) < 0; });
    std::vector<std::int32_t> rank(texts.size());
    std::int32_t r = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The rank grows only where neighbours differ: b, a, a sort to a, a, b and get ranks 1, 0,
        // 0.
        if (i > 0 && compareText(texts[order[i - 1]], texts[order[i]]) != 0)
            ++r;
        rank[order[i]] = r;
    }
    return rank;
}

} // namespace sorvane::data
