// Edit and display texts of each kind of value.
#include "data/resultset/ResultTable.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace sorvane::data;

namespace {

struct TextCase {
    FieldType type;
    int size;
    int precision;
    QVariant value;
    const char* edit;
    const char* display;
};

QVariant date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

const TextCase textCases[] = {
    {FieldType::ftInteger, 0, 0, QVariant(), "", ""},
    {FieldType::ftWideString, 50, 0, QString(), "", ""}, // empty text is not NULL
    {FieldType::ftWideString, 50, 0, QString("  padded  "), "  padded  ", "  padded  "},
    {FieldType::ftWideString, 50, 0, QString("tab\there"), "tab\there", "tab\there"},
    {FieldType::ftInteger, 0, 0, -2147483648LL, "-2147483648", "-2147483648"},
    {FieldType::ftBoolean, 0, 0, true, "True", "True"},
    {FieldType::ftBoolean, 0, 0, 0, "False", "False"},
    {FieldType::ftFloat, 0, 15, 1.7976931348623157e308, "1.7976931348623157E+308", "1.79769313486232E+308"},
    {FieldType::ftFloat, 0, 15, -1.7976931348623157e308, "-1.7976931348623157E+308", "-1.79769313486232E+308"},
    {FieldType::ftFloat, 0, 15, 4.9e-324, "5E-324", "4.94065645841247E-324"},
    {FieldType::ftFloat, 0, 15, 3.14159, "3.14159", "3.14159"},
    {FieldType::ftFloat, 0, 15, 1e-10, "1E-10", "1E-10"},
    {FieldType::ftFloat, 0, 15, 1e15, "1E+15", "1E+15"},
    {FieldType::ftFloat, 0, 15, 123456789012345.0, "123456789012345", "123456789012345"},
    {FieldType::ftFloat, 0, 15, 0.1 + 0.2, "0.30000000000000004", "0.3"},
    {FieldType::ftFloat, 0, 15, -0.5, "-0.5", "-0.5"},
    {FieldType::ftFloat, 0, 15, 0.0, "0", "0"},
    {FieldType::ftFloat, 0, 7, double(3.14f), "3.14", "3.14"},
    {FieldType::ftFloat, 0, 7, double(0.05f), "0.05", "0.05"},
    {FieldType::ftFloat, 0, 7, double(-3.4028235e38f), "-3.4028235E+38", "-3.402823E+38"},
    {FieldType::ftBCD, 4, 19, 88.8888, "88.8888", "88.89"},
    {FieldType::ftBCD, 4, 19, 199.0, "199.0000", "199.00"},
    {FieldType::ftBCD, 4, 19, -0.0001, "-0.0001", "0.00"},
    {FieldType::ftBCD, 4, 19, 970631118.5600001, "970631118.5600", "970631118.56"},
    {FieldType::ftBCD, 4, 19, 0.00005, "0.0001", "0.00"}, // just above the half: rounds up
    {FieldType::ftBCD, 4, 19, -12345.67891, "-12345.6789", "-12345.68"},
    {FieldType::ftBCD, 4, 19, 922337203685477.5807, "922337203685477.6250", "922337203685477.62"},
    {FieldType::ftBCD, 4, 19, 1e20, "100000000000000000000.0000", "100000000000000000000.00"},
    {FieldType::ftDateTime, 0, 0, date(2024, 3, 2, 8, 15), "2024/3/2 8:15:00", "2024/3/2 8:15:00"},
    {FieldType::ftDateTime, 0, 0, date(2024, 3, 1), "2024/3/1", "2024/3/1"},
    {FieldType::ftDateTime, 0, 0, date(100, 1, 1), "0100/1/1", "0100/1/1"},
    {FieldType::ftDateTime, 0, 0, date(1850, 6, 15, 18, 30), "1850/6/15 18:30:00", "1850/6/15 18:30:00"},
    {FieldType::ftVarBytes, 16, 0, QByteArray("\x00\x01\xff", 3), "0001FF", "(二进制数据)"},
    {FieldType::ftBlob, 0, 0, QByteArray(), "", "(二进制数据)"},
};

} // namespace

