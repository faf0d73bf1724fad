#include "platform/script/compiler.h"

#include "platform/script/errors.h"
#include "platform/script/lexer.h"
#include "platform/script/value.h"
#include "platform/script/vm.h"

#include <algorithm>

namespace vbs {

Compiler::Compiler(Vm& vm, Module& module) : m_vm(vm), m_mod(module) {}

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
    case OpCode::CallMethod: return 1 - b;
    case OpCode::CallValue: return -a;
    case OpCode::MemberGet: return -b;
    case OpCode::MemberPut:
    case OpCode::MemberSet: return -(b + 2);
    case OpCode::IndexPut:
    case OpCode::IndexSet: return -(b + 1);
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

int Compiler::emitOp(OpCode op, int a, int b, int c)
{
    m_depth += stackEffect(op, a, b, c);
    if (m_depth < 0)
        m_depth = 0;
    // One more for a call's callee slot that CallLocal and friends open above the arguments.
    m_fn->maxStack = std::max(m_fn->maxStack, m_depth + 1);
    Instr in;
    in.op = op;
    in.a = a;
    in.b = b;
    in.c = static_cast<uint16_t>(c);
    m_fn->code.push_back(in);
    m_fn->pos.push_back(m_pos);
    m_fn->stmtPos.push_back(m_stmtPos.line ? m_stmtPos : m_pos);
    return here() - 1;
}

int Compiler::emitFused(OpCode op, int a, int b, int literal, int d)
{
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
    Resolved r = resolve(e.text, false);
    return r.kind == Resolved::Local ? r.index : -1;
}

int Compiler::constIndex(const VARIANT& v)
{
    VARIANT copy;
    vinit(copy);
    VariantCopy(&copy, &v);
    m_mod.consts.push_back(copy);
    return static_cast<int>(m_mod.consts.size()) - 1;
}

int Compiler::nameIndex(const QString& name)
{
    for (size_t i = 0; i < m_mod.names.size(); ++i)
        if (m_mod.names[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    m_mod.names.push_back(name);
    return static_cast<int>(m_mod.names.size()) - 1;
}

int Compiler::newCache()
{
    m_mod.caches.emplace_back();
    return static_cast<int>(m_mod.caches.size()) - 1;
}

int Compiler::newHidden()
{
    m_fn->localNames.push_back(QString());
    return m_fn->nlocals++;
}

Function* Compiler::newFunction(const QString& name)
{
    auto fn = std::make_unique<Function>();
    fn->name = name;
    fn->module = &m_mod;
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
    for (Expr* p = &e; p->kind == ExprKind::Binary; p = p->left.get())
        chain.push_back(p);
    return chain;
}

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

// ---- declarations ----

void Compiler::declareGlobals(Block& block, bool topLevel)
{
    for (auto& sp : block) {
        Stmt& s = *sp;
        switch (s.kind) {
        case StmtKind::Dim:
            for (auto& v : s.vars) {
                int slot = m_vm.globalSlot(v.name, true);
                GlobalSlot& g = m_vm.global(slot);
                if (g.kind == GlobalKind::Proc || g.kind == GlobalKind::Class || g.kind == GlobalKind::Const)
                    fail(ErrNameRedefined, v.pos);
                if (g.kind == GlobalKind::Unknown) {
                    g.kind = GlobalKind::Var;
                    vclear(g.value);
                }
                g.isPublic = !s.isPrivate;
            }
            break;
        case StmtKind::Const:
            for (auto& [name, expr] : s.consts) {
                VARIANT v;
                vinit(v);
                if (!evalConst(*expr, v))
                    fail(ErrExpectedLiteral, expr->pos);
                int slot = m_vm.globalSlot(name, true);
                GlobalSlot& g = m_vm.global(slot);
                g.kind = GlobalKind::Const;
                vassign(g.value, v);
                m_moduleConsts.insert(name.toLower(), constIndex(v));
                vclear(v);
            }
            break;
        case StmtKind::Procedure: {
            ProcDecl& d = *s.proc;
            int slot = m_vm.globalSlot(d.name, true);
            GlobalSlot& g = m_vm.global(slot);
            if (g.kind == GlobalKind::Var || g.kind == GlobalKind::Const)
                fail(ErrNameRedefined, d.pos);
            // A second procedure of the same name replaces the first, as in the classic engine.
            Function* fn = newFunction(d.name);
            m_procFunctions.insert(&d, fn);
            fn->kind = d.kind;
            fn->isPublic = d.isPublic;
            fn->declPos = d.pos;
            g.kind = GlobalKind::Proc;
            g.proc = fn;
            vclear(g.value);
            break;
        }
        case StmtKind::Class: declareClass(*s.cls); break;
        case StmtKind::ReDim:
            // ReDim declares the array it names, under Option Explicit too.
            for (auto& v : s.vars) {
                int slot = m_vm.globalSlot(v.name, true);
                GlobalSlot& g = m_vm.global(slot);
                if (g.kind == GlobalKind::Unknown && !m_vm.resolveHostName(slot)) {
                    g.kind = GlobalKind::Var;
                    vclear(g.value);
                }
            }
            break;
        case StmtKind::If:
            for (auto& b : s.blocks)
                declareGlobals(b, false);
            break;
        case StmtKind::Select:
            for (auto& c : s.cases)
                declareGlobals(c.body, false);
            break;
        case StmtKind::For:
        case StmtKind::ForEach:
        case StmtKind::Do:
        case StmtKind::With: declareGlobals(s.body, false); break;
        default: break;
        }
    }
    (void)topLevel;
}

void Compiler::declareClass(ClassDecl& decl)
{
    int slot = m_vm.globalSlot(decl.name, true);
    GlobalSlot& g = m_vm.global(slot);
    if (g.kind == GlobalKind::Var || g.kind == GlobalKind::Const || g.kind == GlobalKind::Proc)
        fail(ErrNameRedefined, decl.pos);
    for (auto& c : m_mod.classes)
        if (c->name.compare(decl.name, Qt::CaseInsensitive) == 0)
            fail(ErrNameRedefined, decl.pos);
    auto cls = std::make_unique<ClassInfo>();
    cls->name = decl.name;
    for (size_t i = 0; i < decl.fields.size(); ++i) {
        VarDecl& f = decl.fields[i];
        QString key = f.name.toLower();
        if (cls->memberIndex.contains(key))
            fail(ErrNameRedefined, f.pos);
        ClassMember m;
        m.name = f.name;
        m.isPublic = decl.fieldPublic[i];
        m.field = cls->nfields++;
        FieldInit init;
        init.isArray = f.isArray;
        for (auto& b : f.bounds) {
            VARIANT v;
            vinit(v);
            if (!evalConst(*b, v))
                fail(ErrExpectedInteger, b->pos);
            init.bounds.push_back(toLong(v));
            vclear(v);
        }
        cls->fieldInit.push_back(init);
        cls->memberIndex.insert(key, static_cast<int>(cls->members.size()));
        cls->members.push_back(m);
    }
    for (auto& p : decl.procs) {
        QString key = p->name.toLower();
        int idx = cls->memberIndex.value(key, -1);
        if (idx < 0) {
            ClassMember m;
            m.name = p->name;
            m.isPublic = p->isPublic;
            idx = static_cast<int>(cls->members.size());
            cls->memberIndex.insert(key, idx);
            cls->members.push_back(m);
        }
        ClassMember& m = cls->members[idx];
        if (m.field >= 0)
            fail(ErrNameRedefined, p->pos);
        Function* fn = newFunction(p->name);
        fn->kind = p->kind;
        fn->isPublic = p->isPublic;
        fn->declPos = p->pos;
        fn->cls = cls.get();
        switch (p->kind) {
        case ProcKind::Sub:
        case ProcKind::Function:
            if (m.get || m.let || m.set)
                fail(ErrNameRedefined, p->pos);
            m.get = fn;
            m.isMethod = true;
            break;
        case ProcKind::PropertyGet:
            if (m.get)
                fail(ErrNameRedefined, p->pos);
            m.get = fn;
            break;
        case ProcKind::PropertyLet:
            if (m.let)
                fail(ErrNameRedefined, p->pos);
            m.let = fn;
            break;
        case ProcKind::PropertySet:
            if (m.set)
                fail(ErrNameRedefined, p->pos);
            m.set = fn;
            break;
        }
        if (p->isDefault)
            cls->defaultMember = idx;
        if (key == u"class_initialize" && p->kind == ProcKind::Sub) {
            if (!p->params.empty())
                fail(ErrClassInitNoArgs, p->pos);
            cls->init = fn;
        }
        if (key == u"class_terminate" && p->kind == ProcKind::Sub) {
            if (!p->params.empty())
                fail(ErrClassInitNoArgs, p->pos);
            cls->term = fn;
        }
    }
    g.kind = GlobalKind::Class;
    g.cls = cls.get();
    m_mod.classes.push_back(std::move(cls));
}

void Compiler::collectLocals(Block& block)
{
    for (auto& sp : block) {
        Stmt& s = *sp;
        switch (s.kind) {
        case StmtKind::Dim:
            for (auto& v : s.vars) {
                QString key = v.name.toLower();
                if (m_locals.contains(key)) {
                    if (m_locals.value(key) < m_fn->nparams || key == m_fn->name.toLower())
                        fail(ErrNameRedefined, v.pos);
                    continue;
                }
                m_locals.insert(key, m_fn->nlocals++);
                m_fn->localNames.push_back(v.name);
            }
            break;
        case StmtKind::ReDim:
            // Under Option Explicit ReDim of a name known nowhere declares a local (without it
            // such a name is found as the procedure's implicit variables are).
            for (auto& v : s.vars) {
                QString key = v.name.toLower();
                if (!m_mod.optionExplicit || m_locals.contains(key) || (m_cls && m_cls->findMember(v.name) >= 0))
                    continue;
                int slot = m_vm.globalSlot(v.name, false);
                if (slot >= 0 && (m_vm.global(slot).kind != GlobalKind::Unknown || m_vm.resolveHostName(slot)))
                    continue;
                m_locals.insert(key, m_fn->nlocals++);
                m_fn->localNames.push_back(v.name);
            }
            break;
        case StmtKind::If:
            for (auto& b : s.blocks)
                collectLocals(b);
            break;
        case StmtKind::Select:
            for (auto& c : s.cases)
                collectLocals(c.body);
            break;
        case StmtKind::For:
        case StmtKind::ForEach:
        case StmtKind::Do:
        case StmtKind::With: collectLocals(s.body); break;
        default: break;
        }
    }
}

void Compiler::finishFunction()
{
    emitOp(OpCode::Return);
    for (const LoopSkip& skip : m_loopSkips) {
        m_pos = skip.pos;
        m_resumeSkips.push_back({skip.first, skip.last, here()});
        int index = 0;
        findBuiltin(QString::fromLatin1(kLoopSkipName), &index);
        emitOp(OpCode::PushInt, skip.hidden);
        emitOp(OpCode::CallBuiltin, index, 1);
        emitOp(OpCode::Pop);
        emitOp(OpCode::Jump, skip.body);
    }
    m_loopSkips.clear();
    foldJumpsToReturn();
    m_fn->anyByVal = std::find(m_fn->byVal.begin(), m_fn->byVal.end(), true) != m_fn->byVal.end();
    m_fn->frameSlots = m_fn->nlocals + m_fn->maxStack;
    m_fn->plainEntry = !m_fn->anyByVal && m_fn->implicitGlobals.empty();
    // On Error Resume Next continues at the next statement boundary after the failing instruction.
    std::sort(m_marks.begin(), m_marks.end());
    m_marks.erase(std::unique(m_marks.begin(), m_marks.end()), m_marks.end());
    int n = here();
    m_fn->resume.assign(n, n - 1);
    size_t k = 0;
    for (int i = 0; i < n; ++i) {
        while (k < m_marks.size() && m_marks[k] <= i)
            ++k;
        m_fn->resume[i] = k < m_marks.size() ? std::min(m_marks[k], n - 1) : n - 1;
    }
    for (const ResumeSkip& skip : m_resumeSkips)
        for (int i = skip.first; i <= skip.last && i < n; ++i)
            m_fn->resume[i] = std::min(skip.target, n - 1);
    m_marks.clear();
    m_resumeSkips.clear();
}

// A jump whose target is the procedure's end (the Else or the Exit of a short If) becomes that
// end itself: one dispatch less on every such return. It takes the end's position too, so that a
// debugger stepping through the procedure still stops at End Function / End Sub. The jump after a
// ForNext stays: ForNext reads its target without running it.
void Compiler::foldJumpsToReturn()
{
    std::vector<Instr>& code = m_fn->code;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i].op != OpCode::Jump || (i > 0 && code[i - 1].op == OpCode::ForNext))
            continue;
        size_t t = static_cast<size_t>(code[i].a);
        if (t >= code.size() || code[t].op != OpCode::Return)
            continue;
        code[i] = code[t];
        m_fn->pos[i] = m_fn->pos[t];
        m_fn->stmtPos[i] = m_fn->stmtPos[t];
    }
}

