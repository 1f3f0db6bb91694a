// The main window: its form, the wiring of menus and toolbar, the database
// list and tree, the arrangement of the query windows, execution and the
// about box.
#include "app/mainForm.h"

#include "app/ConnectionInfo.h"
#include "app/MenuKeys.h"
#include "app/TreePane.h"
#include "app/rules/AppVersion.h"
#include "app/rules/FrameGeometry.h"
#include "app/rules/PathText.h"
#include "app/rules/WindowTiling.h"
#include "app/sqlKeywords.h"
#include "data/statement/Connection.h"
#include "dialogs/Dialogs.h"
#include "dialogs/ErrorBoundary.h"
#include "ui_mainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

namespace {

// Swallows right-button presses on the tree, so that a right click opens
// the pop-up menu without selecting the node under the mouse; a left
// double-click runs the tree's double-click command.
class TreeMouse : public QObject {
public:
    // The filter keeps a bare pointer to the form; its parent, the same form in TmainForm's
    // constructor, deletes it.
    TreeMouse(TmainForm* form, QObject* parent) : QObject(parent), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton)
                return true;
            if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
                form_->RunGuarded([this] { form_->TreeView1DblClick(); });
                return true;
            }
            break;
        }
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TmainForm* form_;
};

const QString kCredit = QStringLiteral("Access 数据库查询工具 · Sorvane 开发组");

} // namespace

// The images live in this static library, so their resource is registered by
// hand (at global scope, where the macro declares its function).
static void initResources() { Q_INIT_RESOURCE(icons); }