TEST(ValueText, EditAndDisplayTextsFollowTheFieldType)
{
    for (const TextCase& c : textCases) {
        ResultField f;
        f.fieldName = "V";
        f.def.dataType = c.type;
        f.def.size = c.size;
        f.def.precision = c.precision;
        ResultBuilder b({f});
        // ftBCD with precision 19 stands for Currency here.
        if (c.type == FieldType::ftBCD)
            b.setStyle(0, ValueStyle::Currency);
        b.addRow({c.value});
        auto t = b.finish();
        const std::string what = c.value.toString().toStdString();
        EXPECT_EQ(t->editText(0, 0).toStdString(), c.edit) << fieldTypeName(c.type).toStdString() << " " << what;
        EXPECT_EQ(t->displayText(0, 0).toStdString(), c.display) << fieldTypeName(c.type).toStdString() << " " << what;
        EXPECT_EQ(t->isNull(0, 0), !c.value.isValid());
    }
}

TEST(ValueText, CanonicalTextOfADateIsIsoTextTheRestAsEdited)
{
    ResultField d, n;
    d.fieldName = "D";
    d.def.dataType = FieldType::ftDateTime;
    n.fieldName = "N";
    n.def.dataType = FieldType::ftFloat;
    ResultBuilder b({d, n});
    b.addRow({QVariant(QDateTime(QDate(2011, 7, 1), QTime(13, 5), QTimeZone::utc())), QVariant(0.1)});
    b.addRow({QVariant(QDateTime(QDate(2011, 7, 1), QTime(0, 0), QTimeZone::utc())), QVariant(2.5)});
    auto t = b.finish();
    EXPECT_EQ(t->editText(0, 0), "2011/7/1 13:05:00");
    EXPECT_EQ(t->canonicalText(0, 0), "2011-07-01 13:05:00");
    EXPECT_EQ(t->editText(1, 0), "2011/7/1");
    EXPECT_EQ(t->canonicalText(1, 0), "2011-07-01 00:00:00");
    EXPECT_EQ(t->canonicalText(0, 1), t->editText(0, 1));
}

TEST(ValueText, EditTextOfADoubleReadsBackExactly)
{
    const double values[] = {1.7976931348623157e308, 2.718281828459045, 1e-10, 4.9e-324, 0.1, 123456.789e-20};
    for (double v : values) {
        ResultField f;
        f.fieldName = "D";
        f.def.dataType = FieldType::ftFloat;
        ResultBuilder b({f});
        b.addRow({v});
        const QString text = b.finish()->editText(0, 0);
        bool ok = false;
        const double back = text.toDouble(&ok);
        ASSERT_TRUE(ok) << text.toStdString();
        EXPECT_TRUE(std::isfinite(back));
        EXPECT_EQ(back, v) << text.toStdString();
    }
}

TEST(ValueText, ValuesKeepTheirKinds)
{
    ResultField a, b, c;
    a.fieldName = "B";
    a.def.dataType = FieldType::ftBoolean;
    b.fieldName = "T";
    b.def.dataType = FieldType::ftWideString;
    c.fieldName = "D";
    c.def.dataType = FieldType::ftDateTime;
    ResultBuilder rb({a, b, c});
    rb.addRow({-1, QString("𠮷野家"), date(9999, 12, 31, 23, 59, 59)});
    auto t = rb.finish();
    EXPECT_EQ(t->value(0, 0), QVariant(true));
    EXPECT_EQ(t->value(0, 1).toString(), QString("𠮷野家"));
    EXPECT_EQ(t->value(0, 2).toDateTime(), date(9999, 12, 31, 23, 59, 59).toDateTime());
}

