#include "support/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace sorvane::test {

QString fixture(const QString& relative)
{
    QString root = qEnvironmentVariable("SORVANE_FIXTURES");
    if (root.isEmpty())
        root = QDir(QStringLiteral(SORVANE_SOURCE_DIR "/../shared/fixtures")).absolutePath();
    const QString path = QDir(root).absoluteFilePath(relative);
    // EXPECT records the failure without stopping, so the caller still gets the path.
    EXPECT_TRUE(QFileInfo::exists(path)) << "missing fixture " << path.toStdString();
    return path;
}

QString binDir()
{
    const QString env = qEnvironmentVariable("SORVANE_READER_DIR");
    return env.isEmpty() ? QStringLiteral(SORVANE_BIN_DIR) : env;
}

QString sourcePath(const QString& relative)
{
    return QDir(QStringLiteral(SORVANE_SOURCE_DIR)).absoluteFilePath(relative);
}

} // namespace sorvane::test
