#pragma once
// Access keys of one menu level, given the way the desktop this program was
// first made for gives them to captions that carry no marker: the first digit
// or Latin letter of the caption that no sibling has taken yet becomes its key
// (shown underlined, pressed with the menu open). A caption with a marker of
// its own keeps it, and its key counts as taken. A caption without such a
// character (most Chinese captions) gets no key.
#include <QChar>
#include <QString>
#include <QStringList>

namespace sorvane::app {

// The captions with the "&" markers placed; "&&" stays a literal ampersand
// and a separator ("-" or empty) is left alone.
QStringList withAccessKeys(const QStringList& captions);

// The key a caption's marker gives, upper-cased; a null QChar when it has none.
QChar accessKeyOf(const QString& caption);

} // namespace sorvane::app
