// The "YYYY-MM-DD HH:MM:SS" texts that dates have inside SQLite.
#include "data/core/JetDate.h"

#include <gtest/gtest.h>

using namespace sorvane::data;

TEST(JetDate, IsoTextReadsOnlyTheAgreedForms)
{
    struct Case {
        const char* text;
        bool ok;
        CivilDateTime t;
    };
    const Case cases[] = {
        {"2024-03-02 08:15:09", true, {2024, 3, 2, 8, 15, 9}},
        {"2024-03-02T08:15:09", true, {2024, 3, 2, 8, 15, 9}},
        {"2024-03-02 08:15", true, {2024, 3, 2, 8, 15, 0}},
        {"0100-01-01", true, {100, 1, 1, 0, 0, 0}},
        {"9999-12-31 23:59:59", true, {9999, 12, 31, 23, 59, 59}},
        {"2024-13-01", false, {}},
        {"2024-03-02 24:00:00", false, {}},
        {"2024-3-2", false, {}},
        {"2024-03-02 08:15:09x", false, {}},
        {"2024-03-02 8:15", false, {}},
        {"", false, {}},
        {"hello world", false, {}},
    };
    for (const Case& c : cases) {
        const auto t = fromIsoText(c.text);
        ASSERT_EQ(t.has_value(), c.ok) << c.text;
        if (!t)
            continue;
        EXPECT_EQ(toIsoText(*t).substr(0, 10), std::string(c.text).substr(0, 10)) << c.text;
        EXPECT_EQ(t->hour, c.t.hour);
        EXPECT_EQ(t->minute, c.t.minute);
        EXPECT_EQ(t->second, c.t.second);
    }
    EXPECT_EQ(toIsoText({1850, 6, 15, 18, 30, 0}), "1850-06-15 18:30:00");
    EXPECT_EQ(toIsoText(fromJetDouble(0.0)), "1899-12-30 00:00:00");
}
