// The formula translator: references become calls of the book's methods, the rest stays.
#include "sheets/formula.h"

#include <gtest/gtest.h>

// Runs a table of inputs through TranslateFormula and compares each result exactly, spaces
// included. Text without a leading equals sign comes back unchanged; after one, the sign goes, and
// so do spaces outside quotes.
TEST(Formula, Translations)
{
    // Coordinates are zero-based, but their order differs: a cell gives row then column, so C5
    // becomes 4,2, while a SUM range gives column then row, so A1:B3 becomes 0,0,1,2. IV is column
    // 9*26+22 = 256, hence index 255, the last one accepted.
    const struct {
        const char16_t* text;
        const char16_t* translated;
    } cases[] = {
        {u"", u""},
        {u"plain text", u"plain text"},
        {u"=A1+B2*2", u"C_V_(0,0)+C_V_(1,1)*2"},
        {u"=A1 + 1", u"C_V_(0,0)+1"},
        {u"=SUM(A1:B3)", u"F_SUM_(0,0,1,2)"},
        {u"=sum(a1:b3)/2", u"F_SUM_(0,0,1,2)/2"},
        {u"=Sheet2!C5", u"C_V_S_(\"Sheet2\",4,2)"},
        {u"=SUM(Data!A1:A10)/2", u"F_SUM_S_(\"Data\",0,0,0,9)/2"},
        {u"=IIf(A1>0,1,2)", u"IIf(C_V_(0,0)>0,1,2)"},
        {u"=A1 & \" a b \"", u"C_V_(0,0)&\" a b \""},
        {u"=\"unclosed A1", u"\"unclosed A1"},
        {u"=A0", u"C_V_(-1,0)"},
        {u"=IV1", u"C_V_(0,255)"},
        {u"=IW1", u"IW1"},
        {u"=SUM( A1:B2)", u")"},
        {u"=SUM(A1)", u")"},
        {u"=Sum", u""},
        {u"=A1B", u"C_V_(0,0)"},
        {u"=Sheet1!A1:B2", u"C_V_S_(\"Sheet1\",0,0):C_V_(1,1)"},
        {u"=1,5+2.25", u"1,5+2.25"},
        {u"=A1 Mod 2", u"C_V_(0,0)Mod2"},
        {u"=AB12345678901234567", u"AB12345678901234567"}, // past 18 characters: a word
        {u"=A65536", u"C_V_(65535,0)"},
        {u"=A65537", u"A65537"},
        {u"=Ж1+A1", u"Ж1+C_V_(0,0)"}, // only ASCII letters start a reference
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed source text tells
    // which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(TranslateFormula(QString::fromUtf16(c.text)), QString::fromUtf16(c.translated))
            << QString::fromUtf16(c.text).toStdString();
}
