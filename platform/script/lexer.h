// Turns VBScript text into tokens with positions.
#pragma once

#include <QString>
#include <vector>

namespace vbs {

enum class Tok : unsigned char {
    End, // end of text
    NewLine, // end of a statement: a line break or ':'
    Ident, // a name (keywords are identified by kw)
    Integer, // integer literal: ival, and isLong for the Long subtype
    Float, // floating literal: dval
    String, // string literal: text
    Date, // #date# literal: text (parsed by the compiler)
    LParen,
    RParen,
    Comma,
    Dot,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Plus,
    Minus,
    Star,
    Slash,
    Backslash,
    Caret,
    Amp,
};

// Keywords that the parser treats specially; every other word is a plain identifier.
enum class Kw : unsigned char {
    None,
    And,
    ByRef,
    ByVal,
    Call,
    Case,
    Class,
    Const,
    Default,
    Dim,
    Do,
    Each,
    Else,
    ElseIf,
    Empty,
    End,
    Eqv,
    Erase,
    Error,
    Exit,
    Explicit,
    False,
    For,
    Function,
    Get,
    GoTo,
    If,
    Imp,
    In,
    Is,
    Let,
    Loop,
    Me,
    Mod,
    New,
    Next,
    Not,
    Nothing,
    Null,
    On,
    Option,
    Or,
    Preserve,
    Private,
    Property,
    Public,
    Randomize,
    ReDim,
    Resume,
    Select,
    Set,
    Step,
    Stop,
    Sub,
    Then,
    To,
    True,
    Until,
    Wend,
    While,
    With,
    Xor,
};

struct Token {
    Tok kind = Tok::End;
    Kw kw = Kw::None;
    bool spaceBefore = false; // blank or tab right before the token (tells "f (x)" from "f(x)")
    bool isLong = false;
    int line = 1; // 1-based
    int column = 1; // 1-based
    int offset = 0;
    double dval = 0;
    qint64 ival = 0;
    QString text; // identifier as written, or the literal's contents
};

// Keywords that may also be used as names after a dot (obj.Property, obj.Set ...).
bool keywordAllowedAsMember(Kw kw);

class Lexer {
public:
    explicit Lexer(const QString& text, int firstLine = 1);
    // Tokenises everything; throws ScriptException (compile error) on a bad character or literal.
    std::vector<Token> tokenize();
    // The text of a 1-based line (for error reports).
    static QString lineText(const QString& text, int line, int firstLine = 1);

private:
    [[noreturn]] void fail(int number, int line, int column);
    QChar peek(int ahead = 0) const;
    void advance();
    void readNumber(Token& t);
    void readHexOct(Token& t, int base);

    const QString& m_text;
    int m_firstLine;
    int m_pos = 0;
    int m_line;
    int m_lineStart = 0;
};

} // namespace vbs
