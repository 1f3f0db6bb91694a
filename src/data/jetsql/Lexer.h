#pragma once
// Tokens of one Jet SQL text. Positions index the original text so that
// errors can quote what the user wrote.
#include <QString>
#include <vector>

namespace sorvane::data::jetsql {

enum class TokenKind {
    Word,   // bare name or keyword; text as written
    Name,   // [bracketed name]; text without brackets, ]] undone
    String, // 'text' or "text"; text without quotes, doubling undone
    Number, // 12, 1.5, 2E3
    Date,   // #...#; text between the hashes
    Symbol, // ( ) , . ; * / \ ^ + - & = <> < > <= >= and other single characters
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    QString text;
    qsizetype pos = 0; // start in the source
    qsizetype end = 0; // one past the end in the source

    bool isWord(const char* upper) const; // bare word, case-insensitive
    bool isSymbol(const char* s) const;
};

// Throws DataError on an unterminated string, [name] or #date#. Jet SQL has
// no comments: "--" is two minus signs and "/*" a division sign and a star,
// read as Jet reads them. The last token is End.
std::vector<Token> tokenize(const QString& sql);

} // namespace sorvane::data::jetsql
