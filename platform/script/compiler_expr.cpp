// The compiler's expressions: names loaded, operators (long chains walked in a loop), calls and
// their arguments (ByRef variables and array elements), and the appends that grow a text in place.
#include "platform/script/compiler.h"

#include "platform/script/errors.h"
#include "platform/script/value.h"
#include "platform/script/vm.h"

#include <algorithm>

namespace vbs {

// ---- expressions ----

int Compiler::loadOp(Resolved r)
{
    switch (r.kind) {
    case Resolved::Local: return emitOp(OpCode::LoadLocal, r.index);
    case Resolved::Field: return emitOp(OpCode::LoadField, r.index);
    case Resolved::Global: return emitOp(OpCode::LoadGlobal, r.index);
    case Resolved::Builtin: return emitOp(OpCode::CallBuiltin, r.index, 0);
    case Resolved::Method: return emitOp(OpCode::CallMethod, r.index, 0);
    case Resolved::Constant: return emitOp(OpCode::PushConst, r.index);
    case Resolved::None: break;
    }
    return -1;
}

bool Compiler::pushElementRef(Expr& e, std::vector<Instr>& unlocks)
{
    // Only an element of a variable, or an element of an array held in such an element
    // (a(0)(1)): a call of a procedure or a member goes by value.
    std::vector<Expr*> levels; // outermost first
    Expr* base = &e;
    while (base->kind == ExprKind::Call && !base->args.empty()) {
        for (auto& i : base->args)
            if (i->kind == ExprKind::Missing)
                return false;
        levels.push_back(base);
        base = base->left.get();
    }
    if (levels.empty() || base->kind != ExprKind::Name)
        return false;
    Resolved r = resolve(base->text, false);
    int storage;
    if (r.kind == Resolved::Local && !(m_proc && r.index == m_fn->retSlot))
        storage = StLocal;
    else if (r.kind == Resolved::Field)
        storage = StField;
    else if (r.kind == Resolved::Global
             && (m_vm.global(r.index).kind == GlobalKind::Var || m_vm.global(r.index).kind == GlobalKind::Unknown))
        storage = StGlobal;
    else
        return false;
    // One hidden slot per level holds the lock that keeps that array's storage in place.
    int first = newHidden();
    for (size_t i = 1; i < levels.size(); ++i)
        newHidden();
    for (size_t i = 0; i < levels.size(); ++i)
        m_fn->lockSlots.push_back(first + static_cast<int>(i));
    for (size_t level = levels.size(); level-- > 0;) {
        Expr& call = *levels[level];
        for (auto& i : call.args)
            compileExpr(*i);
        m_pos = call.pos;
        int count = static_cast<int>(call.args.size());
        int slot = first + static_cast<int>(levels.size() - 1 - level);
        if (level == levels.size() - 1)
            emitOp(OpCode::RefElement, r.index, slot, storage | (count << 4));
        else
            emitOp(OpCode::RefInnerElement, count, slot);
    }
    Instr unlock;
    unlock.op = OpCode::Unlock;
    unlock.a = first;
    unlock.b = static_cast<int>(levels.size());
    unlocks.push_back(unlock);
    return true;
}

void Compiler::emitUnlocks(const std::vector<Instr>& unlocks)
{
    for (const Instr& u : unlocks)
        emitOp(u.op, u.a, u.b, u.c);
}

std::vector<Instr> Compiler::compileArgs(std::vector<std::unique_ptr<Expr>>& args, bool byRefAllowed)
{
    std::vector<Instr> unlocks;
    for (auto& a : args) {
        if (byRefAllowed && pushElementRef(*a, unlocks))
            continue;
        if (byRefAllowed && a->kind == ExprKind::Name) {
            Resolved r = resolve(a->text, false);
            m_pos = a->pos;
            if (r.kind == Resolved::Local) {
                emitOp(OpCode::RefLocal, r.index);
                continue;
            }
            if (r.kind == Resolved::Field) {
                emitOp(OpCode::RefField, r.index);
                continue;
            }
            if (r.kind == Resolved::Global) {
                emitOp(OpCode::RefGlobal, r.index);
                continue;
            }
            loadOp(r);
            continue;
        }
        compileExpr(*a);
    }
    return unlocks;
}

void Compiler::compileCall(Expr& e)
{
    Expr& callee = *e.left;
    int argc = static_cast<int>(e.args.size());
    if (callee.kind == ExprKind::Name) {
        QString key = callee.text.toLower();
        Resolved r = resolve(callee.text, false);
        // Inside a function its own name with arguments is a recursive call.
        if (r.kind == Resolved::Local && m_proc && r.index == m_fn->retSlot && argc > 0) {
            int slot = m_vm.globalSlot(callee.text, false);
            if (m_cls) {
                r.kind = Resolved::Method;
                r.index = m_cls->findMember(callee.text);
            } else if (slot >= 0) {
                r.kind = Resolved::Global;
                r.index = slot;
            }
        }
        std::vector<Instr> unlocks;
        switch (r.kind) {
        case Resolved::Builtin: {
            const Builtin& b = builtinAt(r.index);
            if (argc < b.minArgs || argc > b.maxArgs) {
                // A catchable error when it runs, as in the classic engine.
                m_pos = callee.pos;
                emitRuntimeError(ErrWrongArgs, callee.text);
                return;
            }
            unlocks = compileArgs(e.args, b.byRef);
            m_pos = callee.pos;
            emitOp(OpCode::CallBuiltin, r.index, argc);
            emitUnlocks(unlocks);
            return;
        }
        case Resolved::Local:
            unlocks = compileArgs(e.args, true);
            m_pos = callee.pos;
            if (argc == 0)
                emitOp(OpCode::LoadLocal, r.index);
            else
                emitOp(OpCode::CallLocal, r.index, argc);
            emitUnlocks(unlocks);
            return;
        case Resolved::Field:
            unlocks = compileArgs(e.args, true);
            m_pos = callee.pos;
            if (argc == 0)
                emitOp(OpCode::LoadField, r.index);
            else
                emitOp(OpCode::CallField, r.index, argc);
            emitUnlocks(unlocks);
            return;
        case Resolved::Global:
            unlocks = compileArgs(e.args, true);
            m_pos = callee.pos;
            emitOp(OpCode::CallGlobal, r.index, argc);
            emitUnlocks(unlocks);
            return;
        case Resolved::Method:
            unlocks = compileArgs(e.args, true);
            m_pos = callee.pos;
            emitOp(OpCode::CallMethod, r.index, argc);
            emitUnlocks(unlocks);
            return;
        case Resolved::Constant:
            emitOp(OpCode::PushConst, r.index);
            compileArgs(e.args, false);
            m_pos = callee.pos;
            emitOp(OpCode::CallValue, argc);
            return;
        case Resolved::None: break;
        }
        (void)key;
    }
    if (callee.kind == ExprKind::Member) {
        if (callee.left)
            compileExpr(*callee.left);
        else
            compileWithObject(callee.pos);
        std::vector<Instr> unlocks = compileArgs(e.args, true);
        m_pos = callee.pos;
        noteObjectName(callee, emitOp(OpCode::MemberGet, nameIndex(callee.text), argc, newCache()));
        emitUnlocks(unlocks);
        return;
    }
    compileExpr(callee);
    compileArgs(e.args, false);
    m_pos = e.pos;
    emitOp(OpCode::CallValue, argc);
}

int Compiler::inPlaceOperand(Expr& e, int& index)
{
    // 1 a local, 2 a global variable, 3 a constant; 0 the value must be pushed.
    if (e.kind == ExprKind::Literal) {
        VARIANT v;
        vinit(v);
        literalValue(e, v);
        index = constIndex(v);
        vclear(v);
        return 3;
    }
    if (e.kind != ExprKind::Name)
        return 0;
    Resolved src = resolve(e.text, false);
    index = src.index;
    if (src.kind == Resolved::Local)
        return 1;
    if (src.kind == Resolved::Global && m_vm.global(src.index).kind == GlobalKind::Var)
        return 2;
    if (src.kind == Resolved::Constant)
        return 3;
    return 0;
}

bool Compiler::isPlainValue(Expr& e)
{
    if (e.kind == ExprKind::Literal)
        return true;
    if (e.kind != ExprKind::Name)
        return false;
    Resolved r = resolve(e.text, false);
    if (r.kind == Resolved::Local || r.kind == Resolved::Field || r.kind == Resolved::Constant)
        return true;
    if (r.kind == Resolved::Global) {
        GlobalKind k = m_vm.global(r.index).kind;
        return k == GlobalKind::Var || k == GlobalKind::Const;
    }
    return false;
}

namespace compiler_expr {
// Whether the expression, or anything inside it, is one of the names (lower case).
bool mentionsName(const Expr& root, std::initializer_list<QString> names)
{
    // A chain of 70 000 operators nests as deep as it is long: walked with a list, not by recursion.
    std::vector<const Expr*> todo{&root};
    while (!todo.empty()) {
        const Expr* e = todo.back();
        todo.pop_back();
        if (e->kind == ExprKind::Name || e->kind == ExprKind::Member) {
            for (const QString& n : names)
                if (e->text.compare(n, Qt::CaseInsensitive) == 0)
                    return true;
        }
        for (const ExprPtr* p : {&e->left, &e->right})
            if (*p)
                todo.push_back(p->get());
        for (const ExprPtr& a : e->args)
            todo.push_back(a.get());
    }
    return false;
}
} // namespace compiler_expr

// Whether the expression only reads values: literals, variables and constants under operators.
// It runs no procedure of the script (a variable's object may still give its default member).
bool Compiler::isPureValue(Expr& root)
{
    std::vector<Expr*> todo{&root};
    while (!todo.empty()) {
        Expr* e = todo.back();
        todo.pop_back();
        switch (e->kind) {
        case ExprKind::Literal: break;
        case ExprKind::Name:
            // A global not yet known when this is compiled (a variable used without Dim) is
            // read as a value too.
            if (!isPlainValue(*e) && !isUnknownGlobal(*e))
                return false;
            break;
        case ExprKind::Paren:
        case ExprKind::Unary:
        case ExprKind::Binary:
            todo.push_back(e->left.get());
            if (e->right)
                todo.push_back(e->right.get());
            break;
        default: return false;
        }
    }
    return true;
}

// text = text & a & b & ...: the parts joined first, then appended to the variable in its own
// block, so that a loop growing a text stays linear whatever the expression's shape (the plain
// "text = text & a" has its own instruction form). The variable is then read after the parts
// rather than before them, so this is done only where the parts cannot change it: they only
// read values, or the variable is a local of this procedure (no other code reaches it) that
// they do not name.
bool Compiler::compileAppendChain(const Resolved& r, const QString& target, Expr& v)
{
    if (v.kind != ExprKind::Binary || v.op != Op::Concat)
        return false;
    std::vector<Expr*> chain = leftChain(v); // outermost first
    Expr& innermost = *chain.back();
    if (innermost.left->kind != ExprKind::Name || innermost.left->text.compare(target, Qt::CaseInsensitive) != 0)
        return false;
    for (Expr* n : chain)
        if (n->op != Op::Concat)
            return false;
    bool local = r.kind == Resolved::Local;
    if (!local
        && !(r.kind == Resolved::Global
             && (m_vm.global(r.index).kind == GlobalKind::Var || m_vm.global(r.index).kind == GlobalKind::Unknown)))
        return false;
    bool ownLocal = local && r.index >= m_fn->nparams
                    && std::none_of(m_fn->implicitGlobals.begin(), m_fn->implicitGlobals.end(),
                                    [&](const auto& g) { return g.first == r.index; });
    for (Expr* n : chain) {
        Expr& part = *n->right;
        if (!isPureValue(part)
            && !(ownLocal
                 && !compiler_expr::mentionsName(part, {target, QStringLiteral("eval"), QStringLiteral("execute"),
                                                        QStringLiteral("executeglobal")})))
            return false;
    }
    // One part that is a variable or a constant is read where it is; otherwise the parts joined.
    int b = 0;
    int c = chain.size() == 1 ? inPlaceOperand(*innermost.right, b) : 0;
    if (c == 0) {
        compileExpr(*innermost.right);
        for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
            compileExpr(*(*it)->right);
            m_pos = (*it)->pos;
            emitOp(OpCode::Concat);
        }
    }
    m_pos = v.pos;
    OpCode op = local                                          ? OpCode::ConcatLocal
                : m_vm.global(r.index).kind == GlobalKind::Var ? OpCode::ConcatGlobal
                                                               : OpCode::ConcatName;
    emitOp(op, r.index, b, c);
    return true;
}

