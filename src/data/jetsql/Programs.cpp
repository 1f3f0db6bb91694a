// What the translator writes where SQLite's parser could not take Jet's
// nesting: jet_eval runs a deep part of an expression as a statement of its
// own, and jet_chain folds a long chain of one precedence level from the
// left. Both run on the connection that calls them, so every Jet function
// and the JETTEXT order are there; the statements read no table.
#include "data/jetsql/Functions.h"
#include "data/jetsql/Values.h"

#include <array>
#include <cstring>
#include <memory>

namespace sorvane::data::jetsql {

namespace {

struct Finalizer {
    void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, Finalizer>;

struct ValueFree {
    void operator()(sqlite3_value* v) const noexcept { sqlite3_value_free(v); }
};
using Value = std::unique_ptr<sqlite3_value, ValueFree>;

void failWith(sqlite3_context* ctx, sqlite3* db)
{
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_NOMEM)
        return sqlite3_result_error_nomem(ctx);
    sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    if (code == SQLITE_TOOBIG || code == SQLITE_INTERRUPT)
        sqlite3_result_error_code(ctx, code);
}

// One statement "SELECT expression" of the translator's, checked to be one
// read-only statement. (The messages below mean a fault of the translator;
// they are in Chinese all the same, as everything that reaches the user.)
Stmt prepare(sqlite3_context* ctx, const char* sql, int bytes)
{
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql, bytes, &raw, &tail) != SQLITE_OK) {
        failWith(ctx, db);
        return nullptr;
    }
    Stmt st(raw);
    if (!st || (tail && tail != sql + bytes) || !sqlite3_stmt_readonly(st.get())
        || sqlite3_column_count(st.get()) != 1) {
        sqlite3_result_error(ctx, "表达式的内部程序无效", -1);
        return nullptr;
    }
    return st;
}

// Steps st once; true with the value in place, false with the error set.
bool stepValue(sqlite3_context* ctx, sqlite3_stmt* st)
{
    if (sqlite3_step(st) == SQLITE_ROW)
        return true;
    failWith(ctx, sqlite3_db_handle(st));
    return false;
}

// jet_eval(program, leaf1, leaf2, ...): the program's one value, its ?1,
// ?2, ... bound to the leaves.
void evaluate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT)
        return sqlite3_result_error(ctx, "表达式的内部程序无效", -1);
    const auto* sql = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    Stmt st = prepare(ctx, sql, sqlite3_value_bytes(argv[0]));
    if (!st)
        return;
    for (int i = 1; i < argc; ++i)
        if (sqlite3_bind_value(st.get(), i, argv[i]) != SQLITE_OK)
            return failWith(ctx, sqlite3_context_db_handle(ctx));
    if (stepValue(ctx, st.get()))
        sqlite3_result_value(ctx, sqlite3_column_value(st.get(), 0));
}

// One step of a chain, as the translator writes it for a short chain.
const char* stepSql(char code)
{
    switch (code) {
    case '+': return "SELECT jet_add(?1, ?2)";
    case '-': return "SELECT jet_sub(?1, ?2)";
    case '*': return "SELECT ?1 * ?2";
    case '/': return "SELECT jet_div(?1, ?2)";
    case '\\': return "SELECT jet_idiv(?1, ?2)";
    case 'M': return "SELECT jet_mod(?1, ?2)";
    case '^': return "SELECT jet_pow(?1, ?2)";
    // A comparison's value is Jet's -1 for True.
    case '=': return "SELECT -((?1 COLLATE JETTEXT) = (?2 COLLATE JETTEXT))";
    case '#': return "SELECT -((?1 COLLATE JETTEXT) <> (?2 COLLATE JETTEXT))";
    case '<': return "SELECT -((?1 COLLATE JETTEXT) < (?2 COLLATE JETTEXT))";
    case '>': return "SELECT -((?1 COLLATE JETTEXT) > (?2 COLLATE JETTEXT))";
    case 'l': return "SELECT -((?1 COLLATE JETTEXT) <= (?2 COLLATE JETTEXT))";
    case 'g': return "SELECT -((?1 COLLATE JETTEXT) >= (?2 COLLATE JETTEXT))";
    default: return nullptr;
    }
}

// jet_chain(codes, a, b, c, ...): ((a op1 b) op2 c) ..., one code a step.
void fold(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 2 || sqlite3_value_type(argv[0]) != SQLITE_TEXT)
        return sqlite3_result_error(ctx, "运算符链的内部写法无效", -1);
    const auto* codes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int steps = sqlite3_value_bytes(argv[0]);
    if (steps != argc - 2)
        return sqlite3_result_error(ctx, "运算符链的内部写法无效", -1);
    std::array<Stmt, 128> prepared; // by code
    Value acc(sqlite3_value_dup(argv[1]));
    if (!acc)
        return sqlite3_result_error_nomem(ctx);
    for (int i = 0; i < steps; ++i) {
        const auto code = static_cast<unsigned char>(codes[i]);
        const char* sql = code < 128 ? stepSql(static_cast<char>(code)) : nullptr;
        if (!sql)
            return sqlite3_result_error(ctx, "运算符链的内部写法无效", -1);
        Stmt& st = prepared[code];
        if (!st) {
            st = prepare(ctx, sql, static_cast<int>(std::strlen(sql)));
            if (!st)
                return;
        } else {
            sqlite3_reset(st.get());
        }
        if (sqlite3_bind_value(st.get(), 1, acc.get()) != SQLITE_OK
            || sqlite3_bind_value(st.get(), 2, argv[i + 2]) != SQLITE_OK)
            return failWith(ctx, sqlite3_context_db_handle(ctx));
        if (!stepValue(ctx, st.get()))
            return;
        acc.reset(sqlite3_value_dup(sqlite3_column_value(st.get(), 0)));
        if (!acc)
            return sqlite3_result_error_nomem(ctx);
    }
    sqlite3_result_value(ctx, acc.get());
}

} // namespace

void registerPrograms(sqlite3* db)
{
    addScalar(db, "jet_eval", -1, evaluate);
    addScalar(db, "jet_chain", -1, fold);
}

} // namespace sorvane::data::jetsql
