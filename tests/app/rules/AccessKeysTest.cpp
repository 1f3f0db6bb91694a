// Automatic access keys of one menu level.
#include "app/rules/AccessKeys.h"

#include <gtest/gtest.h>

using sorvane::app::accessKeyOf;
using sorvane::app::withAccessKeys;

namespace {

QStringList utf8List(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

TEST(AccessKeys, FirstFreeDigitOrLatinLetterOfEachCaption)
{
    struct Case {
        std::initializer_list<const char*> captions;
        std::initializer_list<const char*> marked;
    } cases[] = {
        // The program's own menus: only the load command has a Latin letter.
        {{"文件", "窗口", "帮助"}, {"文件", "窗口", "帮助"}},
        {{"加载Access数据文库", "新建", "打开", "保存", "另存为", "-", "执行", "退出"},
         {"加载&Access数据文库", "新建", "打开", "保存", "另存为", "-", "执行", "退出"}},
        {{"新建查询窗口", "属性"}, {"新建查询窗口", "属性"}},
        // A letter taken by a sibling passes to the next one, case-insensitively.
        {{"Open", "over", "OO"}, {"&Open", "o&ver", "OO"}},
        {{"SQL语句", "sql"}, {"&SQL语句", "s&ql"}},
        {{"1号表", "表2"}, {"&1号表", "表&2"}},
        {{"1号表", "表1"}, {"&1号表", "表1"}},
        // A marker of the caption's own is kept and reserves its key first.
        {{"Sort", "&Save"}, {"S&ort", "&Save"}},
        {{"a&&b", "ab"}, {"&a&&b", "a&b"}},
        {{"&&b"}, {"&&&b"}},
        // Only ASCII letters and digits become keys.
        {{"Ärger", "ＡＢ", "ß"}, {"Ä&rger", "ＡＢ", "ß"}},
        {{"", "-", "x"}, {"", "-", "&x"}},
    };
    for (const Case& c : cases) {
        const QStringList captions = utf8List(c.captions);
        EXPECT_EQ(withAccessKeys(captions), utf8List(c.marked)) << captions.join('|').toStdString();
    }
}

TEST(AccessKeys, KeyOfACaption)
{
    struct Case {
        const char* caption;
        char16_t key;
    } cases[] = {{"加载&Access数据文库", u'A'}, {"&open", u'O'}, {"a&&b", 0}, {"新建", 0}, {"x&", 0}, {"&&&b", u'B'}};
    for (const Case& c : cases)
        EXPECT_EQ(accessKeyOf(QString::fromUtf8(c.caption)), QChar(c.key)) << c.caption;
}

} // namespace
