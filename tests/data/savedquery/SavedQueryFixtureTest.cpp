// Saved queries of real files, their MSysQueries rows read through the reader.
#include "QueryRows.h"

#include "data/core/DataError.h"
#include "data/readerclient/MdbReader.h"
#include "data/savedquery/QueryRowTable.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace sorvane::data::savedquery {
namespace {

using test::normalizedSql;

// Passes the rows the reader delivers straight into a QueryRowTable. It holds a reference and owns
// nothing, so the table has to outlive the sink; SavedQueries keeps the table as a member and the
// sink as a local.
class Collect : public RowSink {
public:
    explicit Collect(QueryRowTable& table) : table_(table) {}
    void row(const wire::Row& values) override { table_.add(values); }

private:
    QueryRowTable& table_;
};

// Gives the column names in catalogue order. A name's position in this list is used as its index
// into a wire::Row, so the order must not be changed here. A table that the catalogue does not
// have gives an empty list.
QStringList columnsOf(const Catalogue& catalogue, const char* table)
{
    QStringList names;
    for (const TableSchema& t : catalogue.objects)
        if (t.name == QLatin1String(table))
            for (const ColumnSchema& c : t.columns)
                names << c.name;
    return names;
}

// Every saved query of MSysObjects (type 5), listed as a view or not.
class SavedQueryIds : public RowSink {
public:
    explicit SavedQueryIds(const QStringList& columns)
        : id_(int(columns.indexOf(QStringLiteral("Id")))), name_(int(columns.indexOf(QStringLiteral("Name")))),
          type_(int(columns.indexOf(QStringLiteral("Type"))))
    {}
    void row(const wire::Row& values) override
    {
        if (values.at(type_).kind == wire::Kind::Int && values.at(type_).i == 5)
            ids[QString::fromStdString(values.at(name_).bytes)] = int(values.at(id_).i);
    }
    std::map<QString, int> ids;

private:
    int id_, name_, type_;
};

// One file's catalogue and its MSysQueries rows, read once.
struct SavedQueries {
    Catalogue catalogue;
    // Held by pointer because the table needs the column list, which is known after the catalogue
    // has been read in the constructor body.
    std::unique_ptr<QueryRowTable> rows;
    std::map<QString, int> queryIds;

    // Reads in a fixed order: the catalogue first, because the column lists for both system tables
    // come from it, then the rows of MSysQueries and MSysObjects. The reader lives just for this
    // constructor; the checks afterwards work on the members.
    explicit SavedQueries(const char* fixture)
    {
        MdbReader reader(sorvane::test::fixture(fixture), QString());
        catalogue = reader.readCatalogue();
        rows = std::make_unique<QueryRowTable>(columnsOf(catalogue, "MSysQueries"));
        Collect sink(*rows);
        reader.readRows(QStringLiteral("MSysQueries"), sink);
        SavedQueryIds ids(columnsOf(catalogue, "MSysObjects"));
        reader.readRows(QStringLiteral("MSysObjects"), ids);
        queryIds = ids.ids;
    }

    // Names in catalogue order, unsorted. A saved query that the catalogue does not list as a view
    // is absent here, though it can still be in queryIds.
    QStringList views() const
    {
        QStringList names;
        for (const TableSchema& t : catalogue.objects)
            if (t.kind == ObjectKind::View)
                names << t.name;
        return names;
    }

