// Recursive-descent parser: tokens to a Program.
#pragma once

#include "platform/script/ast.h"

namespace vbs {

// One operator of a binary level: a token, or a keyword when tok is Tok::Ident.
struct OpToken {
    Tok tok;
    Kw kw;
    Op op;
};

class Parser {
public:
    // text is kept by reference for error reports; firstLine numbers its first line.
    Parser(const QString& text, int firstLine = 1);
    // Throws ScriptException (a compile error) with number, line, column and line text.
    Program parseProgram();
    // Parses one expression that must fill the whole text (Eval, expressions of the host).
    ExprPtr parseWholeExpression();

private:
    const Token& cur() const { return m_toks[m_pos]; }
    const Token& peekTok(int ahead = 1) const;
    Pos pos() const { return {cur().line, cur().column}; }
    bool isKw(Kw k) const { return cur().kind == Tok::Ident && cur().kw == k; }
    bool isTok(Tok t) const { return cur().kind == t; }
    bool atEos() const { return cur().kind == Tok::NewLine || cur().kind == Tok::End; }
    void next()
    {
        if (m_pos + 1 < m_toks.size())
            ++m_pos;
    }
    [[noreturn]] void fail(int number) const;
    [[noreturn]] void failAt(int number, const Token& t) const;
    void expectKw(Kw k, int err);
    void expectTok(Tok t, int err);
    QString expectIdent();
    QString expectMemberName();
    void expectEos();
    void skipNewLines();

    // statements
    Block parseBlock(bool topLevel, bool inClass = false);
    bool atBlockEnd() const;
    bool atProcedureEnd() const;
    StmtPtr parseStatement(bool topLevel);
    void parseSimpleStatements(Block& into); // statements of a one-line If up to the line end
    StmtPtr parseSimpleStatement();
    StmtPtr parseDim(Pos p, bool isPublic, bool isPrivate);
    StmtPtr parseReDim();
    StmtPtr parseConst(Pos p, bool isPublic, bool isPrivate);
    StmtPtr parseIf();
    StmtPtr parseSelect();
    StmtPtr parseFor();
    StmtPtr parseDo();
    StmtPtr parseWhile();
    StmtPtr parseExit();
    StmtPtr parseWith();
    StmtPtr parseOnError();
    StmtPtr parseCallOrAssign();
    std::unique_ptr<ProcDecl> parseProcedure(bool isPublic, bool isDefault);
    StmtPtr parseClass();
    void parseVarDecl(std::vector<VarDecl>& out);

    // expressions
    template <size_t N>
    ExprPtr parseChain(ExprPtr (Parser::*operand)(), const OpToken (&ops)[N]);
    ExprPtr parseExpr();
    ExprPtr parseImp();
    ExprPtr parseEqv();
    ExprPtr parseXor();
    ExprPtr parseOr();
    ExprPtr parseAnd();
    ExprPtr parseNot();
    ExprPtr parseCompare();
    ExprPtr parseConcat();
    ExprPtr parseAdd();
    ExprPtr parseMod();
    ExprPtr parseIntDiv();
    ExprPtr parseMul();
    ExprPtr parsePow();
    ExprPtr parsePowOperand();
    ExprPtr parsePostfix(bool statementHead = false);
    // At "(" after a statement's head: a parenthesised list followed by "=" (an element assigned).
    bool spacedIndexBeforeEq(const Expr& head) const;
    ExprPtr parsePrimary();
    void parseArgs(std::vector<ExprPtr>& args, Tok closer);

    const QString& m_text;
    int m_firstLine;
    std::vector<Token> m_toks;
    size_t m_pos = 0;
    int m_withDepth = 0;
    int m_procDepth = 0; // inside a procedure's body
    int m_nesting = 0; // expressions and blocks inside each other (bounded)
    bool m_optionExplicit = false;
    bool m_seenStatement = false;
};

} // namespace vbs