TmainForm::TmainForm(sorvane::dialogs::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), ui_(std::make_unique<Ui::mainForm>())
{
    initResources();
    ui_->setupUi(this);
    central_.reset(centralWidget());
    // The program's icon, on the application so that the query windows (whose
    // system-menu button sits in the menu bar when maximised) show it too
    // instead of the toolkit's own logo.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/sorvane.svg")));
    Terminate = [] { QCoreApplication::exit(0); };

    File1 = ui_->File1;
    Access1 = ui_->Access1;
    SQL2 = ui_->SQL2;
    SQL1 = ui_->SQL1;
    N12 = ui_->N12;
    N13 = ui_->N13;
    N3 = ui_->N3;
    N2 = ui_->N2;
    N5 = ui_->N5;
    N8 = ui_->N8;
    N9 = ui_->N9;
    N10 = ui_->N10;
    N6 = ui_->N6;
    N7 = ui_->N7;
    N4 = ui_->N4;
    N11 = ui_->N11;
    for (QAction* a : File1->actions())
        if (a->isSeparator()) {
            N1 = a;
            N1->setObjectName(QStringLiteral("N1"));
        }

    // The toolbar: the buttons take the components' names; the separators, in
    // order, are ToolButton2, 13, 6 and 8.
    ToolBar1 = ui_->ToolBar1;
    ToolBar1->setFixedHeight(29);
    QAction** separators[] = {&ToolButton2, &ToolButton13, &ToolButton6, &ToolButton8};
    const char* separatorNames[] = {"ToolButton2", "ToolButton13", "ToolButton6", "ToolButton8"};
    int separator = 0;
    struct Button {
        QAction* action;
        QToolButton** button;
        const char* name;
        QString accessibleName;
    } buttons[] = {
        {ui_->actToolButton1, &ToolButton1, "ToolButton1", QStringLiteral("加载Access数据文库")},
        {ui_->actToolButton10, &ToolButton10, "ToolButton10", QStringLiteral("新建")},
        {ui_->actToolButton11, &ToolButton11, "ToolButton11", QStringLiteral("打开")},
        {ui_->actToolButton12, &ToolButton12, "ToolButton12", QStringLiteral("保存")},
        {ui_->actToolButton3, &ToolButton3, "ToolButton3", QStringLiteral("执行")},
        {ui_->actToolButton5, &ToolButton5, "ToolButton5", QStringLiteral("层叠")},
        {ui_->actToolButton4, &ToolButton4, "ToolButton4", QStringLiteral("垂直排列")},
        {ui_->actToolButton9, &ToolButton9, "ToolButton9", QStringLiteral("水平排列")},
        {ui_->actToolButton7, &ToolButton7, "ToolButton7", QStringLiteral("帮助")},
    };
    for (QAction* a : ToolBar1->actions()) {
        if (a->isSeparator() && separator < 4) {
            *separators[separator] = a;
            a->setObjectName(QLatin1String(separatorNames[separator++]));
        }
    }
    for (Button& b : buttons) {
        auto* widget = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(b.action));
        widget->setObjectName(QLatin1String(b.name));
        widget->setAccessibleName(b.accessibleName);
        widget->setAutoRaise(true);
        widget->setFixedSize(23, 22);
        *b.button = widget;
    }

    TreeView1 = ui_->TreeView1;
    Splitter1 = ui_->Splitter1;
    MdiArea = ui_->MdiArea;
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({201, 566});
    Splitter1->setOpaqueResize(true);
    sorvane::app::setUpTree(*TreeView1);
    TreeView1->viewport()->installEventFilter(new TreeMouse(this, this));

    // The panels have no name of their own: a screen reader reads what they
    // show (nothing at start). The description says what each one is for.
    StatusPanel0 = new QLabel(this);
    StatusPanel0->setObjectName(QStringLiteral("StatusBar1Panel0"));
    StatusPanel0->setAccessibleDescription(QStringLiteral("执行用时"));
    StatusPanel0->setFixedWidth(200);
    StatusPanel1 = new QLabel(this);
    StatusPanel1->setObjectName(QStringLiteral("StatusBar1Panel1"));
    StatusPanel1->setAccessibleDescription(QStringLiteral("结果记录数"));
    ui_->StatusBar1->addWidget(StatusPanel0);
    ui_->StatusBar1->addWidget(StatusPanel1, 1);
    ui_->StatusBar1->setFixedHeight(19);
    ui_->StatusBar1->setAccessibleName(QStringLiteral("状态栏"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(N4);
    PopupMenu1->addAction(N11);

    sorvane::app::applyAccessKeys(*menuBar());
    sorvane::app::applyAccessKeys(*PopupMenu1);
    new sorvane::app::MenuKeyboard(*this, *menuBar());

    OpenDialog1.Filter = QStringLiteral("mdb文件(*.mdb)|*.mdb|All Files(*.*)|*.*");
    OpenDialogSQLFile.Filter = QStringLiteral("SQL脚本文件(*.sql)|*.sql|All Files(*.*)|*.*");

    wireCommands();
    FormCreate();
    PlaceFrame(QRect());
}

TmainForm::~TmainForm() = default;

void TmainForm::wireCommands()
{
    auto on = [this](QAction* action, void (TmainForm::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };
    on(Access1, &TmainForm::Access1Click);
    on(SQL2, &TmainForm::SQL2Click);
    on(SQL1, &TmainForm::SQL1Click);
    on(N12, &TmainForm::N12Click);
    on(N13, &TmainForm::N13Click);
    on(N3, &TmainForm::N3Click);
    on(N2, &TmainForm::N2Click);
    on(N8, &TmainForm::N8Click);
    on(N9, &TmainForm::N9Click);
    on(N10, &TmainForm::N10Click);
    on(N7, &TmainForm::N7Click);
    on(N4, &TmainForm::N4Click);
    on(N11, &TmainForm::N11Click);
    on(ToolButton1->defaultAction(), &TmainForm::ToolButton1Click);
    on(ToolButton10->defaultAction(), &TmainForm::ToolButton10Click);
    on(ToolButton11->defaultAction(), &TmainForm::ToolButton11Click);
    on(ToolButton12->defaultAction(), &TmainForm::ToolButton12Click);
    on(ToolButton3->defaultAction(), &TmainForm::ToolButton3Click);
    on(ToolButton5->defaultAction(), &TmainForm::ToolButton5Click);
    on(ToolButton4->defaultAction(), &TmainForm::ToolButton4Click);
    on(ToolButton9->defaultAction(), &TmainForm::ToolButton9Click);
    on(ToolButton7->defaultAction(), &TmainForm::ToolButton7Click);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos)); });
}

// --- the frame's place --------------------------------------------------------

