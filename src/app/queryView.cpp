// The query window: construction, execution and wheel paging.
#include "app/queryView.h"

#include "app/ConnectionInfo.h"
#include "app/queryViewCompletion.h"
#include "app/rules/PathText.h"
#include "data/core/JetName.h"
#include "data/statement/Query.h"
#include "dialogs/Dialogs.h"
#include "dialogs/ErrorBoundary.h"
#include "dialogs/WaitCursor.h"
#include "grid/YDBgrid.h"
#include "ui_queryView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QTextDocument>
#include <QWheelEvent>

TViewForm::TViewForm(TConnectionInfo* database, const QString& windowName, sorvane::dialogs::Dialogs& dialogs,
                     QWidget* parent)
    : QMdiSubWindow(parent), dialogs_(dialogs), ui_(std::make_unique<Ui::ViewForm>())
{
    // 1. The form description: editor, splitter, grid; the completion list
    //    lies above both, in the client's coordinates.
    setObjectName(QStringLiteral("ViewForm"));
    client_.reset(new QWidget(this));
    ui_->setupUi(client_.get());
    setWidget(client_.get());
    SqlEdit = ui_->SqlEdit;
    Splitter1 = ui_->Splitter1;
    DBGrid = ui_->DBGrid;
    // The grid comes with its fonts (data "宋体" 12 px, titles 11 px, each
    // with its fallbacks); the editor takes the same data font.
    SqlEdit->setFont(DBGrid->font());
    {
        using sorvane::grid::GridOption;
        DBGrid->setDialogs(&dialogs_);
        DBGrid->setOptions(GridOption::dgEditing | GridOption::dgTitles | GridOption::dgIndicator
                           | GridOption::dgColumnResize | GridOption::dgColLines | GridOption::dgRowLines
                           | GridOption::dgTabs | GridOption::dgConfirmDelete | GridOption::dgCancelOnExit
                           | GridOption::dgMultiSelect);
        DBGrid->setReadOnly(true);
        DBGrid->setFixedColor(QColor(192, 192, 192));
        DBGrid->setGoPoupMenu(true);
        DBGrid->YFixedCols = 0;
        DBGrid->YLockedCols = 0;
    }
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({113, 287});

    ListBox1 = new QListView(client_.get());
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("补全列表"));
    ListBox1->setGeometry(192, 128, 249, 145);
    setTabOrder(SqlEdit, ListBox1);
    setTabOrder(ListBox1, DBGrid);
    setUpCompletion(*this);

    connect(SqlEdit, &QPlainTextEdit::textChanged, this, [this] { runGuarded(dialogs_, [this] { SqlEditChange(); }); });
    connect(ListBox1, &QAbstractItemView::doubleClicked, this,
            [this] { runGuarded(dialogs_, [this] { ListBox1DblClick(); }); });
    SqlEdit->installEventFilter(this);
    SqlEdit->viewport()->installEventFilter(this);
    ListBox1->installEventFilter(this);

    // 2.
    HasFile = false;
    Modified = false;
    ConnectionInfo = database;
    // 3. A query of the window's own on the database's shared connection.
    Query = std::make_unique<sorvane::data::Query>();
    Query->setConnection(database->Connection.get());
    DBGrid->setDataSet(Query.get());
    // 4. The caption is fixed from here on.
    setWindowTitle(fileNamePart(database->FileName) + QLatin1Char('-') + windowName);
    // 5.
    FileName = windowName;
    // 6.
    wheelHook_ = WheelPaging::install(this);
    // 7.
    CompletionWord.clear();
    CompletionItems = static_cast<CompletionEntries*>(ListBox1->model());
    CompletionItems->prepare(database->WordList);
    ListBox1->hide();
    // 8. A script named by the window name.
    if (ReadSqlFile(windowName)) {
        HasFile = true;
        Modified = false;
    }
}

TViewForm::~TViewForm() = default;

TViewForm* TViewForm::CreateForTable(TConnectionInfo* database, const QString& tableName, const QString& windowName,
                                     sorvane::dialogs::Dialogs& dialogs, QWidget* parent)
{
    auto form = std::make_unique<TViewForm>(database, windowName, dialogs, parent);
    form->SqlEdit->clear();
    form->SqlEdit->setPlainText(QStringLiteral("select * from ") + sorvane::data::bracketedName(tableName));
    form->ExecuteSql();
    return form.release();
}