void Compiler::compileProcedure(ProcDecl& decl, Function* fn, ClassInfo* cls)
{
    // A name assigned in a procedure without being declared is a new local of the procedure,
    // unless a global variable of that name exists when it runs. A first pass finds those names;
    // Option Explicit makes them errors instead.
    std::vector<QString> implicit;
    if (!m_mod.optionExplicit) {
        Function scratch;
        scratch.name = fn->name;
        scratch.module = fn->module;
        m_implicitOut = &implicit;
        try {
            compileProcedureBody(decl, &scratch, cls, {});
        } catch (...) {
            m_implicitOut = nullptr;
            throw;
        }
        m_implicitOut = nullptr;
    }
    compileProcedureBody(decl, fn, cls, implicit);
}

void Compiler::compileProcedureBody(ProcDecl& decl, Function* fn, ClassInfo* cls, const std::vector<QString>& implicit)
{
    m_depth = 0;
    m_fn = fn;
    m_cls = cls;
    m_proc = &decl;
    m_topLevel = false;
    m_locals.clear();
    m_localConsts.clear();
    m_loops.clear();
    m_withSlots.clear();
    for (auto& p : decl.params) {
        QString key = p.name.toLower();
        if (m_locals.contains(key))
            fail(ErrNameRedefined, p.pos);
        m_locals.insert(key, fn->nlocals++);
        fn->localNames.push_back(p.name);
        fn->byVal.push_back(p.byVal);
    }
    fn->nparams = static_cast<int>(decl.params.size());
    if (decl.kind == ProcKind::Function || decl.kind == ProcKind::PropertyGet) {
        fn->retSlot = fn->nlocals++;
        fn->localNames.push_back(decl.name);
        m_locals.insert(decl.name.toLower(), fn->retSlot);
    }
    collectLocals(decl.body);
    for (const QString& name : implicit) {
        QString key = name.toLower();
        if (m_locals.contains(key))
            continue;
        m_locals.insert(key, fn->nlocals);
        fn->implicitGlobals.emplace_back(fn->nlocals, m_vm.globalSlot(name, true));
        fn->localNames.push_back(name);
        ++fn->nlocals;
    }
    m_pos = decl.pos;
    compileBlock(decl.body);
    m_pos = decl.endPos;
    finishFunction();
    m_proc = nullptr;
}

