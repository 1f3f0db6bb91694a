#pragma once
// Small helpers shared by the reader tests.
#include "data/readerclient/MdbReader.h"
#include "support/Fixtures.h"

#include <QStringList>
#include <vector>

namespace sorvane::test {

struct CollectRows : data::RowSink {
    std::vector<wire::Row> rows;
    void row(const wire::Row& values) override { rows.push_back(values); }
};

inline std::vector<wire::Row> readTable(const QString& file, const QString& table, const QString& password = {})
{
    data::MdbReader reader(fixture(file), password);
    CollectRows sink;
    reader.readRows(table, sink);
    return sink.rows;
}

inline QStringList names(const data::Catalogue& cat, data::ObjectKind kind)
{
    QStringList out;
    for (const auto& o : cat.objects)
        if (o.kind == kind)
            out << o.name;
    return out;
}

inline const data::TableSchema* find(const data::Catalogue& cat, const QString& name)
{
    for (const auto& o : cat.objects)
        if (o.name == name)
            return &o;
    return nullptr;
}

inline std::string u8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

} // namespace sorvane::test