TEST(ResultOrder, TitleSortsFollowTheFilesTextOrder)
{
    ResultField f;
    f.fieldName = "名称";
    f.def.dataType = FieldType::ftWideString;
    const auto ranked = [&f](sorvane::data::SortOrder order) {
        ResultBuilder b({f});
        b.setTextOrder(order);
        for (const char* s : {"张", "阿", "Bräcke", "北京", "brandenburg"})
            b.addRow({QVariant(QString::fromUtf8(s))});
        auto t = b.finish();
        const std::vector<std::int32_t> r = t->ranks(0);
        return QStringLiteral("%1 %2 %3 %4 %5").arg(r[0]).arg(r[1]).arg(r[2]).arg(r[3]).arg(r[4]).toStdString();
    };
    // General: Latin first (Bräcke before brandenburg), then Chinese by code
    // point (北 U+5317, 张 U+5F20, 阿 U+963F). Chinese PRC: Chinese first, by
    // pinyin (a, bei, zhang), then Latin.
    EXPECT_EQ(ranked(sorvane::data::SortOrder::General), "3 4 0 2 1");
    EXPECT_EQ(ranked(sorvane::data::SortOrder::ChinesePinyin), "2 0 3 1 4");
}

// Currency as ten-thousandths and Decimal as exact text: every digit to
// edit and copy, two decimals (Currency) or the scale (Numeric) shown, halves
// shown away from zero; sorted by value.
TEST(ValueText, ExactNumbersKeepEveryDigit)
{
    ResultField cur, dec;
    cur.fieldName = "C";
    cur.def.dataType = FieldType::ftBCD;
    cur.def.size = 4;
    cur.def.precision = 19;
    dec.fieldName = "D";
    dec.def.dataType = FieldType::ftBCD;
    dec.def.size = 4;
    dec.def.precision = 18;
    ResultBuilder b({cur, dec});
    b.setStyle(0, ValueStyle::Currency);
    b.setStyle(1, ValueStyle::Decimal);
    const struct {
        std::int64_t units;
        const char* decimal;
        const char *edit, *display, *decimalEdit;
    } rows[] = {
        {std::numeric_limits<std::int64_t>::max(), "99999999999999.9999", "922337203685477.5807", "922337203685477.58",
         "99999999999999.9999"},
        {std::numeric_limits<std::int64_t>::min(), "-99999999999999.9999", "-922337203685477.5808",
         "-922337203685477.58", "-99999999999999.9999"},
        {50, "0.5", "0.0050", "0.01", "0.5000"},
        {-150, "-12", "-0.0150", "-0.02", "-12.0000"},
        {-49, "0", "-0.0049", "0.00", "0.0000"},
    };
    for (const auto& r : rows) {
        b.appendCurrency(0, r.units);
        b.appendDecimal(1, r.decimal);
        b.endRow();
    }
    const auto t = b.finish();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t->editText(i, 0).toStdString(), rows[i].edit);
        EXPECT_EQ(t->canonicalText(i, 0).toStdString(), rows[i].edit);
        EXPECT_EQ(t->displayText(i, 0).toStdString(), rows[i].display);
        EXPECT_EQ(t->editText(i, 1).toStdString(), rows[i].decimalEdit);
        EXPECT_EQ(t->displayText(i, 1).toStdString(), rows[i].decimalEdit);
    }
    EXPECT_GT(t->compare(0, 2, 0), 0);
    EXPECT_LT(t->compare(1, 4, 0), 0);
    EXPECT_LT(t->compare(3, 4, 1), 0);
    EXPECT_EQ(t->ranks(1), (std::vector<std::int32_t>{4, 0, 3, 1, 2}));
    EXPECT_EQ(t->value(2, 0).toDouble(), 0.005);
    const DigitShapes shapes{true, [] {
                                 std::array<bool, 128> plain{};
                                 for (const char* p = "0123456789-."; *p; ++p)
                                     plain[std::size_t(*p)] = true;
                                 return plain;
                             }()};
    std::vector<std::string> texts = t->distinctEditTexts(0, shapes);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"-0.0000", "-000000000000000.0000", "0.0000", "000000000000000.0000"}));
}
