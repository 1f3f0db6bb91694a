#pragma once
// Helpers for the file-format tests: fixture copies in temporary folders,
// stores over them, rows through our reader process for comparison.
#include "data/readerclient/MdbReader.h"
#include "jetfile/Apply.h"
#include "jetfile/Catalog.h"
#include "jetfile/FilePageStore.h"
#include "jetfile/RowCodec.h"
#include "jetfile/Rows.h"
#include "jetfile/index/TableIndexes.h"
#include "support/FileCopies.h"
#include "support/Fixtures.h"
#include "support/ReaderRows.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace sorvane::test {

struct OpenFile {
    int fd = -1;
    explicit OpenFile(const QString& path, bool write = false)
        : fd(::open(QFile::encodeName(path).constData(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC))
    {}
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

struct StoredRow {
    jetfile::RowPointer where;
    wire::Row values;
};

inline std::vector<StoredRow> ourRows(jetfile::FilePageStore& store, const std::string& table)
{
    const int cp = store.header().codePage;
    const auto tables = jetfile::catalogTables(store, cp);
    const auto it = tables.find(table);
    if (it == tables.end())
        throw std::runtime_error("no table " + table);
    jetfile::TableDef def = jetfile::readTableDef(store, it->second, cp);
    def.name = table;
    jetfile::RowCodec codec(store, def, cp);
    std::vector<StoredRow> out;
    jetfile::walkRows(store, def, [&](const jetfile::RowPlace& p, jetfile::ConstBytes row) {
        out.push_back({p.slot, codec.decode(row)});
    });
    return out;
}

inline std::vector<StoredRow> ourRows(const QString& path, const std::string& table)
{
    OpenFile f(path);
    jetfile::FilePageStore store(f.fd, false);
    return ourRows(store, table);
}

// A change set applied to a copy the way the writer process applies it: on
// the file's pages, flushed, then verified as read again from the file. The
// indexes are kept by upkeep, or by the index code when none is given.
inline jetfile::ChangeResult applyToCopy(const QString& path, const jetfile::ChangeSet& cs,
                                         jetfile::IndexUpkeep* upkeep = nullptr)
{
    OpenFile f(path, true);
    jetfile::FilePageStore store(f.fd, true);
    const int cp = store.header().codePage;
    jetfile::index::JetIndexUpkeep jetIndexes(cp);
    jetfile::IndexUpkeep& indexes = upkeep ? *upkeep : jetIndexes;
    jetfile::ChangeResult r = jetfile::applyChanges(store, cp, cs, indexes);
    store.flush();
    jetfile::FilePageStore again(f.fd, false);
    jetfile::verifyChanges(again, cp, r, indexes);
    return r;
}

inline std::vector<wire::Row> readerRows(const QString& path, const std::string& table)
{
    return readRows(path, QString::fromStdString(table));
}

inline bool sameValue(const wire::Value& a, const wire::Value& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case wire::Kind::Null: return true;
    case wire::Kind::Bool:
    case wire::Kind::Int:
    case wire::Kind::Currency: return a.i == b.i;
    case wire::Kind::Single:
    case wire::Kind::Double:
    case wire::Kind::DateTime: return a.d == b.d || (a.d != a.d && b.d != b.d);
    default: return a.bytes == b.bytes;
    }
}

inline std::string show(const wire::Value& v)
{
    switch (v.kind) {
    case wire::Kind::Null: return "NULL";
    case wire::Kind::Bool:
    case wire::Kind::Int:
    case wire::Kind::Currency: return std::to_string(v.i);
    case wire::Kind::Single:
    case wire::Kind::Double:
    case wire::Kind::DateTime: return std::to_string(v.d);
    default: return "'" + v.bytes.substr(0, 60) + "'";
    }
}

// Empty when equal; else the first difference.
inline std::string compareRows(const std::vector<wire::Row>& expected, const std::vector<wire::Row>& got)
{
    if (expected.size() != got.size())
        return "row count " + std::to_string(expected.size()) + " vs " + std::to_string(got.size());
    for (std::size_t r = 0; r < got.size(); ++r) {
        if (expected[r].size() != got[r].size())
            return "column count in row " + std::to_string(r);
        for (std::size_t c = 0; c < got[r].size(); ++c)
            if (!sameValue(expected[r][c], got[r][c]))
                return "row " + std::to_string(r) + " column " + std::to_string(c) + ": " + show(expected[r][c])
                    + " vs " + show(got[r][c]);
    }
    return {};
}

inline std::vector<wire::Row> valuesOf(const std::vector<StoredRow>& rows)
{
    std::vector<wire::Row> out;
    for (const StoredRow& r : rows)
        out.push_back(r.values);
    return out;
}

} // namespace sorvane::test
