#pragma once
// Owners of SQLite handles, and the one place that turns SQLite's failures
// into DataError.
#include <QString>
#include <memory>
#include <sqlite3.h>

namespace sorvane::data::sqlite {

struct Closer {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct Finalizer {
    void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
};
using Database = std::unique_ptr<sqlite3, Closer>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

Database openMemory();
// A database for the copies of a file's tables: on disk, in a temporary
// file of SQLite's own that goes when the connection closes, with a page
// cache of 1 MB, so that a big table costs disk rather than the
// program's memory. Sorts use helper threads.
Database openScratch();
// Prepares one statement; throws DataError with the message in Chinese.
Statement prepare(sqlite3* db, const QString& sql);
void exec(sqlite3* db, const QString& sql);
[[noreturn]] void fail(sqlite3* db);
// "name" with every " doubled: an SQLite identifier that stays one name
// whatever it holds.
QString quoteIdentifier(const QString& name);
// SQLite's English message in Chinese, naming the table, column or function
// (our functions by their Jet names); any other message follows a Chinese
// lead-in unchanged.
QString chineseMessage(const QString& sqliteMessage);

} // namespace sorvane::data::sqlite
