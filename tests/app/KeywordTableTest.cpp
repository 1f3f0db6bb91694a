#include "app/sqlKeywords.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(KeywordTable, HoldsTheFixedWordsInTheirOwnOrder)
{
    const TSQLKeyWords table;
    ASSERT_EQ(table.KeyWords.size(), 232);
    const struct {
        int index;
        const char* word;
    } spots[] = {
        {0, "ACTION"},
        {4, "ALTER"},
        {5, "AFTER"},
        {52, "DELAY_KEY_WRITE"},
        {136, "MIDDLEINT"},
        {159, "PASSWORD"},
        {188, "SQL_LOW_PRIORITY_UPDATES"},
        {231, "ZEROFILL"},
    };
    for (const auto& s : spots)
        EXPECT_EQ(table.KeyWords.at(s.index), QLatin1String(s.word)) << s.index;
    EXPECT_LT(table.KeyWords.indexOf("MEDIUMTEXT"), table.KeyWords.indexOf("MEDIUMINT"));
    EXPECT_LT(table.KeyWords.indexOf("SQL_SMALL_RESULT"), table.KeyWords.indexOf("SQL_BIG_RESULT"));
    EXPECT_LT(table.KeyWords.indexOf("FROM"), table.KeyWords.indexOf("FOR"));
}

TEST(KeywordTable, WordsAreDistinctAndOnlyTheListedOnes)
{
    const TSQLKeyWords table;
    // A set drops duplicates, so its size reaches 232 only if no word is repeated.
    const QSet<QString> distinct(table.KeyWords.cbegin(), table.KeyWords.cend());
    EXPECT_EQ(distinct.size(), 232);
    for (const char* in : {"MAX", "AVG", "AS", "BY", "FLOAT4", "INT8"})
        EXPECT_TRUE(distinct.contains(QLatin1String(in))) << in;
    for (const char* out : {"MIN", "SUM", "COUNT", "TOP", "UNION"})
        EXPECT_FALSE(distinct.contains(QLatin1String(out))) << out;
    for (const QString& w : table.KeyWords) {
        EXPECT_GE(w.size(), 2);
        EXPECT_LE(w.size(), 24);
        EXPECT_TRUE(w.at(0).isUpper()) << w.toStdString();
    }
}
