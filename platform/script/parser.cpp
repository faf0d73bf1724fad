/*
 * Turns script text into a tree of statements and expressions by recursive descent. The
 * constructor splits the text into a token list, and the parse methods then walk one position over
 * it, looking ahead where the grammar is ambiguous. Block parsing stops in front of a closing word
 * without consuming it, so the method that opened the construct checks and consumes its own
 * closer. Expressions pass down one method per precedence level, from parseImp to parsePrimary.
 * Counters for nesting, procedures and With blocks carry context between the methods, and an error
 * leaves by exception, so no partial tree is returned.
 */
#include "platform/script/parser.h"

#include "platform/script/errors.h"

namespace vbs {

namespace {

// Deeply nested text would exhaust the native stack of the recursive parser.
constexpr int kMaxNesting = 256;

// Counts one level for as long as the guard lives. The destructor also runs while a
// ScriptException unwinds, so the counter drops back on the error path too. It holds a reference,
// so the counter must outlive the guard.
struct NestingGuard {
    int& n;
    explicit NestingGuard(int& counter) : n(counter) { ++n; }
    ~NestingGuard() { --n; }
};

// The position p given by the callers is that of the operator, not of the left operand.
ExprPtr makeBinary(Op op, ExprPtr l, ExprPtr r, Pos p)
{
    auto e = std::make_unique<Expr>(ExprKind::Binary, p);
    e->op = op;
    e->left = std::move(l);
    e->right = std::move(r);
    return e;
}

// The single operand goes into left; code that walks the tree must not look for it in right.
ExprPtr makeUnary(Op op, ExprPtr operand, Pos p)
{
    auto e = std::make_unique<Expr>(ExprKind::Unary, p);
    e->op = op;
    e->left = std::move(operand);
    return e;
}

} // namespace

// Frees the subtree with a loop instead of recursion. kMaxNesting limits how deep the parser
// recurses, not how deep the tree gets: a sum of 100000 terms is read by a loop in parseChain, yet
// gives a left-leaning chain of 99999 Binary nodes. Destroying that chain by nested destructor
// calls could exhaust the stack.
Expr::~Expr()
{
    if (!left && !right && args.empty())
        return;
    // Every node taken off keeps no children of its own, so its destructor returns at once.
    std::vector<ExprPtr> pending;
    // Null children are skipped, so every entry in pending can be dereferenced without a check.
    auto takeChildren = [&pending](Expr& e) {
        if (e.left)
            pending.push_back(std::move(e.left));
        if (e.right)
            pending.push_back(std::move(e.right));
        for (ExprPtr& a : e.args)
            if (a)
                pending.push_back(std::move(a));
        e.args.clear();
    };
    takeChildren(*this);
    // For "a + b * c" pending starts as [a, *]; the * node is popped and leaves b and c behind,
    // giving [a, b, c], which then go one by one.
    while (!pending.empty()) {
        ExprPtr e = std::move(pending.back());
        pending.pop_back();
        takeChildren(*e);
    }
}

// Tokenizing everything up front is what lets peekTok look back as well as ahead and lets
// spacedIndexBeforeEq scan a line without consuming it. The text is kept because failAt quotes the
// line in error.
Parser::Parser(const QString& text, int firstLine) : m_text(text), m_firstLine(firstLine)
{
    m_toks = Lexer(text, firstLine).tokenize();
}

// Reads past the end give the last token, so lookahead needs no bounds check by the caller, but
// the list must not be empty. A negative distance looks back; if it would pass the first token,
// the unsigned sum wraps to a huge value and the last token is returned as well.
const Token& Parser::peekTok(int ahead) const
{
    size_t p = m_pos + ahead;
    return p < m_toks.size() ? m_toks[p] : m_toks.back();
}

// Does not return: it ends in a throw. Callers rely on this and go on as if the condition they
// checked holds.
void Parser::failAt(int number, const Token& t) const
{
    ScriptError e;
    e.number = number;
    e.description = errorDescription(number);
    e.line = t.line;
    e.column = t.column;
    e.lineText = Lexer::lineText(m_text, t.line, m_firstLine);
    e.compile = true;
    throw ScriptException{e};
}

// Blames the current token, so a check must run before next() moves past the culprit. Where the
// culprit is already consumed, failAt is given the earlier token instead.
void Parser::fail(int number) const
{
    failAt(number, cur());
}

// The error lands on the token found in place of the keyword, since nothing is consumed before the
// check.
void Parser::expectKw(Kw k, int err)
{
    if (!isKw(k))
        fail(err);
    next();
}

void Parser::expectTok(Tok t, int err)
{
    if (!isTok(t))
        fail(err);
    next();
}

namespace {
// Words the classic engine reserves only where its grammar needs them; elsewhere they are names.
bool isSoftKeyword(Kw k)
{
    // Reading these as names does not break the clauses that need them. In "For i = 1 To 10 Step
    // 2" the expression ends after 10, because a bare word that is no operator cannot continue it,
    // and parseFor then finds Step.
    switch (k) {
    case Kw::Explicit:
    case Kw::Get:
    case Kw::Property:
    case Kw::Preserve:
    case Kw::Default:
    case Kw::Resume:
    case Kw::Step:
    case Kw::Error: return true;
    default: return false;
    }
}
} // namespace

// Accepts plain names and soft keywords, so "Dim step" is fine while "Dim next" fails.
QString Parser::expectIdent()
{
    if (cur().kind != Tok::Ident || (cur().kw != Kw::None && !isSoftKeyword(cur().kw)))
        fail(ErrExpectedIdent);
    QString s = cur().text;
    next();
    return s;
}

// After a dot a word can only be a member name, so reserved words pass too, as in "x.Next" or
// "x.End".
QString Parser::expectMemberName()
{
    if (cur().kind != Tok::Ident)
        fail(ErrExpectedIdent);
    QString s = cur().text;
    next();
    return s;
}

// Only checks; the separator stays in place. The following skipNewLines or parseBlock consumes it.
void Parser::expectEos()
{
    if (!atEos())
        fail(ErrExpectedEndOfStatement);
}

// A ':' separator is also a NewLine token, told apart only by its text, so this skips colons as
// well as line breaks.
void Parser::skipNewLines()
{
    while (cur().kind == Tok::NewLine)
        next();
}

// parseBlock stops at any closing word, so a stray "Loop" or "End If" in global code ends the
// block early and is caught here, because the token is not the end of the text.
Program Parser::parseProgram()
{
    Program prog;
    prog.body = parseBlock(true);
    if (!isTok(Tok::End))
        fail(ErrExpectedStatement);
    prog.optionExplicit = m_optionExplicit;
    return prog;
}

// The text must hold exactly one expression, with blank lines allowed around it: "1 + 2 3" fails
// at the 3.
ExprPtr Parser::parseWholeExpression()
{
    skipNewLines();
    ExprPtr e = parseExpr();
    skipNewLines();
    if (!isTok(Tok::End))
        fail(ErrExpectedEndOfStatement);
    return e;
}

// Only waives the separator before the closing words; parseProcedure still consumes and checks
// them.
bool Parser::atProcedureEnd() const
{
    // "Sub S() Echo 1 End Sub": a procedure may end right after a statement on its line.
    if (m_procDepth == 0 || !isKw(Kw::End))
        return false;
    Kw k = peekTok().kind == Tok::Ident ? peekTok().kw : Kw::None;
    return k == Kw::Sub || k == Kw::Function || k == Kw::Property;
}

// Does not know which construct is open: any closer stops the block, and the caller decides
// whether it is the right one. In "For ... Loop" the block stops at Loop and parseFor raises
// ErrExpectedNext. The end of the text counts too, so an unclosed block is reported as a missing
// closer instead of looping on.
bool Parser::atBlockEnd() const
{
    if (cur().kind == Tok::End)
        return true;
    if (cur().kind != Tok::Ident)
        return false;
    switch (cur().kw) {
    case Kw::End:
    case Kw::Else:
    case Kw::ElseIf:
    case Kw::Case:
    case Kw::Loop:
    case Kw::Next:
    case Kw::Wend: return true;
    default: return false;
    }
}

// Returns with the closing word still current. Callers must test for it themselves, as parseIf
// does to choose between ElseIf, Else and End.
Block Parser::parseBlock(bool topLevel, bool)
{
    NestingGuard guard(m_nesting);
    if (m_nesting > kMaxNesting)
        fail(ErrOutOfStack);
    Block block;
    while (true) {
        skipNewLines();
        if (atBlockEnd())
            break;
        StmtPtr s = parseStatement(topLevel);
        if (s)
            block.push_back(std::move(s));
        // Without this check, two statements could follow each other on a line with nothing
        // between them.
        if (!atEos() && !atProcedureEnd())
            fail(ErrExpectedEndOfStatement);
    }
    return block;
}

// Handles the declarations whose place matters and leaves the rest to parseSimpleStatement.
// topLevel is true only for the block read by parseProgram. Each path except Option sets
// m_seenStatement, so Option Explicit must come before other statements, though it may be
// repeated.
StmtPtr Parser::parseStatement(bool topLevel)
{
    Pos p = pos();
    if (cur().kind == Tok::Ident) {
        switch (cur().kw) {
        case Kw::Option: {
            next();
            expectKw(Kw::Explicit, ErrExpectedIdent);
            // Both words are consumed by now, so two tokens back is the word Option, where the
            // error belongs.
            if (m_seenStatement)
                failAt(ErrMustBeFirst, peekTok(-2));
            m_optionExplicit = true;
            return std::make_unique<Stmt>(StmtKind::OptionExplicit, p);
        }
        case Kw::Class:
            if (!topLevel)
                fail(ErrSyntax);
            m_seenStatement = true;
            return parseClass();
        case Kw::Sub:
        case Kw::Function:
            // Also inside an If or a loop of the global code: defined whatever runs.
            if (!topLevel && m_procDepth > 0)
                fail(ErrSyntax);
            m_seenStatement = true;
            {
                // With no scope word, a procedure is public.
                auto s = std::make_unique<Stmt>(StmtKind::Procedure, p);
                s->proc = parseProcedure(true, false);
                return s;
            }
        case Kw::Public:
        case Kw::Private: {
            if (!topLevel)
                fail(ErrSyntax);
            m_seenStatement = true;
            bool isPublic = cur().kw == Kw::Public;
            next();
            bool isDefault = false;
            // Default and Property belong to class members, which parseClass reads on its own
            // path, so in global code both end in ErrMustBeInClass.
            if (isKw(Kw::Default)) {
                fail(ErrMustBeInClass);
            }
            if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
                if (isKw(Kw::Property))
                    fail(ErrMustBeInClass);
                auto s = std::make_unique<Stmt>(StmtKind::Procedure, p);
                s->proc = parseProcedure(isPublic, isDefault);
                return s;
            }
            if (isKw(Kw::Const)) {
                next();
                return parseConst(p, isPublic, !isPublic);
            }
            return parseDim(p, isPublic, !isPublic);
        }
        default: break;
        }
    }
    m_seenStatement = true;
    return parseSimpleStatement();
}

