// The tree's "属性" command: the column definitions of the selected table.
#include "app/mainForm.h"

#include "app/ConnectionInfo.h"
#include "app/tableattribute.h"
#include "data/statement/Connection.h"
#include "dialogs/Dialogs.h"

#include <QTreeWidget>

void TmainForm::N11Click()
{
    // Only a table node (a child of a database node) is described; the
    // selection decides, never the node under the mouse.
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* node = selected.constFirst();
    QTreeWidgetItem* parent = node->parent();
    if (parent == nullptr || parent->parent() != nullptr)
        return;
    const int databaseIndex = TreeView1->indexOfTopLevelItem(parent);
    const int tableIndex = parent->indexOfChild(node);
    if (databaseIndex < 0 || databaseIndex >= int(ConnectionInfos.size()))
        return;
    TConnectionInfo& database = *ConnectionInfos[databaseIndex];
    if (tableIndex < 0 || tableIndex >= int(database.Tables.size()))
        return;

    // A copy: reading the file afresh may list the database's tables anew.
    const QString table = database.Tables[tableIndex].StoredName;
    // A new dialog each time, freed as soon as it closes; its data set goes with it.
    TTableAttributeForm dialog(this, *database.Connection, table);
    dialogs().exec(dialog);
}
