// Word completion in the query window's editor.
#include "queryView.h"

void TViewForm::SqlEditKeyPress(QChar& key)
{
    Q_UNUSED(key);
}

void TViewForm::SqlEditKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(key);
    Q_UNUSED(shift);
}

void TViewForm::SqlEditMouseDown() {}

void TViewForm::ListBox1KeyPress(QChar& key)
{
    Q_UNUSED(key);
}

void TViewForm::ListBox1KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(key);
    Q_UNUSED(shift);
}

void TViewForm::ListBox1DblClick() {}

void TViewForm::UpdateCompletionList() {}

void TViewForm::InsertCompletion() {}