// Also the entry point for statements inside a one-line If, which is why Class, Public and
// procedure declarations are not accepted here.
StmtPtr Parser::parseSimpleStatement()
{
    Pos p = pos();
    // A leading dot starts a statement on the object of the surrounding With, such as ".Size = 3".
    if (cur().kind == Tok::Dot)
        return parseCallOrAssign();
    if (cur().kind != Tok::Ident)
        fail(ErrExpectedStatement);
    switch (cur().kw) {
    case Kw::Dim: next(); return parseDim(p, false, false);
    case Kw::ReDim: return parseReDim();
    case Kw::Const: next(); return parseConst(p, false, false);
    case Kw::If: return parseIf();
    case Kw::Select: return parseSelect();
    case Kw::For: return parseFor();
    case Kw::Do: return parseDo();
    case Kw::While: return parseWhile();
    case Kw::Exit: return parseExit();
    case Kw::With: return parseWith();
    case Kw::On: return parseOnError();
    case Kw::Erase: {
        next();
        auto s = std::make_unique<Stmt>(StmtKind::Erase, p);
        s->names.push_back(expectIdent());
        while (isTok(Tok::Comma)) {
            next();
            s->names.push_back(expectIdent());
        }
        return s;
    }
    case Kw::Randomize: {
        next();
        auto s = std::make_unique<Stmt>(StmtKind::Randomize, p);
        // The seed is optional. Else must be tested as well, so that "If a Then Randomize Else b"
        // does not try to read Else as the seed.
        if (!atEos() && !isKw(Kw::Else))
            s->value = parseExpr();
        return s;
    }
    case Kw::Stop: next(); return std::make_unique<Stmt>(StmtKind::Stop, p);
    case Kw::Set: {
        next();
        auto s = std::make_unique<Stmt>(StmtKind::Assign, p);
        s->isSet = true;
        // The target is read with parsePostfix because parseExpr would take the "=" as a
        // comparison. Without the statementHead flag a space before the index is harmless: "Set a
        // (0) = x" reads a (0) as one target.
        s->target = parsePostfix();
        expectTok(Tok::Eq, ErrExpectedEq);
        s->value = parseExpr();
        return s;
    }
    case Kw::Let: {
        next();
        // Let builds the same node as a plain assignment; only Set marks it with isSet.
        auto s = std::make_unique<Stmt>(StmtKind::Assign, p);
        s->target = parsePostfix();
        expectTok(Tok::Eq, ErrExpectedEq);
        s->value = parseExpr();
        return s;
    }
    case Kw::Call: {
        next();
        auto s = std::make_unique<Stmt>(StmtKind::Call, p);
        s->callKeyword = true;
        s->target = parsePostfix();
        // "Call f", "Call x.f" and "Call f(1)" pass, while a literal such as "Call 5" is refused.
        // The parens flag of the Call node stays set, unlike in parseCallOrAssign.
        if (s->target->kind != ExprKind::Name && s->target->kind != ExprKind::Member && s->target->kind != ExprKind::Call)
            failAt(ErrExpectedIdent, m_toks[m_pos]);
        return s;
    }
    case Kw::Me:
    case Kw::None: return parseCallOrAssign();
    case Kw::Explicit:
    case Kw::Get:
    case Kw::Property:
    case Kw::Preserve:
    case Kw::Default:
    case Kw::Resume:
    case Kw::Step:
    case Kw::Error: return parseCallOrAssign();
    // Reached through parseSimpleStatements, as in "If a Then Sub", because parseStatement deals
    // with these words before it gets here.
    case Kw::Sub:
    case Kw::Function:
    case Kw::Class: fail(ErrSyntax);
    default: fail(ErrExpectedStatement);
    }
}

