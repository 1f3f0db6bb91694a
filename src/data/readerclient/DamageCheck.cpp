#include "data/readerclient/DamageCheck.h"

namespace sorvane::data {

std::optional<QString> damageWarning(const QString& table, ObjectKind kind, const TableRead& read)
{
    if (kind == ObjectKind::Table && read.rows != read.recordedRows)
        return QStringLiteral("表“%1”可能已损坏：应有 %2 条记录，读出 %3 条")
            .arg(table)
            .arg(read.recordedRows)
            .arg(read.rows);
    if (!read.warnings.isEmpty())
        return QStringLiteral("表“%1”可能已损坏：读取时有记录无法读取，读出 %2 条").arg(table).arg(read.rows);
    return std::nullopt;
}

} // namespace sorvane::data
