#pragma once
// Connection strings: "Name=Value;Name=Value". A value may be double-quoted
// ("" inside stands for one "), so that ';' or '=' in a path or a password
// stays part of the value and cannot start another attribute.
#include <QString>
#include <vector>

namespace sorvane::data {

struct ConnectionAttribute {
    QString name;  // as written, blanks around it removed
    QString value; // unquoted
};

// Throws DataError for an unterminated quote or text after a closing quote.
std::vector<ConnectionAttribute> parseConnectionString(const QString& text);
// The value of the first attribute of that name (case ignored); empty if none.
QString connectionAttribute(const std::vector<ConnectionAttribute>& attributes, const QString& name,
                            bool* found = nullptr);
// "value" with every " doubled.
QString quoteConnectionValue(const QString& value);

} // namespace sorvane::data