// The blocks a statement holds: the branches of an If, the cases of a Select, a loop's or a
// With's body.
namespace {
template <class F>
void forEachInnerBlock(Stmt& s, F f)
{
    for (auto& b : s.blocks)
        f(b);
    for (auto& c : s.cases)
        f(c.body);
    f(s.body);
}
} // namespace

// The procedures and classes of a block of global code, and of the blocks inside it.
void Compiler::compileProcedures(Block& block)
{
    for (auto& sp : block) {
        Stmt& s = *sp;
        if (s.kind == StmtKind::Procedure) {
            compileProcedure(*s.proc, m_procFunctions.value(s.proc.get()), nullptr);
        } else if (s.kind == StmtKind::Class) {
            ClassInfo* cls = nullptr;
            for (auto& c : m_mod.classes)
                if (c->name.compare(s.cls->name, Qt::CaseInsensitive) == 0)
                    cls = c.get();
            for (auto& p : s.cls->procs) {
                ClassMember& m = cls->members[cls->findMember(p->name)];
                Function* fn = p->kind == ProcKind::PropertyLet   ? m.let
                               : p->kind == ProcKind::PropertySet ? m.set
                                                                  : m.get;
                compileProcedure(*p, fn, cls);
            }
        } else {
            forEachInnerBlock(s, [this](Block& inner) { compileProcedures(inner); });
        }
    }
}

