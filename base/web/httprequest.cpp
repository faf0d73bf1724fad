/*
 * Reads an HTTP request piece by piece and parses the time format of its headers. Feed may get the
 * bytes in pieces of any size: it collects a line, passes it to TakeLine, and moves from request
 * line to headers to body as lines are accepted. The reader's members hold all progress between
 * calls, so one reader serves one request. Complete and Malformed are final, and the request's
 * fields are only meaningful as a whole once the state is Complete.
 */
#include "base/web/httprequest.h"

#include <QStringDecoder>

#include <cstring>

namespace {

// Expects characters that passed the control check in TakeLine, because strchr would also match a
// NUL with the end of its list.
bool isTokenChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
           || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isControl(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20 without
    // this conversion. Tab is let through here, so DecodePath tests for it separately.
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7F;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray trimmedLeft(const QByteArray& s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.mid(i);
}

} // namespace

QString CRequest::Header(const QString& lowerName) const
{
    // Names are stored in lower case, so any other spelling finds nothing. A missing header and an
    // empty one both give an empty string.
    const auto it = m_mapHeaders.find(lowerName);
    return it == m_mapHeaders.end() ? QString() : it->second;
}

bool CRequestReader::DecodePath(const QByteArray& raw, QString& path)
{
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // "%%" is tested before the hex form and decoded bytes are not looked at again: "%%41"
        // becomes "%41", not "A". A "%4" at the end stays as it is.
        if (c == '%' && i + 1 < raw.size() && raw[i + 1] == '%') {
            bytes += '%';
            ++i;
        } else if (c == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
            bytes += char(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    // The check runs on the decoded bytes, so that "%00" or "%0A" is caught as well.
    for (char c : bytes)
        if (isControl(c) || c == '\t')
            return false;
    // Browsers escape the bytes of UTF-8; anything else is refused rather than guessed at.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion happens on assignment, so hasError() must come after it. Stateless makes a
    // sequence cut off at the end an error. The path may have been written even when the result is
    // false.
    path = utf8.decode(bytes);
    return !utf8.hasError();
}

CRequestReader::State CRequestReader::Feed(const char* data, qsizetype size)
{
    qsizetype i = 0;
    while (i < size && (m_state == RequestLine || m_state == Headers)) {
        const char c = data[i++];
        // Every byte of the head counts, including line ends and blank lines before the request
        // line, so these cannot go on without limit.
        if (++m_headBytes > m_limits.MaxHeadBytes)
            return m_state = Malformed;
        // Carriage returns are dropped wherever they stand, so a line may end in CR LF or LF
        // alone.
        if (c == '\r')
            continue;
        if (c != '\n') {
            if (m_line.size() >= m_limits.MaxLine)
                return m_state = Malformed;
            m_line += c;
            continue;
        }
        // The line is copied before the buffer is cleared for the next one. If this line ends the
        // head, the loop stops and the rest of the same piece is used as body.
        const QByteArray line = m_line;
        m_line.clear();
        if (!TakeLine(line))
            return m_state = Malformed;
    }
    if (m_state == Body && i < size) {
        // With a length of 10 and 4 bytes already held, a piece of 8 adds 6 and loses 2.
        const qsizetype want = m_request.m_dwContentLength - m_request.m_baBody.size();
        m_request.m_baBody.append(data + i, qMin(want, size - i)); // bytes past the length are dropped
    }
    if (m_state == Body && m_request.m_baBody.size() >= m_request.m_dwContentLength)
        m_state = Complete;
    return m_state;
}

bool CRequestReader::TakeLine(const QByteArray& line)
{
    for (char c : line)
        if (isControl(c))
            return false;
    if (m_state == RequestLine) {
        // Blank lines before the request line are tolerated, as HTTP allows.
        if (line.isEmpty())
            return true;
        m_state = Headers;
        return ParseRequestLine(line);
    }
    if (line.isEmpty())
        return EndOfHead();
    // The blank line that ends the head is not counted: with a limit of 100, the 101st header line
    // is refused.
    if (++m_headers > m_limits.MaxHeaders)
        return false;
    return ParseHeaderLine(line);
}

bool CRequestReader::ParseRequestLine(const QByteArray& line)
{
    CRequest& r = m_request;
    const qsizetype blank = line.indexOf(' ');
    if (blank <= 0)
        return false;
    const QByteArray method = line.left(blank);
    for (char c : method)
        if (!isTokenChar(c))
            return false;
    QByteArray rest = trimmedLeft(line.mid(blank + 1));
    QByteArray url, version;
    const qsizetype second = rest.indexOf(' ');
    if (second >= 0) {
        url = rest.left(second);
        version = trimmedLeft(rest.mid(second + 1)).trimmed();
    } else {
        url = rest.trimmed();
    }
    if (!url.startsWith('/'))
        return false;
    // The version may be absent, but a further word after it is refused.
    if (!version.isEmpty() && (!version.startsWith("HTTP/") || version.contains(' ')))
        return false;
    // The query is split off before decoding, so an escaped "%3F" stays part of the path:
    // "/a%3Fb?x=1" gives the path "/a?b" and the arguments "x=1". A bare "?" still marks the
    // request as a query.
    const qsizetype question = url.indexOf('?');
    if (question >= 0) {
        r.m_strArgs = QString::fromLatin1(url.mid(question + 1));
        url.truncate(question);
        r.m_dwExecute = HTTP_QUERY;
    }
    r.m_strMethod = QString::fromLatin1(method);
    r.m_strVersion = QString::fromLatin1(version);
    return DecodePath(url, r.m_strURL);
}

bool CRequestReader::ParseHeaderLine(const QByteArray& line)
{
    // Only the first colon separates, so "Host: a:80" keeps "a:80". A blank before the colon fails
    // the name check.
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    const QByteArray name = line.left(colon);
    for (char c : name)
        if (!isTokenChar(c))
            return false;
    // Header values are read one byte to one character; the server compares only ASCII in them.
    m_request.m_mapHeaders[QString::fromLatin1(name).toLower()] = QString::fromLatin1(trimmedLeft(line.mid(colon + 1)));
    return true;
}

bool CRequestReader::EndOfHead()
{
    CRequest& r = m_request;
    const QString length = r.Header(QStringLiteral("content-length")).trimmed();
    if (length.isEmpty()) {
        m_state = Complete;
        return true;
    }
    bool ok = false;
    const qlonglong n = length.toLongLong(&ok);
    // toLongLong accepts a sign, so each character is checked too: "+5" and "-5" are refused. A
    // number too large for the type has already cleared ok.
    for (QChar c : length)
        if (!c.isDigit())
            ok = false;
    if (!ok || n > m_limits.MaxBody)
        return false;
    // The limit is an int and n is not above it, so the cast loses nothing.
    r.m_dwContentLength = int(n);
    m_state = n == 0 ? Complete : Body;
    return true;
}

namespace {

// Leading blanks are skipped, then the decimal digits among the next characters are added up.
int number(const QString& s, qsizetype at, int width)
{
    if (at < 0 || at >= s.size())
        return -1;
    // Skipped blanks use up the width: " 6" with width 2 reads one digit and gives 6, without
    // running into the next field.
    while (at < s.size() && s[at] == QLatin1Char(' '))
        ++at, --width;
    int value = 0, digits = 0;
    for (qsizetype i = at; i < s.size() && i < at + width && s[i].isDigit(); ++i, ++digits)
        value = value * 10 + s[i].digitValue();
    return digits ? value : -1;
}

int month(const QString& s, qsizetype at)
{
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    // Past the end of the text mid() gives a short or empty string, which matches no name, so the
    // result is 0.
    const QString m = s.mid(at, 3).toLower();
    for (int i = 0; i < 12; ++i)
        if (m == QLatin1String(names[i]))
            return i + 1;
    return 0;
}

} // namespace

bool ParseHttpTime(const QString& text, HTTP_TIME& t)
{
    if (text.size() < 4)
        return false;
    // The fourth character tells the forms apart: a blank for asctime, a comma after a
    // three-letter day, anything else for a full day name. The first two have fixed columns; the
    // third counts from the comma because day names differ in length.
    const QChar marker = text[3];
    if (marker == QLatin1Char(' ')) {
        t.Day = number(text, 8, 2), t.Month = month(text, 4), t.Year = number(text, 20, 4);
        t.Hour = number(text, 11, 2), t.Minute = number(text, 14, 2), t.Second = number(text, 17, 2);
    } else if (marker == QLatin1Char(',')) {
        t.Day = number(text, 5, 2), t.Month = month(text, 8), t.Year = number(text, 12, 4);
        t.Hour = number(text, 17, 2), t.Minute = number(text, 20, 2), t.Second = number(text, 23, 2);
    } else {
        const qsizetype p = text.indexOf(QLatin1String(", "));
        if (p < 0)
            return false;
        t.Day = number(text, p + 2, 2), t.Month = month(text, p + 5), t.Year = number(text, p + 9, 2);
        t.Hour = number(text, p + 12, 2), t.Minute = number(text, p + 15, 2), t.Second = number(text, p + 18, 2);
        // Two-digit years pivot at 51: 50 becomes 2050 and 94 becomes 1994. A missing year stays
        // -1; adding 2000 would make it 1999 and let it pass the check below.
        if (t.Year >= 0)
            t.Year += t.Year < 51 ? 2000 : 1900;
    }
    // Fields that could not be read are -1, or 0 for the month, and fail here. The day is compared
    // with 31 whatever the month, and the fields stay written even when the answer is false.
    return t.Month >= 1 && t.Year >= 1900 && t.Day >= 1 && t.Day <= 31 && t.Hour >= 0 && t.Hour <= 23 && t.Minute >= 0
           && t.Minute <= 59 && t.Second >= 0 && t.Second <= 59;
}
