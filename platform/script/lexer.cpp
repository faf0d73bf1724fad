/*
 * Splits a script into a flat list of tokens in one forward pass over the text. tokenize() picks a
 * branch by the character at m_pos and hands numbers to readNumber and readHexOct, which leave
 * m_pos just past what they used. A column is m_pos - m_lineStart + 1, so whatever steps over a
 * line break must update m_line and m_lineStart together. A bad character or literal ends the pass
 * through fail(), which throws and never returns. Nothing resets m_pos, so a Lexer serves for a
 * single tokenize() call.
 */
#include "platform/script/lexer.h"

#include "platform/script/errors.h"

#include <QHash>
#include <cmath>

namespace vbs {

namespace {

// Built once, on first use. The keys are lower case, so a caller must lower the word before the
// lookup. "rem" is not among them because tokenize() treats it as a comment.
const QHash<QString, Kw>& keywordTable()
{
    static const QHash<QString, Kw> table = [] {
        QHash<QString, Kw> t;
        const std::pair<const char*, Kw> words[] = {
            {"and", Kw::And},
            {"byref", Kw::ByRef},
            {"byval", Kw::ByVal},
            {"call", Kw::Call},
            {"case", Kw::Case},
            {"class", Kw::Class},
            {"const", Kw::Const},
            {"default", Kw::Default},
            {"dim", Kw::Dim},
            {"do", Kw::Do},
            {"each", Kw::Each},
            {"else", Kw::Else},
            {"elseif", Kw::ElseIf},
            {"empty", Kw::Empty},
            {"end", Kw::End},
            {"eqv", Kw::Eqv},
            {"erase", Kw::Erase},
            {"error", Kw::Error},
            {"exit", Kw::Exit},
            {"explicit", Kw::Explicit},
            {"false", Kw::False},
            {"for", Kw::For},
            {"function", Kw::Function},
            {"get", Kw::Get},
            {"goto", Kw::GoTo},
            {"if", Kw::If},
            {"imp", Kw::Imp},
            {"in", Kw::In},
            {"is", Kw::Is},
            {"let", Kw::Let},
            {"loop", Kw::Loop},
            {"me", Kw::Me},
            {"mod", Kw::Mod},
            {"new", Kw::New},
            {"next", Kw::Next},
            {"not", Kw::Not},
            {"nothing", Kw::Nothing},
            {"null", Kw::Null},
            {"on", Kw::On},
            {"option", Kw::Option},
            {"or", Kw::Or},
            {"preserve", Kw::Preserve},
            {"private", Kw::Private},
            {"property", Kw::Property},
            {"public", Kw::Public},
            {"randomize", Kw::Randomize},
            {"redim", Kw::ReDim},
            {"resume", Kw::Resume},
            {"select", Kw::Select},
            {"set", Kw::Set},
            {"step", Kw::Step},
            {"stop", Kw::Stop},
            {"sub", Kw::Sub},
            {"then", Kw::Then},
            {"to", Kw::To},
            {"true", Kw::True},
            {"until", Kw::Until},
            {"wend", Kw::Wend},
            {"while", Kw::While},
            {"with", Kw::With},
            {"xor", Kw::Xor},
        };
        for (const auto& [w, k] : words)
            t.insert(QString::fromLatin1(w), k);
        return t;
    }();
    return table;
}

// An underscore may continue a name but not start one; tokenize() takes a leading "_" as a line
// continuation.
bool isIdentStart(QChar c)
{
    return c.isLetter();
}
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}
// Any base other than 16 is taken as octal.
bool isRadixDigit(QChar c, int base)
{
    char16_t u = c.toLower().unicode();
    return (u >= u'0' && u <= u'7') || (base == 16 && ((u >= u'8' && u <= u'9') || (u >= u'a' && u <= u'f')));
}

} // namespace

// False only for Kw::None, which marks a plain identifier and not a keyword.
bool keywordAllowedAsMember(Kw kw)
{
    // After a dot every word is a member name in the classic engine.
    return kw != Kw::None;
}

// Only a reference to the text is kept, so the string must outlive the Lexer. firstLine is the
// number given to the first line of the text, for text that starts further down in a larger
// source.
Lexer::Lexer(const QString& text, int firstLine) : m_text(text), m_firstLine(firstLine), m_line(firstLine) {}

