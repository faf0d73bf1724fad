/*
 * Checks the script scanner's two outputs, the coloured pieces and the keyword case fixes,
 * together with the keyword lookup. Scan fills whichever list it is given, and a null pointer
 * leaves that one out, so each test asks for just the output it compares.
 */
#include "base/scripteditor/vbsyntax.h"

#include <gtest/gtest.h>

namespace vbsyntax_test {

using namespace vbsyntax;

// The non-plain pieces of a text as "text:entry" items.
QStringList Coloured(const QString& text)
{
    // Pieces must follow each other without a gap or overlap, plain ones included; the check after
    // the loop catches a tail left uncovered.
    QVector<Piece> pieces;
    Scan(text, &pieces, nullptr);
    QStringList out;
    int covered = 0;
    for (const Piece& p : pieces) {
        EXPECT_EQ(p.start, covered) << "pieces cover the text without gaps";
        covered = p.start + p.length;
        if (p.entry != vbsyntax::Plain)
            out << text.mid(p.start, p.length) + u':' + QString::number(p.entry);
    }
    EXPECT_EQ(covered, text.size());
    return out;
}

TEST(VbSyntaxTest, ColoursPieces)
{
    const struct {
        const char* text;
        QStringList want;
    } cases[] = {
        {"dim x", {"dim:1"}},
        {"x = \"abc", {"\"abc:7"}},
        {"x = \"abc\" ' note\ny", {"\"abc\":4", "' note:6"}},
        {"rem all of it\nDim", {"rem all of it:6", "Dim:1"}},
        {"obj.Count + obj.if", {}},
        {"1.5 1.5.2", {"1.5:5", "1.5:5"}},
        {"zmLineBold vbCrLf MsgBox", {"zmLineBold:2", "vbCrLf:2", "MsgBox:3"}},
        {"Сумма1 = Итог2", {}},
        {"x=\"\"\"\"", {"\"\":4", "\"\":4"}},
    };
    // Worth noting among the cases: a keyword after a dot stays plain, 1.5.2 colours only its 1.5,
    // and four quotes in a row give two pieces.
    for (const auto& c : cases)
        EXPECT_EQ(Coloured(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST(VbSyntaxTest, KeywordCaseFollowsTheLists)
{
    QVector<CaseFix> fixes;
    const QString text = QStringLiteral("DIM x: msgbox VBCRLF: Dim y: REM note");
    Scan(text, nullptr, &fixes);
    QStringList got;
    for (const CaseFix& f : fixes)
        got << QString::number(f.start) + u'=' + f.form;
    // Each fix is the offset and the right spelling. The Dim at 22 is already correct, so it
    // yields none.
    EXPECT_EQ(got, (QStringList{"0=Dim", "7=MsgBox", "14=vbCrLf", "29=Rem"}));
    EXPECT_EQ(LookupKeyword(u"timevalid")->form, QStringLiteral("TimeValid"));
    EXPECT_FALSE(LookupKeyword(u"Count"));
    EXPECT_EQ(ColourValue(Constant), 0x01000000u);
}

} // namespace vbsyntax_test
