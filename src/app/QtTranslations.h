#pragma once
// The toolkit's own texts (the file dialogs' "Look in" and "Cancel", a box's
// OK button, the editor's context menu) in the user's language, from the
// translations the system's Qt installs. A locale that names no language
// (C, POSIX) gets the program's own language, Chinese.
#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace sorvane::app {

// A text of the toolkit that its Chinese translation lacks, in Chinese; empty
// for every other text.
QString chineseGap(const char* context, const char* source);

// The locale whose translations the program loads for `user`.
QLocale translationLocale(const QLocale& user);

// Installs the translator on the application (which owns it) and returns it;
// nullptr when the system has no translation for that language.
QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& user = QLocale::system());

} // namespace sorvane::app
