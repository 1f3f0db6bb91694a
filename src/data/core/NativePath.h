#pragma once
// File names as the system stores them (bytes) and as the program holds them
// (QString), without loss. A Linux file name need not be valid UTF-8; Qt's own
// conversion turns every byte that is not into U+FFFD, after which the name
// no longer opens. Here each such byte b becomes the lone surrogate
// U+DC00 + b on the way in and b again on the way out, so any name read from
// the system (a command line, a directory) opens again.
#include <QByteArray>
#include <QString>

namespace sorvane::data {

QString pathFromNative(const QByteArray& bytes);
QByteArray nativePath(const QString& path);

} // namespace sorvane::data