// Sorts out the statements that begin with a name: "a.b = 1" assigns, "f" and "f(x)" call, and "f
// x, y" calls with a bare argument list. The head is read in statementHead mode, so that "f (x) +
// 1" passes (x) + 1 as one argument instead of calling f with x.
StmtPtr Parser::parseCallOrAssign()
{
    Pos p = pos();
    ExprPtr head = parsePostfix(true);
    if (spacedIndexBeforeEq(*head)) {
        // "a (0) = 5" assigns the element: the parenthesised list is its index, not an argument.
        auto c = std::make_unique<Expr>(ExprKind::Call, head->pos);
        // Steps over the "(", since parseArgs expects to start just after it.
        next();
        c->parens = true;
        c->left = std::move(head);
        parseArgs(c->args, Tok::RParen);
        head = std::move(c);
    }
    // Only the first "=" assigns. In "a = b = c" the rest goes to parseExpr, so a receives the
    // result of comparing b with c.
    if (isTok(Tok::Eq)) {
        next();
        auto s = std::make_unique<Stmt>(StmtKind::Assign, p);
        s->target = std::move(head);
        s->value = parseExpr();
        return s;
    }
    auto s = std::make_unique<Stmt>(StmtKind::Call, p);
    if (atEos() || isKw(Kw::Else)) {
        if (head->kind == ExprKind::Call && head->parens) {
            // "f(1, 2)" as a statement is refused; "f()" and "f(x)" go through. The argument count
            // decides, and an omitted argument counts as one.
            if (head->args.size() > 1)
                failAt(ErrNoParensSub, m_toks[m_pos]);
            // "f(x)" as a statement: the parentheses belong to the argument, which goes by value.
            if (head->args.size() == 1 && head->args[0]->kind != ExprKind::Missing) {
                // Gives "f(x)" the same shape as "f (x)", where parseExpr itself reads "(x)" as a
                // Paren argument.
                auto paren = std::make_unique<Expr>(ExprKind::Paren, head->args[0]->pos);
                paren->left = std::move(head->args[0]);
                head->args[0] = std::move(paren);
            }
            head->parens = false;
        }
        s->target = std::move(head);
        return s;
    }
    // Only a name or member can take a bare argument list; in "f(1) 2" the head is already a call,
    // so the 2 is an error.
    if (head->kind != ExprKind::Name && head->kind != ExprKind::Member)
        fail(ErrExpectedEndOfStatement);
    auto call = std::make_unique<Expr>(ExprKind::Call, head->pos);
    call->left = std::move(head);
    // A comma where an argument should start stands for an omitted one: "f 1,, 3" gives 1,
    // Missing, 3.
    while (true) {
        if (isTok(Tok::Comma)) {
            call->args.push_back(std::make_unique<Expr>(ExprKind::Missing, pos()));
            next();
            continue;
        }
        call->args.push_back(parseExpr());
        if (!isTok(Tok::Comma))
            break;
        next();
        if (atEos())
            call->args.push_back(std::make_unique<Expr>(ExprKind::Missing, pos()));
    }
    s->target = std::move(call);
    return s;
}

