/*
 * A scanner with one token of lookahead and a recursive-descent reader above it. next() cuts a
 * token from m_text at m_pos and leaves its text in m_value; peek() reads ahead where a part of
 * the link may be missing. Parse() works on a fresh object and enters mainBody() or documentBody()
 * by the first word. Since each newly scanned token overwrites m_value, the readers take a value
 * or compare a keyword before they ask for the next token. A breach of the grammar is thrown from
 * whichever level meets it.
 */
#include "program/workview/hparser.h"

namespace {

// The letters of the program's locale (Latin and Cyrillic), and the code units U+FFC0-U+FFFF.
bool isLetter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    if (u >= 0x0400 && u <= 0x045F)
        return true;
    return u >= 0xFFC0;
}

bool isIdentStart(QChar c)
{
    return isLetter(c) || c == u'_' || c == u'$';
}

// A colon may continue an identifier but not begin one: a:b is one token, while :a throws.
bool isIdentPart(QChar c)
{
    return isIdentStart(c) || (c >= u'0' && c <= u'9') || c == u':';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The leading integer of a number token, as the C library's reader takes it ("-" alone is 0).
long numberValue(const QString& text)
{
    // Reading stops at the first character that is not a digit, so the token -12.5 gives -12:
    // next() accepts a fraction, but it is dropped here.
    bool negative = text.startsWith(u'-');
    long value = 0;
    for (qsizetype i = negative ? 1 : 0; i < text.size() && isDigit(text[i]); ++i)
        value = value * 10 + (text[i].unicode() - u'0');
    return negative ? -value : value;
}

} // namespace

CHParser::Token CHParser::next()
{
    // After peek() the token is handed out once more without scanning, and m_value still holds its
    // text.
    if (m_peeked) {
        m_peeked = false;
        return m_token;
    }
    // Only blanks and tabs are skipped. A line break between tokens reaches the switch below and
    // throws.
    while (m_pos < m_text.size() && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t'))
        ++m_pos;
    m_value.clear();
    // The position stays where it is at the end, so further calls keep returning TokEnd. A null
    // character ends the text too.
    if (m_pos >= m_text.size() || m_text[m_pos] == QChar(0))
        return m_token = TokEnd;
    const QChar c = m_text[m_pos];
    // The digits after the minus and after the dot may be missing: "-", "7." and "3.25" are one
    // number token each.
    if (c == u'-' || isDigit(c)) {
        const qsizetype start = m_pos++;
        while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
            ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == u'.') {
            ++m_pos;
            while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
                ++m_pos;
        }
        m_value = m_text.mid(start, m_pos - start);
        return m_token = TokNumber;
    }
    if (isIdentStart(c)) {
        const qsizetype start = m_pos++;
        while (m_pos < m_text.size() && isIdentPart(m_text[m_pos]))
            ++m_pos;
        // The first character counts as well: 511 characters pass, 512 throw.
        if (m_pos - start > kMaxIdentifier)
            throw CHException();
        m_value = m_text.mid(start, m_pos - start);
        return m_token = TokIdent;
    }
    if (c == u'\'') {
        // The start lies behind the opening quote, so m_value holds the bare text. There is no
        // escape, so a string cannot contain a quote.
        const qsizetype start = ++m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != u'\'') {
            if (m_text[m_pos] == u'\n' || m_text[m_pos] == u'\r' || m_text[m_pos] == QChar(0))
                throw CHException();
            ++m_pos;
        }
        if (m_pos >= m_text.size())
            throw CHException();
        m_value = m_text.mid(start, m_pos - start);
        // Steps over the closing quote, which would otherwise open another string at the next
        // call.
        ++m_pos;
        return m_token = TokString;
    }
    ++m_pos;
    switch (c.unicode()) {
    case u'=': return m_token = TokEq;
    case u'(': return m_token = TokOpen;
    case u')': return m_token = TokClose;
    case u',': return m_token = TokComma;
    case u'!': return m_token = TokBang;
    default: throw CHException();
    }
}

CHParser::Token CHParser::peek()
{
    if (!m_peeked) {
        // The flag is set after the scan; if it were set before, next() would return the previous
        // token instead of reading.
        next();
        m_peeked = true;
    }
    return m_token;
}

void CHParser::expect(Token token)
{
    if (next() != token)
        throw CHException();
}

