#pragma once
// A table's rows as our reader process reads them, for tests of the layers
// that link the reader client.
#include "data/readerclient/MdbReader.h"

#include <QString>
#include <vector>

namespace sorvane::test {

struct CollectRows : data::RowSink {
    std::vector<wire::Row> rows;
    void row(const wire::Row& values) override { rows.push_back(values); }
};

inline std::vector<wire::Row> readRows(const QString& path, const QString& table, const QString& password = {})
{
    data::MdbReader reader(path, password);
    CollectRows sink;
    reader.readRows(table, sink);
    return sink.rows;
}

} // namespace sorvane::test
