// Whatever a function of ours throws becomes the statement's error: no
// exception unwinds through sqlite3_step, whether a scalar function, an
// aggregate's step or its final step throws.
#include "TestDb.h"
#include "data/core/DataError.h"
#include "data/jetsql/Values.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

using sorvane::data::DataError;
using sorvane::data::jetsql::addAggregate;
using sorvane::data::jetsql::addScalar;

[[noreturn]] void throwNoMemory(sqlite3_context*, int, sqlite3_value**) { throw std::bad_alloc(); }
[[noreturn]] void throwDataError(sqlite3_context*, int, sqlite3_value**)
{
    throw DataError(QStringLiteral("函数“坏”算不出值"));
}
[[noreturn]] void throwStd(sqlite3_context*, int, sqlite3_value**) { throw std::length_error("too long"); }
[[noreturn]] void throwOther(sqlite3_context*, int, sqlite3_value**) { throw 42; }
void stepNothing(sqlite3_context*, int, sqlite3_value**) {}
[[noreturn]] void finalNoMemory(sqlite3_context*) { throw std::bad_alloc(); }

std::string errorOf(sorvane::test::TestDb& db, const char* sql)
{
    try {
        db.sqlite(QString::fromLatin1(sql));
    } catch (const DataError& e) {
        return e.message().toStdString();
    }
    return "<no error>";
}

TEST(FunctionGuard, WhatAFunctionThrowsBecomesTheStatementsError)
{
    sorvane::test::TestDb db;
    addScalar(db.handle(), "t_nomem", 0, throwNoMemory);
    addScalar(db.handle(), "t_data", 0, throwDataError);
    addScalar(db.handle(), "t_std", 1, throwStd);
    addScalar(db.handle(), "t_other", 0, throwOther);
    addAggregate(db.handle(), "t_step", throwStd, [](sqlite3_context* ctx) { sqlite3_result_null(ctx); });
    addAggregate(db.handle(), "t_final", stepNothing, finalNoMemory);
    db.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2)");

    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"SELECT t_nomem()", "out of memory"},   {"SELECT t_data()", "函数“坏”算不出值"},
        {"SELECT t_std(x) FROM t", "too long"},  {"SELECT t_other()", "函数内部错误"},
        {"SELECT t_step(x) FROM t", "too long"}, {"SELECT t_final(x) FROM t", "out of memory"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(db, c.sql), c.message) << c.sql;
    // The connection is as usable as before.
    EXPECT_EQ(db.sqlite("SELECT count(*) FROM t").front().front(), "2");
}

TEST(FunctionGuard, AFunctionSqliteRefusesIsAnError)
{
    sorvane::test::TestDb db;
    // SQLite refuses a function of more than 127 arguments.
    EXPECT_THROW(addScalar(db.handle(), "t_many", 1000, throwStd), DataError);
}

} // namespace
