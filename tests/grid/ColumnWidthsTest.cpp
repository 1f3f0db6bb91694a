// The measuring of the automatic widths: the widest trimmed text as Qt
// measures each text on its own, also where digits and letters kern.
#include "GridTestSupport.h"

#include "grid/ColumnWidths.h"
#include "grid/GridRules.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::grid;
using namespace sorvane::grid::test;

namespace {

QFont gridFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(12);
    return f;
}

TEST(ColumnWidths, WidestIsTheLargestSingleMeasurement)
{
    const QStringList kinds[] = {
        {"1T1T1T", "0T0T0T", "7Y7Y7Y", "T1T1T1", "1111-11", "F0F0F0"},         // kerned digit pairs
        {"2024-03-01 00:00:00", "1999-12-31 12:00:00", "2023-07-04 17:45:30"}, // dates
        {"1", "22", "333", "  4444  ", "\t55555\r\n"},                         // numbers, trimmed
        {"蓝牙耳机 型号01", "Java 编程 型号05", "香水 型号10"},                // mixed scripts
        {"", "   ", "\r\n"},                                                   // nothing to measure
    };
    const QFontMetrics fm(gridFont());
    for (const QStringList& kind : kinds) {
        std::vector<QStringList> rows;
        int expected = 0;
        for (int i = 0; i < 40000; ++i) { // enough rows for several threads
            const QString& text = kind[i % kind.size()];
            rows.push_back({text});
            expected = std::max(expected, fm.horizontalAdvance(trimControls(text).toString()));
        }
        data::DataSet ds;
        ds.openResult(textResult({"T"}, rows));
        EXPECT_EQ(widestEditText(ds, 0, gridFont()), expected) << kind.join('|').toStdString();
    }
}

} // namespace

namespace {

TEST(ColumnWidths, AHugeCellIsMeasuredByItsFirstCharacters)
{
    // Ten million characters: measured whole, this took minutes.
    const QString huge = QStringLiteral("宽") + QString(10'000'000, QLatin1Char('m'));
    const QFontMetrics fm(gridFont());
    data::DataSet ds;
    ds.openResult(textResult({"Memo"}, {{huge}, {QStringLiteral("short")}}));
    EXPECT_EQ(widestEditText(ds, 0, gridFont()), fm.horizontalAdvance(huge.left(kMeasuredChars)));
    // A cut never falls between the two halves of a character.
    const QString pairs = QString(kMeasuredChars - 1, QLatin1Char('a')) + QString::fromUtf8("𠮷𠮷");
    EXPECT_EQ(measuredPart(pairs).size(), kMeasuredChars - 1);
    EXPECT_EQ(measuredPart(QStringLiteral("abc")), QStringLiteral("abc"));
}

} // namespace