// Looks ahead for the ")" that matches the current "(" and tells whether "=" follows it, without
// moving the position. "a (b(1)) = 2" goes through depths 1, 2, 1, 0 and then meets "=", so it is
// an assignment; "f (1), 2" meets a comma and is a call.
bool Parser::spacedIndexBeforeEq(const Expr& head) const
{
    if (!isTok(Tok::LParen) || (head.kind != ExprKind::Name && head.kind != ExprKind::Member))
        return false;
    int depth = 0;
    for (size_t i = m_pos; i < m_toks.size(); ++i) {
        Tok k = m_toks[i].kind;
        // A statement ends here, so an unclosed parenthesis must not pair up with a ")" on a later
        // line.
        if (k == Tok::NewLine || k == Tok::End)
            return false;
        if (k == Tok::LParen)
            ++depth;
        else if (k == Tok::RParen && --depth == 0)
            return i + 1 < m_toks.size() && m_toks[i + 1].kind == Tok::Eq;
    }
    return false;
}

// Shared by Dim and class fields. "a" is a plain variable, "a()" an array with no bounds, and
// "a(3, 4)" an array with two, so isArray is needed to tell the first two apart.
void Parser::parseVarDecl(std::vector<VarDecl>& out)
{
    VarDecl d;
    d.pos = pos();
    d.name = expectIdent();
    if (isTok(Tok::LParen)) {
        next();
        d.isArray = true;
        if (!isTok(Tok::RParen)) {
            while (true) {
                d.bounds.push_back(parseExpr());
                if (!isTok(Tok::Comma))
                    break;
                next();
            }
        }
        expectTok(Tok::RParen, ErrExpectedRParen);
    }
    out.push_back(std::move(d));
}

// The two flags are not opposites: a plain Dim passes false for both, which keeps it distinct from
// an explicit Public or Private.
StmtPtr Parser::parseDim(Pos p, bool isPublic, bool isPrivate)
{
    auto s = std::make_unique<Stmt>(StmtKind::Dim, p);
    s->isPublic = isPublic;
    s->isPrivate = isPrivate;
    while (true) {
        parseVarDecl(s->vars);
        if (!isTok(Tok::Comma))
            break;
        next();
    }
    return s;
}

// Unlike Dim, each name needs parentheses with at least one bound: "ReDim a()" fails when
// parseExpr meets the ")".
StmtPtr Parser::parseReDim()
{
    auto s = std::make_unique<Stmt>(StmtKind::ReDim, pos());
    next();
    if (isKw(Kw::Preserve)) {
        s->preserve = true;
        next();
    }
    while (true) {
        VarDecl d;
        d.pos = pos();
        d.name = expectIdent();
        expectTok(Tok::LParen, ErrExpectedLParen);
        while (true) {
            d.bounds.push_back(parseExpr());
            if (!isTok(Tok::Comma))
                break;
            next();
        }
        expectTok(Tok::RParen, ErrExpectedRParen);
        d.isArray = true;
        s->vars.push_back(std::move(d));
        if (!isTok(Tok::Comma))
            break;
        next();
    }
    return s;
}

// One node holds the whole list in source order, so "Const A = 1, B = 2" gives two name and value
// pairs.
StmtPtr Parser::parseConst(Pos p, bool isPublic, bool isPrivate)
{
    auto s = std::make_unique<Stmt>(StmtKind::Const, p);
    s->isPublic = isPublic;
    s->isPrivate = isPrivate;
    while (true) {
        QString name = expectIdent();
        expectTok(Tok::Eq, ErrExpectedEq);
        // A constant's value is a literal, possibly signed or in parentheses.
        ExprPtr v = parseExpr();
        s->consts.emplace_back(name, std::move(v));
        if (!isTok(Tok::Comma))
            break;
        next();
    }
    return s;
}

void Parser::parseSimpleStatements(Block& into)
{
    // Statements of a one-line If: separated by ':' and ended by the line break or Else.
    while (true) {
        // The colon test has to come before the end-of-statement test, because a colon is a
        // NewLine token too and must not end the one-line form.
        if (cur().kind == Tok::NewLine && cur().text == u":") {
            next();
            continue;
        }
        if (atEos() || isKw(Kw::Else) || (isKw(Kw::End) && peekTok().kw == Kw::If))
            break;
        into.push_back(parseSimpleStatement());
    }
}

// Whatever follows Then on the same line selects the one-line form; a line break selects the block
// form. In both, conds[i] belongs to blocks[i], and an Else adds one last block without a
// condition: If, ElseIf and Else give two conds and three blocks, with hasElse set.
StmtPtr Parser::parseIf()
{
    auto s = std::make_unique<Stmt>(StmtKind::If, pos());
    next();
    s->conds.push_back(parseExpr());
    expectKw(Kw::Then, ErrExpectedThen);
    if (!atEos() || (cur().kind == Tok::NewLine && cur().text == u":")) {
        if (cur().kind == Tok::NewLine && cur().text == u":") {
            // "If c Then : stmt" still counts as a one-line If.
        }
        // One-line form.
        Block thenBlock;
        parseSimpleStatements(thenBlock);
        s->blocks.push_back(std::move(thenBlock));
        // Else goes to the innermost If: in "If a Then If b Then x Else y" the inner call reaches
        // this test first and takes it.
        if (isKw(Kw::Else)) {
            next();
            Block elseBlock;
            parseSimpleStatements(elseBlock);
            s->blocks.push_back(std::move(elseBlock));
            s->hasElse = true;
        }
        // A one-line If needs no "End If", but one on the same line is consumed here; left alone
        // it would stop the enclosing block.
        if (isKw(Kw::End) && peekTok().kw == Kw::If) {
            next();
            next();
        }
        return s;
    }
    s->blocks.push_back(parseBlock(false));
    while (true) {
        if (isKw(Kw::ElseIf)) {
            next();
            s->conds.push_back(parseExpr());
            expectKw(Kw::Then, ErrExpectedThen);
            // Statements may start right after Then and go on over the next lines. Both parts are
            // joined in order, so the branch still fills one block and conds and blocks stay in
            // step.
            if (!atEos()) {
                Block b;
                parseSimpleStatements(b);
                Block rest = parseBlock(false);
                for (auto& st : rest)
                    b.push_back(std::move(st));
                s->blocks.push_back(std::move(b));
            } else {
                s->blocks.push_back(parseBlock(false));
            }
            continue;
        }
        if (isKw(Kw::Else)) {
            next();
            s->hasElse = true;
            Block b;
            if (!atEos())
                parseSimpleStatements(b);
            Block rest = parseBlock(false);
            for (auto& st : rest)
                b.push_back(std::move(st));
            s->blocks.push_back(std::move(b));
            // Else must be the last branch: an ElseIf or a second Else after it is refused here.
            if (!isKw(Kw::End))
                fail(ErrExpectedEnd);
            continue;
        }
        break;
    }
    // The block may have stopped at another construct's closer. Only the word End passes here, and
    // the next word must then be If, so "End Sub" inside an open If is reported at Sub.
    if (!isKw(Kw::End))
        fail(ErrExpectedEnd);
    s->endPos = pos();
    next();
    expectKw(Kw::If, ErrExpectedIf);
    return s;
}

