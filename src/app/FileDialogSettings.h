#pragma once
// What a file dialog component keeps between runs: its filter, in the
// "Text|patterns|Text|patterns" form, and the name it starts with (the one
// chosen in it last, or the one a caller proposes).
#include <QString>

struct TFileDialogSettings {
    QString Filter;
    QString FileName;
};