// Past the end this gives a null QChar, which is neither a digit nor a letter, so loops over
// digits or names stop by themselves. Loops that run up to a delimiter or line break need their
// own check of m_pos against the size.
QChar Lexer::peek(int ahead) const
{
    int p = m_pos + ahead;
    return p < m_text.size() ? m_text.at(p) : QChar();
}

// Moves one UTF-16 unit and leaves the line counters alone.
void Lexer::advance()
{
    ++m_pos;
}

// Copies the source line into the error, so a report does not need the text any more.
void Lexer::fail(int number, int line, int column)
{
    ScriptError e;
    e.number = number;
    e.description = errorDescription(number);
    e.line = line;
    e.column = column;
    e.lineText = lineText(m_text, line, m_firstLine);
    e.compile = true;
    throw ScriptException{e};
}

// Counts breaks as tokenize() does, with CR LF as one, so that token line numbers find the right
// line. A line past the end gives the last line, and one before firstLine gives the first.
QString Lexer::lineText(const QString& text, int line, int firstLine)
{
    int cur = firstLine;
    int start = 0;
    for (int i = 0; i < text.size() && cur < line; ++i) {
        QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            ++cur;
            start = i + 1;
        }
    }
    int end = start;
    while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
        ++end;
    return text.mid(start, end - start);
}

// Expects m_pos on the first digit, after the prefix; errors therefore point at the digits and not
// at the "&".
void Lexer::readHexOct(Token& t, int base)
{
    // &Hxxxx / &Oxxx: up to 16-bit values that fit are Integer, otherwise Long (two's complement).
    quint64 v = 0;
    int digits = 0;
    int startCol = m_pos - m_lineStart + 1;
    while (true) {
        QChar c = peek();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (base == 16 && c.toLower() >= u'a' && c.toLower() <= u'f')
            d = c.toLower().unicode() - u'a' + 10;
        if (d < 0 || d >= base)
            break;
        v = v * base + d;
        // Checked after each digit, so v cannot grow enough to wrap its 64 bits. Leading zeros do
        // not count towards the limit.
        if (v > 0xFFFFFFFFull)
            fail(ErrOverflow, m_line, startCol);
        ++digits;
        advance();
    }
    // A trailing & reads the digits as 32 bits (&hFFFF& is 65535); without it up to four hex
    // digits are 16 bits (&hFFFF is -1). The value then takes the smallest type that holds it.
    bool wide = peek() == u'&';
    if (wide)
        advance();
    if (digits == 0)
        fail(ErrInvalidNumber, m_line, startCol);
    t.kind = Tok::Integer;
    // The cast to 16 bits carries the sign: &h8000 becomes -32768, while &h8000& stays 32768.
    if (v <= 0xFFFF && !wide)
        t.ival = static_cast<qint16>(static_cast<quint16>(v));
    else
        t.ival = static_cast<qint32>(static_cast<quint32>(v));
    // Judged by the signed value, not by the digits written: &hFFFFFFFF is -1 and so an Integer,
    // &h10000 is 65536 and a Long.
    t.isLong = t.ival < -32768 || t.ival > 32767;
}

// Reads a decimal literal without a sign: "-5" arrives as Minus and then 5. It may start at the
// point, as in ".5", when the first loop finds no digits.
void Lexer::readNumber(Token& t)
{
    int start = m_pos;
    bool isFloat = false;
    while (peek().isDigit())
        advance();
    if (peek() == u'.') {
        isFloat = true;
        advance();
        while (peek().isDigit())
            advance();
    }
    // The "e" belongs to the number only if digits follow, after an optional sign. Otherwise m_pos
    // goes back to it, so "1else" gives the number 1 and then the keyword.
    if (peek() == u'e' || peek() == u'E') {
        int save = m_pos;
        advance();
        if (peek() == u'+' || peek() == u'-')
            advance();
        if (peek().isDigit()) {
            isFloat = true;
            while (peek().isDigit())
                advance();
        } else {
            m_pos = save;
        }
    }
    QString s = m_text.mid(start, m_pos - start);
    // Whole numbers up to 32767 are Integer, up to 2147483647 Long. Larger ones, such as
    // 2147483648, fall through and become a Float.
    if (!isFloat) {
        bool ok = false;
        qint64 v = s.toLongLong(&ok);
        if (ok && v <= 2147483647LL) {
            t.kind = Tok::Integer;
            t.ival = v;
            t.isLong = v > 32767;
            return;
        }
    }
    t.kind = Tok::Float;
    t.dval = s.toDouble();
    if (!std::isfinite(t.dval)) // past the largest Double: 1E+309
        fail(ErrOverflow, m_line, start - m_lineStart + 1);
}