StmtPtr Parser::parseSelect()
{
    auto s = std::make_unique<Stmt>(StmtKind::Select, pos());
    next();
    expectKw(Kw::Case, ErrExpectedCase);
    s->value = parseExpr();
    expectEos();
    // Blank lines may stand between the header and the first Case, and the loop below looks at the
    // current token only.
    skipNewLines();
    while (isKw(Kw::Case)) {
        CaseClause c;
        c.pos = pos();
        next();
        if (isKw(Kw::Else)) {
            next();
            c.isElse = true;
        } else {
            while (true) {
                c.values.push_back(parseExpr());
                if (!isTok(Tok::Comma))
                    break;
                next();
            }
        }
        // No end of statement is required after the values, so "Case 1: x = 2" can keep its body
        // on the same line.
        c.body = parseBlock(false);
        bool wasElse = c.isElse;
        s->cases.push_back(std::move(c));
        // Nothing may follow Case Else but End Select; a further Case fails the End check below.
        if (wasElse)
            break;
    }
    if (!isKw(Kw::End))
        fail(ErrExpectedEnd);
    s->endPos = pos();
    next();
    expectKw(Kw::Select, ErrExpectedSelect);
    return s;
}

StmtPtr Parser::parseFor()
{
    Pos p = pos();
    next();
    if (isKw(Kw::Each)) {
        next();
        auto s = std::make_unique<Stmt>(StmtKind::ForEach, p);
        s->varPos = pos();
        s->var = expectIdent();
        expectKw(Kw::In, ErrExpectedIn);
        s->value = parseExpr();
        expectEos();
        s->body = parseBlock(false);
        if (!isKw(Kw::Next))
            fail(ErrExpectedNext);
        s->endPos = pos();
        next();
        // The variable may be repeated, as in "Next i". It is only consumed; the tree keeps the
        // name read in the header.
        if (cur().kind == Tok::Ident && cur().kw == Kw::None)
            next();
        return s;
    }
    auto s = std::make_unique<Stmt>(StmtKind::For, p);
    s->varPos = pos();
    s->var = expectIdent();
    expectTok(Tok::Eq, ErrExpectedEq);
    s->from = parseExpr();
    expectKw(Kw::To, ErrExpectedTo);
    s->to = parseExpr();
    // Without a Step clause s->step stays null, and whoever walks the tree must supply the
    // default.
    if (isKw(Kw::Step)) {
        next();
        s->step = parseExpr();
    }
    expectEos();
    s->body = parseBlock(false);
    if (!isKw(Kw::Next))
        fail(ErrExpectedNext);
    s->endPos = pos();
    next();
    if (cur().kind == Tok::Ident && cur().kw == Kw::None)
        next();
    return s;
}

StmtPtr Parser::parseDo()
{
    auto s = std::make_unique<Stmt>(StmtKind::Do, pos());
    next();
    if (isKw(Kw::While) || isKw(Kw::Until)) {
        s->isUntil = isKw(Kw::Until);
        s->condAtTop = true;
        next();
        s->cond = parseExpr();
    }
    // While and Until were tried just above, so the error here names both them and the end of the
    // statement.
    if (!atEos())
        fail(ErrExpectedWhileUntilEos);
    s->body = parseBlock(false);
    if (!isKw(Kw::Loop))
        fail(ErrExpectedLoop);
    s->endPos = pos();
    next();
    // The condition may stand at the top, at the bottom or be absent, in which case cond stays
    // null. Having both, as in "Do While a ... Loop Until b", is refused at the second keyword.
    if (isKw(Kw::While) || isKw(Kw::Until)) {
        if (s->cond)
            fail(ErrExpectedEndOfStatement);
        s->isUntil = isKw(Kw::Until);
        s->condAtTop = false;
        next();
        s->cond = parseExpr();
    }
    return s;
}

// Builds the same Do node as "Do While c ... Loop", so the tree has no separate kind for it; only
// the closing word differs.
StmtPtr Parser::parseWhile()
{
    auto s = std::make_unique<Stmt>(StmtKind::Do, pos());
    next();
    s->condAtTop = true;
    s->cond = parseExpr();
    expectEos();
    s->body = parseBlock(false);
    if (!isKw(Kw::Wend))
        fail(ErrExpectedWend);
    s->endPos = pos();
    next();
    return s;
}

StmtPtr Parser::parseExit()
{
    auto s = std::make_unique<Stmt>(StmtKind::Exit, pos());
    next();
    // "Exit While" has no form of its own and falls to ErrSyntax.
    switch (cur().kind == Tok::Ident ? cur().kw : Kw::None) {
    case Kw::Do: s->exitKind = ExitKind::Do; break;
    case Kw::For: s->exitKind = ExitKind::For; break;
    case Kw::Sub: s->exitKind = ExitKind::Sub; break;
    case Kw::Function: s->exitKind = ExitKind::Function; break;
    case Kw::Property: s->exitKind = ExitKind::Property; break;
    default: fail(ErrSyntax);
    }
    next();
    return s;
}

StmtPtr Parser::parseWith()
{
    auto s = std::make_unique<Stmt>(StmtKind::With, pos());
    next();
    s->value = parseExpr();
    expectEos();
    // Raised only around the body, after the object has been read. It is a count rather than a
    // flag, so the end of an inner With leaves the outer one active for parsePostfix.
    ++m_withDepth;
    s->body = parseBlock(false);
    --m_withDepth;
    if (!isKw(Kw::End))
        fail(ErrExpectedEnd);
    s->endPos = pos();
    next();
    expectKw(Kw::With, ErrExpectedWith);
    return s;
}