Function* Compiler::compileProgram(Program& prog)
{
    m_mod.optionExplicit = m_mod.optionExplicit || prog.optionExplicit;
    declareGlobals(prog.body, true);
    // Procedures and classes first, so that every name of the module is known.
    compileProcedures(prog.body);
    Function* main = newFunction(QStringLiteral("<global>"));
    m_depth = 0;
    m_fn = main;
    m_cls = nullptr;
    m_proc = nullptr;
    m_topLevel = true;
    m_locals.clear();
    m_localConsts.clear();
    m_loops.clear();
    m_withSlots.clear();
    compileBlock(prog.body);
    finishFunction();
    m_mod.main = main;
    return main;
}

void Compiler::borrowScope(const Function* scope)
{
    // Code run by Execute or Eval inside a procedure sees the procedure's variables: they are
    // lent to it as by-reference parameters with the same slot numbers.
    m_locals.clear();
    m_localConsts.clear();
    m_loops.clear();
    m_withSlots.clear();
    m_scopeLent = scope != nullptr;
    if (!scope)
        return;
    for (int i = 0; i < scope->nlocals; ++i) {
        m_fn->localNames.push_back(scope->localNames[i]);
        if (!scope->localNames[i].isEmpty())
            m_locals.insert(scope->localNames[i].toLower(), i);
    }
    m_fn->nlocals = scope->nlocals;
    m_fn->nparams = scope->nlocals;
    m_fn->byVal.assign(scope->nlocals, false);
}

