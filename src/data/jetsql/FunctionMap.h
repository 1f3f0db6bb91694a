#pragma once
// Which Jet functions exist and how a call to each is written in SQLite SQL.
// Only the names listed here reach SQLite: a user cannot call SQLite's own
// functions (load_extension and the like) through a statement.
#include <QString>

namespace sorvane::data::jetsql {

enum class FunctionKind {
    Scalar,    // sqliteName(args)
    Aggregate, // sqliteName(args), an aggregate
    Count,     // count(*) or count(x)
    IIf,       // CASE WHEN
    Switch,
    Choose,
    Nz,
    IsNull,
};

struct FunctionSpec {
    const char* jetName;
    const char* sqliteName;
    int minArgs;
    int maxArgs; // -1: any number
    FunctionKind kind;
    bool textResult; // its value is text, compared in the JETTEXT text order
};

// Case-insensitive; a trailing $ (Left$, Mid$) is the same function.
const FunctionSpec* findFunction(const QString& name);

} // namespace sorvane::data::jetsql
