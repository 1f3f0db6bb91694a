#pragma once
// What the reader learns of a file's catalogue: its tables, saved queries and
// system tables, each with its columns as the file defines them.
#include <QString>
#include <vector>

namespace sorvane::data {

// Jet column type codes as the file stores them.
enum class JetType : int {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    LongInteger = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    OLE = 0x0B,
    Memo = 0x0C,
    RepID = 0x0F,
    Numeric = 0x10,
    Complex = 0x11,
};

struct ColumnSchema {
    QString name;
    int jetType = 0;       // JetType code; unknown codes are kept as read
    int size = 0;          // Text: characters; Binary: bytes; fixed types: their byte size
    int precision = 0;     // Numeric only (already un-swapped)
    int scale = 0;         // Numeric only
    bool required = false; // the Access column property Required
    bool autoNumber = false;
    bool allowZeroLength = true; // Text and Memo: "" may be stored
    // Column properties as stored (Jet expressions); empty when none.
    QString defaultValue;
    QString validationRule;
    QString validationText;
};

enum class ObjectKind { Table, View, SystemTable };

struct TableSchema {
    QString name;
    ObjectKind kind = ObjectKind::Table;
    int objectId = 0;                  // MSysObjects.Id; a view's rows in MSysQueries carry it as ObjectId
    std::vector<ColumnSchema> columns; // empty for views: their columns come from their SQL
    QString validationRule;            // the table's own rule (over its columns) and its text
    QString validationText;
};

struct Catalogue {
    int jetVersion = 4;               // 3 or 4
    int sortOrder = 1033;             // the header's text order, a Windows locale id (1033: General)
    std::vector<TableSchema> objects; // tables, views and system tables in catalogue order
};

} // namespace sorvane::data