void TmainForm::PlaceFrame(const QRect& available)
{
    const QWindow* handle = windowHandle();
    const QMargins borders = handle ? handle->frameMargins() : QMargins();
    setGeometry(
        sorvane::app::clientRectFor(sorvane::app::placeOnScreen(sorvane::app::DesignedFrame, available), borders));
}

void TmainForm::keepDesignedFrame()
{
    const QWindow* handle = windowHandle();
    if (!handle || windowState() != Qt::WindowNoState)
        return;
    const QMargins borders = handle->frameMargins();
    if (placed_ && borders == placedBorders_)
        return;
    placed_ = true;
    placedBorders_ = borders;
    QScreen* screen = QGuiApplication::screenAt(sorvane::app::DesignedFrame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    PlaceFrame(screen ? screen->availableGeometry() : QRect());
}

bool TmainForm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (placing_ && !frameWatch_) {
            // The window manager frames the window some moments after it is
            // shown and tells its borders without moving the window, so they
            // are looked at for a while; after that a move is the user's.
            frameWatch_ = new QTimer(this);
            frameWatch_->setInterval(50);
            connect(frameWatch_, &QTimer::timeout, this, [this, ticks = 0]() mutable {
                keepDesignedFrame();
                if (++ticks >= 40) {
                    placing_ = false;
                    frameWatch_->stop();
                }
            });
            frameWatch_->start();
        }
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
        if (placing_)
            keepDesignedFrame();
        break;
    default: break;
    }
    return QMainWindow::event(event);
}

void TmainForm::RunGuarded(const std::function<void()>& handler) { sorvane::dialogs::runGuarded(dialogs_, handler); }

void TmainForm::FormCreate()
{
    ConnectionInfos.clear();
    // One table for the process; a second frame (as in tests) shares it.
    if (!SQLKeyWordTable)
        SQLKeyWordTable = std::make_unique<TSQLKeyWords>();
    UntitledCount = 0;
}

// --- forwarding: the menu item clicks its twin button -----------------------

void TmainForm::SQL2Click() { ToolButton10->click(); }
// The button's handler runs inside its own RunGuarded, nested in the menu item's, so an error is
// reported by the inner one. click() does nothing while the button is disabled, which then holds
// for the menu item too.
void TmainForm::SQL1Click() { ToolButton11->click(); }
void TmainForm::N12Click() { ToolButton12->click(); }
void TmainForm::N3Click() { ToolButton3->click(); }
void TmainForm::N8Click() { ToolButton5->click(); }
void TmainForm::N9Click() { ToolButton4->click(); }
void TmainForm::N10Click() { ToolButton9->click(); }

// --- arrangement -----------------------------------------------------------

namespace {

std::vector<QMdiSubWindow*> arrangedWindows(QMdiArea* area, QMdiArea::WindowOrder order)
{
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area->subWindowList(order))
        if (w->isVisible() && !w->isMinimized())
            windows.push_back(w);
    return windows;
}

// How far each cascaded window stands below and right of the one before: its
// title bar and top border, so that every title stays readable.
int cascadeStep(const QMdiSubWindow* window)
{
    QStyleOptionTitleBar option;
    option.initFrom(window);
    option.titleBarFlags = window->windowFlags();
    const QStyle* style = window->style();
    return style->pixelMetric(QStyle::PM_TitleBarHeight, &option, window)
        + style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
}

} // namespace

void TmainForm::ToolButton5Click()
{
    // In stacking order: the window on top, the active one, ends last and
    // stays on top.
    const auto windows = arrangedWindows(MdiArea, QMdiArea::StackingOrder);
    if (windows.empty())
        return;
    const auto rects = cascadeRects(MdiArea->viewport()->size(), int(windows.size()), cascadeStep(windows.front()));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i]->isMaximized())
            windows[i]->showNormal();
        windows[i]->setGeometry(rects[i]);
    }
}

namespace {

void tile(QMdiArea* area, TileMode mode)
{
    const auto windows = arrangedWindows(area, QMdiArea::CreationOrder);
    const auto rects = tileRects(area->viewport()->size(), int(windows.size()), mode);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i]->isMaximized())
            windows[i]->showNormal();
        windows[i]->setGeometry(rects[i]);
    }
}

} // namespace

void TmainForm::ToolButton4Click() { tile(MdiArea, TileMode::OneAboveTheOther); }

