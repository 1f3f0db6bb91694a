#pragma once
// Reading and writing script files byte for byte, for the tests of the
// script file format, the script commands and the query window.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace sorvane::test {

// The whole file, or "<missing>" when it cannot be opened.
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Writes exactly these bytes; a failed open or short write fails the test.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace sorvane::test
