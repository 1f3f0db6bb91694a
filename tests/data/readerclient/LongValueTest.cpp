// Memo and OLE values whose long-value chain is damaged: refused with a clear
// message naming the table and column, quickly and without unbounded memory.
#include "ReaderSupport.h"

#include "data/core/DataError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

using namespace sorvane;
using namespace sorvane::test;

namespace {

constexpr qsizetype kPage = 4096; // types.mdb is a Jet 4 file

std::uint32_t le32(const QByteArray& b, qsizetype at)
{
    std::uint32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

void put32(QByteArray& b, qsizetype at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The file offset of a long-value row (its page and slot in one number).
qsizetype rowOffset(const QByteArray& file, std::uint32_t pgRow)
{
    const qsizetype page = qsizetype(pgRow >> 8) * kPage;
    const int row = int(pgRow & 0xff);
    std::uint16_t start;
    std::memcpy(&start, file.constData() + page + 14 + 2 * row, 2);
    return page + (start & 0x1fff);
}

// types.mdb's AllTypes row 2 holds a memo of 200000 bytes in a chain of 50
// long-value rows; the 12-byte header in the row is found by its length.
struct Chain {
    QByteArray file;
    qsizetype header = -1;
    std::vector<std::uint32_t> links; // pointers of the chain's rows, in order
};

Chain typesChain()
{
    Chain c;
    QFile f(fixture("types.mdb"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    c.file = f.readAll();
    c.header = c.file.indexOf(QByteArray("\x40\x0d\x03\x00", 4));
    EXPECT_GE(c.header, 0);
    for (std::uint32_t p = le32(c.file, c.header + 4); p != 0 && c.links.size() < 100;
         p = le32(c.file, rowOffset(c.file, p)))
        c.links.push_back(p);
    EXPECT_EQ(c.links.size(), 50u);
    return c;
}

struct Damage {
    const char* what;
    void (*apply)(Chain&);
    const char* expected;
};

class DamagedChain : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedChain, IsRefusedNamingTheColumn)
{
    Chain c = typesChain();
    GetParam().apply(c);
    QTemporaryDir dir;
    const QString path = dir.filePath("chain.mdb");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.file);
    out.close();

    const auto t0 = std::chrono::steady_clock::now();
    CollectRows sink;
    const QString msg = rowsError(path, "AllTypes", {}, &sink);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3)) << GetParam().what;
    EXPECT_TRUE(msg.contains(QString::fromUtf8("表“AllTypes”字段“memo_col”"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QString::fromUtf8(GetParam().expected))) << msg.toStdString();
    EXPECT_EQ(sink.rows.size(), 1u) << "the row before the damaged one is delivered";
}

INSTANTIATE_TEST_SUITE_P(
    TypesMemo, DamagedChain,
    ::testing::Values(
        // The 30th row points back at the 10th: without a check the value
        // would grow to its recorded length from the same pages.
        Damage{"loop",
               [](Chain& c) {
                   put32(c.file, rowOffset(c.file, c.links[29]), c.links[9]);
                   // and a length that the loop could fill: 1 GiB less one
                   put32(c.file, c.header, 0x3fffffff);
               },
               "链接成环"},
        Damage{"longer than recorded", [](Chain& c) { put32(c.file, c.header, 200000 - 1000); }, "超出记录的长度"},
        Damage{"chain ends early", [](Chain& c) { put32(c.file, c.header, 200000 + 5000); }, "短于记录的长度"},
        Damage{"chain goes on after the value",
               [](Chain& c) { put32(c.file, rowOffset(c.file, c.links[49]), c.links[0]); }, "超出记录的长度"},
        Damage{"link into a data page", [](Chain& c) { put32(c.file, rowOffset(c.file, c.links[3]), 0x0200u); },
               "指向不存在的数据页"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(LongValue, SoundValuesReadWhole)
{
    // The long values of the fixtures end exactly where their length says
    // (200000 bytes of UTF-16: 100000 ASCII characters).
    const auto rows = readTable("types.mdb", "AllTypes");
    ASSERT_GE(rows.size(), 2u);
    bool found = false;
    for (const auto& r : rows)
        for (const auto& v : r)
            found = found || (v.kind == wire::Kind::Text && v.bytes.size() == 100000);
    EXPECT_TRUE(found);
    const auto photos = readTable("real/nwind.mdb", "Employees");
    EXPECT_EQ(photos.size(), 9u);
}

} // namespace
