#include "app/rules/Completion.h"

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

QStringList matches(const QStringList& vocabulary, const QString& word)
{
    QStringList found;
    if (word.isEmpty())
        return found;
    // An equality test of the entry's first characters: cheaper per entry
    // than startsWith, and every key press runs it over the whole vocabulary.
    const qsizetype n = word.size();
    for (const QString& entry : vocabulary) {
        if (entry.size() >= n && QStringView(entry).first(n) == word)
            found.append(entry);
    }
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
