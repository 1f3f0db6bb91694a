// The measuring of the automatic widths: the widest trimmed text as Qt
// measures each text on its own, also where digits and letters kern.
#include "GridTestSupport.h"

#include "grid/ColumnWidths.h"
#include "grid/GridRules.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QTimeZone>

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
        {"1T1T1T", "0T0T0T", "7Y7Y7Y", "T1T1T1", "1111-11", "F0F0F0"},                     // kerned digit pairs
        {"2024-03-01 00:00:00", "1999-12-31 12:00:00", "2023-07-04 17:45:30"},             // dates
        {"1", "22", "333", "  4444  ", "\t55555\r\n"},                                     // numbers, trimmed
        {"蓝牙耳机 型号01", "Java 编程 型号05", "香水 型号10"},                            // mixed scripts
        {"请于2024-12-30前送达，电话 13868939426", "请于2023-1-7前送达，电话 13800000000", // digits beside
         "单号：Ｎｏ.7７１", "1é1è9à", "x1\u0301y2\u0308", "价格 ¥1,234.50 元", "𠮷1𠮷2"}, // other scripts
        {"", "   ", "\r\n"},                                                               // nothing to measure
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

// Numbers and dates are measured by their shapes; the widths are still those
// of the widest single text, for every column at once, and again when the
// widths come from what was measured before.
TEST(ColumnWidths, NumbersAndDatesMeasureAsTheirWidestText)
{
    using data::FieldType;
    std::vector<data::ResultField> fields(4);
    const FieldType types[] = {FieldType::ftInteger, FieldType::ftBCD, FieldType::ftDateTime, FieldType::ftFloat};
    for (int i = 0; i < 4; ++i) {
        fields[i].fieldName = QStringLiteral("C%1").arg(i);
        fields[i].def.dataType = types[i];
        fields[i].def.size = types[i] == FieldType::ftBCD ? 4 : 0;
    }
    data::ResultBuilder b(fields);
    b.setStyle(1, data::ValueStyle::Currency);
    for (int i = 0; i < 30000; ++i) {
        const qint64 n = (qint64(i) * 7919) % 100003 - (i % 5 == 0 ? 50000 : 0);
        b.addRow({QVariant(n * (i % 7 == 0 ? 1111 : 1)), QVariant(double(n) / 100.0),
                  QVariant(QDateTime(QDate(1990 + i % 30, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60, i % 59),
                                     QTimeZone::utc())),
                  QVariant(double(n) / 3.0)});
    }
    data::DataSet ds;
    ds.openResult(b.finish());
    const QFontMetrics fm(gridFont());
    std::vector<int> expected(4, 0);
    for (int r = 0; r < ds.recordCount(); ++r)
        for (int c = 0; c < 4; ++c)
            expected[c] = std::max(expected[c], fm.horizontalAdvance(trimControls(ds.editText(r, c)).toString()));
    EXPECT_EQ(widestEditTexts(ds, {0, 1, 2, 3}, gridFont()), expected);
    EXPECT_EQ(widestEditTexts(ds, {3, 2, 1, 0}, gridFont()), std::vector<int>(expected.rbegin(), expected.rend()));
}

// Remarks of Chinese text and numbers come in as many texts as rows; they are
// measured by their shapes too, and still give the widest single text.
TEST(ColumnWidths, RemarksWithNumbersMeasureAsTheirWidestText)
{
    const char* const forms[] = {"备注：请于2024-%1-%2前送达，联系电话 138%3", "型号%1 第%2批，¥%3 元",
                                 "Ｎｏ.%1－%2　%3号", "%1é%2 %3"};
    std::vector<QStringList> rows;
    for (int i = 0; i < 30000; ++i) {
        QStringList row;
        for (const char* form : forms)
            row << QString::fromUtf8(form).arg(1 + i % 12).arg(1 + (i * 7) % 28).arg(qint64(i) * 7919 % 100000007);
        rows.push_back(row);
    }
    data::DataSet ds;
    ds.openResult(textResult({"A", "B", "C", "D"}, rows));
    const QFontMetrics fm(gridFont());
    std::vector<int> expected(4, 0);
    for (const QStringList& row : rows)
        for (int c = 0; c < 4; ++c)
            expected[c] = std::max(expected[c], fm.horizontalAdvance(row[c]));
    EXPECT_EQ(widestEditTexts(ds, {0, 1, 2, 3}, gridFont()), expected);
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