// Knows two forms only: "On Error Resume Next" and "On Error GoTo 0".
StmtPtr Parser::parseOnError()
{
    Pos p = pos();
    next();
    expectKw(Kw::Error, ErrSyntax);
    if (isKw(Kw::Resume)) {
        next();
        expectKw(Kw::Next, ErrSyntax);
        return std::make_unique<Stmt>(StmtKind::OnErrorResumeNext, p);
    }
    expectKw(Kw::GoTo, ErrSyntax);
    // The target has to be the integer literal 0; a label or another number is a syntax error.
    if (!(isTok(Tok::Integer) && cur().ival == 0))
        fail(ErrSyntax);
    next();
    return std::make_unique<Stmt>(StmtKind::OnErrorGoto0, p);
}

// Expects Sub, Function or Property as the current token; scope words were consumed by the caller,
// so pos points at the declaring word and not at Public or Private.
std::unique_ptr<ProcDecl> Parser::parseProcedure(bool isPublic, bool isDefault)
{
    auto proc = std::make_unique<ProcDecl>();
    proc->isPublic = isPublic;
    proc->isDefault = isDefault;
    proc->pos = pos();
    // ExitKind serves here as a record of which word must follow End: a Sub closed with "End
    // Function" raises ErrExpectedSub.
    ExitKind endKw;
    if (isKw(Kw::Sub)) {
        proc->kind = ProcKind::Sub;
        endKw = ExitKind::Sub;
    } else if (isKw(Kw::Function)) {
        proc->kind = ProcKind::Function;
        endKw = ExitKind::Function;
    } else {
        next();
        endKw = ExitKind::Property;
        if (isKw(Kw::Get))
            proc->kind = ProcKind::PropertyGet;
        else if (isKw(Kw::Let))
            proc->kind = ProcKind::PropertyLet;
        else if (isKw(Kw::Set))
            proc->kind = ProcKind::PropertySet;
        else
            fail(ErrExpectedLetSetGet);
    }
    next();
    proc->name = expectIdent();
    if (isTok(Tok::LParen)) {
        next();
        if (!isTok(Tok::RParen)) {
            while (true) {
                Param prm;
                if (isKw(Kw::ByVal)) {
                    prm.byVal = true;
                    // ByRef is consumed without setting anything, so it means the same as writing
                    // no keyword.
                    next();
                } else if (isKw(Kw::ByRef)) {
                    next();
                }
                prm.pos = pos();
                prm.name = expectIdent();
                // Empty parentheses after a parameter mark an array; bounds are not allowed there.
                if (isTok(Tok::LParen)) {
                    next();
                    expectTok(Tok::RParen, ErrExpectedRParen);
                    prm.isArray = true;
                }
                proc->params.push_back(prm);
                if (!isTok(Tok::Comma))
                    break;
                next();
            }
        }
        expectTok(Tok::RParen, ErrExpectedRParen);
    }
    // Let and Set receive the assigned value as a parameter, so at least one must be declared.
    if ((proc->kind == ProcKind::PropertyLet || proc->kind == ProcKind::PropertySet) && proc->params.empty())
        fail(ErrPropLetSetNeedsArg);
    // The body may start on the header's line.
    ++m_procDepth;
    // While m_procDepth is raised, atProcedureEnd lets the closing words follow on a statement's
    // line, and parseStatement refuses a Sub or Function nested in this one.
    proc->body = parseBlock(false);
    --m_procDepth;
    if (!isKw(Kw::End))
        fail(ErrExpectedEnd);
    proc->endPos = pos();
    next();
    switch (endKw) {
    case ExitKind::Sub: expectKw(Kw::Sub, ErrExpectedSub); break;
    case ExitKind::Function: expectKw(Kw::Function, ErrExpectedFunction); break;
    default: expectKw(Kw::Property, ErrExpectedProperty); break;
    }
    return proc;
}

// Collects procedures and fields until an End. fields and fieldPublic run in parallel, one flag
// for each field, so anything added to one must be added to the other.
StmtPtr Parser::parseClass()
{
    auto s = std::make_unique<Stmt>(StmtKind::Class, pos());
    next();
    s->cls = std::make_unique<ClassDecl>();
    s->cls->pos = s->pos;
    s->cls->name = expectIdent();
    expectEos();
    bool haveDefault = false;
    while (true) {
        skipNewLines();
        if (isKw(Kw::End))
            break;
        // Members without a scope word are public, Dim fields included.
        bool isPublic = true;
        bool explicitScope = false;
        bool isDefault = false;
        if (isKw(Kw::Public) || isKw(Kw::Private)) {
            isPublic = isKw(Kw::Public);
            explicitScope = true;
            next();
            if (isKw(Kw::Default)) {
                if (!isPublic)
                    fail(ErrDefaultOnlyPublic);
                isDefault = true;
                next();
            }
        }
        if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
            // A class may have one default member. This is tested before the procedure is parsed,
            // so the error points at its header.
            if (isDefault && haveDefault)
                fail(ErrMultipleDefault);
            auto proc = parseProcedure(isPublic, isDefault);
            if (isDefault && proc->kind != ProcKind::PropertyGet && proc->kind != ProcKind::Function
                && proc->kind != ProcKind::Sub)
                failAt(ErrDefaultOnlyGet, m_toks[m_pos]);
            haveDefault = haveDefault || isDefault;
            s->cls->procs.push_back(std::move(proc));
        } else if (isKw(Kw::Dim) || explicitScope) {
            if (isDefault)
                fail(ErrExpectedProperty);
            // "Private x" declares a field without the word Dim, so there may be nothing to step
            // over.
            if (isKw(Kw::Dim))
                next();
            if (isKw(Kw::Const))
                fail(ErrSyntax);
            while (true) {
                parseVarDecl(s->cls->fields);
                s->cls->fieldPublic.push_back(isPublic);
                if (!isTok(Tok::Comma))
                    break;
                next();
            }
        } else {
            fail(ErrExpectedEnd);
        }
        // "End Class" may follow the last member on its line; any other member must end its
        // statement first.
        if (!(isKw(Kw::End) && peekTok().kw == Kw::Class))
            expectEos();
    }
    s->endPos = pos();
    next();
    expectKw(Kw::Class, ErrExpectedClass);
    return s;
}