bool Compiler::isUnknownGlobal(Expr& e)
{
    Resolved r = resolve(e.text, false);
    return r.kind == Resolved::Global && m_vm.global(r.index).kind == GlobalKind::Unknown;
}

bool Compiler::pushVariableRef(Expr& e)
{
    if (e.kind != ExprKind::Name)
        return false;
    Resolved r = resolve(e.text, false);
    m_pos = e.pos;
    switch (r.kind) {
    case Resolved::Local: emitOp(OpCode::RefLocal, r.index); return true;
    case Resolved::Field: emitOp(OpCode::RefField, r.index); return true;
    case Resolved::Global:
        if (m_vm.global(r.index).kind != GlobalKind::Var)
            return false;
        emitOp(OpCode::RefGlobal, r.index);
        return true;
    default: return false;
    }
}

void Compiler::emitBinary(const Expr& e)
{
    m_pos = e.pos;
    int lit = (e.left->kind == ExprKind::Literal ? 1 : 0) | (e.right->kind == ExprKind::Literal ? 2 : 0);
    switch (e.op) {
    case Op::Add: emitOp(OpCode::Add); break;
    case Op::Sub: emitOp(OpCode::Sub); break;
    case Op::Mul: emitOp(OpCode::Mul); break;
    case Op::Div: emitOp(OpCode::Div); break;
    case Op::IntDiv: emitOp(OpCode::IntDiv); break;
    case Op::Mod: emitOp(OpCode::Mod); break;
    case Op::Pow: emitOp(OpCode::Pow); break;
    case Op::Concat: emitOp(OpCode::Concat); break;
    case Op::Eq: emitOp(OpCode::Eq, lit); break;
    case Op::Ne: emitOp(OpCode::Ne, lit); break;
    case Op::Lt: emitOp(OpCode::Lt, lit); break;
    case Op::Gt: emitOp(OpCode::Gt, lit); break;
    case Op::Le: emitOp(OpCode::Le, lit); break;
    case Op::Ge: emitOp(OpCode::Ge, lit); break;
    case Op::Is: emitOp(OpCode::Is); break;
    case Op::And: emitOp(OpCode::And); break;
    case Op::Or: emitOp(OpCode::Or); break;
    case Op::Xor: emitOp(OpCode::Xor); break;
    case Op::Eqv: emitOp(OpCode::Eqv); break;
    case Op::Imp: emitOp(OpCode::Imp); break;
    default: break;
    }
}

