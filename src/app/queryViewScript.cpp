// Script files and closing of the query window.
#include "queryView.h"

void TViewForm::Save() {}

void TViewForm::SaveAs() {}

void TViewForm::WriteSqlFile(const QString& path)
{
    Q_UNUSED(path);
}

void TViewForm::SqlEditChange()
{
    Modified = true;
}

void TViewForm::FormCloseQuery(bool& canClose)
{
    canClose = true;
}

void TViewForm::FormClose(TCloseAction& action)
{
    action = TCloseAction::Free;
}

bool TViewForm::ReadSqlFile(const QString& path)
{
    Q_UNUSED(path);
    return false;
}
