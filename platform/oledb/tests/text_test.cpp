/*
 * Checks the text side of the data layer: procedure-call texts, connection strings and data-link
 * files. The first tests feed tables of accepted and refused inputs to the parsers. The data-link
 * tests work on real files in a temporary folder, which is removed when each test ends, and they
 * go through connection-string parsing to look at single keys. Writing, reading and expanding a
 * link are thus tested together, so a fault in the connection-string parser shows up there too.
 */
#include "platform/oledb/callescape.h"
#include "platform/oledb/connstring.h"
#include "platform/oledb/udl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oledb;

// The marker count covers both places where markers may stand, after the braces or in parentheses
// inside them. The return marker is not part of it: "{? = call bp_applock} ?" counts 1.
TEST(CallText, AcceptsTheFormsInUse)
{
    struct Case {
        const char16_t* text;
        const char* name;
        bool ret;
        int markers;
    } cases[] = {
        {u"{call bp_agent_load7} ?,?,?,?,?,?,?", "bp_agent_load7", false, 7},
        {u"{call bp_user_loadrights}", "bp_user_loadrights", false, 0},
        {u"{? = call bp_applock} ?", "bp_applock", true, 1},
        {u"{? = call bp_user_isadmin}", "bp_user_isadmin", true, 0},
        {u" {call bp_menuaction_delete} ?", "bp_menuaction_delete", false, 1},
        {u"{ call bp_tree_load} ?, ?", "bp_tree_load", false, 2},
        {u"{call bp_tree_haschildren} ?, ? ", "bp_tree_haschildren", false, 2},
        {u"{call bp_report_mult} ? ", "bp_report_mult", false, 1},
        {u"{?=CALL bp_log_size}", "bp_log_size", true, 0},
        {u"{call bp_x(?, ?)}", "bp_x", false, 2},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseCallText(QString::fromUtf16(c.text));
        // ASSERT and not EXPECT, because the lines below dereference the result.
        ASSERT_TRUE(parsed) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(parsed->procedure, QLatin1String(c.name));
        EXPECT_EQ(parsed->returnsValue, c.ret);
        EXPECT_EQ(parsed->markers, c.markers);
    }
}

TEST(CallText, RefusesWhatIsNotACall)
{
    // Near misses of the accepted forms: a missing brace, a dangling comma, two markers without a
    // comma, a second statement, markers both inside and after the braces, and no space after the
    // keyword.
    for (const char16_t* text :
         {u"", u"call bp_x", u"{call} ?", u"{call bp_x ?", u"{exec bp_x}", u"{call bp_x} ?,", u"{call bp_x} ??",
          u"{call bp_x}; DROP TABLE t", u"{? call bp_x}", u"{call bp_x(?)} ?", u"{callbp_x}"})
        EXPECT_FALSE(ParseCallText(QString::fromUtf16(text))) << QString::fromUtf16(text).toStdString();
    // Parsed once: the same text gives the same object.
    EXPECT_EQ(ParsedCallText("{call bp_a} ?"), ParsedCallText("{call bp_a} ?"));
    // A text that does not parse gives a null pointer, so callers have to test for it.
    EXPECT_EQ(ParsedCallText("{call"), nullptr);
}

TEST(ConnString, ParsesQuotesAndWritesThemBack)
{
    // Spaces around names and values are dropped, either quote character may enclose a value, and
    // a doubled quote inside stands for one: "a;b""c" is read as a;b"c.
    const auto cs =
        ConnectionString::parse(R"(Provider=PostgreSQL; Host = db.local ;Password="a;b""c";User ID='иван';Port=5433)");
    ASSERT_TRUE(cs);
    EXPECT_EQ(cs->provider(), "PostgreSQL");
    EXPECT_EQ(cs->value("host"), "db.local");
    EXPECT_EQ(cs->value("PASSWORD"), "a;b\"c");
    EXPECT_EQ(cs->value("User ID"), QStringLiteral("иван"));
    // The password holds both a separator and a quote, so it survives the round trip only if
    // toString() quotes it again.
    const auto again = ConnectionString::parse(cs->toString());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->value("Password"), "a;b\"c");
    EXPECT_FALSE(cs->integratedSecurity());
    // Without a user name the string counts as integrated security; a User ID turns that off.
    EXPECT_TRUE(ConnectionString::parse("Provider=SQLite;Data Source=x.zdb")->integratedSecurity());
    EXPECT_FALSE(ConnectionString::parse("Provider=SQLite;Data Source=x.zdb;User ID=a")->integratedSecurity());
    for (const char* bad : {"", "no pairs here", "Key=\"open", "=value"})
        EXPECT_FALSE(ConnectionString::parse(bad)) << bad;
}