Function* Compiler::compileInScope(Program& prog, const Function* scope, ClassInfo* cls)
{
    m_depth = 0;
    Function* fn = newFunction(QStringLiteral("<execute>"));
    m_fn = fn;
    m_cls = cls;
    m_proc = nullptr;
    m_topLevel = scope == nullptr;
    borrowScope(scope);
    if (scope) {
        collectLocals(prog.body);
    } else {
        declareGlobals(prog.body, true);
    }
    compileBlock(prog.body);
    finishFunction();
    return fn;
}

Function* Compiler::compileExpression(Expr& expr, const Function* scope, ClassInfo* cls, bool keepObject)
{
    m_depth = 0;
    Function* fn = newFunction(QStringLiteral("<expression>"));
    m_fn = fn;
    m_cls = cls;
    m_proc = nullptr;
    m_topLevel = scope == nullptr;
    borrowScope(scope);
    fn->retSlot = fn->nlocals++;
    fn->localNames.push_back(QString());
    m_pos = expr.pos;
    compileExpr(expr);
    emitOp(keepObject ? OpCode::StoreResult : OpCode::StoreLocal, fn->retSlot);
    finishFunction();
    return fn;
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
    default: fail(ErrIllegalAssign, p);
    }
}

// ---- statements ----

void Compiler::compileBlock(Block& block)
{
    for (auto& s : block)
        compileStatement(*s);
}

