// The completion rules on their own: word, matching, list position and the
// replaced line.
#include "app/rules/Completion.h"

#include <gtest/gtest.h>

using namespace sorvane::completion;

namespace {

// Feeds every character of `typed` (code points, so a surrogate pair arrives
// as one character) through the word rule, starting from `start`.
QString typeInto(QString word, const QString& typed)
{
    for (const char32_t cp : typed.toUcs4())
        word = nextWord(word, QString::fromUcs4(&cp, 1));
    return word;
}

struct WordCase {
    const char* name;
    QString start;
    QString typed;
    QString expected;
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class WordRule : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordRule, FollowsTypedCharacters)
{
    const WordCase& c = GetParam();
    EXPECT_EQ(typeInto(c.start, c.typed), c.expected);
}

const QString esc{QChar(Escape)};
const QString cr{QChar(CarriageReturn)};
const QString bs{QChar(Backspace)};
const QString nonBmp = QString::fromUcs4(U"\U00020000", 1);

INSTANTIATE_TEST_SUITE_P(
    Completion, WordRule,
    ::testing::Values(
        WordCase{"UpperCased", "", "sel", "SEL"}, WordCase{"BlankStartsNewWord", "", "select id from cu", "CU"},
        WordCase{"FullStopStartsNewWord", "", "orders.na", "NA"},
        WordCase{"OtherPunctuationJoins", "", "count(na", "COUNT(NA"},
        WordCase{"PunctuationKept", "", "a,b='x'", "A,B='X'"}, WordCase{"BackspaceDropsLast", "", "sel" + bs, "SE"},
        WordCase{"BackspaceOnEmptyStaysEmpty", "", bs + bs, ""}, WordCase{"EscapeEmpties", "AB", esc, ""},
        WordCase{"CarriageReturnEmpties", "AB", cr, ""}, WordCase{"ControlCharacterTrimmedAtOnce", "AB", "\tc", "ABC"},
        WordCase{"EmptyWordAfterBlankThenLetter", "", " x", "X"}, WordCase{"ContinuesOldWord", "SE", "l", "SEL"},
        WordCase{"ChineseCharacterIsOneCharacter", "", QString::fromUtf8("客户"), QString::fromUtf8("客户")},
        WordCase{"BackspaceDropsWholeChineseCharacter", "", QString::fromUtf8("客户") + bs, QString::fromUtf8("客")},
        WordCase{"BackspaceDropsWholeSurrogatePair", "", "a" + nonBmp + bs, "A"},
        WordCase{"SurrogatePairAppendedWhole", "", nonBmp + "b", nonBmp + "B"}),
    [](const ::testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

struct MatchCase {
    const char* name;
    QString word;
    QStringList expected;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class MatchRule : public ::testing::TestWithParam<MatchCase> {};

// A vocabulary shaped like a loaded database's: sorted, a keyword that is
// also a table name listed twice.
const QStringList vocabulary{"CU", "CUSTOMERS", "cust", "DATA", "DATA", "DATE", "NAME", "NATURAL", "SELECT", "SET"};

TEST_P(MatchRule, OffersPrefixMatchesInVocabularyOrder)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(matches(vocabulary, c.word), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Completion, MatchRule,
                         ::testing::Values(MatchCase{"EqualEntryMatches", "CU", {"CU", "CUSTOMERS"}},
                                           MatchCase{"CaseSensitive", "cu", {"cust"}},
                                           MatchCase{"DuplicatesKept", "DATA", {"DATA", "DATA"}},
                                           MatchCase{"WholeVocabularySearched", "NA", {"NAME", "NATURAL"}},
                                           MatchCase{"SingleLetter", "S", {"SELECT", "SET"}},
                                           MatchCase{"NoMatch", "COUNT(NA", {}},
                                           MatchCase{"EmptyWordOffersNothing", "", {}}),
                         [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// The list finds its entries faster: by the entries' first units, and by
// narrowing the matches of the word before. Both give what matches() gives,
// also for an empty entry and characters beyond one unit.
TEST(CompletionMatchPositions, FirstUnitsAndNarrowingAgreeWithMatches)
{
    const QStringList words{"", "A", "AB", "ABC", "B", "客户", "客户表", QStringLiteral("\U0001F600X"), "ABD", "A"};
    const std::vector<char16_t> first = firstUnits(words);
    ASSERT_EQ(first.size(), std::size_t(words.size()));
    for (const QString& word :
         {QString("A"), QString("AB"), QString("ABC"), QString("ABCD"), QString("B"), QString("客"), QString("客户表"),
          QStringLiteral("\U0001F600"), QString("Z"), QString()}) {
        SCOPED_TRACE(word.toStdString());
        const QStringList expected = matches(words, word);
        const std::vector<qsizetype> plain = matchPositions(words, word);
        EXPECT_EQ(matchPositions(words, word, &first), plain);
        QStringList found;
        for (qsizetype i : plain)
            found << words[i];
        EXPECT_EQ(found, expected);
        // Narrowed from the matches of each shorter beginning of the word.
        for (qsizetype n = 1; n < word.size(); ++n) {
            std::vector<qsizetype> narrowed = matchPositions(words, word.left(n), &first);
            narrowMatches(words, word, narrowed);
            EXPECT_EQ(narrowed, plain) << "from " << n << " units";
        }
    }
}

TEST(CompletionPosition, SevenPixelsPerColumnTwelvePerLine)
{
    struct Case {
        int column, line;
        QPoint expected;
    };
    const Case cases[] = {
        {0, 0, {10, 20}},
        {1, 0, {17, 20}},
        {2, 0, {24, 20}},
        {12, 3, {94, 56}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listPosition(c.column, c.line), c.expected) << c.column << "," << c.line;
}

struct ReplaceCase {
    const char* name;
    QString line;
    QString word;
    QString entry;
    QString expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceRule : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceRule, EntryReplacesLineEnd)
{
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(replacedLine(c.line, c.word, c.entry), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Completion, ReplaceRule,
    ::testing::Values(ReplaceCase{"WholeWordLine", "sel", "SEL", "SELECT", "SELECT"},
                      ReplaceCase{"EndOfLine", "select id from cu", "CU", "CUSTOMERS", "select id from CUSTOMERS"},
                      ReplaceCase{"CaretInsideLineStillReplacesEnd", "SELECT na FROM T", "NA", "NAME",
                                  "SELECT na FROMNAME"},
                      ReplaceCase{"WordLongerThanLine", "ab", "LONGWORD", "ENTRY", "ENTRY"},
                      ReplaceCase{"EmptyLine", "", "X", "EXISTS", "EXISTS"},
                      ReplaceCase{"ChineseCountsAsCharacters", QString::fromUtf8("选择客户"), QString::fromUtf8("客户"),
                                  QString::fromUtf8("客户表"), QString::fromUtf8("选择客户表")},
                      ReplaceCase{"SurrogatePairNotSplit", "x" + nonBmp + "ab", "AB", "ABC", "x" + nonBmp + "ABC"}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

TEST(CompletionCharacters, CountsCodePoints)
{
    EXPECT_EQ(characterCount(u"abc"), 3);
    EXPECT_EQ(characterCount(QString::fromUtf8("客户")), 2);
    EXPECT_EQ(characterCount(nonBmp + "a"), 2);
}

} // namespace
