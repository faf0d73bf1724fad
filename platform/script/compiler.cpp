// The compiler's core: instructions emitted with their effect on the operand stack, constants and
// names, constant folding and name resolution. Declarations and procedures are compiled in
// compiler_proc.cpp, statements in compiler_stmt.cpp, expressions in compiler_expr.cpp.
#include "platform/script/compiler.h"

#include "platform/script/errors.h"
#include "platform/script/lexer.h"
#include "platform/script/value.h"
#include "platform/script/vm.h"

#include <algorithm>

namespace vbs {

// Turns a parsed tree into instructions for the current function, m_fn, and fills the module's
// pools of constants, names and caches that those instructions refer to by index. Expression code
// asks resolve what a name stands for, then emits the matching instruction through emitOp, which
// also tracks stack depth and source positions. The order matters: m_pos must be set before
// emitting, because each instruction records the position current at that moment. Compile errors
// leave through fail, which throws, so callers need no error returns.
Compiler::Compiler(Vm& vm, Module& module) : m_vm(vm), m_mod(module) {}

// Never returns. The line text is looked up with the module's startLine, so p.line counts in the
// same numbering as that start line rather than from the top of the stored text.
void Compiler::fail(int number, Pos p) const
{
    ScriptError e;
    e.number = number;
    e.description = errorDescription(number);
    e.line = p.line;
    e.column = p.column;
    e.lineText = Lexer::lineText(m_mod.text, p.line, m_mod.startLine);
    e.compile = true;
    throw ScriptException{e};
}

namespace {

// How an instruction changes the operand stack, so that a frame can be checked for room once.
int stackEffect(OpCode op, int a, int b, int c)
{
    bool comparison = op == OpCode::Eq || op == OpCode::Ne || op == OpCode::Lt || op == OpCode::Gt || op == OpCode::Le
                      || op == OpCode::Ge;
    if (comparison && c)
        return -2; // fused with its conditional jump
    switch (op) {
    case OpCode::PushEmpty:
    case OpCode::PushNull:
    case OpCode::PushNothing:
    case OpCode::PushMissing:
    case OpCode::PushInt:
    case OpCode::PushLong:
    case OpCode::PushBool:
    case OpCode::PushConst:
    case OpCode::LoadLocal:
    case OpCode::RefLocal:
    case OpCode::LoadGlobal:
    case OpCode::RefGlobal:
    case OpCode::LoadField:
    case OpCode::RefField:
    case OpCode::LoadMe:
    case OpCode::New:
    case OpCode::NewRegExp:
    case OpCode::ArithLocalInt: return 1;
    case OpCode::AddLocal:
    case OpCode::AddGlobal:
    case OpCode::ConcatLocal:
    case OpCode::ConcatGlobal:
    case OpCode::ConcatName: return c == 0 ? -1 : 0; // c 1/2: the added value is read in place from a variable
    case OpCode::Pop:
    case OpCode::StoreLocal:
    case OpCode::SetLocal:
    case OpCode::StoreGlobal:
    case OpCode::SetGlobal:
    case OpCode::StoreField:
    case OpCode::SetField:
    case OpCode::JumpIfFalse:
    case OpCode::JumpIfTrue:
    case OpCode::ForEachInit:
    case OpCode::WithStore:
    case OpCode::StoreResult:
    case OpCode::Add:
    case OpCode::Sub:
    case OpCode::Mul:
    case OpCode::Div:
    case OpCode::IntDiv:
    case OpCode::Mod:
    case OpCode::Pow:
    case OpCode::Concat:
    case OpCode::And:
    case OpCode::Or:
    case OpCode::Xor:
    case OpCode::Eqv:
    case OpCode::Imp:
    case OpCode::Eq:
    case OpCode::Ne:
    case OpCode::Lt:
    case OpCode::Gt:
    case OpCode::Le:
    case OpCode::Ge:
    case OpCode::Is: return -1;
    case OpCode::CallGlobal:
    case OpCode::CallLocal:
    case OpCode::CallField:
    case OpCode::CallBuiltin:
    // b arguments are popped and one result is pushed: with three arguments the depth falls by 2,
    // with none it rises by 1.
    case OpCode::CallMethod: return 1 - b;
    // The callee lies on the stack below its a arguments, and one result replaces them all: with a
    // = 2, three values become one, which is -2.
    case OpCode::CallValue: return -a;
    case OpCode::MemberGet: return -b;
    case OpCode::MemberPut:
    // Takes the object, b arguments and the assigned value, and leaves nothing behind.
    case OpCode::MemberSet: return -(b + 2);
    case OpCode::IndexPut:
    case OpCode::IndexSet: return -(b + 1);
    // c packs the storage kind in its low four bits and the subscript count above them. Two
    // subscripts give 2 << 4 = 32 plus the storage, so the shift yields 2 and the effect is -1.
    case OpCode::RefElement: return 1 - (c >> 4);
    case OpCode::RefInnerElement: return -a;
    case OpCode::ForInit: return -3;
    case OpCode::MoveLocal: return 0;
    case OpCode::AddStoreLocal: return -2;
    case OpCode::DimArray:
    case OpCode::ReDim: return -b;
    case OpCode::Randomize: return -a;
    default: return 0;
    }
}

} // namespace

void Compiler::noteObjectName(const Expr& member, int at)
{
    // Only a plain name is recorded: for a.b.c the access to b notes "a", while the access to c
    // notes nothing because its left side is itself a member. Inside With, left is null.
    if (member.left && member.left->kind == ExprKind::Name)
        m_fn->objectNames[at] = nameIndex(member.left->text);
}

int Compiler::emitOp(OpCode op, int a, int b, int c)
{
    // For 1 + 2 the depth goes 1, 2, 1; with the extra slot added below, maxStack becomes 3.
    m_depth += stackEffect(op, a, b, c);
    if (m_depth < 0)
        m_depth = 0;
    // One more for a call's callee slot that CallLocal and friends open above the arguments.
    m_fn->maxStack = std::max(m_fn->maxStack, m_depth + 1);
    Instr in;
    in.op = op;
    in.a = a;
    in.b = b;
    in.c = static_cast<uint32_t>(c);
    m_fn->code.push_back(in);
    // code, pos and stmtPos run in parallel, one entry per instruction, so code that inserts or
    // removes an instruction must do the same in all three. Before any statement position is set
    // its line is 0, and the instruction's own position stands in.
    m_fn->pos.push_back(m_pos);
    m_fn->stmtPos.push_back(m_stmtPos.line ? m_stmtPos : m_pos);
    return here() - 1;
}

int Compiler::emitFused(OpCode op, int a, int b, int literal, int d)
{
    // The literal is cut to its 16-bit pattern, so -1 is stored as 65535 and has to be
    // sign-extended when read. Callers check isIntegerLiteral first, which keeps the value within
    // range.
    int at = emitOp(op, a, b, static_cast<uint16_t>(static_cast<int16_t>(literal)));
    m_fn->code[at].d = static_cast<uint8_t>(d);
    return at;
}

bool Compiler::isIntegerLiteral(const Expr& e)
{
    return e.kind == ExprKind::Literal && e.lit == LitKind::Integer && e.ival >= -32768 && e.ival <= 32767;
}

int Compiler::localSlot(Expr& e)
{
    if (e.kind != ExprKind::Name)
        return -1;
    // Resolving is not a pure query: a name not known yet is given a global slot on the way, even
    // though -1 is returned here.
    Resolved r = resolve(e.text, false);
    return r.kind == Resolved::Local ? r.index : -1;
}

int Compiler::constIndex(const VARIANT& v)
{
    VARIANT copy;
    vinit(copy);
    // The pool gets its own copy, so the caller still clears the value it passed. Equal constants
    // are not merged; each call adds an entry.
    VariantCopy(&copy, &v);
    m_mod.consts.push_back(copy);
    return static_cast<int>(m_mod.consts.size()) - 1;
}

int Compiler::nameIndex(const QString& name)
{
    // Names match without regard to case and the first spelling is kept: after "Count", a later
    // "COUNT" gets the same index.
    for (size_t i = 0; i < m_mod.names.size(); ++i)
        if (m_mod.names[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    m_mod.names.push_back(name);
    return static_cast<int>(m_mod.names.size()) - 1;
}

int Compiler::newCache()
{
    // Each call adds a fresh entry, so two member accesses to the same name do not share a cache.
    m_mod.caches.emplace_back();
    return static_cast<int>(m_mod.caches.size()) - 1;
}

int Compiler::newHidden()
{
    // The empty name keeps localNames in step with nlocals. With three locals so far, the new slot
    // is 3 and the count becomes 4.
    m_fn->localNames.push_back(QString());
    return m_fn->nlocals++;
}

Function* Compiler::newFunction(const QString& name)
{
    auto fn = std::make_unique<Function>();
    fn->name = name;
    fn->module = &m_mod;
    // The module owns the function. The raw pointer stays valid while the list grows, because only
    // the owning pointers move.
    Function* raw = fn.get();
    m_mod.functions.push_back(std::move(fn));
    return raw;
}

void Compiler::literalValue(const Expr& e, VARIANT& out)
{
    switch (e.lit) {
    case LitKind::Integer: setI2(out, static_cast<int>(e.ival)); break;
    case LitKind::Long: setI4(out, static_cast<LONG>(e.ival)); break;
    case LitKind::Double: setR8(out, e.dval); break;
    case LitKind::String: setStr(out, e.text); break;
    case LitKind::Bool: setBool(out, e.ival != 0); break;
    case LitKind::Empty: setEmpty(out); break;
    case LitKind::Null: setNull(out); break;
    case LitKind::Nothing: setDispatch(out, nullptr); break;
    case LitKind::Date: {
        // Date literals are read in the US form (month/day/year) whatever the locale.
        DATE d;
        std::u16string s(reinterpret_cast<const char16_t*>(e.text.utf16()), e.text.size());
        // A date that cannot be read is a compile error at the literal's position.
        if (FAILED(VarDateFromStr(s.c_str(), LCID_ENGLISH_US, 0, &d)))
            fail(ErrSyntax, e.pos);
        setDate(out, d);
        break;
    }
    }
}

// The operators of a chain such as a + b - c, outermost first. The parser nests the chain to
// the left as deep as it is long, so the compiler walks it in a loop rather than by recursion,
// which a hostile text of 70 000 operators would take past the native stack.
std::vector<Expr*> Compiler::leftChain(Expr& e)
{
    std::vector<Expr*> chain;
    // For a + b - c the list is [-, +], and the last entry's left operand is a, so callers walk it
    // backwards to evaluate in source order. Parentheses end the chain. For anything but a Binary
    // node the list is empty, so callers check the kind before using back().
    for (Expr* p = &e; p->kind == ExprKind::Binary; p = p->left.get())
        chain.push_back(p);
    return chain;
}

// Returns false when the expression cannot be folded. The Binary case overwrites out without
// releasing it, so pass in a value that owns nothing.
bool Compiler::evalConst(Expr& e, VARIANT& out)
{
    switch (e.kind) {
    case ExprKind::Literal: literalValue(e, out); return true;
    case ExprKind::Paren: return evalConst(*e.left, out);
    case ExprKind::Name: {
        QString key = e.text.toLower();
        if (m_localConsts.contains(key)) {
            vassign(out, m_mod.consts[m_localConsts.value(key)]);
            return true;
        }
        if (m_moduleConsts.contains(key)) {
            vassign(out, m_mod.consts[m_moduleConsts.value(key)]);
            return true;
        }
        return findBuiltinConstant(e.text, out);
    }
    case ExprKind::Unary: {
        VARIANT v;
        vinit(v);
        if (!evalConst(*e.left, v))
            return false;
        // Only the operator sits inside the try: an operator error means "not a constant", while a
        // malformed date literal inside the operand still goes out as a compile error.
        try {
            if (e.op == Op::Neg)
                opNeg(out, v);
            else
                opNot(out, v);
        } catch (ScriptException&) {
            vclear(v);
            return false;
        }
        vclear(v);
        return true;
    }
    case ExprKind::Binary: {
        // Left to right along the chain, in a loop (see leftChain).
        std::vector<Expr*> chain = leftChain(e);
        VARIANT acc;
        vinit(acc);
        bool ok = evalConst(*chain.back()->left, acc);
        // For 1 + 2 - 4, acc goes 1, 3, -1. An operator missing from the switch, such as Mod,
        // stops the folding.
        for (auto it = chain.rbegin(); ok && it != chain.rend(); ++it) {
            VARIANT b, r;
            vinit(b);
            vinit(r);
            ok = evalConst(*(*it)->right, b);
            if (ok) {
                try {
                    switch ((*it)->op) {
                    case Op::Add: opAdd(r, acc, b); break;
                    case Op::Sub: opSub(r, acc, b); break;
                    case Op::Mul: opMul(r, acc, b); break;
                    case Op::Div: opDiv(r, acc, b); break;
                    case Op::Concat: opConcat(r, acc, b); break;
                    case Op::Or: opOr(r, acc, b); break;
                    case Op::And: opAnd(r, acc, b); break;
                    default: ok = false; break;
                    }
                } catch (ScriptException&) {
                    ok = false;
                }
            }
            vclear(b);
            vclear(acc);
            // A plain struct copy hands r's contents over to acc, so r must not be cleared as
            // well.
            acc = r;
        }
        if (ok)
            out = acc;
        else
            vclear(acc);
        return ok;
    }
    default: return false;
    }
}

// ---- resolution ----

Compiler::Resolved Compiler::resolve(const QString& name, bool forStore)
{
    QString key = name.toLower();
    Resolved r;
    auto it = m_locals.constFind(key);
    if (it != m_locals.constEnd()) {
        r.kind = Resolved::Local;
        r.index = it.value();
        return r;
    }
    auto c = m_localConsts.constFind(key);
    if (c != m_localConsts.constEnd()) {
        r.kind = Resolved::Constant;
        r.index = c.value();
        return r;
    }
    if (m_cls) {
        int m = m_cls->findMember(name);
        if (m >= 0) {
            const ClassMember& cm = m_cls->members[m];
            r.kind = cm.field >= 0 ? Resolved::Field : Resolved::Method;
            // The index means different things: a field gives its field number, a method its
            // position in the class's member list.
            r.index = cm.field >= 0 ? cm.field : m;
            return r;
        }
    }
    auto mc = m_moduleConsts.constFind(key);
    if (mc != m_moduleConsts.constEnd() && !forStore) {
        r.kind = Resolved::Constant;
        r.index = mc.value();
        return r;
    }
    int slot = m_vm.globalSlot(name, false);
    // A slot that exists but is still Unknown does not hide a built-in of the same name.
    if (slot >= 0 && m_vm.global(slot).kind != GlobalKind::Unknown) {
        r.kind = Resolved::Global;
        r.index = slot;
        return r;
    }
    int bi;
    if (!forStore && findBuiltin(name, &bi)) {
        r.kind = Resolved::Builtin;
        r.index = bi;
        return r;
    }
    VARIANT v;
    vinit(v);
    if (!forStore && findBuiltinConstant(name, v)) {
        r.kind = Resolved::Constant;
        r.index = constIndex(v);
        vclear(v);
        return r;
    }
    // Not known yet: a variable made on first assignment, or a name the host resolves later.
    r.kind = Resolved::Global;
    r.index = m_vm.globalSlot(name, true);
    // Notes names that are assigned without a declaration, unless the host supplies them.
    // Assigning both Total and total adds one entry, in the first spelling.
    if (forStore && m_implicitOut && !m_vm.resolveHostName(r.index)) {
        bool seen = false;
        for (const QString& n : *m_implicitOut)
            seen = seen || n.compare(name, Qt::CaseInsensitive) == 0;
        if (!seen)
            m_implicitOut->push_back(name);
    }
    return r;
}

std::pair<int, int> Compiler::variableFor(const QString& name, Pos p)
{
    Resolved r = resolve(name, true);
    switch (r.kind) {
    case Resolved::Local: return {StLocal, r.index};
    case Resolved::Field: return {StField, r.index};
    case Resolved::Global: return {StGlobal, r.index};
    // Reached for a local constant or a method of the class, neither of which can be assigned to.
    default: fail(ErrIllegalAssign, p);
    }
}

} // namespace vbs
