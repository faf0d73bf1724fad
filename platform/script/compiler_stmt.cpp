// The compiler's statements: assignments and calls, If and Select, the loops, With, Dim and
// ReDim, and the jumps and resume points that On Error Resume Next needs around them.
#include "platform/script/compiler.h"

#include "platform/script/errors.h"
#include "platform/script/value.h"
#include "platform/script/vm.h"

#include <algorithm>

namespace vbs {

// ---- statements ----

void Compiler::compileBlock(Block& block)
{
    for (auto& s : block)
        compileStatement(*s);
}

void Compiler::compileStatement(Stmt& s)
{
    // Statements nest, so the position of the enclosing one is put back at the end: the jumps an
    // If emits after its branch belong to the If again. The marks before and after are the points
    // where On Error Resume Next may go on; the one after serves a failing last statement of a
    // block.
    m_pos = s.pos;
    Pos outer = m_stmtPos;
    m_stmtPos = s.pos;
    mark();
    switch (s.kind) {
    case StmtKind::Dim: compileDim(s); break;
    case StmtKind::ReDim: compileReDim(s); break;
    case StmtKind::Const:
        // Global constants were entered by declareGlobals. A local one is entered while its
        // statement is compiled, so unlike a Dim it is unknown to the code above it.
        if (!m_topLevel) {
            for (auto& [name, expr] : s.consts) {
                VARIANT v;
                vinit(v);
                if (!evalConst(*expr, v))
                    fail(ErrExpectedLiteral, expr->pos);
                m_localConsts.insert(name.toLower(), constIndex(v));
                vclear(v);
            }
        }
        break;
    case StmtKind::Assign: compileAssign(s); break;
    case StmtKind::Call: compileCallStatement(s); break;
    case StmtKind::If: compileIf(s); break;
    case StmtKind::Select: compileSelect(s); break;
    case StmtKind::For: compileFor(s); break;
    case StmtKind::ForEach: compileForEach(s); break;
    case StmtKind::Do: compileDo(s); break;
    case StmtKind::With: compileWith(s); break;
    case StmtKind::Exit: {
        switch (s.exitKind) {
        case ExitKind::Do:
        case ExitKind::For: {
            bool wantFor = s.exitKind == ExitKind::For;
            // Takes the innermost loop of the right kind, so Exit For inside a Do that lies in a
            // For leaves both. The target 0 is a placeholder until the loop patches its exits.
            for (auto it = m_loops.rbegin(); it != m_loops.rend(); ++it) {
                if (it->isFor == wantFor) {
                    it->exits.push_back(emitOp(OpCode::Jump, 0));
                    goto done;
                }
            }
            fail(ErrInvalidExit, s.pos);
        }
        case ExitKind::Sub:
            // m_proc is null for global code, Execute text and expressions, so the three Exit
            // forms for procedures are compile errors there.
            if (!m_proc || m_proc->kind != ProcKind::Sub)
                fail(ErrInvalidExit, s.pos);
            emitOp(OpCode::Return);
            break;
        case ExitKind::Function:
            if (!m_proc || m_proc->kind != ProcKind::Function)
                fail(ErrInvalidExit, s.pos);
            emitOp(OpCode::Return);
            break;
        case ExitKind::Property:
            if (!m_proc
                || (m_proc->kind != ProcKind::PropertyGet && m_proc->kind != ProcKind::PropertyLet
                    && m_proc->kind != ProcKind::PropertySet))
                fail(ErrInvalidExit, s.pos);
            emitOp(OpCode::Return);
            break;
        }
    done:
        break;
    }
    case StmtKind::Erase:
        for (auto& n : s.names) {
            auto [st, idx] = variableFor(n, s.pos);
            emitOp(OpCode::Erase, idx, st);
        }
        break;
    case StmtKind::OnErrorResumeNext: emitOp(OpCode::OnErrorResumeNext); break;
    case StmtKind::OnErrorGoto0: emitOp(OpCode::OnErrorGoto0); break;
    case StmtKind::Randomize:
        if (s.value)
            compileExpr(*s.value);
        m_pos = s.pos;
        emitOp(OpCode::Randomize, s.value ? 1 : 0);
        break;
    case StmtKind::Stop: emitOp(OpCode::Stop); break;
    case StmtKind::Procedure:
    case StmtKind::Class:
    case StmtKind::OptionExplicit: break;
    }
    m_stmtPos = outer;
    mark();
}

void Compiler::compileDim(Stmt& s)
{
    // A scalar gets no code, since its slot was assigned before the block was compiled; running
    // Dim n again in a loop therefore does not reset n. An array leaves its bounds on the stack
    // for DimArray, in the order they are written.
    for (auto& v : s.vars) {
        if (!v.isArray)
            continue;
        auto [st, idx] = variableFor(v.name, v.pos);
        for (auto& b : v.bounds)
            compileExpr(*b);
        m_pos = v.pos;
        emitOp(OpCode::DimArray, idx, static_cast<int>(v.bounds.size()), st);
    }
}

void Compiler::compileReDim(Stmt& s)
{
    for (auto& v : s.vars) {
        auto [st, idx] = variableFor(v.name, v.pos);
        for (auto& b : v.bounds)
            compileExpr(*b);
        m_pos = v.pos;
        // Preserve travels as an added 16 in the storage operand, which works as long as the
        // storage codes stay below 16.
        emitOp(OpCode::ReDim, idx, static_cast<int>(v.bounds.size()), st | (s.preserve ? 16 : 0));
    }
}

void Compiler::storeTo(const QString& name, Pos p, bool isSet)
{
    Resolved r = resolve(name, true);
    m_pos = p;
    switch (r.kind) {
    case Resolved::Local: emitOp(isSet ? OpCode::SetLocal : OpCode::StoreLocal, r.index); break;
    case Resolved::Field: emitOp(isSet ? OpCode::SetField : OpCode::StoreField, r.index); break;
    case Resolved::Global: emitOp(isSet ? OpCode::SetGlobal : OpCode::StoreGlobal, r.index); break;
    default: fail(ErrIllegalAssign, p);
    }
}

void Compiler::compileAssign(Stmt& s)
{
    Expr& t = *s.target;
    if (t.kind == ExprKind::Name) {
        Resolved r = resolve(t.text, true);
        if (r.kind == Resolved::Method) {
            // A property of the class assigned without "Me.".
            emitOp(OpCode::LoadMe);
            compileExpr(*s.value);
            m_pos = s.pos;
            emitOp(s.isSet ? OpCode::MemberSet : OpCode::MemberPut, nameIndex(t.text), 0, newCache());
            return;
        }
        Expr& v = *s.value;
        // n = N + 1 qualifies, since the names are compared without case; n = 1 + n does not. The
        // operand is evaluated before the variable is read, so a right side that changed the
        // variable would be added to the changed value. That is why it must be a plain value.
        if (!s.isSet && v.kind == ExprKind::Binary && (v.op == Op::Add || v.op == Op::Concat)
            && v.left->kind == ExprKind::Name && v.left->text.compare(t.text, Qt::CaseInsensitive) == 0
            && isPlainValue(*v.right)) {
            // total = total + x and text = text & x, the accumulations of every report loop: done
            // on the variable in place, without copying its value to the stack and back.
            if (r.kind == Resolved::Local
                || (r.kind == Resolved::Global && m_vm.global(r.index).kind == GlobalKind::Var)) {
                bool local = r.kind == Resolved::Local;
                OpCode op = v.op == Op::Add ? (local ? OpCode::AddLocal : OpCode::AddGlobal)
                                            : (local ? OpCode::ConcatLocal : OpCode::ConcatGlobal);
                int b = 0;
                int c = inPlaceOperand(*v.right, b);
                if (c == 0)
                    compileExpr(*v.right);
                m_pos = s.pos;
                emitOp(op, r.index, b, c);
                return;
            }
        }
        if (!s.isSet && compileAppendChain(r, t.text, v))
            return;
        if (!s.isSet && r.kind == Resolved::Local) {
            // x = y and x = a + b between locals: one instruction where the general code takes
            // two or three.
            int from = localSlot(v);
            if (from >= 0) {
                m_pos = t.pos;
                emitOp(OpCode::MoveLocal, r.index, from);
                return;
            }
            if (v.kind == ExprKind::Binary && v.op == Op::Add) {
                compileExpr(v);
                Instr& last = m_fn->code.back();
                // The last instruction is checked because compileExpr need not end an addition
                // with a plain Add. When it did, Add and the store become one instruction, and the
                // depth drops by one since no result stays on the stack: x = a + b ends in
                // AddStoreLocal x.
                if (last.op == OpCode::Add) {
                    last.op = OpCode::AddStoreLocal;
                    last.a = r.index;
                    m_depth = std::max(m_depth - 1, 0);
                } else {
                    storeTo(t.text, t.pos, false);
                }
                return;
            }
        }
        compileExpr(*s.value);
        storeTo(t.text, t.pos, s.isSet);
        return;
    }
    if (t.kind == ExprKind::Member) {
        if (t.left)
            compileExpr(*t.left);
        else
            compileWithObject(t.pos);
        compileExpr(*s.value);
        m_pos = s.pos;
        noteObjectName(t, emitOp(s.isSet ? OpCode::MemberSet : OpCode::MemberPut, nameIndex(t.text), 0, newCache()));
        return;
    }
    if (t.kind == ExprKind::Call) {
        Expr& callee = *t.left;
        if (callee.kind == ExprKind::Name) {
            Resolved r = resolve(callee.text, true);
            if (r.kind == Resolved::Method) {
                emitOp(OpCode::LoadMe);
                compileArgs(t.args, false);
                compileExpr(*s.value);
                m_pos = s.pos;
                emitOp(s.isSet ? OpCode::MemberSet : OpCode::MemberPut, nameIndex(callee.text),
                       static_cast<int>(t.args.size()), newCache());
                return;
            }
            // An array or variable target is named in the instruction, so just the indexes and the
            // value are on the stack; a(1, 2) = 5 pushes 1, 2 and 5 with a count of 2.
            auto [st, idx] = variableFor(callee.text, callee.pos);
            compileArgs(t.args, false);
            compileExpr(*s.value);
            m_pos = s.pos;
            emitOp(s.isSet ? OpCode::IndexSet : OpCode::IndexPut, idx, static_cast<int>(t.args.size()), st);
            return;
        }
        if (callee.kind == ExprKind::Member) {
            if (callee.left)
                compileExpr(*callee.left);
            else
                compileWithObject(callee.pos);
            compileArgs(t.args, false);
            compileExpr(*s.value);
            m_pos = s.pos;
            emitOp(s.isSet ? OpCode::MemberSet : OpCode::MemberPut, nameIndex(callee.text),
                   static_cast<int>(t.args.size()), newCache());
            return;
        }
        // value(args) = x: the default property of an object value.
        compileExpr(callee);
        compileArgs(t.args, false);
        compileExpr(*s.value);
        m_pos = s.pos;
        // Name index -1 stands for the default member. In f(1)(2) = x the object is the result of
        // f(1), the one argument is 2 and the value is x.
        emitOp(s.isSet ? OpCode::MemberSet : OpCode::MemberPut, -1, static_cast<int>(t.args.size()), newCache());
        return;
    }
    if (t.kind == ExprKind::Me)
        fail(ErrInvalidMe, t.pos);
    fail(ErrIllegalAssign, t.pos);
}

void Compiler::compileCallStatement(Stmt& s)
{
    Expr& t = *s.target;
    if (t.kind == ExprKind::Name || t.kind == ExprKind::Member) {
        // A call without arguments.
        Expr call(ExprKind::Call, t.pos);
        // A bare name is wrapped in a temporary Call node, so that compileCall handles both forms.
        // The target is moved back below because compileProcedure may compile the same statement
        // twice; left in the temporary, it would be gone in the second pass.
        call.left = std::move(s.target);
        compileCall(call);
        s.target = std::move(call.left);
    } else if (t.kind == ExprKind::Call) {
        compileCall(t);
        if (discardsConversion(t)) {
            // A numeric or date conversion whose value nobody takes fails with 458 once the conversion
            // itself has succeeded, as scripts written for the language expect.
            emitOp(OpCode::Pop);
            // The converted value has been dropped, and the raising call leaves one value of its
            // own, so the common Pop below finds the stack as after an ordinary call.
            m_pos = t.pos;
            emitRuntimeError(ErrUnsupportedType);
        }
    } else {
        fail(ErrExpectedStatement, t.pos);
    }
    emitOp(OpCode::Pop);
}

bool Compiler::discardsConversion(Expr& call)
{
    static const char* const kNumeric[] = {"cbyte", "cint", "clng", "csng", "cdbl", "ccur", "cdate"};
    Expr& callee = *call.left;
    if (callee.kind != ExprKind::Name || call.args.size() != 1)
        return false;
    QString key = callee.text.toLower();
    if (std::none_of(std::begin(kNumeric), std::end(kNumeric), [&](const char* n) { return key == QLatin1String(n); }))
        return false;
    // The name must still mean the builtin: a script's own function called CInt is an ordinary
    // call. CStr and CBool are not in the list, so their unused results are dropped quietly.
    return resolve(callee.text, false).kind == Resolved::Builtin;
}

int Compiler::compileJumpIfFalse(Expr& cond)
{
    // A comparison jumps by itself: no Boolean is made just to be tested.
    static const std::pair<Op, OpCode> comparisons[] = {{Op::Eq, OpCode::Eq}, {Op::Ne, OpCode::Ne},
                                                        {Op::Lt, OpCode::Lt}, {Op::Gt, OpCode::Gt},
                                                        {Op::Le, OpCode::Le}, {Op::Ge, OpCode::Ge}};
    // The result is the index of the instruction whose target patchJump fills in later. A
    // comparison carries that target in b and has 1 as its third operand, which sets the jumping
    // form apart from the Eq that compileSelect emits to get a value.
    if (cond.kind == ExprKind::Binary) {
        for (const auto& [op, code] : comparisons) {
            if (cond.op != op)
                continue;
            int local = isIntegerLiteral(*cond.right) ? localSlot(*cond.left) : -1;
            if (local >= 0) {
                m_pos = cond.pos;
                // The last operand is the comparison's distance from Eq in the opcode enum, so the
                // six opcodes must keep their place relative to Eq. For i < 10 with i in slot 2,
                // the operands are 2, a target still 0, 10, and Lt minus Eq.
                return emitFused(OpCode::CmpLocalInt, local, 0, static_cast<int>(cond.right->ival),
                                 static_cast<int>(code) - static_cast<int>(OpCode::Eq));
            }
            compileExpr(*cond.left);
            compileExpr(*cond.right);
            m_pos = cond.pos;
            int lit = (cond.left->kind == ExprKind::Literal ? 1 : 0) | (cond.right->kind == ExprKind::Literal ? 2 : 0);
            int at = emitOp(code, lit, 0, 1);
            return at;
        }
    }
    compileExpr(cond);
    m_pos = cond.pos;
    return emitOp(OpCode::JumpIfFalse, 0);
}

void Compiler::patchJump(int at, int target)
{
    // A plain Jump must not be passed here, as its target is in a and this would write b; patch
    // does those.
    if (m_fn->code[at].op == OpCode::JumpIfFalse || m_fn->code[at].op == OpCode::JumpIfTrue)
        m_fn->code[at].a = target;
    else
        m_fn->code[at].b = target;
}

void Compiler::compileIf(Stmt& s)
{
    std::vector<int> ends;
    // conds[i] belongs to blocks[i], and an Else is one more block at the end. If, ElseIf and Else
    // make two conditions, three blocks and two jumps to the end; the last block falls through.
    for (size_t i = 0; i < s.conds.size(); ++i) {
        // A test that fails under On Error Resume Next goes on at the next mark, which is the
        // first statement of its own branch, if the branch has one.
        int jf = compileJumpIfFalse(*s.conds[i]);
        compileBlock(s.blocks[i]);
        if (i + 1 < s.conds.size() || s.hasElse) {
            m_pos = s.endPos.line ? s.endPos : s.pos;
            ends.push_back(emitOp(OpCode::Jump, 0));
        }
        patchJump(jf, here());
        mark();
    }
    if (s.hasElse)
        compileBlock(s.blocks.back());
    for (int j : ends)
        patch(j, here());
}

void Compiler::compileSelect(Stmt& s)
{
    int h = newHidden();
    int first = here();
    compileExpr(*s.value);
    int stored = emitOp(OpCode::StoreLocal, h);
    std::vector<int> ends;
    for (auto& c : s.cases) {
        m_pos = c.pos;
        mark();
        if (c.isElse) {
            compileBlock(c.body);
            break;
        }
        std::vector<int> toBody;
        // Case 1, 2 makes two tests that jump to one body; when neither holds, the jump after them
        // leads to the next case.
        for (auto& v : c.values) {
            emitOp(OpCode::LoadLocal, h);
            compileExpr(*v);
            m_pos = v->pos;
            emitOp(OpCode::Eq, v->kind == ExprKind::Literal ? 2 : 0);
            toBody.push_back(emitOp(OpCode::JumpIfTrue, 0));
        }
        int next = emitOp(OpCode::Jump, 0);
        for (int j : toBody)
            patch(j, here());
        compileBlock(c.body);
        m_pos = s.endPos;
        ends.push_back(emitOp(OpCode::Jump, 0));
        patch(next, here());
    }
    for (int j : ends)
        patch(j, here());
    // A test that failed selects no case: Resume Next goes on at the end.
    m_resumeSkips.push_back({first, stored, here()});
    // Reached from each finished case, from the last unmatched test and from the resume skip, so
    // the kept value is released on all of these paths.
    emitOp(OpCode::ClearVar, h, StLocal);
}

void Compiler::compileFor(Stmt& s)
{
    auto [st, idx] = variableFor(s.var, s.varPos);
    // ForInit and ForNext are given the first number alone, so the three slots must be adjacent;
    // they are reserved before the expressions are compiled.
    int hidden = newHidden(); // the limit, the step and the counter's address
    newHidden();
    newHidden();
    int first = here();
    compileExpr(*s.from);
    compileExpr(*s.to);
    if (s.step)
        compileExpr(*s.step);
    else
        emitOp(OpCode::PushInt, 1);
    m_pos = s.pos;
    int init = emitOp(OpCode::ForInit, idx, hidden, st);
    int body = compileCountedLoop(s, OpCode::ForNext, idx, hidden, st);
    m_loopSkips.push_back({first, init, hidden, body, s.pos});
}

void Compiler::compileForEach(Stmt& s)
{
    auto [st, idx] = variableFor(s.var, s.varPos);
    int hidden = newHidden();
    newHidden();
    int first = here();
    compileExpr(*s.value);
    m_pos = s.pos;
    int init = emitOp(OpCode::ForEachInit, idx, hidden, st);
    int body = compileCountedLoop(s, OpCode::ForEachNext, idx, hidden, st);
    m_loopSkips.push_back({first, init, hidden, body, s.pos});
    // Exit For lands here too, because compileCountedLoop patches the exits to the instruction
    // emitted right after it returns.
    emitOp(OpCode::ClearVar, hidden, StLocal);
}

// The body's first instruction.
int Compiler::compileCountedLoop(Stmt& s, OpCode next, int var, int hidden, int storage)
{
    // Init and Next skip the jump that follows them to go on looping.
    int skip = emitOp(OpCode::Jump, 0);
    int body = here();
    m_loops.push_back({true, {}});
    compileBlock(s.body);
    m_pos = s.endPos;
    mark();
    emitOp(next, var, hidden, storage);
    // The jump back holds its distance too (b), so that Next goes on without its frame's code.
    int back = here();
    // With the body at 12 and this jump at 21, a is 12 and b is -9. The jump placed before the
    // body, at 11, is then patched to 22, and so are the exits.
    emitOp(OpCode::Jump, body, body - back);
    patch(skip, here());
    for (int j : m_loops.back().exits)
        patch(j, here());
    m_loops.pop_back();
    return body;
}

void Compiler::compileDo(Stmt& s)
{
    // top lies before a leading condition, so the jump back tests it again on each round; with the
    // condition at the bottom, top is the start of the body.
    int top = here();
    int exitJump = -1;
    m_loops.push_back({false, {}});
    if (s.cond && s.condAtTop) {
        if (s.isUntil) {
            compileExpr(*s.cond);
            m_pos = s.pos;
            exitJump = emitOp(OpCode::JumpIfTrue, 0);
        } else {
            exitJump = compileJumpIfFalse(*s.cond);
        }
    }
    compileBlock(s.body);
    m_pos = s.endPos;
    mark();
    if (s.cond && !s.condAtTop) {
        // If this test fails under On Error Resume Next, the next mark lies after the loop, so the
        // loop ends. A leading test that fails goes on in the body instead.
        compileExpr(*s.cond);
        m_pos = s.endPos;
        emitOp(s.isUntil ? OpCode::JumpIfFalse : OpCode::JumpIfTrue, top);
    } else {
        emitOp(OpCode::Jump, top);
    }
    if (exitJump >= 0)
        patchJump(exitJump, here());
    for (int j : m_loops.back().exits)
        patch(j, here());
    m_loops.pop_back();
}

void Compiler::compileWith(Stmt& s)
{
    int h = newHidden();
    compileExpr(*s.value);
    m_pos = s.pos;
    emitOp(OpCode::WithStore, h);
    // Pushed after the object expression is compiled, so a dot in With .Child still means the
    // enclosing With.
    m_withSlots.push_back(h);
    compileBlock(s.body);
    m_withSlots.pop_back();
    m_pos = s.endPos;
    mark();
    emitOp(OpCode::ClearVar, h, StLocal);
}

void Compiler::compileWithObject(Pos p)
{
    m_pos = p;
    // A dot outside With is an error when the line runs, not when it is compiled. The raising call
    // leaves one value, as LoadLocal would, so the code after it finds the expected depth.
    // borrowScope empties the list, so text run by Execute cannot reach the caller's With.
    if (m_withSlots.empty())
        emitRuntimeError(ErrInvalidReference);
    else
        emitOp(OpCode::LoadLocal, m_withSlots.back());
}

void Compiler::emitRuntimeError(int number, const QString& name)
{
    int index = 0;
    findBuiltin(QString::fromLatin1(kRaiseAtRunName), &index);
    emitOp(OpCode::PushInt, number);
    if (!name.isEmpty()) {
        VARIANT v;
        vinit(v);
        setStr(v, name);
        emitOp(OpCode::PushConst, constIndex(v));
        vclear(v);
    }
    emitOp(OpCode::CallBuiltin, index, name.isEmpty() ? 1 : 2);
}

} // namespace vbs
