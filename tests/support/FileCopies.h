#pragma once
// What the tests that write a database share: a writable copy of a fixture
// in a temporary folder of its own, the digest that shows a refused change
// left the file's bytes as they were, and the other readers (mdb-export,
// mdb-schema, node) run under the C locale.
#include "support/ExternalTools.h"
#include "support/Fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace sorvane::test {

// A copy of fixture `name` as `as` in a temporary folder, with the mode given.
struct FixtureCopy {
    QTemporaryDir dir;
    QString path;
    explicit FixtureCopy(const QString& name, const QString& as = QStringLiteral("copy.mdb"), mode_t mode = 0644)
    {
        path = dir.filePath(as);
        EXPECT_TRUE(QFile::copy(fixture(name), path)) << name.toStdString();
        ::chmod(QFile::encodeName(path).constData(), mode);
    }
    // What the folder holds now, hidden files included (a left-over copy of a writer shows).
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

inline QByteArray digest(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// An external program's standard output. With exitCode its exit code goes
// there; without, anything but 0 fails the test.
inline QString runTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(externalToolEnvironment());
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitCode();
    else
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace sorvane::test
