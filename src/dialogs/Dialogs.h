#pragma once
// Every modal dialog and message box of the program goes through this
// interface, so that tests can answer them. QtDialogs shows the real ones.
#include <QString>
#include <optional>

class QDialog;
class QWidget;

namespace sorvane::dialogs {

enum class Answer { Yes, No, Cancel };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Information box: the text, one OK button, no icon, the application title.
    virtual void information(const QString& text) = 0;
    // The top-level error box: the message, an error icon, the application title.
    virtual void error(const QString& text) = 0;
    // A warning box: the text, one OK button, a warning icon, the application
    // title (e.g. rows shown from a table that may be damaged).
    virtual void warning(const QString& text) { information(text); }
    // The question of a modified window: title "Confirm", question icon,
    // buttons "&Yes", "&No", "Cancel".
    virtual Answer confirm(const QString& text) = 0;
    // File dialogs. The filter is in the "Text|patterns|Text|patterns" form;
    // nullopt when cancelled. No extension is added, the chosen name need not
    // exist, and an existing file is replaced without a question.
    virtual std::optional<QString> openFileName(const QString& filter, const QString& initialName) = 0;
    virtual std::optional<QString> saveFileName(const QString& filter, const QString& proposedName) = 0;
    // Shows a form modally and returns its result.
    virtual int exec(QDialog& dialog) = 0;
};

// The real dialogs. parent may be null.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void information(const QString& text) override;
    void error(const QString& text) override;
    void warning(const QString& text) override;
    Answer confirm(const QString& text) override;
    std::optional<QString> openFileName(const QString& filter, const QString& initialName) override;
    std::optional<QString> saveFileName(const QString& filter, const QString& proposedName) override;
    int exec(QDialog& dialog) override;

private:
    QWidget* parent_;
};

// The dialogs that a window uses when nobody gave it any: the real ones.
Dialogs& defaultDialogs();

// The title of every box: the program file's name without folder and
// extension, its first character unchanged and the rest in lower case.
QString applicationTitle();
QString applicationTitleFor(const QString& programPath);

// The narrowest a message box may be so that the window manager shows its
// whole title: the title's width plus room for the title bar's icon and
// buttons, which the box itself cannot measure.
inline constexpr int TitleBarAllowance = 140;
int boxWidthForTitle(int titleTextWidth);

// "mdb文件(*.mdb)|*.mdb|All Files(*.*)|*.*" -> the Qt form
// "mdb文件(*.mdb);;All Files(*.*) (*)": texts kept, patterns appended where
// the text does not already end in them, "*.*" taken as every file.
QString qtFilter(const QString& filter);

} // namespace sorvane::dialogs
