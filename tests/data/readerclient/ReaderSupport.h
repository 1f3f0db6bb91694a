#pragma once
// Small helpers shared by the reader tests.
#include "data/core/DataError.h"
#include "data/readerclient/MdbReader.h"
#include "support/Fixtures.h"
#include "support/ReaderRows.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace sorvane::test {

inline std::vector<wire::Row> readTable(const QString& file, const QString& table, const QString& password = {})
{
    return readRows(fixture(file), table, password);
}

// The message a reader run ends with; empty when it reads. The rows read
// before it go to rows when given.
inline QString catalogueError(const QString& path, const QString& password = {}, data::ReaderLimits limits = {})
{
    try {
        data::MdbReader(path, password, limits).readCatalogue();
    } catch (const data::DataError& e) {
        return e.message();
    }
    return {};
}

inline QString rowsError(const QString& path, const QString& table, data::ReaderLimits limits = {},
                         CollectRows* rows = nullptr)
{
    try {
        CollectRows sink;
        data::MdbReader(path, {}, limits).readRows(table, rows ? *rows : sink);
    } catch (const data::DataError& e) {
        return e.message();
    }
    return {};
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

// A reader of the test's own in place of ours: a shell script, found through
// SORVANE_READER_DIR until the test ends.
class FakeReader : public ::testing::Test {
protected:
    void install(const QByteArray& script)
    {
        const QString exe = dir_.filePath("sorvane-mdbreader");
        QFile f(exe);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script);
        f.close();
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        saved_ = qgetenv("SORVANE_READER_DIR");
        qputenv("SORVANE_READER_DIR", QFile::encodeName(dir_.path()));
    }
    void TearDown() override { qputenv("SORVANE_READER_DIR", saved_); }
    QTemporaryDir dir_;
    QByteArray saved_;
};

inline std::string u8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

} // namespace sorvane::test
