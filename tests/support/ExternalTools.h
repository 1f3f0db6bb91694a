#pragma once
// The other readers the tests compare with (mdbtools, node) print numbers in
// the form of the locale they run under; they always run under C.UTF-8, so the
// suite can run under any locale while what it compares stays fixed.
#include <QProcessEnvironment>

namespace sorvane::test {

inline QProcessEnvironment externalToolEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return env;
}

} // namespace sorvane::test
