#include "FileCheck.h"

#include "data/core/DataError.h"
#include "data/core/JetDate.h"
#include "data/statement/Connection.h"
#include "data/statement/Query.h"

#include "support/ExternalTools.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace sorvane::test {

namespace {

using jetfile::Column;
namespace ct = jetfile::coltype;

// Every reader writes a value its own way; the texts below are what the
// three agree on. "?" marks what one of them cannot give right (libmdb's
// binary values and dates outside 1900-4637, mdb-reader's dates before day
// zero, libmdb's doubles printed past their range, GUIDs without a hyphen).
const std::string kSkip = "?";
const std::string kNull = "<null>";

std::string number(double d, int digits)
{
    if (!std::isfinite(d) || std::fabs(d) > 1e300)
        return kSkip;
    // printf's %g in the C locale's form, whatever the suite's locale.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, digits);
    return std::string(buf, r.ptr);
}

// "-12.3400" -> "-12.34", "5.0000" -> "5".
std::string decimal(std::string s)
{
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return s;
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string currencyText(std::int64_t i)
{
    const bool negative = i < 0;
    const std::uint64_t m = negative ? 0 - std::uint64_t(i) : std::uint64_t(i);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", negative ? "-" : "", (unsigned long long)(m / 10000),
                  (unsigned long long)(m % 10000));
    return decimal(buf);
}

enum class Reader { Export, Npm };

// Our value as the other reader should show it.
std::string ours(const Column& c, const wire::Value& v, Reader other)
{
    using wire::Kind;
    if (v.kind == Kind::Null)
        return kNull;
    switch (v.kind) {
    case Kind::Bool: return v.i ? "1" : "0";
    case Kind::Int: return std::to_string(v.i);
    case Kind::Currency: return currencyText(v.i);
    case Kind::Single: return number(v.d, 6);
    case Kind::Double: return number(v.d, 12);
    case Kind::DateTime: {
        if (v.d < 0 || (other == Reader::Export && v.d > 1000000) || (other == Reader::Export && v.d < 1))
            return kSkip;
        return data::toIsoText(data::fromJetDouble(v.d));
    }
    case Kind::Text:
        // libmdb reads an empty text as NULL.
        return other == Reader::Export && v.bytes.empty() ? kNull : v.bytes;
    case Kind::Binary: return other == Reader::Export || c.type == ct::Ole ? kSkip : hex(v.bytes);
    case Kind::Guid: {
        if (other == Reader::Export)
            return kSkip;
        std::string g = v.bytes.substr(1, v.bytes.size() - 2);
        std::transform(g.begin(), g.end(), g.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        return g;
    }
    case Kind::Decimal: return decimal(v.bytes);
    case Kind::Null: break;
    }
    return kNull;
}

// A number as mdb-export prints it under C.UTF-8, read without the C locale.
double parsed(const std::string& cell)
{
    double d = 0;
    std::from_chars(cell.data(), cell.data() + cell.size(), d);
    return d;
}

// mdb-export's text of a cell, by the column it belongs to.
std::string exported(const Column& c, const std::string& cell)
{
    if (cell.empty())
        return kNull;
    switch (c.type) {
    case ct::Single: return number(parsed(cell), 6);
    case ct::Double: return number(parsed(cell), 12);
    case ct::Currency:
    case ct::Numeric: return decimal(cell);
    case ct::Binary:
    case ct::Ole:
    case ct::Guid: return kSkip;
    default: return cell;
    }
}

std::string fromJson(const Column& c, const QJsonValue& v)
{
    if (v.isNull() || v.isUndefined())
        return kNull;
    if (v.isBool())
        return v.toBool() ? "1" : "0";
    switch (c.type) {
    case ct::Single: return number(v.toDouble(), 6);
    case ct::Double: return number(v.toDouble(), 12);
    case ct::Currency:
    case ct::Numeric: return decimal(v.isString() ? v.toString().toStdString() : number(v.toDouble(), 17));
    case ct::Byte:
    case ct::Int:
    case ct::Long: return std::to_string(std::int64_t(v.toDouble()));
    case ct::Ole: return kSkip;
    case ct::Guid: {
        std::string g = v.toString().toStdString();
        if (!g.empty() && g.front() == '{')
            g = g.substr(1, g.size() - 2);
        std::transform(g.begin(), g.end(), g.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        return g;
    }
    default: return v.toString().toStdString();
    }
}

using Rows = std::vector<std::vector<std::string>>;

// The cells of columns the other reader can show, each row in order of the
// columns; rows sorted, so that stored order (which readers take differently
// for moved rows) does not matter.
Rows normalised(Rows rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Sets cells that either side cannot give to "?" on both sides.
void maskSkips(Rows& a, Rows& b)
{
    for (std::size_t r = 0; r < std::min(a.size(), b.size()); ++r)
        for (std::size_t c = 0; c < std::min(a[r].size(), b[r].size()); ++c)
            if (a[r][c] == kSkip || b[r][c] == kSkip)
                a[r][c] = b[r][c] = kSkip;
}

// a and b after sorting on the cells both can show.
void expectSame(Rows a, Rows b, const std::string& what)
{
    // Cells one side cannot read are left out of the sort key too.
    std::vector<bool> skipColumn;
    for (const Rows* rows : {&a, &b})
        for (const auto& row : *rows)
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (skipColumn.size() <= c)
                    skipColumn.resize(c + 1, false);
                if (row[c] == kSkip)
                    skipColumn[c] = true;
            }
    for (Rows* rows : {&a, &b})
        for (auto& row : *rows)
            for (std::size_t c = 0; c < row.size(); ++c)
                if (skipColumn[c])
                    row[c] = kSkip;
    a = normalised(std::move(a));
    b = normalised(std::move(b));
    maskSkips(a, b);
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t r = 0; r < a.size(); ++r)
        ASSERT_EQ(a[r], b[r]) << what << ", row " << r;
}

} // namespace

TableFacts checkTable(const QString& path, const std::string& table)
{
    TableFacts facts;
    OpenFile f(path);
    jetfile::FilePageStore store(f.fd, false);
    const int cp = store.header().codePage;
    const auto tables = jetfile::catalogTables(store, cp);
    const auto at = tables.find(table);
    if (at == tables.end()) {
        ADD_FAILURE() << "no table " << table;
        return facts;
    }
    jetfile::TableDef def = jetfile::readTableDef(store, at->second, cp);
    def.name = table;
    facts.recordedRows = def.rowCount;
    facts.autoNumber = def.autoNumber;
    const std::vector<StoredRow> stored = ourRows(store, table);
    facts.rows = stored.size();
    EXPECT_EQ(stored.size(), def.rowCount) << table << ": rows and the definition's count";

    // The file-format library and our reader process.
    const std::vector<wire::Row> read = readerRows(path, table);
    {
        // Sorted on a text of each row, made once per row.
        auto sorted = [](const std::vector<wire::Row>& rows) {
            std::vector<std::pair<std::string, const wire::Row*>> keyed;
            for (const wire::Row& r : rows) {
                std::string k;
                for (const wire::Value& v : r)
                    k += show(v) + '\x1f';
                keyed.emplace_back(std::move(k), &r);
            }
            std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            std::vector<wire::Row> out;
            for (const auto& [k, r] : keyed)
                out.push_back(*r);
            return out;
        };
        EXPECT_EQ(compareRows(sorted(valuesOf(stored)), sorted(read)), "") << table << ": our reader";
    }

    // Autonumbers: the counter holds at least the largest one handed out.
    for (std::size_t c = 0; c < def.columns.size(); ++c)
        if (def.columns[c].autoLong())
            for (const StoredRow& r : stored)
                if (r.values[c].kind == wire::Kind::Int)
                    EXPECT_LE(r.values[c].i, std::int64_t(def.autoNumber)) << table << ": autonumber counter";

    // mdb-export.
    {
        QProcess p;
        p.setProcessEnvironment(sorvane::test::externalToolEnvironment());
        p.start("mdb-export",
                {"-H", "-Q", "-b", "strip", "-d", "\x1f", "-R", "\x1e", "-D", "%Y-%m-%d %H:%M:%S", "-T",
                 "%Y-%m-%d %H:%M:%S", path, QString::fromStdString(table)});
        p.waitForFinished(120000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        Rows theirs, mine;
        for (const QByteArray& line : p.readAllStandardOutput().split('\x1e')) {
            if (line.isEmpty())
                continue;
            std::vector<std::string> row;
            const QList<QByteArray> cells = line.split('\x1f');
            for (std::size_t c = 0; c < def.columns.size(); ++c)
                row.push_back(
                    exported(def.columns[c], c < std::size_t(cells.size()) ? cells[qsizetype(c)].toStdString() : ""));
            theirs.push_back(row);
        }
        for (const StoredRow& r : stored) {
            std::vector<std::string> row;
            for (std::size_t c = 0; c < def.columns.size(); ++c)
                row.push_back(ours(def.columns[c], r.values[c], Reader::Export));
            mine.push_back(row);
        }
        expectSame(mine, theirs, table + ": mdb-export");
    }

    // mdb-reader.
    {
        QProcess p;
        p.setProcessEnvironment(sorvane::test::externalToolEnvironment());
        p.start("node", {sourcePath("tests/tools/mdb-reader/dump.mjs"), path, QString::fromStdString(table)});
        p.waitForFinished(120000);
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        EXPECT_EQ(doc.value("rowCount").toInt(), int(def.rowCount)) << table << ": mdb-reader's row count";
        Rows theirs, mine;
        for (const QJsonValue& r : doc.value("rows").toArray()) {
            const QJsonArray cells = r.toArray();
            std::vector<std::string> row;
            for (std::size_t c = 0; c < def.columns.size(); ++c)
                row.push_back(fromJson(def.columns[c], cells.at(qsizetype(c))));
            theirs.push_back(row);
        }
        for (const StoredRow& r : stored) {
            std::vector<std::string> row;
            for (std::size_t c = 0; c < def.columns.size(); ++c)
                row.push_back(ours(def.columns[c], r.values[c], Reader::Npm));
            mine.push_back(row);
        }
        expectSame(mine, theirs, table + ": mdb-reader");
    }

    // Every index: in order, one entry per row.
    if (def.realIndexCount > 0) {
        std::vector<jetfile::RowPointer> expected;
        for (const StoredRow& r : stored)
            expected.push_back(r.where);
        std::sort(expected.begin(), expected.end());
        for (const IndexedTable& t : indexedTables(store, false)) {
            if (t.def.name != table)
                continue;
            for (const auto& r : t.sections.real) {
                // An index that leaves out NULLs may hold fewer rows.
                const bool all = !(r.flags & 0x02);
                const jetfile::index::IndexCheck c = treeOf(store, t, r).check(all ? &expected : nullptr);
                EXPECT_TRUE(c.ok()) << table << " index " << jetfile::index::displayName(t.sections, r.number) << ": "
                                    << (c.problems.empty() ? "" : c.problems.front());
                EXPECT_LE(c.entries, expected.size());
            }
        }
    }
    return facts;
}

std::string rowsOf(data::Connection& c, const QString& sql)
{
    data::Query q;
    q.setConnection(&c);
    q.setSql(sql);
    try {
        q.open();
    } catch (const data::DataError& e) {
        return "error: " + e.message().toStdString();
    }
    QStringList rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.isNull(r, i) ? QStringLiteral("<NULL>") : q.canonicalText(r, i));
        rows << cells.join(u'|');
    }
    return rows.join(u';').toStdString();
}

} // namespace sorvane::test