// ---- expressions ----

ExprPtr Parser::parseExpr()
{
    // Blocks, expressions, Not and signs share one counter. A pair of parentheses costs three
    // levels, one each in parseExpr, parseNot and parsePowOperand. In global code the block takes
    // 1, so 84 nested pairs use 1 + 3 * 85 = 256 and still pass, while 85 pairs fail.
    NestingGuard guard(m_nesting);
    if (m_nesting > kMaxNesting)
        fail(ErrOutOfStack);
    return parseImp();
}

// A left-associative level: operands from next, operators from the table.
template <size_t N>
ExprPtr Parser::parseChain(ExprPtr (Parser::*operand)(), const OpToken (&ops)[N])
{
    // The result so far becomes the left side of the next node, so 8 - 3 - 2 is built as (8 - 3) -
    // 2 = 3. Operators in one table share a precedence.
    ExprPtr l = (this->*operand)();
    while (true) {
        const OpToken* hit = nullptr;
        for (const OpToken& o : ops) {
            // Operators that are words share the token kind Ident and are told apart by keyword;
            // the others match by token kind alone.
            if (o.tok == Tok::Ident ? isKw(o.kw) : isTok(o.tok)) {
                hit = &o;
                break;
            }
        }
        if (!hit)
            return l;
        Pos p = pos();
        next();
        l = makeBinary(hit->op, std::move(l), (this->*operand)(), p);
    }
}

// The loosest level. Each level names the next tighter one as its operand, so "a Or b And c" hands
// b And c to Or as a whole. A new operator takes its precedence from its place in this chain.
ExprPtr Parser::parseImp()
{
    static const OpToken ops[] = {{Tok::Ident, Kw::Imp, Op::Imp}};
    return parseChain(&Parser::parseEqv, ops);
}

ExprPtr Parser::parseEqv()
{
    static const OpToken ops[] = {{Tok::Ident, Kw::Eqv, Op::Eqv}};
    return parseChain(&Parser::parseXor, ops);
}

ExprPtr Parser::parseXor()
{
    static const OpToken ops[] = {{Tok::Ident, Kw::Xor, Op::Xor}};
    return parseChain(&Parser::parseOr, ops);
}

ExprPtr Parser::parseOr()
{
    static const OpToken ops[] = {{Tok::Ident, Kw::Or, Op::Or}};
    return parseChain(&Parser::parseAnd, ops);
}

ExprPtr Parser::parseAnd()
{
    static const OpToken ops[] = {{Tok::Ident, Kw::And, Op::And}};
    return parseChain(&Parser::parseNot, ops);
}

// Sits between And and the comparisons: "Not a = b" negates the comparison, while "Not a And b"
// negates only a. A run of Not words recurses here without passing parseExpr, so it needs a guard
// of its own.
ExprPtr Parser::parseNot()
{
    NestingGuard guard(m_nesting);
    if (m_nesting > kMaxNesting)
        fail(ErrOutOfStack);
    if (isKw(Kw::Not)) {
        Pos p = pos();
        next();
        return makeUnary(Op::Not, parseNot(), p);
    }
    return parseCompare();
}

// Does by hand what parseChain does, because "=" may join with a following "<" or ">" into one
// operator, which a table of single tokens cannot express.
ExprPtr Parser::parseCompare()
{
    ExprPtr l = parseConcat();
    while (true) {
        Op op;
        if (isTok(Tok::Eq))
            op = Op::Eq;
        else if (isTok(Tok::Ne))
            op = Op::Ne;
        else if (isTok(Tok::Lt))
            op = Op::Lt;
        else if (isTok(Tok::Gt))
            op = Op::Gt;
        else if (isTok(Tok::Le))
            op = Op::Le;
        else if (isTok(Tok::Ge))
            op = Op::Ge;
        else if (isKw(Kw::Is))
            op = Op::Is;
        else
            break;
        Pos p = pos();
        next();
        // "=<" and "=>" are accepted by the classic engine as <= and >=.
        if (op == Op::Eq && isTok(Tok::Lt)) {
            op = Op::Le;
            next();
        } else if (op == Op::Eq && isTok(Tok::Gt)) {
            op = Op::Ge;
            next();
        }
        l = makeBinary(op, std::move(l), parseConcat(), p);
    }
    return l;
}

// Binds looser than + and tighter than the comparisons: "a & 1 + 2" joins a with 3.
ExprPtr Parser::parseConcat()
{
    static const OpToken ops[] = {{Tok::Amp, Kw::None, Op::Concat}};
    return parseChain(&Parser::parseAdd, ops);
}

ExprPtr Parser::parseAdd()
{
    static const OpToken ops[] = {{Tok::Plus, Kw::None, Op::Add}, {Tok::Minus, Kw::None, Op::Sub}};
    return parseChain(&Parser::parseMod, ops);
}

ExprPtr Parser::parseMod()
{
    static const OpToken ops[] = {{Tok::Ident, Kw::Mod, Op::Mod}};
    return parseChain(&Parser::parseIntDiv, ops);
}

ExprPtr Parser::parseIntDiv()
{
    static const OpToken ops[] = {{Tok::Backslash, Kw::None, Op::IntDiv}};
    return parseChain(&Parser::parseMul, ops);
}

ExprPtr Parser::parseMul()
{
    static const OpToken ops[] = {{Tok::Star, Kw::None, Op::Mul}, {Tok::Slash, Kw::None, Op::Div}};
    return parseChain(&Parser::parsePow, ops);
}

