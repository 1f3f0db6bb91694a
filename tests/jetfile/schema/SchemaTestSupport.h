#pragma once
// Helpers for the schema tests: a schema change (and rows) applied to a copy
// of a fixture the way the writer process does it, then read back by our
// reader, by mdb-export and by mdb-schema.
#include "../JetTestSupport.h"
#include "jetfile/Apply.h"
#include "jetfile/Refused.h"
#include "jetfile/index/TableIndexes.h"

#include "support/ExternalTools.h"
#include <QCryptographicHash>
#include <QProcess>

namespace sorvane::test {

inline jetfile::ChangeResult applyToCopy(const QString& path, const jetfile::ChangeSet& cs)
{
    OpenFile f(path, true);
    jetfile::FilePageStore store(f.fd, true);
    const int cp = store.header().codePage;
    jetfile::index::JetIndexUpkeep indexes(cp);
    jetfile::ChangeResult r = jetfile::applyChanges(store, cp, cs, indexes);
    store.flush();
    jetfile::FilePageStore again(f.fd, false);
    jetfile::verifyChanges(again, cp, r, indexes);
    return r;
}

inline jetfile::ChangeResult applySchema(const QString& path, const jetfile::schema::SchemaChange& c,
                                         std::vector<jetfile::TableChanges> rows = {})
{
    jetfile::ChangeSet cs;
    cs.schema.push_back(c);
    cs.tables = std::move(rows);
    return applyToCopy(path, cs);
}

inline QByteArray digest(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

inline QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(sorvane::test::externalToolEnvironment());
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitCode();
    else
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Rows of a table as mdb-export prints them, one string each.
inline QStringList exported(const QString& path, const std::string& table)
{
    return run("mdb-export",
               {"-H", "-d", "|", "-Q", "-R", "<row-end>\n", "-T", "%Y-%m-%d %H:%M:%S", "-b", "hex", path,
                QString::fromStdString(table)})
        .split("<row-end>\n", Qt::SkipEmptyParts);
}

// The CREATE TABLE text mdb-schema prints for one table.
inline QString schemaOf(const QString& path, const std::string& table)
{
    return run("mdb-schema", {"-T", QString::fromStdString(table), "--no-relations", path, "access"});
}

inline QStringList tableNames(const QString& path)
{
    return run("mdb-tables", {"-1", path}).split('\n', Qt::SkipEmptyParts);
}

inline wire::Value intV(std::int64_t i) { return {wire::Kind::Int, i, 0, {}}; }
inline wire::Value textV(const std::string& s) { return {wire::Kind::Text, 0, 0, s}; }
inline wire::Value nullV() { return {}; }

} // namespace sorvane::test