// Tests the token read last, so it has to be called before peek() or expect() replaces m_value.
bool CHParser::isKeyword(const char* word) const
{
    return m_value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The whole object is replaced at the end, so fields that this link does not set return to their
// defaults instead of keeping values of an earlier link. The ignored tail must still consist of
// valid tokens, or the whole text is refused.
void CHParser::Parse(const QString& text)
{
    CHParser parsed; // the result is kept only when the whole text reads
    parsed.m_text = text;
    if (parsed.next() != TokIdent)
        throw CHException();
    if (parsed.isKeyword("Main")) {
        parsed.expect(TokBang);
        parsed.mainBody();
    } else if (parsed.isKeyword("Form") || parsed.isKeyword("Sheet")) {
        parsed.m_kind = parsed.isKeyword("Form") ? KindForm : KindSheet;
        parsed.expect(TokBang);
        parsed.documentBody();
    } else {
        throw CHException();
    }
    // What follows the first complete link is read to its end and ignored.
    while (parsed.next() != TokEnd) {
    }
    parsed.m_text.clear();
    *this = std::move(parsed);
}

// Main!account=1043!journal=5 gives m_kind 1, m_id 1043, m_listKind 2 and m_listId 5. Without the
// second part both list fields stay 0.
void CHParser::mainBody()
{
    static constexpr struct {
        const char* word;
        long kind;
        bool idRequired;
    } kPlaces[] = {
        {"folder", 0, true},
        {"account", 1, true},
        {"agent", 2, true},
        {"entity", 3, true},
        {"misc", 4, true},
        {"binder", 5, true},
        {"template", 6, true},
        {"untemplate", KindUntemplated, false},
        {"trash", KindTrash, false},
        {"alldocs", KindAllDocuments, false},
        {"favorites", KindFavorites, false},
    };
    if (next() != TokIdent)
        throw CHException();
    // Kept out of the table because "=" is refused here, while the table's places without a
    // required id accept it.
    if (isKeyword("uncomplete")) {
        m_kind = KindIncomplete;
        m_id = 0;
        if (peek() == TokEq)
            throw CHException(); // the incomplete documents have no id
    } else {
        bool found = false;
        for (const auto& place : kPlaces) {
            if (!isKeyword(place.word))
                continue;
            found = true;
            m_kind = place.kind;
            // The places without an element take "=id" as recorded, or nothing.
            if (place.idRequired || peek() == TokEq) {
                expect(TokEq);
                expect(TokNumber);
                m_id = numberValue(m_value);
            }
            break;
        }
        if (!found)
            throw CHException();
    }
    if (peek() != TokBang)
        return;
    next();
    static constexpr const char* kLists[] = {"doclist", "journal", "replist", "extlist"};
    if (next() != TokIdent)
        throw CHException();
    for (long k = 0; k < 4; ++k) {
        if (isKeyword(kLists[k])) {
            // Counted from 1, because 0 means that the link names no list.
            m_listKind = k + 1;
            expect(TokEq);
            expect(TokNumber);
            m_listId = numberValue(m_value);
            return;
        }
    }
    throw CHException();
}

// Form!file='invoice.zfm'!Prm(17,'x')!a!b gives m_file, two parameters, m_name1 "a" and m_name2
// "b". The parentheses and both names may be left out, and reading stops quietly at the first part
// that is missing.
void CHParser::documentBody()
{
    if (next() != TokIdent)
        throw CHException();
    // Both answers are kept before expect() reads on and overwrites the word.
    const bool isId = isKeyword("id");
    const bool isFile = isKeyword("file");
    expect(TokEq);
    if (isId) {
        expect(TokNumber);
        m_id = numberValue(m_value);
    } else if (isFile) {
        expect(TokString);
        m_file = m_value;
    } else {
        return;
    }
    if (peek() != TokBang)
        return;
    next();
    if (next() != TokIdent)
        throw CHException();
    if (!isKeyword("Prm"))
        return;
    if (peek() == TokOpen)
        parameterList();
    for (QString* name : {&m_name1, &m_name2}) {
        if (peek() != TokBang)
            return;
        next();
        expect(TokIdent);
        *name = m_value;
    }
}

void CHParser::parameterList()
{
    expect(TokOpen);
    // The comma between two values is optional, so (1 2) reads like (1,2). A leading comma, a
    // trailing comma and an empty pair of parentheses throw, because a value must come at each
    // turn.
    bool first = true;
    for (;;) {
        Token t = next();
        if (!first && t == TokComma)
            t = next();
        if (t == TokNumber)
            m_params.emplace_back(COleVariant(LONG(numberValue(m_value))));
        else if (t == TokString)
            m_params.emplace_back(COleVariant(m_value));
        else
            throw CHException();
        first = false;
        if (peek() == TokClose) {
            next();
            return;
        }
    }
}
