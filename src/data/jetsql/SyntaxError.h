#pragma once

#include "data/core/DataError.h"

#include <QString>

namespace sorvane::data::jetsql {

// A statement that does not parse, with the place in its text where the
// parser stopped, so that a statement built from pieces of the user's text
// can show the place in the text the user wrote.
class SyntaxError : public DataError {
public:
    SyntaxError(const QString& message, qsizetype position) : DataError(message), position_(position) {}
    qsizetype position() const noexcept { return position_; }

private:
    qsizetype position_;
};

// The error at `position` of `text` (its length: the text ended early);
// `expected` names what should have stood there, or is empty.
SyntaxError syntaxErrorAt(const QString& text, qsizetype position, const QString& expected = {});

} // namespace sorvane::data::jetsql
