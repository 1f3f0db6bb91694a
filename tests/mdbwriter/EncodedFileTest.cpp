// A file whose pages are encoded with a database key (RC4, keyed by the
// key and the page number) is written back encoded the same way: the same
// change on a plain copy and on an encoded copy gives, once decoded, the
// same pages, and every reader still reads the encoded file.
#include "data/readerclient/MdbReader.h"
#include "data/writerclient/MdbWriter.h"
#include "jetfile/Bytes.h"
#include "jetfile/Rc4.h"
#include "jetfile/TableDef.h"
#include "support/FileCopies.h"
#include "support/ReaderRows.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sorvane;

namespace {

constexpr std::uint32_t kKey = 0x5a3c96e1;

std::vector<std::uint8_t> bytesOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray b = f.readAll();
    return {b.begin(), b.end()};
}

void write(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// Encoding and decoding are one operation: RC4 with key ^ page number over
// every page but the first; the key itself lives in the masked header.
void codePages(std::vector<std::uint8_t>& file, std::uint32_t key, std::size_t pageSize)
{
    for (std::size_t n = 1; n * pageSize < file.size(); ++n) {
        const std::uint32_t k = key ^ std::uint32_t(n);
        const std::uint8_t kb[4] = {std::uint8_t(k), std::uint8_t(k >> 8), std::uint8_t(k >> 16),
                                    std::uint8_t(k >> 24)};
        jetfile::rc4(jetfile::ConstBytes(kb, 4), jetfile::MutableBytes(file.data() + n * pageSize, pageSize));
    }
}

void setHeaderKey(std::vector<std::uint8_t>& file, std::uint32_t key, bool jet3)
{
    static const std::uint8_t mask[4] = {0xc7, 0xda, 0x39, 0x6b};
    const jetfile::MutableBytes header(file.data() + 0x18, jet3 ? 126 : 128);
    jetfile::rc4(jetfile::ConstBytes(mask, 4), header);
    jetfile::put32(jetfile::MutableBytes(file), 0x3e, key);
    jetfile::rc4(jetfile::ConstBytes(mask, 4), header);
}

jetfile::ChangeSet change()
{
    jetfile::schema::SchemaChange c;
    c.op = jetfile::schema::SchemaOp::CreateTable;
    c.table = "Coded";
    jetfile::schema::ColumnDesign id;
    id.name = "id";
    id.type = jetfile::coltype::Long;
    id.autoNumber = true;
    jetfile::schema::ColumnDesign note;
    note.name = "note";
    note.type = jetfile::coltype::Memo;
    c.columns = {id, note};
    c.now = 45292.5;
    jetfile::ChangeSet cs;
    cs.schema = {c};
    jetfile::TableChanges rows;
    rows.table = "Coded";
    rows.inserts = {{{}, {wire::Kind::Text, 0, 0, std::string(5000, 'e')}}, {{}, {wire::Kind::Text, 0, 0, "short"}}};
    cs.tables = {rows};
    return cs;
}

} // namespace

TEST(EncodedFile, WrittenBackEncodedAsItWas)
{
    for (const char* name : {"real/v2000-test.mdb", "real/v1997-test.mdb"}) {
        SCOPED_TRACE(name);
        const bool jet3 = std::string(name).find("1997") != std::string::npos;
        const std::size_t pageSize = jet3 ? 2048 : 4096;
        QTemporaryDir dir;
        const QString plain = dir.filePath("plain.mdb"), coded = dir.filePath("coded.mdb");
        std::vector<std::uint8_t> file = bytesOf(test::fixture(name));
        write(plain, file);
        setHeaderKey(file, kKey, jet3);
        codePages(file, kKey, pageSize);
        write(coded, file);

        for (const QString& path : {plain, coded}) {
            data::WriteLock lock(path);
            data::MdbWriter().commit(lock, change());
        }
        std::vector<std::uint8_t> written = bytesOf(coded);
        const std::vector<std::uint8_t> expected = bytesOf(plain);
        ASSERT_EQ(written.size(), expected.size());
        // Encoded on disk: the new pages do not read as plain pages.
        EXPECT_NE(std::vector<std::uint8_t>(written.end() - std::ptrdiff_t(pageSize), written.end()),
                  std::vector<std::uint8_t>(expected.end() - std::ptrdiff_t(pageSize), expected.end()));
        codePages(written, kKey, pageSize);
        setHeaderKey(written, 0, jet3);
        EXPECT_TRUE(written == expected) << "decoded pages differ from the plain copy's";

        // Other readers decode it with the key.
        data::MdbReader reader(coded, {});
        test::CollectRows sink;
        reader.readRows("Coded", sink);
        ASSERT_EQ(sink.rows.size(), 2u);
        EXPECT_EQ(sink.rows[0][1].bytes, std::string(5000, 'e'));
        EXPECT_TRUE(test::runTool("mdb-export", {coded, "Coded"}).contains("short"));
    }
}