void TmainForm::ToolButton9Click() { tile(MdiArea, TileMode::SideBySide); }

// --- exit and about ---------------------------------------------------------

void TmainForm::N2Click() { Terminate(); }

void TmainForm::N7Click() { ShowAbout(); }
void TmainForm::ToolButton7Click() { ShowAbout(); }

void TmainForm::ShowAbout()
{
    dialogs_.information(QStringLiteral("Sorvane") + GetAppVersion() + QStringLiteral("\r\n") + kCredit);
}

// --- databases and the tree ---------------------------------------------------

void TmainForm::Access1Click() { LoadDatabase(); }
void TmainForm::ToolButton1Click() { LoadDatabase(); }
void TmainForm::TreeView1DblClick() { OpenQueryFromTree(); }
void TmainForm::N4Click() { OpenQueryFromTree(); }

// The counter is shared by all databases and goes up before use: from 0 the first name ends in 1.
// Closing a window does not give its number back, so a later window does not repeat it.
QString TmainForm::NextUntitledName()
{
    ++UntitledCount;
    return QStringLiteral("无标题") + QString::number(UntitledCount);
}

void TmainForm::LoadDatabase()
{
    const auto chosen = dialogs_.openFileName(OpenDialog1.Filter, OpenDialog1.FileName);
    if (!chosen)
        return;
    OpenDialog1.FileName = *chosen;
    TConnectionInfo* loaded = AddDatabase(std::make_unique<TConnectionInfo>(*chosen, *SQLKeyWordTable, dialogs_));
    const QString name = NextUntitledName();
    ShowViewForm(new TViewForm(loaded, name, dialogs_));
    RefreshTree();
}

TConnectionInfo* TmainForm::AddDatabase(std::unique_ptr<TConnectionInfo> database)
{
    TConnectionInfo* added = database.get();
    ConnectionInfos.push_back(std::move(database));
    // A statement that changed the file's tables or columns, or another
    // program's change, makes the connection read its catalogue again: the
    // tree and the completion words follow at once.
    connect(added->Connection.get(), &sorvane::data::Connection::reloaded, this, [this, added] {
        sorvane::dialogs::runGuarded(dialogs_, [&] {
            added->ReadNames(*SQLKeyWordTable);
            RefreshDatabaseNode(*added);
        });
        // Once the statement is over: the file may be loaded a second time.
        QTimer::singleShot(0, this, [this, added] { ReloadOtherLoadsOf(*added); });
    });
    return added;
}

void TmainForm::ReloadOtherLoadsOf(const TConnectionInfo& changed)
{
    const QString file = QFileInfo(changed.FileName).canonicalFilePath();
    for (const auto& database : ConnectionInfos) {
        if (database.get() == &changed || !database->Connection || !database->Connection->connected())
            continue;
        if (QFileInfo(database->FileName).canonicalFilePath() != file)
            continue;
        // Reading it again tells the tree and the words through reloaded();
        // a load already up to date does nothing.
        sorvane::dialogs::runGuarded(dialogs_, [&] { database->Connection->reloadIfChanged(); });
    }
}

// Builds the tree anew in exactly the order of ConnectionInfos and Tables. OpenQueryFromTree and
// N11Click turn node positions back into indexes, so sorting the tree or leaving out a node here
// would make them pick the wrong table. Clearing also drops the selection.
void TmainForm::RefreshTree()
{
    TreeView1->clear();
    for (const auto& database : ConnectionInfos) {
        auto* node = new QTreeWidgetItem(TreeView1, QStringList{fileNamePart(database->FileName)});
        for (const TTableInfo& table : database->Tables)
            new QTreeWidgetItem(node, QStringList{table.TableName});
    }
}

