// Plain rules of the application: version text, path splitting, tiling.
#include "app/rules/AppVersion.h"
#include "app/rules/PathText.h"
#include "app/rules/WindowTiling.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

TEST(VersionText, MajorAndMinorInDecimalWithoutLeadingZeros)
{
    struct Case {
        unsigned major, minor;
        const char* text;
    } cases[] = {{1, 4, "1.4"}, {1, 10, "1.10"}, {2, 0, "2.0"}, {0, 0, "0.0"}, {65535, 65535, "65535.65535"}};
    for (const Case& c : cases)
        EXPECT_EQ(versionText((c.major << 16) | c.minor), QString::fromLatin1(c.text)) << c.text;
}

TEST(VersionText, OurExecutableCarriesTheBuildVersion)
{
    const auto record = readFixedFileVersion(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(record.has_value());
    // The build's own version (the project's VERSION), not a literal that
    // every release would have to change.
    EXPECT_EQ(record->fileVersionMS, (unsigned(SORVANE_VERSION_MAJOR) << 16) | unsigned(SORVANE_VERSION_MINOR));
    EXPECT_EQ(record->fileVersionLS, (unsigned(SORVANE_VERSION_PATCH) << 16) | unsigned(SORVANE_VERSION_TWEAK));
    EXPECT_EQ(GetAppVersion(), QStringLiteral("%1.%2").arg(SORVANE_VERSION_MAJOR).arg(SORVANE_VERSION_MINOR));
}

TEST(VersionText, FilesWithoutTheRecordGiveZeros)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath("plain.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a program");
    }
    // A program of ours that does not link the application: ELF, no record.
    const QString foreign = sorvane::test::binDir() + QStringLiteral("/sorvane-mdbreader");
    for (const QString& path : {text, dir.filePath("missing"), foreign}) {
        if (!QFile::exists(path) && path == foreign)
            continue;
        EXPECT_FALSE(readFixedFileVersion(path).has_value()) << path.toStdString();
        EXPECT_EQ(versionTextOf(path), QStringLiteral("0.0.0.0")) << path.toStdString();
    }
}

TEST(PathText, DirectoryEndsAtTheLastSlash)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
    } cases[] = {
        {"/data/db1.mdb", "/data/", "db1.mdb"},
        {"db1.mdb", "", "db1.mdb"},
        {"无标题3", "", "无标题3"},
        {"/a/b/", "/a/b/", ""},
        {"/tmp/数据/客户.mdb", "/tmp/数据/", "客户.mdb"},
        {"C:\\data\\db1.mdb", "", "C:\\data\\db1.mdb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(directoryPart(QString::fromUtf8(c.path)), QString::fromUtf8(c.directory)) << c.path;
        EXPECT_EQ(fileNamePart(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
    }
}

TEST(WindowTiling, StripsFillTheAreaInOrder)
{
    struct Case {
        int count;
        TileMode mode;
        std::vector<QRect> rects;
    } cases[] = {
        {0, TileMode::SideBySide, {}},
        {1, TileMode::OneAboveTheOther, {QRect(0, 0, 300, 200)}},
        {2, TileMode::OneAboveTheOther, {QRect(0, 0, 300, 100), QRect(0, 100, 300, 100)}},
        {2, TileMode::SideBySide, {QRect(0, 0, 150, 200), QRect(150, 0, 150, 200)}},
        {3, TileMode::OneAboveTheOther, {QRect(0, 0, 300, 66), QRect(0, 66, 300, 66), QRect(0, 132, 300, 68)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tileRects(QSize(300, 200), c.count, c.mode), c.rects) << c.count;
}

TEST(WindowTiling, CascadeLeavesEachWindowTheAreaLessTheOffsets)
{
    struct Case {
        QSize area;
        int count;
        int step;
        std::vector<QRect> rects;
    } cases[] = {
        {{1075, 710}, 0, 24, {}},
        {{1075, 710}, 1, 24, {QRect(0, 0, 1075, 710)}},
        {{1075, 710}, 3, 24, {QRect(0, 0, 1027, 662), QRect(24, 24, 1027, 662), QRect(48, 48, 1027, 662)}},
        // Windows would get smaller than half the area: a new run begins.
        {{300, 200},
         4,
         60,
         {QRect(0, 0, 240, 140), QRect(60, 60, 240, 140), QRect(0, 0, 240, 140), QRect(60, 60, 240, 140)}},
        {{300, 200}, 2, 0, {QRect(0, 0, 300, 200), QRect(0, 0, 300, 200)}},
        // An area too small for any offset still gives every window a place.
        {{10, 10}, 2, 24, {QRect(0, 0, 10, 10), QRect(0, 0, 10, 10)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cascadeRects(c.area, c.count, c.step), c.rects) << c.count << " windows, step " << c.step;
}
