#include "app/rules/PathText.h"

QString directoryPart(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString fileNamePart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }
