/*
 * Checks the lexer, the parser and, in the last test, the compiler against short script texts. The
 * token tests look at kinds, values and positions; the parser tests look at the shape of
 * expression trees, at one long program of many statements, and at where syntax errors are
 * reported. A failure travels as a ScriptException, which syntaxError turns into a plain
 * ScriptError that can be compared field by field. The last test reads a script from the source
 * tree, found through an environment variable.
 */
#include "platform/script/errors.h"
#include "platform/script/lexer.h"
#include "platform/script/parser.h"
#include "platform/script/compiler.h"
#include "platform/script/vm.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vbs;

namespace {

// Text that parses without error gives a default-constructed ScriptError. Exceptions of other
// types are not caught here and fail the calling test.
ScriptError syntaxError(const QString& text)
{
    try {
        Parser(text).parseProgram();
    } catch (ScriptException& ex) {
        return ex.error;
    }
    return {};
}

} // namespace

TEST(Lexer, LiteralsAndPositions)
{
    auto toks = Lexer(QStringLiteral("x = &HFFFF + &H10000 + 32768 + 1.5e2 & \"a\"\"b\" _\n  + #1/2/2003#")).tokenize();
    ASSERT_GE(toks.size(), 12u);
    EXPECT_EQ(toks[2].kind, Tok::Integer);
    EXPECT_EQ(toks[2].ival, -1); // &HFFFF is the Integer -1
    EXPECT_FALSE(toks[2].isLong);
    EXPECT_EQ(toks[4].ival, 65536);
    EXPECT_TRUE(toks[4].isLong);
    EXPECT_TRUE(toks[6].isLong); // 32768 does not fit an Integer
    EXPECT_EQ(toks[8].kind, Tok::Float);
    EXPECT_DOUBLE_EQ(toks[8].dval, 150.0);
    // A doubled quote inside a literal stands for one quote, so the token's text has three
    // characters.
    EXPECT_EQ(toks[10].text, QStringLiteral("a\"b"));
    // The continued line still counts: "+" is on line 2, column 3.
    EXPECT_EQ(toks[11].line, 2);
    EXPECT_EQ(toks[11].column, 3);
    EXPECT_EQ(toks[12].kind, Tok::Date);
}

TEST(Lexer, CommentsAndSeparators)
{
    auto toks = Lexer(QStringLiteral("a = 1 ' note\nRem all of this\nb = 2: c = 3")).tokenize();
    int statements = 0;
    for (const Token& t : toks)
        if (t.kind == Tok::NewLine)
            ++statements;
    EXPECT_EQ(statements, 3); // after "a = 1" (the Rem line adds none), the ":" and the end
}

TEST(Parser, PrecedenceFollowsTheLanguage)
{
    // -2 ^ 2 is (-2) ^ 2; Not binds looser than comparison; & looser than +.
    Parser p(QStringLiteral("-2 ^ 2"));
    ExprPtr e = p.parseWholeExpression();
    // ASSERT stops the test on a wrong kind, because the checks below follow child pointers that
    // another kind of node may not have.
    ASSERT_EQ(e->kind, ExprKind::Binary);
    EXPECT_EQ(e->op, Op::Pow);
    EXPECT_EQ(e->left->kind, ExprKind::Unary);

    Parser q(QStringLiteral("Not a = b"));
    e = q.parseWholeExpression();
    ASSERT_EQ(e->kind, ExprKind::Unary);
    EXPECT_EQ(e->left->op, Op::Eq);

    // The expected tree is (1 + 2) & (3 Mod (2 * 4)): the loosest operator is at the root and the
    // tightest is deepest on the right.
    Parser r(QStringLiteral("1 + 2 & 3 Mod 2 * 4"));
    e = r.parseWholeExpression();
    EXPECT_EQ(e->op, Op::Concat);
    EXPECT_EQ(e->right->op, Op::Mod);
    EXPECT_EQ(e->right->right->op, Op::Mul);
}

TEST(Parser, StatementsOfEveryKindParse)
{
    // Names such as i, x and obj are used undeclared under Option Explicit: parsing alone must
    // accept that. The text also covers an omitted argument (Foo 1, , 3) and a keyword as a member
    // name after a dot (.Call). No tree is inspected.
    const char* program = R"(Option Explicit
Dim a, b(3), c()
Const K = 5, S = "x"
ReDim Preserve c(10)
If a Then b(1) = 2 Else b(2) = 3
If a Then
  a = 1
ElseIf b Then
  a = 2
Else
  a = 3
End If
Select Case a
  Case 1, 2: a = 0
  Case Else
    a = 1
End Select
For i = 1 To 10 Step 2: Next
For Each x In b
  If x Then Exit For
Next
Do While a < 3: a = a + 1: Loop
Do: a = a - 1: Loop Until a = 0
While a: Wend
With obj
  .Name = "n"
  .Call .Other
End With
Set o = Nothing
Call Foo(1, 2)
Foo 1, , 3
Erase b
On Error Resume Next
On Error GoTo 0
Randomize
Stop
Class C
  Private m
  Public Default Property Get Value()
    Value = m
  End Property
  Property Let Value(v)
    m = v
  End Property
  Sub Class_Initialize(): m = 0: End Sub
End Class
Function F(ByVal x, ByRef y)
  F = x: Exit Function
End Function
Sub Foo(a, b, c): End Sub
)";
    EXPECT_NO_THROW(Parser(QString::fromUtf8(program)).parseProgram());
}

