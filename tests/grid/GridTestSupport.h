#pragma once
// Small results for the grid's tests, built in memory.
#include "data/resultset/DataSet.h"
#include "data/resultset/ResultTable.h"

#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace sorvane::grid::test {

inline data::ResultField textField(const QString& name)
{
    data::ResultField f;
    f.fieldName = name;
    f.def.name = name;
    f.def.dataType = data::FieldType::ftString;
    f.def.size = 255;
    return f;
}

// A result with text columns named as given and the given rows.
inline std::unique_ptr<data::ResultTable> textResult(const QStringList& names, const std::vector<QStringList>& rows)
{
    std::vector<data::ResultField> fields;
    for (const QString& n : names)
        fields.push_back(textField(n));
    data::ResultBuilder b(fields);
    for (const QStringList& r : rows) {
        std::vector<QVariant> values;
        for (const QString& v : r)
            values.emplace_back(v);
        b.addRow(values);
    }
    return b.finish();
}

// Rows "0".."n-1" in one column N, plus a second column "v<i>".
inline std::unique_ptr<data::ResultTable> numberedResult(int n)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({QString::number(i), QStringLiteral("v%1").arg(i)});
    return textResult({"N", "V"}, rows);
}

} // namespace sorvane::grid::test
