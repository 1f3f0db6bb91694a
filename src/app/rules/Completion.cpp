#include "app/rules/Completion.h"

#include <cstring>

namespace sorvane::completion {

namespace {

// Length in UTF-16 units of the first `characters` code points of `text`.
qsizetype unitsOfFirst(QStringView text, qsizetype characters)
{
    qsizetype units = 0;
    for (; characters > 0 && units < text.size(); --characters) {
        const bool pair = text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return units;
}

QString trimmedOfControls(const QString& word)
{
    qsizetype begin = 0;
    qsizetype end = word.size();
    while (begin < end && word[begin].unicode() <= 32)
        ++begin;
    while (end > begin && word[end - 1].unicode() <= 32)
        --end;
    return word.mid(begin, end - begin);
}

} // namespace

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++count;
    }
    return count;
}

QString nextWord(const QString& word, const QString& typed)
{
    QString next = word;
    const char16_t c = typed.size() == 1 ? typed[0].unicode() : 0;
    if (c == Space || c == FullStop || c == CarriageReturn || c == Escape) {
        next.clear();
    } else if (c == Backspace) {
        qsizetype drop = next.isEmpty() ? 0 : 1;
        if (next.size() >= 2 && next.back().isLowSurrogate() && next[next.size() - 2].isHighSurrogate())
            drop = 2;
        next.chop(drop);
    } else {
        // Each character on its own, as it arrives: the word need not spell
        // the text when the locale folds a character into several.
        next += typed.toUpper(); // as the vocabulary's names are upper-cased
    }
    return trimmedOfControls(next);
}

namespace {

// The first key of a word runs this over the whole vocabulary: the first
// unit decides for nearly every entry that does not match, without a call.
bool beginsWith(const QString& entry, const QString& word)
{
    const qsizetype n = word.size();
    if (entry.size() < n)
        return false;
    const QChar* e = entry.constData();
    const QChar* w = word.constData();
    return e[0] == w[0] && std::memcmp(e + 1, w + 1, std::size_t(n - 1) * sizeof(QChar)) == 0;
}

} // namespace

std::vector<char16_t> firstUnits(const QStringList& vocabulary)
{
    std::vector<char16_t> out;
    out.reserve(std::size_t(vocabulary.size()));
    for (const QString& entry : vocabulary)
        out.push_back(entry.isEmpty() ? u'\0' : entry.front().unicode());
    return out;
}

std::vector<qsizetype> matchPositions(const QStringList& vocabulary, const QString& word,
                                      const std::vector<char16_t>* first)
{
    std::vector<qsizetype> found;
    if (word.isEmpty())
        return found;
    const qsizetype size = vocabulary.size();
    if (!first || qsizetype(first->size()) != size) {
        for (qsizetype i = 0; i < size; ++i)
            if (beginsWith(vocabulary[i], word))
                found.push_back(i);
        return found;
    }
    const char16_t unit = word.front().unicode();
    // A one-unit word is matched by its first unit alone (0 also stands for
    // an empty entry, which nothing matches).
    const bool whole = word.size() == 1 && unit != 0;
    const char16_t* units = first->data();
    for (qsizetype i = 0; i < size; ++i)
        if (units[i] == unit && (whole || beginsWith(vocabulary[i], word)))
            found.push_back(i);
    return found;
}

void narrowMatches(const QStringList& vocabulary, const QString& word, std::vector<qsizetype>& positions)
{
    if (word.isEmpty()) {
        positions.clear();
        return;
    }
    std::erase_if(positions, [&](qsizetype i) { return !beginsWith(vocabulary[i], word); });
}

QStringList matches(const QStringList& vocabulary, const QString& word)
{
    QStringList found;
    for (qsizetype i : matchPositions(vocabulary, word))
        found.append(vocabulary[i]);
    return found;
}

QPoint listPosition(int column, int line) { return QPoint(column * 7 + 10, line * 12 + 20); }

QString replacedLine(const QString& line, const QString& word, const QString& entry)
{
    const qsizetype keep = characterCount(line) - characterCount(word);
    if (keep <= 0)
        return entry;
    return line.left(unitsOfFirst(line, keep)) + entry;
}

} // namespace sorvane::completion
