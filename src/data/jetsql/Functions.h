#pragma once
// The groups of Jet functions; registerFunctions() calls each.
struct sqlite3;

namespace sorvane::data::jetsql {

void registerOperators(sqlite3* db);
void registerLike(sqlite3* db);
void registerTextFunctions(sqlite3* db);
void registerConversions(sqlite3* db);
void registerMathFunctions(sqlite3* db);
void registerDateFunctions(sqlite3* db);
void registerFormat(sqlite3* db);
void registerAggregates(sqlite3* db);
void registerPrograms(sqlite3* db);
void registerMoreFunctions(sqlite3* db);
void registerExactFunctions(sqlite3* db);

} // namespace sorvane::data::jetsql
