#pragma once
// When a table's rows are shown with a warning that the table may be damaged.
//
// A damaged file must not give other rows than it holds without a word, and
// a user salvaging it needs the rows that can still be read. So a table
// whose read looks wrong is loaded as read, and every statement that reads
// it carries a warning naming the table:
// - a user table ("TABLE") that delivers another number of rows than its
//   definition records: "表“Orders”可能已损坏：应有 830 条记录，读出 813 条";
// - any table whose read skipped rows the reader could not read, or during
//   which libmdb printed anything (it prints only about structures that do
//   not read): "表“Orders”可能已损坏：读取时有记录无法读取，读出 813 条".
// System tables ("SYSTEM TABLE") are not held to their recorded count:
// Access leaves it stale in some of them (MSysACEs of real files counts
// fewer rows than it has), so it says nothing about damage there.
#include "data/core/Catalogue.h"
#include "data/readerclient/MdbReader.h"

#include <optional>

namespace sorvane::data {

std::optional<QString> damageWarning(const QString& table, ObjectKind kind, const TableRead& read);

} // namespace sorvane::data
