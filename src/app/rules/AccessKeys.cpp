#include "app/rules/AccessKeys.h"

#include <set>

namespace sorvane::app {

namespace {

// The characters that can be keys: ASCII digits and letters only, so that a
// full-width letter or an accented one never becomes a key.
bool canBeKey(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

char16_t upper(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? char16_t(u - u'a' + u'A') : u;
}

bool isSeparator(const QString& caption) { return caption.isEmpty() || caption == QLatin1String("-"); }

// Where the marker stands (the index of its "&"), or -1.
qsizetype markerAt(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i; // a literal ampersand
            continue;
        }
        return i;
    }
    return -1;
}

} // namespace

QChar accessKeyOf(const QString& caption)
{
    const qsizetype at = markerAt(caption);
    return at < 0 ? QChar() : QChar(upper(caption[at + 1]));
}

QStringList withAccessKeys(const QStringList& captions)
{
    std::set<char16_t> taken;
    for (const QString& caption : captions)
        if (const QChar key = accessKeyOf(caption); !key.isNull())
            taken.insert(key.unicode());

    QStringList out;
    out.reserve(captions.size());
    for (const QString& caption : captions) {
        if (isSeparator(caption) || markerAt(caption) >= 0) {
            out << caption;
            continue;
        }
        QString marked = caption;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            if (caption[i] == u'&') {
                ++i; // the second half of "&&"
                continue;
            }
            if (canBeKey(caption[i]) && taken.insert(upper(caption[i])).second) {
                marked.insert(i, u'&');
                break;
            }
        }
        out << marked;
    }
    return out;
}

} // namespace sorvane::app
