#pragma once
// Small helpers shared by the reader tests.
#include "data/readerclient/MdbReader.h"
#include "support/Fixtures.h"
#include "support/ReaderRows.h"

#include <QStringList>
#include <vector>

namespace sorvane::test {

inline std::vector<wire::Row> readTable(const QString& file, const QString& table, const QString& password = {})
{
    return readRows(fixture(file), table, password);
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
