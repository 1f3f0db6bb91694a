#include "data/core/NativePath.h"

#include <gtest/gtest.h>

using namespace sorvane::data;

namespace {

TEST(NativePath, AnyByteStringComesBackUnchanged)
{
    const QByteArray cases[] = {
        QByteArray("/tmp/plain.mdb"),
        QByteArray("/数据/客户.mdb"),
        QByteArray("/x/\xff\xfe.mdb"),         // bytes that start no UTF-8 sequence
        QByteArray("/x/\xd6\xd0\xce\xc4.mdb"), // GBK 中文, not UTF-8
        QByteArray("/x/caf\xc3"),              // a sequence cut off at the end
        QByteArray("/x/\xc0\xaf"),             // an overlong slash
        QByteArray("/x/\xed\xa0\x80"),         // an encoded surrogate
        QByteArray("/x/\xf4\x90\x80\x80"),     // past U+10FFFF
        QByteArray("/x/\xf0\xa0\xae\xb7"),     // 𠮷, valid, outside the BMP
    };
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(nativePath(pathFromNative(bytes)), bytes) << bytes.toHex().constData();
}

TEST(NativePath, ValidUtf8IsReadAsText)
{
    EXPECT_EQ(pathFromNative(QByteArray("/数据/客户.mdb")), QString::fromUtf8("/数据/客户.mdb"));
    EXPECT_EQ(nativePath(QString::fromUtf8("/数据/𠮷.mdb")), QByteArray("/数据/𠮷.mdb"));
    // An invalid byte is held as a character of its own, not U+FFFD.
    const QString held = pathFromNative(QByteArray("a\xff"
                                                   "b"));
    ASSERT_EQ(held.size(), 3);
    EXPECT_EQ(held[1].unicode(), 0xDCFF);
}

} // namespace
