#pragma once
// One HTTP/1.0 request as the intranet server reads it: the request head line by line, then a
// body of the stated length. The reader knows nothing of sockets, so that it can be driven by the
// connection, by tests and by the fuzzing harness alike.
//
// What the reader refuses (the connection answers 400 and closes): a request line or header line
// past its limit, too many header lines, a body longer than the limit, a request line that is not
// "METHOD /path [HTTP/x.y]", a header line without ":", control characters in the head, a
// Content-Length that is not a decimal number, and a path whose percent escapes decode to a NUL,
// a control character or text that is not UTF-8.

#include "platform/core/types.h"

#include <QByteArray>
#include <QString>

#include <map>

// The limits of one request; the read timeout is the connection's (CHttpServer).
struct HTTP_LIMITS {
    int MaxLine = 8192; // request line or one header line, in bytes
    int MaxHeaders = 100; // header lines
    int MaxHeadBytes = 65536; // the whole head
    int MaxBody = 1 << 20; // bytes of a body
    int ReadTimeoutMs = 10000; // no byte for this long ends the connection
    int RequestDeadlineMs = 15000; // a request not whole this long after the connection ends it
    int MaxConnections = 256; // connections open at once; one more is closed at once
    // Connections open at once from one address, loopback's included: one peer that holds its
    // connections open leaves the others room.
    int MaxConnectionsPerAddress = 32;
    int MaxSessionsPerUser = 8; // a user's next logon ends the oldest session
    int SessionIdleMs = 30 * 60 * 1000; // a session unused this long ends
};

// Dynamic kinds of a request.
enum : int { HTTP_STATIC = 0, HTTP_QUERY = 1, HTTP_EXE = 2, HTTP_DLL = 4, HTTP_HOST = 8 };

class CRequest {
public:
    QString m_strPathTranslated; // the path info mapped into the web folder, when valid
    QString m_strPathInfo; // the tail of the URL path below an existing file
    QString m_strMethod;
    QString m_strURL; // path part, percent-decoded
    QString m_strVersion;
    std::map<QString, QString> m_mapHeaders; // lower-case name to value
    QByteArray m_baBody;
    int m_dwContentLength = 0;
    QString m_strFullPath; // the resolved file or folder, no trailing separator
    bool m_bFolder = false;
    int m_dwExecute = HTTP_STATIC;
    QString m_strArgs; // the query: text after the first "?", not decoded
    int m_cd = 0; // status of the head already written, 0 while none

    QString Header(const QString& lowerName) const;
};

class CRequestReader {
public:
    enum State : int { RequestLine = 0, Headers = 1, Body = 2, Complete = 4, Malformed = -1 };

    explicit CRequestReader(const HTTP_LIMITS& limits = HTTP_LIMITS()) : m_limits(limits) {}

    // Takes the next bytes of the connection; answers the state after them. Bytes after the end
    // of the request (or after it was found malformed) are dropped.
    State Feed(const char* data, qsizetype size);
    State Feed(const QByteArray& bytes) { return Feed(bytes.constData(), bytes.size()); }
    State GetState() const { return m_state; }
    CRequest& Request() { return m_request; }
    const CRequest& Request() const { return m_request; }

    // Percent-decoding of a URL path, in one pass ("%%" is one "%", "%41" is "A", a "%" without
    // two characters after it stays); false when the result is not a clean path text.
    static bool DecodePath(const QByteArray& raw, QString& path);

private:
    bool TakeLine(const QByteArray& line);
    bool ParseRequestLine(const QByteArray& line);
    bool ParseHeaderLine(const QByteArray& line);
    bool EndOfHead();

    HTTP_LIMITS m_limits;
    CRequest m_request;
    QByteArray m_line;
    State m_state = RequestLine;
    int m_headers = 0;
    qsizetype m_headBytes = 0;
};

// "If-Modified-Since" in its three forms (RFC 1123, RFC 850, asctime); the zone is ignored.
// False for a value that is not one of them or has fields out of range.
struct HTTP_TIME {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};
bool ParseHttpTime(const QString& text, HTTP_TIME& time);
