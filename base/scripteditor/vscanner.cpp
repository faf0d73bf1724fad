/*
 * Reads script text one token at a time, each Next call leaving the token's kind, text and start
 * in members until the following call. NextCode skips blanks and recognises literals, CStr terms,
 * continuations and vbLf, while NextText keeps blanks as tokens and knows only words, line breaks
 * and other characters. Both return false at the end of the text. StoreToken and SetPrefix work on
 * the current token, so they belong after a Next call.
 */
#include "base/scripteditor/vscanner.h"

#include <stdexcept>

CVScaner::CVScaner(const QString& text) : m_text(text), m_length(int(text.size())) {}

bool CVScaner::IsLetter(QChar c)
{
    return c == u'$' || c == u'_' || c.isLetter();
}

bool CVScaner::IsWordChar(QChar c)
{
    return IsLetter(c) || (c >= u'0' && c <= u'9');
}

QChar CVScaner::Read()
{
    if (m_pos >= m_length)
        return QChar(0);
    return m_text.at(m_pos++);
}

void CVScaner::PushBack(QChar c)
{
    // Read returns a null character at the end without moving, so there is nothing to step back
    // over.
    if (c.isNull())
        return;
    if (m_pos <= 0 || m_pos > m_length)
        throw CVException();
    --m_pos;
}

void CVScaner::SkipBlanks()
{
    while (m_pos < m_length && IsBlank(m_text.at(m_pos)))
        ++m_pos;
}

void CVScaner::ReadWord(QChar first)
{
    m_kind = Word;
    m_token = first;
    for (QChar c = Read();; c = Read()) {
        if (c.isNull() || !IsWordChar(c)) {
            PushBack(c);
            return;
        }
        // A word longer than the limit keeps its first characters; the rest is dropped.
        if (m_token.size() < kMaxWord)
            m_token += c;
    }
}

void CVScaner::ReadOther(QChar c)
{
    m_kind = Other;
    m_token = c;
    if (!IsBreak(c))
        return;
    // A lone \n is also stored as \r, so later code meets just two spellings of a line break.
    m_kind = LineBreak;
    m_token = QStringLiteral("\r");
    const QChar next = Read();
    if (!next.isNull() && IsBreak(next))
        m_token = QStringLiteral("\r\n");
    else
        PushBack(next);
}

// A doubled quote inside a literal stands for one quote, as in the script language; the literal
// ends at a single quote.
void CVScaner::ReadLiteral()
{
    m_kind = Literal;
    m_token.clear();
    for (;;) {
        const QChar c = Read();
        if (c.isNull() || IsBreak(c))
            throw CVException();
        if (c == u'"') {
            // Looks one character ahead without reading it, so that a closing quote leaves the
            // position right behind the literal.
            if (m_pos < m_length && m_text.at(m_pos) == u'"') {
                ++m_pos;
                m_token += u'"';
                continue;
            }
            return;
        }
        m_token += c;
    }
}

// The term's text runs to the first ")" outside quotes; nested parentheses are not counted.
void CVScaner::ReadCStr()
{
    m_kind = CStrTerm;
    m_token.clear();
    SkipBlanks();
    if (Read() != u'(')
        throw CVException();
    for (QChar c = Read(); !c.isNull() && c != u')'; c = Read()) {
        m_token += c;
        if (c != u'"')
            continue;
        // Copies a quoted part whole, so a parenthesis inside it does not end the term:
        // CStr("a)b") gives "a)b" with its quotes.
        for (QChar q = Read(); !q.isNull(); q = Read()) {
            m_token += q;
            if (q == u'"')
                break;
        }
    }
}

bool CVScaner::NextCode()
{
    m_kind = None;
    SkipBlanks();
    m_tokenStart = m_pos;
    const QChar c = Read();
    if (c.isNull())
        return false;
    // Digits count as word characters, so a number arrives as a Word.
    if (IsWordChar(c)) {
        ReadWord(c);
        if (m_token.compare(u"CStr", Qt::CaseInsensitive) == 0) {
            ReadCStr();
        } else if (m_token == u"_") {
            m_kind = Continuation;
        } else if (m_token.compare(u"vbLf", Qt::CaseInsensitive) == 0) {
            m_kind = LineFeed;
            // Set for good: it tells whether any vbLf has been read so far, not whether the
            // current token is one.
            m_lineFeed = true;
        }
    } else if (c == u'"') {
        ReadLiteral();
    } else {
        ReadOther(c);
    }
    return m_kind != None;
}

bool CVScaner::NextText()
{
    m_tokenStart = m_pos;
    m_kind = None;
    const QChar c = Read();
    if (c.isNull())
        return false;
    if (IsWordChar(c))
        ReadWord(c);
    else
        ReadOther(c);
    return m_kind != None;
}

void CVScaner::StoreToken(bool marked)
{
    // A line break keeps its kind even when marked. The test for a single space comes last and so
    // wins over Marked, while a tab stays Other unless marked.
    int kind = marked && m_kind != LineBreak ? Marked : m_kind;
    if (kind == Word)
        kind = Literal;
    if (m_token == u" ")
        kind = Blank;
    m_tokens.append(CToken{kind, m_token});
}

void CVScaner::SetPrefix()
{
    // Keeps the text before the current token without its trailing white space: for x = "a" with
    // the literal current, the prefix is "x =".
    int end = m_tokenStart;
    while (end > 0 && m_text.at(end - 1).isSpace())
        --end;
    m_prefix = m_text.left(end);
}

void CVScaner::AddMarkedRange(int start, int length)
{
    // Start goes in the low half and length in the high half, so both must fit 16 bits; start 5
    // and length 3 give 0x00030005.
    m_marked.append(quint32(start & 0xFFFF) | (quint32(length & 0xFFFF) << 16));
}

void CVScaner::GetMarkedRange(int i, int& start, int& length) const
{
    if (i < 0 || i >= m_marked.size())
        throw std::out_of_range("marked range");
    start = int(m_marked.at(i) & 0xFFFF);
    length = int(m_marked.at(i) >> 16);
}