// The order of the tests matters: ".5" and "&h1F" must be tried as numbers before the switch at
// the end takes "." and "&" as single-character tokens.
std::vector<Token> Lexer::tokenize()
{
    std::vector<Token> out;
    // A rough guess of one token per three characters, to save reallocations; the vector still
    // grows if there are more.
    out.reserve(m_text.size() / 3 + 4);
    bool space = false;
    // Hands the pending blank to this token and clears it. The token is moved from, so it must not
    // be read afterwards.
    auto push = [&](Token& t) {
        t.spaceBefore = space;
        space = false;
        out.push_back(std::move(t));
    };
    auto newLine = [&](int line, int col, int off) {
        // Only breaks collapse. A ':' token carries the text ":", so a line break after it still
        // adds its own token.
        if (!out.empty() && out.back().kind == Tok::NewLine && out.back().text.isEmpty())
            return; // collapse blank lines
        Token t;
        t.kind = Tok::NewLine;
        t.line = line;
        t.column = col;
        t.offset = off;
        push(t);
    };
    while (m_pos < m_text.size()) {
        QChar c = peek();
        int col = m_pos - m_lineStart + 1;
        Token t;
        // The position is taken before anything is consumed, so errors in a long token point at
        // its start.
        t.line = m_line;
        t.column = col;
        t.offset = m_pos;
        if (c == u' ' || c == u'\t' || c == QChar(0xA0)) {
            space = true;
            advance();
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            // Called before advance(), so the token has the position of the break itself, on the
            // line that it ends.
            newLine(m_line, col, m_pos);
            advance();
            if (c == u'\r' && peek() == u'\n')
                advance();
            ++m_line;
            // Set only after both halves of a CR LF are consumed; otherwise columns on the next
            // line would be one too high.
            m_lineStart = m_pos;
            continue;
        }
        if (c == u':') {
            Token s;
            s.kind = Tok::NewLine;
            s.text = QStringLiteral(":");
            s.line = m_line;
            s.column = col;
            s.offset = m_pos;
            push(s);
            advance();
            continue;
        }
        // Stops before the break, so the next round still emits the NewLine that ends the
        // statement.
        if (c == u'\'') {
            while (m_pos < m_text.size() && peek() != u'\r' && peek() != u'\n')
                advance();
            continue;
        }
        // Reached only when the underscore is not part of a name: in "x_" the identifier branch
        // has already taken it, so a continuation after a name needs a blank first.
        if (c == u'_') {
            // Line continuation: "_" followed by blanks and a line break.
            int p = m_pos + 1;
            while (p < m_text.size() && (m_text.at(p) == u' ' || m_text.at(p) == u'\t'))
                ++p;
            if (p >= m_text.size() || m_text.at(p) == u'\r' || m_text.at(p) == u'\n') {
                m_pos = p;
                if (peek() == u'\r')
                    advance();
                if (peek() == u'\n')
                    advance();
                ++m_line;
                m_lineStart = m_pos;
                // No NewLine is emitted, so the statement goes on, and the break counts as a blank
                // before the next token.
                space = true;
                continue;
            }
            fail(ErrInvalidChar, m_line, col);
        }
        if (c == u'"') {
            advance();
            QString s;
            while (true) {
                if (m_pos >= m_text.size() || peek() == u'\r' || peek() == u'\n')
                    fail(ErrUntermString, t.line, t.column);
                QChar d = peek();
                advance();
                if (d == u'"') {
                    // A doubled quote stands for one quote: "a""b" gives a"b. A single one ends
                    // the literal.
                    if (peek() == u'"') {
                        s += u'"';
                        advance();
                        continue;
                    }
                    break;
                }
                s += d;
            }
            t.kind = Tok::String;
            t.text = s;
            push(t);
            continue;
        }
        if (c == u'#') {
            advance();
            int start = m_pos;
            while (m_pos < m_text.size() && peek() != u'#' && peek() != u'\r' && peek() != u'\n')
                advance();
            // The closing # must be on the same line. At the end of the text peek() is null, so
            // this catches that case too.
            if (peek() != u'#')
                fail(ErrSyntax, t.line, t.column);
            t.kind = Tok::Date;
            t.text = m_text.mid(start, m_pos - start).trimmed();
            advance();
            push(t);
            continue;
        }
        // A point directly before a digit starts a number; before anything else it becomes a Dot.
        if (c.isDigit() || (c == u'.' && peek(1).isDigit())) {
            readNumber(t);
            push(t);
            continue;
        }
        // &H and &O start a number only before a digit: in "x" &hi the & joins a name.
        if (c == u'&' && (peek(1) == u'h' || peek(1) == u'H' || peek(1) == u'o' || peek(1) == u'O')
            && isRadixDigit(peek(2), peek(1).toLower() == u'h' ? 16 : 8)) {
            int base = peek(1).toLower() == u'h' ? 16 : 8;
            advance();
            advance();
            readHexOct(t, base);
            push(t);
            continue;
        }
        if (c == u'[') {
            // [any name] escapes an identifier.
            advance();
            int start = m_pos;
            while (m_pos < m_text.size() && peek() != u']' && peek() != u'\r' && peek() != u'\n')
                advance();
            if (peek() != u']')
                fail(ErrExpectedIdent, t.line, t.column);
            // kw stays None, so [next] is an ordinary name and [rem] starts no comment. The
            // brackets are not part of the text.
            t.kind = Tok::Ident;
            t.text = m_text.mid(start, m_pos - start);
            advance();
            push(t);
            continue;
        }
        if (isIdentStart(c)) {
            int start = m_pos;
            while (isIdentChar(peek()))
                advance();
            t.kind = Tok::Ident;
            t.text = m_text.mid(start, m_pos - start);
            // 255 characters pass, 256 fail.
            if (t.text.size() > 255)
                fail(ErrIdentTooLong, t.line, t.column);
            QString lower = t.text.toLower();
            // After a dot "rem" names a member (obj.rem); elsewhere it starts a comment.
            if (lower == u"rem" && (out.empty() || out.back().kind != Tok::Dot)) {
                // Rem comment: the rest of the line.
                while (m_pos < m_text.size() && peek() != u'\r' && peek() != u'\n')
                    advance();
                continue;
            }
            // The lowered copy serves the lookup only; text keeps the case as written. A keyword
            // after a dot gets its kw as well, so the reader of the tokens must decide that
            // obj.Set is a member.
            t.kw = keywordTable().value(lower, Kw::None);
            push(t);
            continue;
        }
        // Consumed first, so that peek() below sees the possible second character of an operator.
        // "<>" and "><" both give Ne; with a blank between them the two characters are separate
        // tokens.
        advance();
        switch (c.unicode()) {
        case u'(': t.kind = Tok::LParen; break;
        case u')': t.kind = Tok::RParen; break;
        case u',': t.kind = Tok::Comma; break;
        case u'.': t.kind = Tok::Dot; break;
        case u'=': t.kind = Tok::Eq; break;
        case u'+': t.kind = Tok::Plus; break;
        case u'-': t.kind = Tok::Minus; break;
        case u'*': t.kind = Tok::Star; break;
        case u'/': t.kind = Tok::Slash; break;
        case u'\\': t.kind = Tok::Backslash; break;
        case u'^': t.kind = Tok::Caret; break;
        case u'&': t.kind = Tok::Amp; break;
        case u'<':
            if (peek() == u'>') {
                advance();
                t.kind = Tok::Ne;
            } else if (peek() == u'=') {
                advance();
                t.kind = Tok::Le;
            } else
                t.kind = Tok::Lt;
            break;
        case u'>':
            if (peek() == u'=') {
                advance();
                t.kind = Tok::Ge;
            } else if (peek() == u'<') {
                advance();
                t.kind = Tok::Ne;
            } else
                t.kind = Tok::Gt;
            break;
        default: fail(ErrInvalidChar, t.line, t.column);
        }
        push(t);
    }
    Token nl;
    nl.kind = Tok::NewLine;
    nl.line = m_line;
    nl.column = m_pos - m_lineStart + 1;
    nl.offset = m_pos;
    // The list ends with a NewLine and then End, even for empty text, so the last statement has a
    // terminator. A final ':' already counts as one.
    if (out.empty() || out.back().kind != Tok::NewLine)
        out.push_back(nl);
    Token end;
    end.kind = Tok::End;
    end.line = m_line;
    end.column = nl.column;
    end.offset = m_pos;
    out.push_back(end);
    return out;
}

} // namespace vbs