void Compiler::compileExpr(Expr& e)
{
    // What still nests by recursion (member and call chains, parentheses) is bounded here.
    ExprDepth depth(m_exprDepth);
    if (m_exprDepth > kMaxExprDepth)
        fail(ErrOutOfStack, e.pos);
    switch (e.kind) {
    case ExprKind::Literal:
        m_pos = e.pos;
        if (e.lit == LitKind::Integer) {
            emitOp(OpCode::PushInt, static_cast<int>(e.ival));
        } else if (e.lit == LitKind::Long) {
            emitOp(OpCode::PushLong, static_cast<int>(e.ival));
        } else if (e.lit == LitKind::Bool) {
            emitOp(OpCode::PushBool, e.ival ? 1 : 0);
        } else if (e.lit == LitKind::Empty) {
            emitOp(OpCode::PushEmpty);
        } else if (e.lit == LitKind::Null) {
            emitOp(OpCode::PushNull);
        } else if (e.lit == LitKind::Nothing) {
            emitOp(OpCode::PushNothing);
        } else {
            VARIANT v;
            vinit(v);
            literalValue(e, v);
            emitOp(OpCode::PushConst, constIndex(v));
            vclear(v);
        }
        return;
    case ExprKind::Name: {
        Resolved r = resolve(e.text, false);
        m_pos = e.pos;
        loadOp(r);
        return;
    }
    case ExprKind::Member:
    case ExprKind::Call: {
        if (e.kind == ExprKind::Member) {
            Expr call(ExprKind::Call, e.pos);
            if (e.left)
                compileExpr(*e.left);
            else
                compileWithObject(e.pos);
            m_pos = e.pos;
            noteObjectName(e, emitOp(OpCode::MemberGet, nameIndex(e.text), 0, newCache()));
            return;
        }
        compileCall(e);
        return;
    }
    case ExprKind::Unary:
        compileExpr(*e.left);
        m_pos = e.pos;
        emitOp(e.op == Op::Neg ? OpCode::Neg : OpCode::Not);
        return;
    case ExprKind::Binary: {
        std::vector<Expr*> chain = leftChain(e);
        Expr& first = *chain.back();
        auto it = chain.rbegin();
        int local =
            (first.op == Op::Add || first.op == Op::Sub) && isIntegerLiteral(*first.right) ? localSlot(*first.left) : -1;
        if (local >= 0) {
            // n - 1 in one instruction.
            m_pos = first.pos;
            emitFused(OpCode::ArithLocalInt, local, 0, static_cast<int>(first.right->ival), first.op == Op::Sub ? 1 : 0);
            ++it;
        } else {
            // s & x reads s in place: no copy of a long text just to append to it. Only when x
            // cannot run code that changes s first.
            bool inPlace = first.op == Op::Concat && isPlainValue(*first.right);
            if (!(inPlace && pushVariableRef(*first.left)))
                compileExpr(*first.left);
        }
        for (; it != chain.rend(); ++it) {
            Expr& n = **it;
            if (!(n.op == Op::Concat && isPlainValue(*n.right) && pushVariableRef(*n.right)))
                compileExpr(*n.right);
            emitBinary(n);
        }
        return;
    }
    case ExprKind::New: {
        m_pos = e.pos;
        // The built-in RegExp wins over a class of the script with its name.
        if (e.text.compare(u"RegExp", Qt::CaseInsensitive) == 0)
            emitOp(OpCode::NewRegExp);
        else
            emitOp(OpCode::New, m_vm.globalSlot(e.text, true));
        return;
    }
    case ExprKind::Me: {
        m_pos = e.pos;
        int global = 0;
        if (!m_cls && findBuiltin(QString::fromLatin1(kGlobalMeName), &global))
            emitOp(OpCode::CallBuiltin, global, 0);
        else
            emitOp(OpCode::LoadMe);
        return;
    }
    case ExprKind::Paren: compileExpr(*e.left); return;
    case ExprKind::Missing:
        m_pos = e.pos;
        emitOp(OpCode::PushMissing);
        return;
    case ExprKind::Fault:
        m_pos = e.pos;
        emitRuntimeError(static_cast<int>(e.ival));
        return;
    }
}

} // namespace vbs
