/*
 * Checks how a string expression in script code and the plain text it stands for turn into each
 * other. Read splits code into a prefix, a text, ranges of marked characters and a line feed flag,
 * and Write builds code from those parts. The tests compare the written code literally, and many
 * also run it in a fresh script engine, so that a form that looks right but gives another string
 * fails. Breaks in the text are carriage returns, and with the flag set they come out of the
 * engine as line feeds.
 */
#include "base/scripteditor/stringcode.h"
#include "base/scripteditor/vscanner.h"
#include "platform/script/engine.h"
#include "platform/script/value.h"

#include <gtest/gtest.h>

namespace {

class QuietHost : public vbs::ScriptHost {
public:
    int msgBox(const QString&, int, const QString&) override { return 1; }
    QString inputBox(const QString&, const QString&, const QString& d, bool*) override { return d; }
};

// Runs code that assigns s and gives the value of s; "<error>" when the code does not run.
QString RunAssignment(const QString& code, const QString& setup = QString())
{
    // A new engine for each call keeps the variables of one run out of the next. setup must end
    // its own line, since Dim s follows it directly.
    vbs::Engine engine;
    QuietHost host;
    engine.setHost(&host);
    if (!engine.parseScriptText(setup + QStringLiteral("Dim s\r") + code))
        return QStringLiteral("<error>");
    VARIANT v;
    VariantInit(&v);
    if (!engine.evaluate(QStringLiteral("s"), &v))
        return QStringLiteral("<error>");
    const QString s = vbs::toStr(v);
    VariantClear(&v);
    return s;
}

CStringCode Plain(const QString& prefix, const QString& text, bool lineFeed)
{
    CStringCode c;
    c.prefix = prefix;
    c.text = text;
    c.lineFeed = lineFeed;
    return c;
}

} // namespace

TEST(StringCodeTest, ReadsAndWritesTheExample)
{
    const QString code = QStringLiteral("s = \"Sum: \" & CStr(x) & vbLf & _\r\n   \"end\"");
    const CStringCode c = CStringCode::Read(code);
    EXPECT_EQ(c.prefix, QStringLiteral("s ="));
    EXPECT_EQ(c.text, QStringLiteral("Sum: x\rend"));
    // The variable in CStr(x) lands in the text as its bare name, and the range says where: x is
    // at offset 5, after the five characters of "Sum: ".
    EXPECT_EQ(c.marked, (QVector<CStringCode::Range>{{5, 1}}));
    EXPECT_TRUE(c.lineFeed);
    EXPECT_EQ(c.Write(), QStringLiteral("s = \"Sum: \" & CStr(x) & vbLf & _\r   \"end\""));
    EXPECT_EQ(RunAssignment(c.Write(), QStringLiteral("x = 7\r")), QStringLiteral("Sum: 7\nend"));
}

// Any text comes back from the engine as it was written, quotes and line breaks included.
TEST(StringCodeTest, GeneratedCodeGivesTheTextBack)
{
    const QString texts[] = {
        QStringLiteral("Hello"),
        QStringLiteral("\""),
        QStringLiteral("\"\""),
        QStringLiteral("say \"hi\" & \"bye\""),
        QStringLiteral("a\rb"),
        QStringLiteral("\rstarts with a break"),
        QStringLiteral("\"\r\"\r\""),
        QStringLiteral("'not a comment' _ & vbLf CStr(x)"),
        QStringLiteral("Кириллица, tabs\tand  blanks"),
        QStringLiteral("  leading blanks"),
        QStringLiteral("a\r\nb\nc"),
    };
    for (const QString& text : texts) {
        for (const QString& prefix : {QStringLiteral("s ="), QStringLiteral("s = _")}) {
            const QString code = Plain(prefix, text, true).Write();
            QString want = text;
            // The pair goes first, or its two characters would each give a line feed: a, CR LF, b
            // must keep a single break.
            want.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
            EXPECT_EQ(RunAssignment(code), want) << code.toStdString();
            // Read back, the code gives the text again.
            CStringCode again = CStringCode::Read(code);
            EXPECT_EQ(again.Write(), code);
        }
    }
}

TEST(StringCodeTest, MarkedPiecesBecomeCStrTerms)
{
    CStringCode c = Plain(QStringLiteral("s ="), QStringLiteral("a b"), false);
    c.marked = {{0, 1}, {2, 1}};
    EXPECT_EQ(c.Write(), QStringLiteral("s = CStr(a) & \" \" & CStr(b)"));
    EXPECT_EQ(RunAssignment(c.Write(), QStringLiteral("a = 1: b = 2\r")), QStringLiteral("1 2"));

    c.text = QStringLiteral("a+b");
    c.marked = {{0, 3}};
    EXPECT_EQ(c.Write(), QStringLiteral("s = CStr(a) & CStr(+) & CStr(b)"));

    c = Plain(QStringLiteral("s ="), QStringLiteral("x\ry"), false);
    c.marked = {{0, 1}, {2, 1}};
    // With lineFeed off the break only splits the code over two lines, so the run gives 12 with
    // nothing between the digits.
    EXPECT_EQ(c.Write(), QStringLiteral("s = CStr(x) & _\r   CStr(y)"));
    EXPECT_EQ(RunAssignment(c.Write(), QStringLiteral("x = 1: y = 2\r")), QStringLiteral("12"));
}

TEST(StringCodeTest, PrefixBreaksAndEmptyTexts)
{
    // Code with no literal is all prefix.
    const CStringCode id = CStringCode::Read(QStringLiteral("total"));
    EXPECT_EQ(id.prefix, QStringLiteral("total"));
    EXPECT_TRUE(id.text.isEmpty());
    EXPECT_EQ(Plain(id.prefix, QStringLiteral("Hello"), false).Write(), QStringLiteral("total \"Hello\""));

    EXPECT_EQ(Plain(QString(), QStringLiteral("\rb"), false).Write(), QStringLiteral("\"\" & _\r\"b\""));
    // Two breaks in a row give one continuation. In the next check the blanks before a break are
    // dropped, and a break at the end adds no joining sign.
    EXPECT_EQ(Plain(QString(), QStringLiteral("a\r\rb"), false).Write(), QStringLiteral("\"a\" & _\r\"b\""));
    EXPECT_EQ(Plain(QString(), QStringLiteral("a  \r"), false).Write(), QStringLiteral("\"a\"\r"));
    EXPECT_EQ(RunAssignment(Plain(QStringLiteral("s ="), QStringLiteral("   "), false).Write()), QString());

    EXPECT_THROW(CStringCode::Read(QStringLiteral("s = \"cut\r\n\"")), CVException);
}
