#include "data/readerclient/DamageCheck.h"

#include <gtest/gtest.h>

using namespace sorvane::data;

namespace {

TEST(DamageCheck, WarnsForCountsThatDifferAndRowsThatDidNotRead)
{
    const struct {
        ObjectKind kind;
        std::uint64_t rows, recorded;
        QStringList warnings;
        const char* expected; // nullptr: no warning
    } cases[] = {
        {ObjectKind::Table, 830, 830, {}, nullptr},
        {ObjectKind::Table, 0, 0, {}, nullptr},
        {ObjectKind::Table, 813, 830, {}, "表“Orders”可能已损坏：应有 830 条记录，读出 813 条"},
        {ObjectKind::Table, 7, 6, {}, "表“Orders”可能已损坏：应有 6 条记录，读出 7 条"},
        {ObjectKind::Table,
         813,
         830,
         {"row 3 of page 9 lies outside its page"},
         "表“Orders”可能已损坏：应有 830 条记录，读出 813 条"},
        {ObjectKind::Table,
         830,
         830,
         {"warning: page 9 from map doesn't match"},
         "表“Orders”可能已损坏：读取时有记录无法读取，读出 830 条"},
        // Access leaves system tables' counts stale: MSysACEs of v2000-test
        // has 64 rows and records 61.
        {ObjectKind::SystemTable, 64, 61, {}, nullptr},
        {ObjectKind::SystemTable,
         64,
         64,
         {"row 1 of page 3 does not split into its columns"},
         "表“Orders”可能已损坏：读取时有记录无法读取，读出 64 条"},
    };
    for (const auto& c : cases) {
        TableRead read;
        read.rows = c.rows;
        read.recordedRows = c.recorded;
        read.warnings = c.warnings;
        const auto w = damageWarning(QStringLiteral("Orders"), c.kind, read);
        if (c.expected)
            EXPECT_EQ(w.value_or(QString()), QString::fromUtf8(c.expected)) << c.rows << "/" << c.recorded;
        else
            EXPECT_FALSE(w.has_value()) << c.rows << "/" << c.recorded << " " << w.value_or(QString()).toStdString();
    }
}

} // namespace