TEST(Parser, SyntaxErrorsCarryNumberLineColumnAndText)
{
    // Lines and columns count from 1. An error at the end of the text points one past its last
    // character: "x = (1 + 2" has ten, so column 11. An unterminated string points at its opening
    // quote instead, column 5 in its row.
    struct Case {
        const char* text;
        int number;
        int line;
        int column;
    } cases[] = {
        {"x = (1 + 2", ErrExpectedRParen, 1, 11},
        {"If x Then\n  y = 1\n", ErrExpectedEnd, 3, 1},
        {"x = 1 +", ErrExpectedExpression, 1, 8},
        {"For i = 1 2\nNext", ErrExpectedTo, 1, 11},
        {"s = \"abc", ErrUntermString, 1, 5},
        {"Foo(1, 2)", ErrNoParensSub, 1, 10},
        {"x = 1 y", ErrExpectedEndOfStatement, 1, 7},
        {"Sub A\nEnd Function", ErrExpectedSub, 2, 5},
        {"a = 1\nOption Explicit", ErrMustBeFirst, 2, 1},
        {"Class C\nPublic Default x\nEnd Class", ErrExpectedProperty, 2, 16},
        {"x = 5 $ 2", ErrInvalidChar, 1, 7},
    };
    for (const Case& c : cases) {
        ScriptError e = syntaxError(QString::fromUtf8(c.text));
        EXPECT_EQ(e.number, c.number) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text;
        EXPECT_EQ(e.column, c.column) << c.text;
        EXPECT_TRUE(e.compile) << c.text;
        EXPECT_EQ(e.hresult(), 0x800A0000u + c.number) << c.text;
    }
    // The error carries the text of the failing line alone, without the line before it.
    EXPECT_EQ(syntaxError(QStringLiteral("a = 1\nb = (2")).lineText, QStringLiteral("b = (2"));
}

TEST(Parser, DeepNestingIsAnErrorNotACrash)
{
    // The parentheses balance, so nesting depth is the one thing that can be wrong with this text.
    // The unary minuses and the If blocks below nest by other routes through the grammar.
    QString deep = QStringLiteral("x = ") + QString(5000, u'(') + u'1' + QString(5000, u')');
    EXPECT_EQ(syntaxError(deep).number, ErrOutOfStack);
    QString negs = QStringLiteral("x = ") + QString(5000, u'-') + u'1';
    EXPECT_EQ(syntaxError(negs).number, ErrOutOfStack);
    QString ifs;
    for (int i = 0; i < 2000; ++i)
        ifs += QStringLiteral("If x Then\n");
    // The blocks are also left open, so the depth limit has to be hit before the end of the text,
    // where ErrExpectedEnd would be reported.
    EXPECT_EQ(syntaxError(ifs).number, ErrOutOfStack);
}

TEST(Parser, EveryPrefixOfAProgramParsesOrFailsCleanly)
{
    // Cut a real program at every third character: parsing and compiling must give code or a
    // syntax error, never crash or hang.
    QFile f(QString::fromLocal8Bit(qgetenv("ZEMVIK_SOURCE_DIR")) + QStringLiteral("/platform/script/tests/classes.vbs"));
    // Stops here when the script can't be opened, for instance because ZEMVIK_SOURCE_DIR does not
    // name the source root.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    int errors = 0;
    for (int n = 0; n <= text.size(); n += 3) {
        try {
            QString prefix = text.left(n);
            Program prog = Parser(prefix).parseProgram();
            // A new Vm and Module for each prefix, so nothing compiled from one cut carries over
            // to the next.
            Vm vm;
            Module mod;
            mod.text = prefix;
            Compiler(vm, mod).compileProgram(prog);
        } catch (ScriptException& ex) {
            ++errors;
            EXPECT_GT(ex.error.number, 0);
            EXPECT_GT(ex.error.line, 0);
        }
    }
    // Guards against a run that tested nothing: some cuts must fall inside an open statement or
    // block.
    EXPECT_GT(errors, 0);
}
