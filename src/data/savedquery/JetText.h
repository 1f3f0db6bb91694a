#pragma once
// Small text helpers shared by the rebuild steps.
#include "data/core/DataError.h"
#include "data/core/JetName.h"

#include <QString>

namespace sorvane::data::savedquery {

// A name as a Jet identifier: [name], a closing bracket doubled.
inline QString bracketed(const QString& name) { return bracketedName(name); }

// The definition of a saved query does not hold together; names the query and
// what is wrong with it.
[[noreturn]] inline void throwBadDefinition(const QString& queryName, const QString& detail)
{
    throw DataError(QStringLiteral("无法读取保存的查询“%1”的定义：%2").arg(queryName, detail));
}

} // namespace sorvane::data::savedquery