void Compiler::compileStatement(Stmt& s)
{
    m_pos = s.pos;
    Pos outer = m_stmtPos;
    m_stmtPos = s.pos;
    mark();
    switch (s.kind) {
    case StmtKind::Dim: compileDim(s); break;
    case StmtKind::ReDim: compileReDim(s); break;
    case StmtKind::Const:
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
            for (auto it = m_loops.rbegin(); it != m_loops.rend(); ++it) {
                if (it->isFor == wantFor) {
                    it->exits.push_back(emitOp(OpCode::Jump, 0));
                    goto done;
                }
            }
            fail(ErrInvalidExit, s.pos);
        }
        case ExitKind::Sub:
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
        emitOp(s.isSet ? OpCode::MemberSet : OpCode::MemberPut, nameIndex(t.text), 0, newCache());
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
        call.left = std::move(s.target);
        compileCall(call);
        s.target = std::move(call.left);
    } else if (t.kind == ExprKind::Call) {
        compileCall(t);
        if (discardsConversion(t)) {
            // A numeric conversion whose value nobody takes fails with 458 once the conversion
            // itself has succeeded, as scripts written for the language expect.
            emitOp(OpCode::Pop);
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
    static const char* const kNumeric[] = {"cbyte", "cint", "clng", "csng", "cdbl", "ccur"};
    Expr& callee = *call.left;
    if (callee.kind != ExprKind::Name || call.args.size() != 1)
        return false;
    QString key = callee.text.toLower();
    if (std::none_of(std::begin(kNumeric), std::end(kNumeric), [&](const char* n) { return key == QLatin1String(n); }))
        return false;
    return resolve(callee.text, false).kind == Resolved::Builtin;
}

int Compiler::compileJumpIfFalse(Expr& cond)
{
    // A comparison jumps by itself: no Boolean is made just to be tested.
    static const std::pair<Op, OpCode> comparisons[] = {{Op::Eq, OpCode::Eq}, {Op::Ne, OpCode::Ne},
                                                        {Op::Lt, OpCode::Lt}, {Op::Gt, OpCode::Gt},
                                                        {Op::Le, OpCode::Le}, {Op::Ge, OpCode::Ge}};
    if (cond.kind == ExprKind::Binary) {
        for (const auto& [op, code] : comparisons) {
            if (cond.op != op)
                continue;
            int local = isIntegerLiteral(*cond.right) ? localSlot(*cond.left) : -1;
            if (local >= 0) {
                m_pos = cond.pos;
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
    if (m_fn->code[at].op == OpCode::JumpIfFalse || m_fn->code[at].op == OpCode::JumpIfTrue)
        m_fn->code[at].a = target;
    else
        m_fn->code[at].b = target;
}

void Compiler::compileIf(Stmt& s)
{
    std::vector<int> ends;
    for (size_t i = 0; i < s.conds.size(); ++i) {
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
    emitOp(OpCode::ClearVar, h, StLocal);
}

void Compiler::compileFor(Stmt& s)
{
    auto [st, idx] = variableFor(s.var, s.varPos);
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
    emitOp(OpCode::Jump, body, body - back);
    patch(skip, here());
    for (int j : m_loops.back().exits)
        patch(j, here());
    m_loops.pop_back();
    return body;
}

void Compiler::compileDo(Stmt& s)
{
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
        emitOp(OpCode::MemberGet, nameIndex(callee.text), argc, newCache());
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

namespace {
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
} // namespace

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
                 && !mentionsName(part, {target, QStringLiteral("eval"), QStringLiteral("execute"),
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
            emitOp(OpCode::MemberGet, nameIndex(e.text), 0, newCache());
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
