// How a result keeps its cells does not show: a column of one kind that
// turns to another far down, texts repeated many times and texts that never
// repeat read back row by row as they were added.
#include "data/resultset/ResultTable.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sorvane::data;

namespace {

struct StorageCase {
    const char* name;
    int rows;
    std::function<QVariant(int)> value;
};

void PrintTo(const StorageCase& c, std::ostream* os) { *os << c.name; }

class ResultStorage : public ::testing::TestWithParam<StorageCase> {};

TEST_P(ResultStorage, CellsReadBackAsAdded)
{
    const StorageCase& c = GetParam();
    ResultField f;
    f.fieldName = "V";
    f.def.dataType = FieldType::ftWideString;
    f.def.size = 255;
    ResultBuilder b({f});
    b.reserve(c.rows);
    for (int r = 0; r < c.rows; ++r)
        b.addRow({c.value(r)});
    const auto t = b.finish();
    ASSERT_EQ(t->rowCount(), c.rows);
    for (int r = 0; r < c.rows; ++r) {
        const QVariant v = c.value(r);
        ASSERT_EQ(t->isNull(r, 0), !v.isValid()) << "row " << r;
        ASSERT_EQ(t->editText(r, 0), v.isValid() ? v.toString() : QString()) << "row " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Result, ResultStorage,
    ::testing::Values(
        StorageCase{"OneKindThroughout", 5000, [](int r) { return QVariant(qlonglong(r)); }},
        StorageCase{"NullAtTheEnd", 5000, [](int r) { return r == 4999 ? QVariant() : QVariant(qlonglong(r)); }},
        StorageCase{"TextAfterNumbersThenNumbersAgain", 5000,
                    [](int r) { return r == 3000 ? QVariant(QStringLiteral("x")) : QVariant(qlonglong(r)); }},
        StorageCase{"AFewTextsRepeated", 20000,
                    [](int r) {
                        static const QString texts[] = {"西北", "线上", "港澳台", "", "Gift wrap"};
                        return QVariant(texts[r % 5]);
                    }},
        StorageCase{"TextsThatNeverRepeat", 20000, [](int r) { return QVariant(QStringLiteral("text %1").arg(r)); }},
        StorageCase{"RepeatedTextsAmongUniqueOnes", 20000,
                    [](int r) {
                        return r % 3 ? QVariant(QStringLiteral("unique %1").arg(r))
                                     : QVariant(QStringLiteral("same %1").arg(r % 7));
                    }},
        StorageCase{"LongTextsRepeated", 3000,
                    [](int r) { return QVariant(QString(300 + r % 3, QChar(u'a' + r % 3))); }}),
    [](const ::testing::TestParamInfo<StorageCase>& info) { return std::string(info.param.name); });

} // namespace
