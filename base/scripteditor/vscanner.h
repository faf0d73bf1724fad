#pragma once
// Cuts VBScript string expressions (code mode) and edited plain text (text mode) into tokens for
// the string-literal editor.

#include <QList>
#include <QString>
#include <QVector>

#include <exception>

// Thrown when the text cannot be read: a literal cut by a line break or the end, CStr without
// its parenthesis, or a push-back at the start.
class CVException : public std::exception {
public:
    const char* what() const noexcept override { return "malformed script text"; }
};

class CVScaner {
public:
    enum Kind {
        None = 0,
        LineBreak = 1,
        Literal = 2, // code: a string literal; text (stored): a plain word
        Word = 3,
        Other = 4,
        CStrTerm = 5,
        Continuation = 6,
        LineFeed = 7,
        Blank = 8, // text (stored)
        Marked = 9, // text (stored): an expression
    };

    struct CToken {
        int kind = None;
        QString text;
    };

    explicit CVScaner(const QString& text);

    bool NextCode();
    bool NextText();

    void StoreToken(bool marked);
    void SetPrefix();
    void AddMarkedRange(int start, int length);
    // Throws std::out_of_range outside the ranges added.
    void GetMarkedRange(int i, int& start, int& length) const;
    int MarkedRangeCount() const { return int(m_marked.size()); }
    bool IsContent() const { return m_kind == Literal || m_kind == Word || m_kind == CStrTerm; }

    int Kind() const { return m_kind; }
    const QString& Text() const { return m_token; }
    int TokenStart() const { return m_tokenStart; }
    const QString& Prefix() const { return m_prefix; }
    bool LineFeedSeen() const { return m_lineFeed; }
    const QList<CToken>& Tokens() const { return m_tokens; }

    static bool IsLetter(QChar c);
    static bool IsWordChar(QChar c);
    static bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
    static bool IsBreak(QChar c) { return c == u'\r' || c == u'\n'; }

private:
    static constexpr int kMaxWord = 511;

    QChar Read();
    void PushBack(QChar c);
    void SkipBlanks();
    void ReadWord(QChar first);
    void ReadOther(QChar c);
    void ReadLiteral();
    void ReadCStr();

    QString m_text;
    int m_pos = 0;
    int m_length = 0;
    int m_tokenStart = 0;
    QVector<quint32> m_marked;
    QString m_prefix;
    int m_kind = None;
    QString m_token;
    bool m_lineFeed = false;
    QList<CToken> m_tokens;
};
