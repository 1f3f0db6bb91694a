#include "data/core/DataError.h"
#include "data/core/TextOrder.h"
#include "data/jetsql/Functions.h"
#include "data/jetsql/JetSql.h"

#include <cstring>
#include <sqlite3.h>

namespace sorvane::data::jetsql {

namespace {

// A collation has no way to report a failure; the text order allocates
// nothing and never throws.
int jetTextCollation(void* order, int na, const void* a, int nb, const void* b) noexcept
{
    // Sorts for GROUP BY compare equal texts most of the time: those need
    // no text order.
    if (na == nb && std::memcmp(a, b, std::size_t(na)) == 0)
        return 0;
    return compareUtf8(static_cast<const char*>(a), na, static_cast<const char*>(b), nb,
                       *static_cast<const SortOrder*>(order));
}

// The collation's argument: one constant per sort order, alive for good.
void* orderArg(SortOrder order)
{
    static const SortOrder orders[] = {SortOrder::General, SortOrder::ChinesePinyin, SortOrder::ChineseStroke};
    for (const SortOrder& o : orders)
        if (o == order)
            return const_cast<SortOrder*>(&o);
    return const_cast<SortOrder*>(&orders[0]);
}

} // namespace

void registerFunctions(sqlite3* db, SortOrder order)
{
    // Nothing a statement does may load code into the process.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // A misspelt [column] is written "column"; SQLite would otherwise take a
    // quoted name that matches no column for a string and return wrong rows.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    if (sqlite3_create_collation_v2(db, "JETTEXT", SQLITE_UTF8, orderArg(order), jetTextCollation, nullptr)
        != SQLITE_OK)
        throw DataError(QStringLiteral("无法为查询注册文本排序规则"));
    registerOperators(db);
    registerLike(db);
    registerTextFunctions(db);
    registerConversions(db);
    registerMathFunctions(db);
    registerDateFunctions(db);
    registerFormat(db);
    registerAggregates(db);
    registerPrograms(db);
    registerMoreFunctions(db);
    registerExactFunctions(db);
}

} // namespace sorvane::data::jetsql
