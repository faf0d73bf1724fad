/*
 * Runs CVScaner over short texts in its two modes and compares the tokens with expected lists.
 * Code mode, through NextCode, reads a string expression: it skips blanks and unwraps literals and
 * CStr terms. Text mode, through NextText, keeps the blanks, and StoreToken then files each token
 * under a new kind. Malformed code is expected to throw CVException.
 */
#include "base/scripteditor/vscanner.h"

#include <gtest/gtest.h>

namespace {

struct Tok {
    int kind;
    QString text;
    bool operator==(const Tok&) const = default;
};

// Found by the test library through the namespace of Tok, so a failed comparison prints as
// kind:text.
void PrintTo(const Tok& t, std::ostream* os)
{
    *os << t.kind << ":" << t.text.toStdString();
}

std::vector<Tok> CodeTokens(const QString& text)
{
    CVScaner s(text);
    std::vector<Tok> out;
    while (s.NextCode())
        out.push_back({s.Kind(), s.Text()});
    return out;
}

std::vector<int> TextKinds(const QString& text)
{
    CVScaner s(text);
    std::vector<int> out;
    while (s.NextText())
        out.push_back(s.Kind());
    return out;
}

} // namespace

TEST(VScanerTest, CodeModeReadsAnExpressionOverTwoLines)
{
    // CStr(x) arrives as one token of kind 5 holding only the x, and \r\n as a single line break.
    const auto toks = CodeTokens(QStringLiteral("\"Total: \" & CStr(x) & vbLf & _\r\n   \"end\""));
    const std::vector<Tok> want = {{2, "Total: "}, {4, "&"}, {5, "x"},    {4, "&"},  {7, "vbLf"},
                                   {4, "&"},       {6, "_"}, {1, "\r\n"}, {2, "end"}};
    EXPECT_EQ(toks, want);
    CVScaner s(QStringLiteral("a = VBLF"));
    while (s.NextCode()) {
    }
    EXPECT_TRUE(s.LineFeedSeen());
}

TEST(VScanerTest, CStrTermsEndAtTheFirstParenthesisOutsideQuotes)
{
    // Parentheses are not counted. The quoted one is skipped and the next one ends the term, so
    // the last comes out as a separate token of kind 4.
    EXPECT_EQ(CodeTokens(QStringLiteral("CStr(f(\")\")) & \"a\"")),
              (std::vector<Tok>{{5, "f(\")\""}, {4, ")"}, {4, "&"}, {2, "a"}}));
    // Blanks may stand before the parenthesis, and a term that is never closed runs to the end of
    // the text.
    EXPECT_EQ(CodeTokens(QStringLiteral("cstr  (a + b")), (std::vector<Tok>{{5, "a + b"}}));
    EXPECT_THROW(CodeTokens(QStringLiteral("CStr x")), CVException);
}

TEST(VScanerTest, DoubledQuotesAreOneQuoteInALiteral)
{
    EXPECT_EQ(CodeTokens(QStringLiteral("\"say \"\"hi\"\"\" & \"\"")),
              (std::vector<Tok>{{2, "say \"hi\""}, {4, "&"}, {2, ""}}));
    EXPECT_THROW(CodeTokens(QStringLiteral("\"open")), CVException);
    EXPECT_THROW(CodeTokens(QStringLiteral("\"open\r\n\"")), CVException);
}

TEST(VScanerTest, LineBreaksPairAtMostTwo)
{
    // Two break characters make one token whose text is \r\n whatever the pair was; a third starts
    // a new token.
    EXPECT_EQ(CodeTokens(QStringLiteral("\r\r")), (std::vector<Tok>{{1, "\r\n"}}));
    EXPECT_EQ(CodeTokens(QStringLiteral("\r\n\r")), (std::vector<Tok>{{1, "\r\n"}, {1, "\r"}}));
    EXPECT_EQ(TextKinds(QStringLiteral("\n\r")), (std::vector<int>{1}));
    EXPECT_TRUE(CodeTokens(QString()).empty());
    EXPECT_TRUE(TextKinds(QString()).empty());
}

TEST(VScanerTest, TextModeKeepsBlanksAndStoresKinds)
{
    CVScaner s(QStringLiteral("Сумма x+1 $a_b"));
    std::vector<Tok> raw;
    // One flag for each of the seven tokens the text splits into; the loop indexes it without a
    // bound, so a change to the text must change this list too.
    bool marked[] = {false, false, true, true, true, false, false};
    int i = 0;
    while (s.NextText()) {
        raw.push_back({s.Kind(), s.Text()});
        s.StoreToken(marked[i++]);
    }
    EXPECT_EQ(raw, (std::vector<Tok>{{3, "Сумма"}, {4, " "}, {3, "x"}, {4, "+"}, {3, "1"}, {4, " "}, {3, "$a_b"}}));
    std::vector<Tok> stored;
    for (const auto& t : s.Tokens())
        stored.push_back({t.kind, t.text});
    // A marked token is stored as 9 whatever it was. Unmarked, a word goes from 3 to 2 and a blank
    // from 4 to 8.
    EXPECT_EQ(stored, (std::vector<Tok>{{2, "Сумма"}, {8, " "}, {9, "x"}, {9, "+"}, {9, "1"}, {8, " "}, {2, "$a_b"}}));
}

TEST(VScanerTest, LongWordsAreCutNotOverrun)
{
    const QString word(2000, u'a');
    CVScaner s(word + QStringLiteral(" b"));
    ASSERT_TRUE(s.NextCode());
    // The word stops at 511 characters and its remaining 1489 are dropped, so the next token is b
    // and not more of the word.
    EXPECT_EQ(s.Text().size(), 511);
    ASSERT_TRUE(s.NextCode());
    EXPECT_EQ(s.Text(), QStringLiteral("b"));
}

TEST(VScanerTest, PrefixAndMarkedRanges)
{
    CVScaner s(QStringLiteral("s =  \t\"a\""));
    while (s.NextCode() && s.Kind() != CVScaner::Literal) {
    }
    // The prefix is what stands before the current token, without its trailing blanks, so the scan
    // has to stop on the literal first.
    s.SetPrefix();
    EXPECT_EQ(s.Prefix(), QStringLiteral("s ="));
    s.AddMarkedRange(5, 3);
    int start = 0, length = 0;
    s.GetMarkedRange(0, start, length);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(length, 3);
    EXPECT_THROW(s.GetMarkedRange(1, start, length), std::out_of_range);
}
