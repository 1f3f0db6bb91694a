// The tree's "属性" command: the column definitions of the selected table.
#include "mainForm.h"

void TmainForm::N11Click() {}
