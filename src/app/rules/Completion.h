#pragma once
// The rules of SQL word completion, apart from any widget: how a typed
// character changes the word, which vocabulary entries it offers, where the
// list goes, and what a caret's line becomes when an entry is inserted.
//
// Text is Unicode: every length and every "last character" here counts
// characters (code points), so a Chinese character is one character of the
// word and Backspace removes it whole.
#include <QPoint>
#include <QString>
#include <QStringList>

#include <vector>

namespace sorvane::completion {

// Characters with a meaning of their own for the word.
inline constexpr char16_t Backspace = 8;
inline constexpr char16_t CarriageReturn = 13;
inline constexpr char16_t Escape = 27;
inline constexpr char16_t Space = 32;
inline constexpr char16_t FullStop = 46;

// The word after one typed character. `typed` is one character as the editor
// receives it (one UTF-16 unit, or a surrogate pair). Space, full stop, CR
// and Escape empty the word; Backspace drops its last character; anything else
// is upper-cased on its own by the user's locale and appended. The result is
// then trimmed of every character of code 32 or less at both ends.
QString nextWord(const QString& word, const QString& typed);

// Every entry of `vocabulary` that begins with `word`, case-sensitively, in
// the vocabulary's order, duplicates kept. Empty for an empty word.
QStringList matches(const QStringList& vocabulary, const QString& word);

// The first UTF-16 unit of each entry of `vocabulary` (0 for an empty one).
// Looking through these finds the candidates of a word without reading the
// text of every entry, which lies somewhere else in memory each.
std::vector<char16_t> firstUnits(const QStringList& vocabulary);

// The positions in `vocabulary` of the entries matches() gives, ascending.
// `first`, when given, is firstUnits(vocabulary).
std::vector<qsizetype> matchPositions(const QStringList& vocabulary, const QString& word,
                                      const std::vector<char16_t>* first = nullptr);
// Keeps of `positions`, the matches of a word that `word` begins with, those
// that match `word` too: a word typed on narrows its list without another
// pass over the whole vocabulary.
void narrowMatches(const QStringList& vocabulary, const QString& word, std::vector<qsizetype>& positions);

// Top-left corner of the list, in the query window's client coordinates, for
// the caret at `column` of `line` (both from 0).
QPoint listPosition(int column, int line);

// The caret's line after inserting `entry`: the entry replaces as many
// characters at the end of `line` as `word` has; the whole line when the word
// is as long as the line or longer.
QString replacedLine(const QString& line, const QString& word, const QString& entry);

// Number of characters (code points) in `text`.
qsizetype characterCount(QStringView text);

} // namespace sorvane::completion
