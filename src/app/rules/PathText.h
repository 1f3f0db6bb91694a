#pragma once
// Splitting a path into its directory part and its file name. On this system
// a path's directory part ends at its last '/'.
#include <QString>

// The text up to and including the last '/'; empty when there is none.
QString directoryPart(const QString& path);
// The text after the last '/'; the whole text when there is none.
QString fileNamePart(const QString& path);
