// The main window's script commands: new, open, save, save as, and closing.
#include "app/mainForm.h"

#include "app/ConnectionInfo.h"
#include "app/sqlKeywords.h"
#include "data/statement/Connection.h"
#include "dialogs/Dialogs.h"

#include <QToolButton>

namespace {

const QString kNothingLoaded = QStringLiteral("请先连接一个数据库文件");

} // namespace

// The database that new and open work on: the active window's, else the
// first one loaded in the run; null while nothing is loaded.
static TConnectionInfo* commandDatabase(const TmainForm& form)
{
    if (TViewForm* active = form.ActiveQueryWindow())
        return active->ConnectionInfo;
    return form.ConnectionInfos.empty() ? nullptr : form.ConnectionInfos.front().get();
}

void TmainForm::ToolButton10Click()
{
    TConnectionInfo* database = commandDatabase(*this);
    if (!database) {
        dialogs().information(kNothingLoaded);
        // The load command opens the new database's own untitled window.
        ToolButton1->click();
        return;
    }
    const QString name = NextUntitledName();
    ShowViewForm(new TViewForm(database, name, dialogs()));
}

void TmainForm::ToolButton11Click()
{
    if (TConnectionInfo* database = commandDatabase(*this)) {
        OpenSqlFile(database);
        return;
    }
    dialogs().information(kNothingLoaded);
    const std::optional<QString> path = dialogs().openFileName(OpenDialog1.Filter, OpenDialog1.FileName);
    if (!path)
        return;
    OpenDialog1.FileName = *path;
    // A failed load has reported itself and throws: nothing is appended.
    OpenSqlFile(AddDatabase(std::make_unique<TConnectionInfo>(*path, *SQLKeyWordTable, dialogs())));
    RefreshTree();
}

void TmainForm::OpenSqlFile(TConnectionInfo* database)
{
    const std::optional<QString> path = dialogs().openFileName(OpenDialogSQLFile.Filter, OpenDialogSQLFile.FileName);
    if (!path)
        return;
    OpenDialogSQLFile.FileName = *path;
    ShowViewForm(new TViewForm(database, *path, dialogs()));
}

void TmainForm::ToolButton12Click()
{
    if (TViewForm* active = ActiveQueryWindow())
        active->Save();
}

void TmainForm::N13Click()
{
    if (TViewForm* active = ActiveQueryWindow())
        active->SaveAs();
}

void TmainForm::FormClose(TCloseAction& action)
{
    Q_UNUSED(action);
    // No question here: a window with a file is written silently, one without
    // gets the save dialog, and cancelling that skips it. A write failure
    // throws out of here before any connection is closed, and the caller
    // keeps the main window open.
    for (TViewForm* window : QueryWindows())
        if (window->Modified)
            window->Save();
    for (const std::unique_ptr<TConnectionInfo>& database : ConnectionInfos)
        if (database->Connection)
            database->Connection->close();
}
