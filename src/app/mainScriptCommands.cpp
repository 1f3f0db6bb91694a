// The main window's script commands: new, open, save, save as, and closing.
#include "mainForm.h"

void TmainForm::ToolButton10Click() {}

void TmainForm::ToolButton11Click() {}

void TmainForm::OpenSqlFile(TConnectionInfo* database)
{
    Q_UNUSED(database);
}

void TmainForm::ToolButton12Click() {}

void TmainForm::N13Click() {}

void TmainForm::FormClose(TCloseAction& action)
{
    Q_UNUSED(action);
}
