#pragma once
// The generated sections of a template's script: three marked runs of lines ("'{{ BEGIN_APPLY"
// ... "'}} END_APPLY", and the same for EDIT and RECALC) whose "op." statements say what the
// template's rows and settings are. The parser reads them into a CTOperation and records where
// they stand, so that the generator can replace them and leave the user's own code alone.

#include "program/templates/templaterows.h"

// Token kinds of the section reader.
enum TTokenKind {
    tkEnd = 0,
    tkLineEnd = 1,
    tkString = 2,
    tkIdent = 3,
    tkNumber = 4,
    tkOperator = 5, // 5 + the index in "+-*/(),.&=<>{}'[]"
    tkMinus = 6,
    tkOpenParen = 9,
    tkCloseParen = 10,
    tkComma = 11,
    tkDot = 12,
    tkEquals = 14,
    tkApostrophe = 19,
    tkGreaterEq = 22,
    tkLessEq = 23,
    tkNotEqual = 24,
    tkOpenBraces = 25,
    tkCloseBraces = 26,
    tkOther = 27,
};

// The reader's state over one script text.
class CTScriptReader {
public:
    CTScriptReader(const QString& text, CTOperation& op) : m_text(text), m_op(op) {}

    // Reads one token; false at the end of the text.
    bool NextTemplateToken();

    int kind() const { return m_kind; }
    const QString& token() const { return m_token; }
    qsizetype scanStart() const { return m_scanStart; }

    // Fills the operation from every section of the text; raises CTException.
    void Parse();

private:
    void parseSection(qsizetype begin);
    void parseBody(const QString& name);
    void parseStatement(const QString& member);
    void parseRowStatement(long index, const QString& member);
    // Reads to the end of the line and over its line end; the offset where the line's text ends.
    qsizetype readRestOfLine();
    // Reads over the rest of a comment line as raw text.
    void readRestOfLineRaw();
    [[noreturn]] void fail(const QString& what) const;
    void expect(int kind, const char* what);
    void expectLineEnd();
    long readNumber(bool allowSign);
    bool readBool();
    QString readString();
    QString readValue();
    void readComma() { expect(tkComma, "a comma"); }
    int lineOf(qsizetype offset) const;

    const QString& m_text;
    CTOperation& m_op;
    qsizetype m_pos = 0;
    qsizetype m_scanStart = 0;
    qsizetype m_tokenStart = 0; // where the current token itself begins, blanks skipped
    int m_kind = tkEnd;
    QString m_token;
    int m_offsets[6] = {}; // ApplyBegin, ApplyEnd, RecalcBegin, RecalcEnd, EditBegin, EditEnd
};

// Fills `op` from the sections of `text`. Values the text does not mention keep theirs, so
// callers pass a new CTOperation. Raises CTException on a damaged section.
void ParseTemplateScript(const QString& text, CTOperation& op);
