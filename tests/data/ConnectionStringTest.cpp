// Connection strings: quoted values keep ';' and '=' to themselves.
#include "data/ConnectionString.h"
#include "data/Connection.h"
#include "data/DataError.h"

#include <gtest/gtest.h>

using namespace sorvane::data;

namespace {

struct Case {
    const char* text;
    const char* source;
    const char* password;
};

const Case cases[] = {
    {"Provider=Microsoft.Jet.OLEDB.4.0;Password=;Data Source=C:\\db\\a.mdb;Persist Security Info=True", "C:\\db\\a.mdb",
     ""},
    {"Provider=x;Password=\"\";Data Source=\"/tmp/a;Password=evil.mdb\";Persist Security Info=True",
     "/tmp/a;Password=evil.mdb", ""},
    {"Password=\"p;w=\"\"d\"\"\";Data Source=\"x.mdb\"", "x.mdb", "p;w=\"d\""},
    {" data source = spaced.mdb ; password = pw ", "spaced.mdb", "pw"},
    {"Data Source='single;quoted.mdb'", "single;quoted.mdb", ""},
    {";;Data Source=a.mdb;;", "a.mdb", ""},
};

} // namespace

// A password placed inside a quoted path must stay part of the path and leave the real password
// empty.
TEST(ConnectionString, QuotedValuesCannotSetOtherAttributes)
{
    for (const Case& c : cases) {
        const auto attrs = parseConnectionString(QString::fromUtf8(c.text));
        EXPECT_EQ(connectionAttribute(attrs, "Data Source").toStdString(), c.source) << c.text;
        EXPECT_EQ(connectionAttribute(attrs, "Password").toStdString(), c.password) << c.text;
    }
}

TEST(ConnectionString, QuoteValueRoundTrips)
{
    const QString values[] = {"", "plain", "a;b=c", "say \"hi\"", "/数据/客户 资料.mdb", "\"\""};
    for (const QString& v : values) {
        // The same value goes into two attributes, so a semicolon or quote that escaped from the
        // first would change the count or the second value.
        const QString text = "Password=" + Connection::quoteValue(v) + ";Data Source=" + Connection::quoteValue(v);
        const auto attrs = parseConnectionString(text);
        // Fatal, because the next lines index both entries.
        ASSERT_EQ(attrs.size(), 2u) << text.toStdString();
        EXPECT_EQ(attrs[0].value, v);
        EXPECT_EQ(attrs[1].value, v);
    }
    EXPECT_EQ(Connection::quoteValue("a\"b"), "\"a\"\"b\"");
}

TEST(ConnectionString, MalformedTextIsRefused)
{
    // A quote that is not closed, text after a closing quote, and a word without an equals sign.
    const char* bad[] = {"Data Source=\"unterminated", "Data Source=\"a.mdb\"junk", "JustAWord"};
    for (const char* text : bad)
        EXPECT_THROW(parseConnectionString(text), DataError) << text;
}
