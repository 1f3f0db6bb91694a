// Grouping MSysQueries rows, as the reader sends them, by query.
#include "data/savedquery/QueryRowTable.h"
#include "data/core/DataError.h"

#include <gtest/gtest.h>

namespace sorvane::data::savedquery {
namespace {

// The braces fill kind, integer, double and bytes in that order.
wire::Value integer(std::int64_t i) { return {wire::Kind::Int, i, 0, {}}; }
wire::Value text(const char* s) { return {wire::Kind::Text, 0, 0, s}; }
// A default-constructed value serves as Null.
wire::Value null() { return {}; }

const QStringList jet4Columns{"ObjectId", "Attribute", "Order", "Name1", "Name2", "Expression", "Flag", "LvExtra"};
// Jet 3 files have no LvExtra; the order of columns is not relied upon.
const QStringList jet3Columns{"ObjectId", "Attribute", "Order", "Name1", "Name2", "Expression", "Flag"};

TEST(QueryRowTable, GroupsRowsByObjectIdInStoredOrder)
{
    QueryRowTable table(jet4Columns);
    table.add({integer(-2147483639), integer(1), null(), null(), null(), null(), integer(1), null()});
    table.add({integer(-7), integer(5), null(), text("客户"), text("k"), null(), null(), null()});
    table.add({integer(-2147483639),
               integer(6),
               {wire::Kind::Binary, 0, 0, std::string("\x00\x01", 2)},
               text("order_id"),
               null(),
               text("Orders.id"),
               integer(0),
               null()});
    table.add({null(), integer(5), null(), text("stray"), null(), null(), null(), null()});

    const auto& rows = table.rowsOf(-2147483639);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].attribute, 1);
    EXPECT_FALSE(rows[0].flagNull);
    EXPECT_EQ(rows[0].flag, 1);
    EXPECT_EQ(rows[1].attribute, 6);
    EXPECT_EQ(rows[1].name1, QStringLiteral("order_id"));
    EXPECT_EQ(rows[1].expression, QStringLiteral("Orders.id"));
    EXPECT_EQ(rows[1].order, QByteArray("\x00\x01", 2));

    const auto& other = table.rowsOf(-7);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].name1, QStringLiteral("客户"));
    EXPECT_EQ(other[0].name2, QStringLiteral("k"));
    EXPECT_TRUE(other[0].flagNull);

    EXPECT_TRUE(table.rowsOf(12345).empty());
}

TEST(QueryRowTable, ReadsJet3LayoutWithoutLvExtra)
{
    QueryRowTable table(jet3Columns);
    // The seven values match jet3Columns by position.
    table.add({integer(3), integer(11), null(), text("D"), null(), text("Products.UnitPrice"), null()});
    ASSERT_EQ(table.rowsOf(3).size(), 1u);
    EXPECT_EQ(table.rowsOf(3)[0].name1, QStringLiteral("D"));
}

TEST(QueryRowTable, RefusesAMissingColumnOrARowOfTheWrongWidth)
{
    EXPECT_THROW(QueryRowTable(QStringList{"ObjectId", "Attribute", "Name1", "Name2", "Expression", "Flag"}),
                 DataError);
    QueryRowTable table(jet3Columns);
    EXPECT_THROW(table.add({integer(1), integer(1)}), DataError);
}

} // namespace
} // namespace sorvane::data::savedquery
