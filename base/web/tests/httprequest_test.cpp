// The request reader without sockets: how the head is taken apart, fed in any pieces.

#include "base/web/httprequest.h"

#include "base/foundation/tests/qstringprint.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpRequestTest, ReadsTheSameRequestInAnyPieces)
{
    const QByteArray text =
        "post  /Zemvik.host?a=1&b=%41  HTTP/1.0\r\nContent-LENGTH:  4\r\nX-One: 1\r\nx-one: 2\r\n\r\nbodyEXTRA";
    // One-byte pieces split each line end in two, while the last size feeds the whole text at
    // once: the result must not depend on where a read happens to stop.
    for (int piece : {1, 3, 7, int(text.size())}) {
        CRequestReader reader;
        for (int i = 0; i < text.size(); i += piece)
            reader.Feed(text.mid(i, piece));
        // With one-byte pieces the five bytes of EXTRA arrive after the body is whole, so further
        // feeding must leave the state Complete. The assertion stops the test before fields of an
        // unfinished request are read.
        ASSERT_EQ(reader.GetState(), CRequestReader::Complete) << piece;
        const CRequest& r = reader.Request();
        EXPECT_EQ(r.m_strMethod, QStringLiteral("post"));
        EXPECT_EQ(r.m_strURL, QStringLiteral("/Zemvik.host"));
        EXPECT_EQ(r.m_strArgs, QStringLiteral("a=1&b=%41")); // the query is not decoded
        EXPECT_EQ(r.m_dwExecute, HTTP_QUERY);
        EXPECT_EQ(r.m_strVersion, QStringLiteral("HTTP/1.0"));
        EXPECT_EQ(r.m_dwContentLength, 4);
        EXPECT_EQ(r.m_baBody, "body"); // bytes past the length dropped
        EXPECT_EQ(r.Header(QStringLiteral("x-one")), QStringLiteral("2")); // the later line wins
    }
}

TEST(HttpRequestTest, HeadEndsOnlyWithAnEmptyLine)
{
    CRequestReader reader;
    // A bare line feed ends a line here too. After the request line alone the reader still waits,
    // since headers may follow; the empty line then completes a request that gave neither version
    // nor length.
    EXPECT_EQ(reader.Feed("GET /page.htm\n"), CRequestReader::Headers);
    EXPECT_EQ(reader.Feed("\n"), CRequestReader::Complete);
    EXPECT_TRUE(reader.Request().m_strVersion.isEmpty());
    EXPECT_EQ(reader.Request().m_dwContentLength, 0);
}

TEST(HttpRequestTest, PercentDecodingOnce)
{
    struct Case {
        const char* raw;
        const char* decoded; // null: refused
    };
    // In "/%2541" the %25 becomes "%" and the 41 after it stays text; a second pass would turn the
    // result into "/A".
    const Case cases[] = {
        {"/a%20b", "/a b"},   {"/a+b", "/a+b"},
        {"/100%%", "/100%"},  {"/%2541", "/%41"}, // decoded once, not again
        {"/x%4", "/x%4"}, // too short to be an escape
        {"/x%zz", "/x%zz"},   {"/%D0%BE%D1%82%D1%87%D1%91%D1%82", "/отчёт"},
        {"/%2e%2E/", "/../"}, // decoded here; the web folder check refuses it later
        {"/a%00b", nullptr},  {"/a%0Ab", nullptr},
        {"/%C0%AE", nullptr}, // not UTF-8
    };
    for (const Case& c : cases) {
        QString path;
        const bool ok = CRequestReader::DecodePath(c.raw, path);
        EXPECT_EQ(ok, c.decoded != nullptr) << c.raw;
        if (c.decoded) {
            // The path is compared only for accepted input; what a refusal leaves in it is not
            // tested.
            EXPECT_EQ(path, QString::fromUtf8(c.decoded)) << c.raw;
        }
    }
}

TEST(HttpRequestTest, LimitsMakeTheRequestMalformed)
{
    // Each text breaks one small limit and stays inside the others: a request line of 54
    // characters against 32, three headers against 2, a length of 11 against 10, and 122 bytes of
    // blank lines against 100.
    HTTP_LIMITS limits;
    limits.MaxLine = 32;
    limits.MaxHeaders = 2;
    limits.MaxBody = 10;
    limits.MaxHeadBytes = 100;
    const QByteArray cases[] = {
        "GET /" + QByteArray(40, 'a') + " HTTP/1.0\r\n\r\n", "GET / HTTP/1.0\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n",
        "POST / HTTP/1.0\r\nContent-Length: 11\r\n\r\n",
        "\r\n" + QByteArray("\r\n").repeated(60), // blank lines count against the head
    };
    for (const QByteArray& text : cases) {
        CRequestReader reader(limits);
        // The third text carries no body at all, so its declared length alone must be enough to
        // refuse it.
        EXPECT_EQ(reader.Feed(text), CRequestReader::Malformed) << text.constData();
        // Later bytes change nothing.
        EXPECT_EQ(reader.Feed("GET / HTTP/1.0\r\n\r\n"), CRequestReader::Malformed);
    }
}

TEST(HttpRequestTest, HttpTimesInTheirThreeForms)
{
    struct Case {
        const char* text;
        bool ok;
        int year, month, day, hour, minute, second;
    };
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", true, 1994, 11, 6, 8, 49, 37},
        {"Sunday, 06-Nov-94 08:49:37 GMT", true, 1994, 11, 6, 8, 49, 37},
        {"Sunday, 06-Nov-24 08:49:37 GMT", true, 2024, 11, 6, 8, 49, 37}, // below 51: this century
        {"Sun Nov  6 08:49:37 1994", true, 1994, 11, 6, 8, 49, 37},
        {"sun, 06 NOV 1994 08:49:37 GMT", true, 1994, 11, 6, 8, 49, 37},
        {"Sun, 06 Nox 1994 08:49:37 GMT", false, 0, 0, 0, 0, 0, 0},
        {"Sun, 06 Nov 1994 24:00:00 GMT", false, 0, 0, 0, 0, 0, 0},
        {"Sun, 32 Nov 1994 08:49:37 GMT", false, 0, 0, 0, 0, 0, 0},
        {"Sunday 06-Nov-94 08:49:37 GMT", false, 0, 0, 0, 0, 0, 0}, // no ", "
        {"Sun, 06 Nov", false, 0, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        HTTP_TIME t;
        ASSERT_EQ(ParseHttpTime(QString::fromLatin1(c.text), t), c.ok) << c.text;
        if (c.ok) {
            // Both ties list the fields in the same order, so one comparison covers all six; the
            // zeros in refused rows are never compared.
            EXPECT_EQ(std::tie(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second),
                      std::tie(c.year, c.month, c.day, c.hour, c.minute, c.second))
                << c.text;
        }
    }
}

} // namespace
