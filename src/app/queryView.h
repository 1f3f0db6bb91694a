#pragma once
// The query window: an SQL editor above the result grid, the completion list
// and the save dialog. A child window of the main window's MDI area; it works
// on one loaded database and owns its own query on that database's connection.
#include "app/FileDialogSettings.h"
#include "app/WheelPaging.h"
#include "app/queryViewCompletion.h"

#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QString>
#include <memory>

class QEvent;
class QListView;
class QSplitter;
class QWidget;
class TConnectionInfo;
namespace sorvane::grid {
class TYDBgrid;
}
using sorvane::grid::TYDBgrid;
namespace sorvane::data {
class Query;
}
namespace sorvane::dialogs {
class Dialogs;
}
namespace Ui {
class ViewForm;
}

// What closing a window does, as its close handler decides.
enum class TCloseAction { None, Hide, Free, Minimize };

class TViewForm : public QMdiSubWindow {
    Q_OBJECT
public:
    // Construction steps of an empty window, or of one that shows the script
    // named by windowName. The database and the dialogs must outlive the window.
    TViewForm(TConnectionInfo* database, const QString& windowName, sorvane::dialogs::Dialogs& dialogs,
              QWidget* parent = nullptr);
    // A table window: the table's select statement in the editor, already run.
    static TViewForm* CreateForTable(TConnectionInfo* database, const QString& tableName, const QString& windowName,
                                     sorvane::dialogs::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TViewForm() override;

    // The editor's whole text exactly as typed, lines separated by "\n".
    // (QPlainTextEdit::toPlainText would turn a no-break space into a blank.)
    QString EditorText() const;

    // Runs the selection, or the whole text when nothing is selected; returns
    // the record count, 0 after a failure (reported in a box of its own).
    int ExecuteSql();

    // The wheel hook: a wheel event pages the grid by one page while the grid
    // has the focus; every wheel event is consumed (handled = true).
    void AppMessage(QEvent* event, bool& handled);

    // Script files and closing.
    void Save();
    void SaveAs();
    void WriteSqlFile(const QString& path);
    void SqlEditChange();
    void FormCloseQuery(bool& canClose);
    void FormClose(TCloseAction& action);
    // Reads a script into the editor; false when windowName has no directory
    // part or names no existing file. Throws DataError when reading fails.
    bool ReadSqlFile(const QString& path);

    // Word completion. SqlEditKeyDown takes a Qt key code; setting it to 0
    // swallows the key. SqlEditKeyPress sees each typed character first.
    void SqlEditKeyPress(QChar& key);
    void SqlEditKeyDown(int& key, Qt::KeyboardModifiers shift);
    void SqlEditMouseDown();
    void ListBox1KeyPress(QChar& key);
    void ListBox1KeyDown(int& key, Qt::KeyboardModifiers shift);
    void ListBox1DblClick();
    void UpdateCompletionList();
    void InsertCompletion();

    // Controls (object names as the components are called).
    QPlainTextEdit* SqlEdit = nullptr;
    QSplitter* Splitter1 = nullptr;
    QListView* ListBox1 = nullptr; // parented to the window's client widget
    TYDBgrid* DBGrid = nullptr;
    TFileDialogSettings SaveDialog1; // used through dialogs()

    // Fields.
    std::unique_ptr<sorvane::data::Query> Query; // DataSource1's data set
    QString CompletionWord;
    CompletionEntries* CompletionItems = nullptr; // the entries of ListBox1 (its model)
    QString FileName;
    bool HasFile = false;
    TConnectionInfo* ConnectionInfo = nullptr; // not owned
    bool Modified = false;

    sorvane::dialogs::Dialogs& dialogs() const { return dialogs_; }
    QWidget* client() const { return client_.get(); } // ListBox1's coordinate space

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    sorvane::dialogs::Dialogs& dialogs_;
    std::unique_ptr<Ui::ViewForm> ui_;
    // The editor, the grid and the list, declared after Query so that they go
    // first: the grid never outlives the data set it shows.
    std::unique_ptr<QWidget> client_;
    WheelPaging::Registration wheelHook_;
};