QString TViewForm::EditorText() const
{
    // toRawText keeps non-breaking spaces, which toPlainText would turn into plain ones, but
    // leaves Qt's own separators for the two replacements below.
    QString text = SqlEdit->document()->toRawText();
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    return text;
}

int TViewForm::ExecuteSql()
{
    int result = 0;
    const QTextCursor cursor = SqlEdit->textCursor();
    QString statement;
    if (cursor.hasSelection()) {
        statement = cursor.selectedText();
        statement.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
        statement.replace(QChar(QChar::LineSeparator), QStringLiteral("\r\n"));
    } else {
        statement = EditorText();
        statement.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    QString failure;
    QStringList warnings;
    std::optional<std::uint64_t> changed;
    {
        sorvane::dialogs::WaitCursor wait;
        // Closing empties the grid; it is shown empty at once, not only once
        // a long statement is done.
        Query->close();
        DBGrid->repaint();
        Query->setSql(statement);
        try {
            Query->open();
            warnings = Query->warnings();
            // A statement that changed the file leaves the grid empty.
            changed = Query->rowsAffected();
            if (!changed) {
                result = Query->recordCount();
                DBGrid->AutoSizeColumns();
            }
        } catch (const std::exception& e) {
            Query->close();
            result = 0;
            failure = sorvane::dialogs::failureText(e);
        }
    }
    // The rows that could be read are shown; the box says they may not be all.
    for (const QString& w : warnings)
        dialogs_.warning(w);
    if (!failure.isNull())
        dialogs_.information(QStringLiteral("SQL语句出错\r\n") + failure);
    else if (changed)
        dialogs_.information(QStringLiteral("命令已执行，%1 条记录受影响").arg(*changed));
    return result;
}

void TViewForm::AppMessage(QEvent* event, bool& handled)
{
    if (event->type() != QEvent::Wheel)
        return;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    // Only the vertical wheel; a horizontal one is another message.
    if (wheel->angleDelta().y() == 0 && wheel->angleDelta().x() != 0)
        return;
    // Only the window whose grid holds the focus turns a page, though every registered window is
    // offered the event.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == DBGrid || DBGrid->isAncestorOf(focus))) {
        const bool up = wheel->angleDelta().y() > 0;
        // One event turns one page whatever the size of its delta: a y of 120 and one of 240 both
        // send a single PageUp.
        QKeyEvent page(QEvent::KeyPress, up ? Qt::Key_PageUp : Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(DBGrid, &page);
    }
    // Set even when the focus is elsewhere, which makes WheelPaging swallow the vertical wheel
    // event.
    handled = true;
}

namespace {

bool movesFocus(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)
        && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

bool TViewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == SqlEdit || watched == ListBox1)) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        bool swallow = false;
        runGuarded(dialogs_, [&] {
            int key = keyEvent->key();
            const bool editor = watched == SqlEdit;
            if (editor)
                SqlEditKeyDown(key, keyEvent->modifiers());
            else
                ListBox1KeyDown(key, keyEvent->modifiers());
            if (key == 0) {
                swallow = true;
                return;
            }
            // Tab and Shift+Tab move the focus; they type nothing, so they
            // leave the word alone.
            if (movesFocus(*keyEvent))
                return;
            for (QChar c : keyEvent->text()) {
                if (editor)
                    SqlEditKeyPress(c);
                else
                    ListBox1KeyPress(c);
            }
        });
        return swallow;
    }
    if (event->type() == QEvent::MouseButtonPress && watched == SqlEdit->viewport())
        runGuarded(dialogs_, [this] { SqlEditMouseDown(); });
    return QMdiSubWindow::eventFilter(watched, event);
}

void TViewForm::closeEvent(QCloseEvent* event)
{
    bool closing = false;
    runGuarded(dialogs_, [&] {
        bool canClose = true;
        FormCloseQuery(canClose);
        if (!canClose)
            return;
        TCloseAction action = TCloseAction::Free;
        FormClose(action);
        switch (action) {
        case TCloseAction::None: return;
        case TCloseAction::Hide: hide(); return;
        case TCloseAction::Minimize: showMinimized(); return;
        case TCloseAction::Free: closing = true; return;
        }
    });
    if (!closing) {
        event->ignore();
        return;
    }
    setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow::closeEvent(event);
}