// Reads signs in front of either side of ^, so "2 ^ -1" works. A plus leaves no node in the tree.
// Repeated signs recurse without going through parseExpr, hence the guard.
ExprPtr Parser::parsePowOperand()
{
    NestingGuard guard(m_nesting);
    if (m_nesting > kMaxNesting)
        fail(ErrOutOfStack);
    if (isTok(Tok::Minus)) {
        Pos p = pos();
        next();
        return makeUnary(Op::Neg, parsePowOperand(), p);
    }
    if (isTok(Tok::Plus)) {
        next();
        return parsePowOperand();
    }
    return parsePostfix();
}

// A sign binds tighter than ^: -3 ^ 2 is 9.
ExprPtr Parser::parsePow()
{
    // Chains to the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64, not 512.
    ExprPtr l = parsePowOperand();
    while (isTok(Tok::Caret)) {
        Pos p = pos();
        next();
        l = makeBinary(Op::Pow, std::move(l), parsePowOperand(), p);
    }
    return l;
}

void Parser::parseArgs(std::vector<ExprPtr>& args, Tok closer)
{
    // After "(": arguments up to ")"; an empty place is an omitted argument.
    if (isTok(closer)) {
        // "f()" has no arguments at all, not one omitted argument.
        next();
        return;
    }
    // "f(1,,3)" gives 1, Missing, 3, and "f(1,)" gives 1, Missing, because a comma promises
    // another place even right before the closer.
    while (true) {
        if (isTok(Tok::Comma) || isTok(closer))
            args.push_back(std::make_unique<Expr>(ExprKind::Missing, pos()));
        else
            args.push_back(parseExpr());
        if (isTok(Tok::Comma)) {
            next();
            continue;
        }
        break;
    }
    expectTok(closer, ErrExpectedRParen);
}

// Wraps what was read so far into a new outer node at each step: "a.b(1).c" becomes member c of
// the call of member b of a. statementHead makes a preceding space significant, which only
// parseCallOrAssign asks for.
ExprPtr Parser::parsePostfix(bool statementHead)
{
    ExprPtr e = parsePrimary();
    while (true) {
        if (isTok(Tok::Dot)) {
            // Inside With, "Echo .Count" passes the With object's member as an argument.
            if (statementHead && cur().spaceBefore && m_withDepth > 0)
                break;
            Pos p = pos();
            next();
            auto m = std::make_unique<Expr>(ExprKind::Member, p);
            m->text = expectMemberName();
            m->left = std::move(e);
            e = std::move(m);
            continue;
        }
        // The space matters only right after a name or member; in "f(1) (2)" the second pair still
        // applies to the result of the first.
        if (isTok(Tok::LParen)) {
            // In a statement's head, "name (x)" starts the argument list, not a call.
            if (statementHead && cur().spaceBefore && (e->kind == ExprKind::Name || e->kind == ExprKind::Member))
                break;
            Pos p = pos();
            next();
            // "(F)(x)" calls F with x, as F(x) does.
            while (e->kind == ExprKind::Paren)
                e = std::move(e->left);
            // The node takes the position of its callee, not of the parenthesis; for a member that
            // is the dot.
            auto c = std::make_unique<Expr>(ExprKind::Call, e->pos);
            (void)p;
            c->parens = true;
            c->left = std::move(e);
            parseArgs(c->args, Tok::RParen);
            e = std::move(c);
            continue;
        }
        break;
    }
    return e;
}

ExprPtr Parser::parsePrimary()
{
    // t goes on naming the first token after next() has moved the position.
    const Token& t = cur();
    Pos p = pos();
    switch (t.kind) {
    case Tok::Integer: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->lit = t.isLong ? LitKind::Long : LitKind::Integer;
        e->ival = t.ival;
        next();
        return e;
    }
    case Tok::Float: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->lit = LitKind::Double;
        e->dval = t.dval;
        next();
        return e;
    }
    case Tok::String: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->lit = LitKind::String;
        e->text = t.text;
        next();
        return e;
    }
    case Tok::Date: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->lit = LitKind::Date;
        e->text = t.text;
        next();
        return e;
    }
    case Tok::LParen: {
        next();
        // The parentheses stay in the tree as a node, since as an argument "(x)" goes by value
        // while "x" alone need not.
        auto e = std::make_unique<Expr>(ExprKind::Paren, p);
        e->left = parseExpr();
        expectTok(Tok::RParen, ErrExpectedRParen);
        return e;
    }
    case Tok::Dot: {
        // Outside With the classic engine accepts it and fails when it runs (error 505).
        next();
        // left stays null, and that is what tells ".Count" on the With object from "x.Count".
        auto m = std::make_unique<Expr>(ExprKind::Member, p);
        m->text = expectMemberName();
        return m;
    }
    case Tok::Ident: {
        auto lit = [&](LitKind k, qint64 v = 0) {
            auto e = std::make_unique<Expr>(ExprKind::Literal, p);
            e->lit = k;
            e->ival = v;
            next();
            return e;
        };
        // Soft keywords are treated as plain names, so "step + 1" works. Other reserved words not
        // listed, such as Then, cannot start an expression.
        switch (isSoftKeyword(t.kw) ? Kw::None : t.kw) {
        case Kw::None: {
            auto e = std::make_unique<Expr>(ExprKind::Name, p);
            e->text = t.text;
            next();
            return e;
        }
        case Kw::True: return lit(LitKind::Bool, 1);
        case Kw::False: return lit(LitKind::Bool, 0);
        case Kw::Empty: return lit(LitKind::Empty);
        case Kw::Null: return lit(LitKind::Null);
        case Kw::Nothing: return lit(LitKind::Nothing);
        case Kw::Me: next(); return std::make_unique<Expr>(ExprKind::Me, p);
        case Kw::Randomize: {
            // A statement used as a function: accepted, and a type mismatch when it runs.
            next();
            auto e = std::make_unique<Expr>(ExprKind::Fault, p);
            // The error number travels in ival for the code that runs the tree.
            e->ival = ErrTypeMismatch;
            return e;
        }
        case Kw::New: {
            next();
            auto e = std::make_unique<Expr>(ExprKind::New, p);
            e->text = expectIdent();
            return e;
        }
        default: fail(ErrExpectedExpression);
        }
    }
    default: fail(ErrExpectedExpression);
    }
}

} // namespace vbs