TEST(Udl, WritesUtf16AndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("book.udl");
    ASSERT_TRUE(WriteUdlFile(path, "Provider=SQLite;Data Source=books/main.zdb"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Sixteen bytes are the two of the byte-order mark and the seven characters of "[oledb]" at
    // two bytes each.
    EXPECT_EQ(bytes.left(16).toHex(), QByteArray("fffe5b006f006c00650064006200"
                                                 "5d00"));
    f.close();

    const UdlResult r = ReadUdlFile(path);
    ASSERT_EQ(r.hr, S_OK) << r.error.toStdString();
    // A relative database file lies beside the link.
    EXPECT_EQ(ConnectionString::parse(r.initString)->value("Data Source"),
              QDir::cleanPath(dir.path() + "/books/main.zdb"));

    EXPECT_FALSE(WriteUdlFile(path, "Provider=SQLite;Data Source=other.zdb")); // never overwritten
    EXPECT_EQ(ConnectionString::parse(ReadUdlFile(path).initString)->value("Data Source"),
              QDir::cleanPath(dir.path() + "/books/main.zdb"));
}

TEST(Udl, FileNameInAConnectionStringStandsForTheLink)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("book.udl");
    ASSERT_TRUE(WriteUdlFile(path, "Provider=SQLite;Data Source=main.zdb;User ID=clerk"));

    // Three kinds of key meet here: User ID stands in both strings, Mode in the outer one alone
    // and Data Source in the file alone.
    const UdlResult r = ExpandDataLink("File Name=" + path + ";User ID=chief;Mode=Read");
    ASSERT_EQ(r.hr, S_OK) << r.error.toStdString();
    const auto cs = ConnectionString::parse(r.initString);
    EXPECT_EQ(cs->provider(), "SQLite");
    EXPECT_EQ(cs->value("Data Source"), QDir::cleanPath(dir.path() + "/main.zdb"));
    EXPECT_EQ(cs->value("User ID"), "chief"); // the string's own keys win
    EXPECT_EQ(cs->value("Mode"), "Read");
    EXPECT_FALSE(cs->contains("File Name"));

    // A string without a link comes back character for character, not parsed and rebuilt.
    EXPECT_EQ(ExpandDataLink("Provider=SQLite;Data Source=x.zdb").initString, "Provider=SQLite;Data Source=x.zdb");
    EXPECT_EQ(ExpandDataLink("File Name=" + dir.filePath("none.udl")).hr, STG_E_FILENOTFOUND);
    // An empty file name is malformed input, which has a different code from a missing file.
    EXPECT_EQ(ExpandDataLink("File Name=").hr, E_FAIL);
}

TEST(Udl, MissingAndMalformedFilesAreTold)
{
    QTemporaryDir dir;
    EXPECT_EQ(ReadUdlFile(dir.filePath("none.udl")).hr, STG_E_FILENOTFOUND);
    // Each file fails at another stage: no content, no header, no string after the header, a
    // string without a provider, and bytes that are no text. The explicit length 4 keeps the
    // leading zero byte from ending the data.
    const struct {
        const char* name;
        QByteArray bytes;
    } bad[] = {
        {"empty.udl", QByteArray()},
        {"noheader.udl", "Provider=SQLite;Data Source=x.zdb\r\n"},
        {"nostring.udl", "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"},
        {"noprovider.udl", "[oledb]\r\nData Source=x.zdb\r\n"},
        {"binary.udl", QByteArray("\x00\x01\x02\xff", 4)},
    };
    for (const auto& b : bad) {
        QFile f(dir.filePath(b.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.bytes);
        // Closed before the read, so that the buffered bytes are in the file by then.
        f.close();
        const UdlResult r = ReadUdlFile(f.fileName());
        EXPECT_EQ(r.hr, E_FAIL) << b.name;
        EXPECT_FALSE(r.error.isEmpty());
    }
    // A link written by hand in UTF-8 is read as well.
    QFile f(dir.filePath("utf8.udl"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[oledb]\n; comment\nProvider=PostgreSQL;Host=h;Database=d\n");
    f.close();
    EXPECT_EQ(ReadUdlFile(f.fileName()).hr, S_OK);
}
