#include "data/statement/SqlResult.h"

#include "data/core/ExactNumber.h"
#include "data/core/JetDate.h"
#include "data/sqlite/Bounds.h"
#include "data/sqlite/Sqlite.h"
#include "data/tables/FieldMapping.h"

#include <limits>
#include <string>
#include <string_view>

namespace sorvane::data {

namespace {

const ColumnSchema* originColumn(const TableOfSqlName& tableOf, const char* table, const char* column)
{
    if (!table || !column)
        return nullptr;
    const TableSchema* object = tableOf(QString::fromUtf8(table));
    if (!object)
        return nullptr;
    const QString c = QString::fromUtf8(column);
    for (const ColumnSchema& col : object->columns)
        if (col.name == c)
            return &col;
    return nullptr;
}

// What a computed column's values were, to give it a type afterwards.
struct Seen {
    bool integer = false, real = false, text = false, blob = false;
    bool allDates = true;
    bool wide = false;   // an integer beyond 32 bits
    int longestText = 0; // in UTF-16 units
};

bool isDateText(std::string_view s)
{
    return s.size() == 19 && s[4] == '-' && s[7] == '-' && s[10] == ' ' && s[13] == ':' && s[16] == ':'
        && fromIsoText(s).has_value();
}

} // namespace

std::unique_ptr<ResultTable> runToResult(sqlite3* db, sqlite3_stmt* st, const TableOfSqlName& tableOf,
                                         sqlite::StatementGuard* guard, const std::vector<jetsql::ColumnType>& types,
                                         SortOrder textOrder)
{
    using jetsql::NumberType;
    const int n = sqlite3_column_count(st);
    std::vector<ResultField> fields(n);
    std::vector<const ColumnSchema*> origins(n);
    std::vector<NumberType> exact(n, NumberType::Plain);
    const bool typed = types.size() == std::size_t(n);
    static const ColumnSchema kCurrency = [] {
        ColumnSchema c;
        c.jetType = static_cast<int>(JetType::Currency);
        c.size = 8;
        return c;
    }();
    for (int i = 0; i < n; ++i) {
        ResultField& f = fields[i];
        f.fieldName = QString::fromUtf8(sqlite3_column_name(st, i));
        origins[i] = originColumn(tableOf, sqlite3_column_table_name(st, i), sqlite3_column_origin_name(st, i));
        if (origins[i]) {
            if (origins[i]->jetType == static_cast<int>(JetType::Currency))
                exact[i] = NumberType::Currency;
            else if (origins[i]->jetType == static_cast<int>(JetType::Numeric))
                exact[i] = NumberType::Decimal;
        } else if (typed) {
            exact[i] = types[std::size_t(i)].type;
            if (exact[i] == NumberType::Currency)
                origins[i] = &kCurrency;
        }
        if (origins[i]) {
            f.def = fieldDefFor(*origins[i]);
            f.kind = FieldKind::Data;
        } else {
            f.kind = FieldKind::Data; // computed by SQL, but a plain field of the result
        }
        f.def.name = f.fieldName;
    }

    ResultBuilder builder(std::move(fields));
    builder.setTextOrder(textOrder); // a title click sorts as ORDER BY does
    std::vector<bool> dateColumn(n), computed(n);
    // Of a computed Decimal column: the most decimals its values have, the
    // scale of a table made from it.
    std::vector<int> decimals(n, 0);
    for (int i = 0; i < n; ++i) {
        computed[i] = origins[i] == nullptr && exact[i] == NumberType::Plain;
        if (origins[i]) {
            builder.setStyle(i, valueStyleFor(*origins[i]));
            dateColumn[i] = origins[i]->jetType == static_cast<int>(JetType::DateTime);
        } else if (exact[i] == NumberType::Decimal) {
            builder.setStyle(i, ValueStyle::ComputedDecimal);
        }
    }
    std::vector<Seen> seen(n);

    // One sqlite3_column_value per cell: each sqlite3_column_* call checks
    // its arguments and the error state again, and a cell took three. The
    // statement's connection is used by this thread alone.
    // What the result holds, as the memory bound counts it: a slot per cell
    // and the bytes of its texts and blobs.
    std::int64_t resultBytes = 0;
    std::int64_t rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        resultBytes += std::int64_t(n) * 16;
        for (int i = 0; i < n; ++i) {
            sqlite3_value* v = sqlite3_column_value(st, i);
            const int type = sqlite3_value_type(v);
            if (type == SQLITE_TEXT || type == SQLITE_BLOB)
                resultBytes += sqlite3_value_bytes(v);
            // Exact numbers as the copy and the exact functions hold them.
            if (exact[i] == NumberType::Currency && type == SQLITE_INTEGER) {
                builder.appendCurrency(i, sqlite3_value_int64(v));
                continue;
            }
            if (exact[i] == NumberType::Decimal && type == SQLITE_BLOB) {
                const auto d = decimalOfKey(std::string_view(static_cast<const char*>(sqlite3_value_blob(v)),
                                                             std::size_t(sqlite3_value_bytes(v))));
                if (d) {
                    const Decimal shown = normalized(*d);
                    decimals[i] = std::max(decimals[i], shown.scale);
                    builder.appendDecimal(i, decimalText(shown));
                    continue;
                }
            }
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 x = sqlite3_value_int64(v);
                builder.appendInt(i, x);
                seen[i].integer = true;
                seen[i].allDates = false;
                if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max())
                    seen[i].wide = true;
                break;
            }
            case SQLITE_FLOAT:
                builder.appendReal(i, sqlite3_value_double(v));
                seen[i].real = true;
                seen[i].allDates = false;
                break;
            case SQLITE_TEXT: {
                const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                const std::string_view s(p, static_cast<std::size_t>(sqlite3_value_bytes(v)));
                if (dateColumn[i] && s.size() == 19) {
                    if (const auto t = fromIsoText(s)) {
                        builder.appendDate(i, dateSeconds(*t));
                        break;
                    }
                }
                builder.appendText(i, s);
                seen[i].text = true;
                if (computed[i]) {
                    if (!isDateText(s))
                        seen[i].allDates = false;
                    // UTF-8 length bounds the UTF-16 length; count exactly only when it matters.
                    if (static_cast<int>(s.size()) > seen[i].longestText)
                        seen[i].longestText = std::max(
                            seen[i].longestText,
                            static_cast<int>(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).size()));
                }
                break;
            }
            case SQLITE_BLOB: {
                const char* p = static_cast<const char*>(sqlite3_value_blob(v));
                builder.appendBlob(i, std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v))));
                seen[i].blob = true;
                seen[i].allDates = false;
                break;
            }
            default: builder.appendNull(i); break;
            }
        }
        builder.endRow();
        if (guard && (++rows % 256 == 0 || resultBytes > (std::int64_t(64) << 20))) {
            guard->setResultBytes(resultBytes);
            guard->check();
        }
    }
    if (rc != SQLITE_DONE) {
        if (guard)
            guard->fail();
        sqlite::fail(db);
    }

    for (int i = 0; i < n; ++i) {
        if (!origins[i] && exact[i] == NumberType::Decimal) {
            FieldDef& def = builder.fieldAt(i).def;
            def.dataType = FieldType::ftFMTBcd;
            def.precision = 28;
            def.size = decimals[i];
        }
        if (!computed[i])
            continue;
        FieldDef& def = builder.fieldAt(i).def;
        const Seen& s = seen[i];
        if (s.text && s.allDates && !s.integer && !s.real && !s.blob) {
            def.dataType = FieldType::ftDateTime;
            builder.textsToDates(i);
        } else if (s.blob) {
            def.dataType = FieldType::ftBlob;
        } else if (s.text) {
            def.dataType = s.longestText > 255 ? FieldType::ftMemo : FieldType::ftWideString;
            def.size = s.longestText > 255 ? 0 : 255;
        } else if (s.real) {
            def.dataType = FieldType::ftFloat;
            def.precision = 15;
        } else if (s.integer) {
            def.dataType = s.wide ? FieldType::ftLargeint : FieldType::ftInteger;
        } else {
            def.dataType = FieldType::ftWideString;
            def.size = 255;
        }
    }
    return builder.finish();
}

} // namespace sorvane::data
