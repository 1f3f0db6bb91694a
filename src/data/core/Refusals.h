#pragma once
// Statements the program cannot run, in one wording per cause wherever the
// cause is found (in typed SQL or in a saved query's parameters).
#include <QString>

namespace sorvane::data {

// A value of an open Access form or report ("Forms!Orders!OrderID"): without
// Access it is a parameter that nobody can supply.
QString formReferenceRefusal(const QString& reference);

// True for such a reference: Forms or Reports, then at least a form and a
// control, parted by "!" (each part may stand in square brackets).
bool isFormReference(const QString& text);

} // namespace sorvane::data