void TmainForm::RefreshDatabaseNode(const TConnectionInfo& database)
{
    std::size_t index = 0;
    while (index < ConnectionInfos.size() && ConnectionInfos[index].get() != &database)
        ++index;
    QTreeWidgetItem* node = TreeView1->topLevelItem(int(index));
    if (!node) // not in the tree yet: the rebuild that follows the load lists it
        return;
    QStringList names;
    for (const TTableInfo& table : database.Tables)
        names << table.TableName;
    QStringList shown;
    for (int i = 0; i < node->childCount(); ++i)
        shown << node->child(i)->text(0);
    // The file was read again because it changed; its rows may have changed
    // and its tables not, and then the tree has nothing to show anew.
    if (names == shown)
        return;
    // Only this database's tables are listed anew: the user's place in the
    // tree (what is open, what is selected) stays where it was.
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    QTreeWidgetItem* keep = selected.isEmpty() ? nullptr : selected.first();
    const QString selectedTable = keep && keep->parent() == node ? keep->text(0) : QString();
    if (!selectedTable.isNull())
        keep = nullptr;
    qDeleteAll(node->takeChildren());
    for (const QString& name : names) {
        auto* child = new QTreeWidgetItem(node, QStringList{name});
        if (!selectedTable.isNull() && name == selectedTable)
            keep = child;
    }
    // Removing the current node made another one current (and selected); the
    // selection is put back as it was.
    TreeView1->clearSelection();
    if (keep)
        TreeView1->setCurrentItem(keep);
}

void TmainForm::OpenQueryFromTree()
{
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* node = selected.first();
    // The nodes go by position, never by text.
    if (!node->parent()) {
        // at() throws if the tree and the list are out of step, and RunGuarded reports it when the
        // command came from the menu or a double-click.
        TConnectionInfo* database = ConnectionInfos.at(std::size_t(TreeView1->indexOfTopLevelItem(node))).get();
        const QString name = NextUntitledName();
        ShowViewForm(new TViewForm(database, name, dialogs_));
    }
    // Second level only: a table under its database. The third table of the second database has
    // positions 2 and 1, giving Tables.at(2) of ConnectionInfos.at(1).
    if (node->parent() && !node->parent()->parent()) {
        TConnectionInfo* database =
            ConnectionInfos.at(std::size_t(TreeView1->indexOfTopLevelItem(node->parent()))).get();
        const QString table = database->Tables.at(std::size_t(node->parent()->indexOfChild(node))).TableName;
        const QString name = NextUntitledName();
        ShowViewForm(TViewForm::CreateForTable(database, table, name, dialogs_));
    }
}

// --- query windows ------------------------------------------------------------

TViewForm* TmainForm::ShowViewForm(TViewForm* form)
{
    // The form is itself a QMdiSubWindow, so the area takes it as it is, without a wrapper, and
    // becomes its parent and owner.
    MdiArea->addSubWindow(form);
    form->showMaximized();
    MdiArea->setActiveSubWindow(form);
    return form;
}

TViewForm* TmainForm::ActiveQueryWindow() const { return qobject_cast<TViewForm*>(MdiArea->currentSubWindow()); }

std::vector<TViewForm*> TmainForm::QueryWindows() const
{
    // Creation order is also the order in which FormClose saves the windows.
    std::vector<TViewForm*> forms;
    for (QMdiSubWindow* w : MdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* form = qobject_cast<TViewForm*>(w))
            forms.push_back(form);
    return forms;
}

// --- execute ------------------------------------------------------------------

void TmainForm::ToolButton3Click()
{
    QElapsedTimer clock; // monotonic
    clock.start();
    ExecuteActiveQuery();
    // The time covers all of ExecuteSql, sizing the columns included. Without an active query
    // window only this panel is written and the record count stays as it was.
    StatusPanel0->setText(QStringLiteral("执行完毕，用时") + QString::number(clock.elapsed()) + QStringLiteral("毫秒"));
}

void TmainForm::ExecuteActiveQuery()
{
    if (TViewForm* form = ActiveQueryWindow()) {
        // A failing statement gives 0 here, as ExecuteSql shows the error itself and does not pass
        // it on.
        const int count = form->ExecuteSql();
        StatusPanel1->setText(QStringLiteral("结果记录数:") + QString::number(count));
    }
}

// --- closing ------------------------------------------------------------------

void TmainForm::closeEvent(QCloseEvent* event)
{
    // Starts as false, so when a save in FormClose throws, the assignment below is not reached and
    // the main window stays open with its text.
    bool closing = false;
    RunGuarded([&] {
        // FormClose leaves the action untouched, so returning normally means the window may close.
        TCloseAction action = TCloseAction::Free;
        FormClose(action);
        closing = action != TCloseAction::None;
    });
    if (!closing) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