    // Finds the query's id by name and hands out the rows stored under that id. An unknown name
    // records a failure and falls back to the rows of id 0, so there is still a reference to
    // return and the test runs on. As the result is a reference, keep the SavedQueries object
    // alive while using it.
    const std::vector<QueryRow>& rowsOf(const QString& query) const
    {
        const auto it = queryIds.find(query);
        if (it == queryIds.end()) {
            ADD_FAILURE() << "no saved query " << query.toStdString();
            return rows->rowsOf(0);
        }
        // Compares two sources of the id: the objectId in the catalogue and the Id read from
        // MSysObjects. A query not listed as a view matches nothing here and skips the comparison.
        for (const TableSchema& t : catalogue.objects) {
            if (t.kind == ObjectKind::View && t.name == query) {
                EXPECT_EQ(t.objectId, it->second);
            }
        }
        return rows->rowsOf(it->second);
    }
};

TEST(SavedQueryFixture, SchemaEdgeCustomerOrdersRebuildsToItsSql)
{
    const SavedQueries file("schema-edge.mdb");
    EXPECT_EQ(file.views(), QStringList{QStringLiteral("CustomerOrders")});
    const auto& rows = file.rowsOf(QStringLiteral("CustomerOrders"));
    EXPECT_EQ(rows.size(), 14u);
    EXPECT_EQ(normalizedSql(rebuildSql(QStringLiteral("CustomerOrders"), rows)),
              normalizedSql(QStringLiteral("SELECT Customers.id, Customers.name, Orders.id AS order_id, "
                                           "Orders.order_date, Orders.amount, Orders.paid\n"
                                           "FROM Customers INNER JOIN Orders ON Customers.id = Orders.customer_id\n"
                                           "ORDER BY Orders.order_date;")));
}

// One saved query and what is expected of it. The kind also picks the path in the test: a Select
// must rebuild, any other kind must be refused with a DataError.
struct NwindCase {
    const char* name;
    QueryKind kind;
    const char* sql; // normalized; empty where only the kind is checked
};

const NwindCase nwindCases[] = {
    {"Alphabetical List of Products", QueryKind::Select,
     "SELECT DISTINCTROW Products.*, Categories.CategoryName FROM Categories INNER JOIN Products ON "
     "Categories.CategoryID = Products.CategoryID WHERE (((Products.Discontinued)=No))"},
    {"Catalog", QueryKind::Select, ""},
    {"Category Sales for 1995", QueryKind::Select,
     "SELECT DISTINCTROW [Product Sales for 1995].CategoryName, Sum([Product Sales for 1995].ProductSales) AS "
     "CategorySales FROM [Product Sales for 1995] GROUP BY [Product Sales for 1995].CategoryName"},
    {"Current Product List", QueryKind::Select,
     "SELECT [Product List].ProductID, [Product List].ProductName FROM Products AS [Product List] WHERE "
     "((([Product List].Discontinued)=No)) ORDER BY [Product List].ProductName"},
    {"Customers and Suppliers by City", QueryKind::Select,
     "SELECT City, CompanyName, ContactName, \"Customers\" AS Relationship FROM Customers UNION SELECT City, "
     "CompanyName, ContactName, \"Suppliers\" FROM Suppliers ORDER BY City, CompanyName"},
    {"Employee Sales by Country", QueryKind::Parameters, ""},
    {"Invoices", QueryKind::Select, ""},
    {"Invoices Filter", QueryKind::Select, ""},
    {"Order Details Extended", QueryKind::Select, ""},
    {"Order Subtotals", QueryKind::Select,
     "SELECT DISTINCTROW [Order Details].OrderID, Sum(CCur([UnitPrice]*[Quantity]*(1-[Discount])/100)*100) AS "
     "Subtotal FROM [Order Details] GROUP BY [Order Details].OrderID"},
    {"Product Sales for 1995", QueryKind::Select,
     "SELECT DISTINCTROW Categories.CategoryName, Products.ProductName, "
     "Sum(CCur([Order Details].[UnitPrice]*[Quantity]*(1-[Discount])/100)*100) AS ProductSales FROM (Categories "
     "INNER JOIN Products ON Categories.CategoryID = Products.CategoryID) INNER JOIN (Orders INNER JOIN [Order "
     "Details] ON Orders.OrderID = [Order Details].OrderID) ON Products.ProductID = [Order Details].ProductID WHERE "
     "(((Orders.ShippedDate) Between #1/1/95# And #12/31/95#)) GROUP BY Categories.CategoryName, Products.ProductName"},
    {"Products by Category", QueryKind::Select,
     "SELECT DISTINCTROW Categories.CategoryName, Products.ProductName, Products.QuantityPerUnit, "
     "Products.UnitsInStock, Products.Discontinued FROM Categories INNER JOIN Products ON Categories.CategoryID = "
     "Products.CategoryID WHERE (((Products.Discontinued)<>Yes)) ORDER BY Categories.CategoryName, "
     "Products.ProductName"},
    {"Quarterly Orders", QueryKind::Select,
     "SELECT DISTINCTROW Customers.CustomerID, Customers.CompanyName, Customers.City, Customers.Country FROM "
     "Customers RIGHT JOIN Orders ON Customers.CustomerID = Orders.CustomerID WHERE (((Orders.OrderDate) Between "
     "#1/1/95# And #12/31/95#))"},
    {"Quarterly Orders by Product", QueryKind::Crosstab,
     "TRANSFORM Sum(CCur([Order Details].[UnitPrice]*[Quantity]*(1-[Discount])/100)*100) AS [ProductAmount] "
     "SELECT DISTINCTROW Products.ProductName, Orders.CustomerID, Year([OrderDate]) AS [OrderYear] FROM (Orders "
     "INNER JOIN [Order Details] ON Orders.OrderID = [Order Details].OrderID) INNER JOIN Products ON "
     "Products.ProductID = [Order Details].ProductID WHERE (((Orders.OrderDate) Between #1/1/95# And #12/31/95#)) "
     "GROUP BY "
     "Products.ProductName, Orders.CustomerID, Year([OrderDate]) PIVOT \"Qtr \" & DatePart(\"q\",[OrderDate],1,0) "
     "In (\"Qtr 1\",\"Qtr 2\",\"Qtr 3\",\"Qtr 4\")"},
    {"Sales by Year", QueryKind::Parameters, ""},
    {"Sales Totals by Amount", QueryKind::Select, ""},
    {"Summary of Sales by Year", QueryKind::Select, ""},
    {"Ten Most Expensive Products", QueryKind::Select,
     "SELECT DISTINCTROW TOP 10 Products.ProductName AS TenMostExpensiveProducts, Products.UnitPrice FROM Products "
     "ORDER BY Products.UnitPrice DESC"},
    {"Orders Qry", QueryKind::Select, ""},
    {"Products Above Average Price", QueryKind::Select,
     "SELECT DISTINCTROW Products.ProductName, Products.UnitPrice FROM Products WHERE "
     "(((Products.UnitPrice)>(SELECT AVG([UnitPrice]) From Products))) ORDER BY Products.UnitPrice DESC"},
    {"Sales by Category", QueryKind::Select,
     "SELECT DISTINCTROW Categories.CategoryID, Categories.CategoryName, Products.ProductName, "
     "Sum([Order Details Extended].ExtendedPrice) AS ProductSales FROM ((Orders INNER JOIN [Order Details Extended] "
     "ON Orders.OrderID = [Order Details Extended].OrderID) INNER JOIN Products ON Products.ProductID = "
     "[Order Details Extended].ProductID) INNER JOIN Categories ON Categories.CategoryID = Products.CategoryID WHERE "
     "(((Orders.OrderDate) Between #1/1/95# And #12/31/95#)) GROUP BY Categories.CategoryID, "
     "Categories.CategoryName, Products.ProductName ORDER BY Products.ProductName"},
    {"Summary of Sales by Quarter", QueryKind::Select, ""},
};

TEST(SavedQueryFixture, NwindSelectQueriesRebuildAndTheOthersAreRefused)
{
    const SavedQueries file("real/nwind.mdb");
    QStringList expectedViews; // all 22 saved queries
    for (const NwindCase& c : nwindCases)
        expectedViews << QString::fromUtf8(c.name);
    QStringList all;
    for (const auto& [name, id] : file.queryIds)
        all << name;
    all.sort();
    expectedViews.sort();
    EXPECT_EQ(all, expectedViews);
    // What the catalogue lists as a view is among them; the union and the crosstab are not listed.
    for (const QString& view : file.views())
        EXPECT_TRUE(expectedViews.contains(view)) << view.toStdString();

    for (const NwindCase& c : nwindCases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const auto& rows = file.rowsOf(name);
        EXPECT_EQ(classify(rows), c.kind);
        if (c.kind != QueryKind::Select && c.kind != QueryKind::Crosstab) {
            try {
                rebuildSql(name, rows);
                ADD_FAILURE() << "rebuilt a query that cannot be run";
            } catch (const DataError& e) {
                EXPECT_TRUE(e.message().contains(name)) << e.message().toStdString();
            }
            continue;
        }
        QString sql;
        ASSERT_NO_THROW(sql = rebuildSql(name, rows));
        EXPECT_TRUE(sql.startsWith(QLatin1String(c.kind == QueryKind::Crosstab ? "TRANSFORM " : "SELECT ")))
            << sql.toStdString();
        if (*c.sql) {
            EXPECT_EQ(normalizedSql(sql).toStdString(), normalizedSql(QString::fromUtf8(c.sql)).toStdString());
        }
    }
}

// Invoices joins six tables through five joins: every table appears once, nested, with no comma.
TEST(SavedQueryFixture, NwindInvoicesJoinsAllSixTables)
{
    const SavedQueries file("real/nwind.mdb");
    const QString sql = rebuildSql(QStringLiteral("Invoices"), file.rowsOf(QStringLiteral("Invoices")));
    // Cuts off the select list, so that table names qualifying the output columns are not counted
    // below.
    const QString from = sql.mid(sql.indexOf(QLatin1String(" FROM ")));
    EXPECT_EQ(from.count(QLatin1String("INNER JOIN")), 5);
    // A bracketed name followed by a comma would mean tables listed side by side instead of
    // joined.
    EXPECT_FALSE(from.contains(QLatin1String("], ")));
    // The blank after the name separates a joined table from a column reference: "[Orders] " is
    // counted, while "[Orders]." in an ON condition is not.
    for (const char* t : {"[Customers]", "[Orders]", "[Employees]", "[Order Details]", "[Products]", "[Shippers]"})
        EXPECT_EQ(from.count(QLatin1String(t) + QLatin1Char(' ')), 1) << t;
}

} // namespace
} // namespace sorvane::data::savedquery
