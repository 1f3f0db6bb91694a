#pragma once
// The program's two fixed fonts, each falling back to an installed CJK font
// where the named one is missing.
#include <QFont>

namespace sorvane::grid {

QFont dataFont();  // "宋体" at a 12-pixel height: grid cells, the SQL editor, dialogs
QFont titleFont(); // "MS Sans Serif" at 11 pixels: column titles

} // namespace sorvane::grid
