// The distinct edit texts of a column, as the column widths measure them:
// the same set, shapes folded, as folding every row's edit text gives.
#include "data/resultset/ResultTable.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

using namespace sorvane::data;

namespace {

DigitShapes shapesOf(const char* plain)
{
    DigitShapes s;
    s.on = true;
    for (const char* p = plain; *p; ++p)
        s.plain[static_cast<unsigned char>(*p)] = true;
    return s;
}

// What distinctEditTexts must give, worked out row by row from editText.
std::set<std::string> expected(const ResultTable& t, int column, const DigitShapes& shapes)
{
    std::set<std::string> out;
    for (int r = 0; r < t.rowCount(); ++r) {
        if (t.isNull(r, column))
            continue;
        std::string s = t.editText(r, column).toStdString();
        bool all = shapes.on, digit = false;
        for (char c : s) {
            const auto u = static_cast<unsigned char>(c);
            all = all && u < 128 && shapes.plain[u];
            digit = digit || (c >= '1' && c <= '9');
        }
        if (all && digit)
            for (char& c : s)
                if (c >= '1' && c <= '9')
                    c = '0';
        out.insert(s);
    }
    return out;
}

QVariant date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

struct ColumnCase {
    const char* name;
    FieldType type;
    int size;
    ValueStyle style;
    std::vector<QVariant> values;
};

std::vector<ColumnCase> columnCases()
{
    std::mt19937_64 rng(7);
    std::vector<QVariant> ints, money, dates, doubles;
    for (int i = 0; i < 3000; ++i) {
        const auto bits = rng();
        ints.push_back(qlonglong(bits >> (bits % 64)) * (i % 3 == 0 ? -1 : 1));
        money.push_back(double(qint64(rng() % 2000000000) - 1000000000) / 100.0);
        dates.push_back(date(1000 + int(rng() % 9000), 1 + int(rng() % 12), 1 + int(rng() % 28), int(rng() % 24),
                             int(rng() % 60), int(rng() % 60)));
        doubles.push_back(double(rng() % 100000) / 7.0);
    }
    for (QVariant v : {QVariant(0LL), QVariant(std::numeric_limits<qlonglong>::min()),
                       QVariant(std::numeric_limits<qlonglong>::max()), QVariant(9LL), QVariant(10LL), QVariant()})
        ints.push_back(v);
    for (double v : {0.0, -0.00001, -0.5, 0.00005, 88.8888, 1e20, -1e20, 922337203685477.5807,
                     std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        money.push_back(v);
    for (QVariant v : {date(2024, 3, 1), date(2024, 12, 31), date(100, 1, 1), date(999, 12, 31, 23, 59, 59),
                       date(2024, 1, 1, 0, 0, 1), QVariant()})
        dates.push_back(v);
    return {
        {"Integers", FieldType::ftInteger, 0, ValueStyle::Auto, ints},
        {"Currency", FieldType::ftBCD, 4, ValueStyle::Currency, money},
        {"DecimalOfScale2", FieldType::ftBCD, 2, ValueStyle::Decimal, money},
        {"Dates", FieldType::ftDateTime, 0, ValueStyle::Auto, dates},
        {"Doubles", FieldType::ftFloat, 0, ValueStyle::Auto, doubles},
        {"Booleans", FieldType::ftBoolean, 0, ValueStyle::Auto, {true, false, true, QVariant()}},
        {"Texts",
         FieldType::ftWideString,
         50,
         ValueStyle::Auto,
         {QString("a"), QString(""), QString("a"), QString("123"), QString("456"), QString("1-2"), QString("客户"),
          QString(" 7 "), QVariant(), QString("")}},
        {"Binary", FieldType::ftVarBytes, 8, ValueStyle::Auto, {QByteArray("\x01\x02", 2), QByteArray("\x09", 1)}},
    };
}

TEST(DistinctEditTexts, AreTheFoldedEditTextsOfTheRows)
{
    const std::pair<const char*, DigitShapes> shapeCases[] = {
        {"off", DigitShapes{}},
        {"digits, blank and date signs", shapesOf("0123456789 -/:.")},
        {"no minus sign", shapesOf("0123456789 /:.")},
        {"no full stop or colon", shapesOf("0123456789 -/")},
    };
    for (const ColumnCase& c : columnCases()) {
        ResultField f;
        f.fieldName = "V";
        f.def.dataType = c.type;
        f.def.size = c.size;
        ResultBuilder b({f});
        if (c.style != ValueStyle::Auto)
            b.setStyle(0, c.style);
        for (const QVariant& v : c.values)
            b.addRow({v});
        const auto t = b.finish();
        for (const auto& [name, shapes] : shapeCases) {
            const std::vector<std::string> got = t->distinctEditTexts(0, shapes);
            const std::set<std::string> once(got.begin(), got.end());
            EXPECT_EQ(once.size(), got.size()) << c.name << ", " << name << ": a text given twice";
            EXPECT_EQ(once, expected(*t, 0, shapes)) << c.name << ", " << name;
        }
    }
}

} // namespace
