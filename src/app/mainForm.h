#pragma once
// The main window: an MDI frame with the menus, the toolbar, the database
// tree, the status bar and the query windows. It wires commands; their logic
// lives in the modules that own the data.
#include "app/FileDialogSettings.h"
#include "app/queryView.h"

#include <QMainWindow>
#include <QMargins>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTimer;
class QTreeWidget;
class TConnectionInfo;
namespace sorvane::dialogs {
class Dialogs;
}
namespace Ui {
class mainForm;
}

class TmainForm : public QMainWindow {
    Q_OBJECT
public:
    // dialogs answers every box and file dialog of the frame and its windows;
    // it must outlive the frame.
    explicit TmainForm(sorvane::dialogs::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TmainForm() override;

    // Creation: no database, counter 0, the keyword table.
    void FormCreate();

    // Commands. Each may throw; the menu and toolbar connections run them
    // inside the top-level error boundary (RunGuarded).
    void Access1Click();
    void ToolButton1Click();
    void SQL2Click();        // clicks ToolButton10
    void SQL1Click();        // clicks ToolButton11
    void N12Click();         // clicks ToolButton12
    void N3Click();          // clicks ToolButton3
    void N8Click();          // clicks ToolButton5
    void N9Click();          // clicks ToolButton4
    void N10Click();         // clicks ToolButton9
    void ToolButton5Click(); // cascade
    void ToolButton4Click(); // one above the other
    void ToolButton9Click(); // side by side
    void N2Click();          // exit at once
    void N7Click();
    void ToolButton7Click();
    void ShowAbout();
    void TreeView1DblClick();
    void N4Click();
    void N11Click();         // table attributes
    void ToolButton3Click(); // execute, timed
    void ExecuteActiveQuery();
    void ToolButton10Click(); // new query window
    void ToolButton11Click(); // open a script
    void OpenSqlFile(TConnectionInfo* database);
    void ToolButton12Click(); // save
    void N13Click();          // save as
    void FormClose(TCloseAction& action);

    void LoadDatabase();
    void RefreshTree();
    // Lists a loaded database's tables anew under its node when they changed,
    // keeping the rest of the tree as the user left it.
    void RefreshDatabaseNode(const TConnectionInfo& database);
    // The other loads of a database's file read it again when it changed
    // (after a statement through this one), so that their nodes follow.
    void ReloadOtherLoadsOf(const TConnectionInfo& changed);
    // Appends a loaded database; its tree nodes and words follow its catalogue.
    TConnectionInfo* AddDatabase(std::unique_ptr<TConnectionInfo> database);
    void OpenQueryFromTree();

    // Puts a new query window into the MDI area, maximised and active.
    TViewForm* ShowViewForm(TViewForm* form);
    TViewForm* ActiveQueryWindow() const;
    std::vector<TViewForm*> QueryWindows() const; // in the frame's order
    // "无标题" + the counter after adding 1 to it.
    QString NextUntitledName();

    // Puts the outer frame (title bar and borders included) at its designed
    // place and size, moved and if need be shrunk to fit `available`.
    void PlaceFrame(const QRect& available);

    // Runs a handler and reports whatever it throws in the top-level error box.
    void RunGuarded(const std::function<void()>& handler);

    sorvane::dialogs::Dialogs& dialogs() const { return dialogs_; }

    // Components (object names as the components are called).
    QMenu* File1 = nullptr;
    QAction* Access1 = nullptr;
    QAction* SQL2 = nullptr;
    QAction* SQL1 = nullptr;
    QAction* N12 = nullptr;
    QAction* N13 = nullptr;
    QAction* N1 = nullptr;
    QAction* N3 = nullptr;
    QAction* N2 = nullptr;
    QMenu* N5 = nullptr;
    QAction* N8 = nullptr;
    QAction* N9 = nullptr;
    QAction* N10 = nullptr;
    QMenu* N6 = nullptr;
    QAction* N7 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QAction* ToolButton2 = nullptr; // separator
    QToolButton* ToolButton10 = nullptr;
    QToolButton* ToolButton11 = nullptr;
    QToolButton* ToolButton12 = nullptr;
    QAction* ToolButton13 = nullptr; // separator
    QToolButton* ToolButton3 = nullptr;
    QAction* ToolButton6 = nullptr; // separator
    QToolButton* ToolButton5 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QToolButton* ToolButton9 = nullptr;
    QAction* ToolButton8 = nullptr; // separator
    QToolButton* ToolButton7 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QLabel* StatusPanel0 = nullptr; // StatusBar1's panel 0 (200 px): the time
    QLabel* StatusPanel1 = nullptr; // panel 1 (the rest): the record count
    QMdiArea* MdiArea = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N4 = nullptr;
    QAction* N11 = nullptr;
    TFileDialogSettings OpenDialog1;
    TFileDialogSettings OpenDialogSQLFile;

    // Fields.
    std::vector<std::unique_ptr<TConnectionInfo>> ConnectionInfos;
    int UntitledCount = 0;

    // How "退出" ends the program; tests replace it.
    std::function<void()> Terminate;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void wireCommands();
    void keepDesignedFrame();
    // The window manager tells the borders it draws only after the window is
    // shown; for the first two seconds the frame is placed again whenever
    // they change.
    bool placing_ = true;
    QTimer* frameWatch_ = nullptr;
    bool placed_ = false;
    QMargins placedBorders_;
    sorvane::dialogs::Dialogs& dialogs_;
    std::unique_ptr<Ui::mainForm> ui_;
    // The tree and the MDI area with the query windows, declared after
    // ConnectionInfos so that they go first: the windows refer to the databases.
    std::unique_ptr<QWidget> central_;
};
