// The compiler's declarations: the globals, classes and procedures of a program, each procedure's
// frame (locals, hidden slots, parameters), and the three ways in (a program, an expression,
// statements run in another procedure's scope).
#include "platform/script/compiler.h"

#include "platform/script/errors.h"
#include "platform/script/value.h"
#include "platform/script/vm.h"

#include <algorithm>

namespace vbs {

// ---- declarations ----

void Compiler::declareGlobals(Block& block, bool topLevel)
{
    // Runs over global code before any of it is compiled, so a use can come before its
    // declaration. It descends into If, Select, loop and With bodies, which makes a Dim inside a
    // branch a global even when that branch never runs. Procedure bodies are not entered: their
    // names are left to collectLocals.
    for (auto& sp : block) {
        Stmt& s = *sp;
        switch (s.kind) {
        case StmtKind::Dim:
            for (auto& v : s.vars) {
                int slot = m_vm.globalSlot(v.name, true);
                GlobalSlot& g = m_vm.global(slot);
                // A Dim of a name that is already a variable is accepted and leaves its value
                // alone; the kind and an empty value are set just for a slot still Unknown. So
                // text compiled later can repeat Dim n, and an n holding 5 keeps it.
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
                // The initializer has to reduce to a value now, because compileStatement emits no
                // code for a Const at top level. The result is kept twice: in the global slot, and
                // as a constant index in m_moduleConsts under the lower-case name.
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
            // Each declaration keeps its own Function, found again by compileProcedures through
            // this map. The slot can't serve for that: with two Subs named Show, g.proc ends up at
            // the second one, while both bodies still get compiled.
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
    // The lookup in compileProcedures uses the same folding; the two must agree or the class would
    // not be found there. Member names are keyed by toLower instead.
    const QString folded = decl.name.toCaseFolded();
    if (m_classIndex.contains(folded))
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
        // Fields are entered before the procedures, so a field's number, its place in members and
        // its place in fieldInit are the same. Three fields get 0, 1 and 2, and the first method
        // becomes member 3.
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
            // Property Get, Let and Set of one name share a single member. Its isPublic comes from
            // whichever is declared first; the visibility of each accessor is kept on its own
            // Function below.
            m.isPublic = p->isPublic;
            idx = static_cast<int>(cls->members.size());
            cls->memberIndex.insert(key, idx);
            cls->members.push_back(m);
        }
        // Taken after the push_back above, which may move the vector's elements and would leave an
        // earlier reference dangling.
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
    // The slot and the index are filled in last, so a declaration that fails above leaves no class
    // registered under the name. m_mod.classes owns the ClassInfo; moving the unique_ptr does not
    // move the object, so the raw pointers in the slot, in m_classIndex and in the member
    // Functions stay valid.
    g.kind = GlobalKind::Class;
    g.cls = cls.get();
    m_classIndex.insert(folded, cls.get());
    m_mod.classes.push_back(std::move(cls));
}

void Compiler::collectLocals(Block& block)
{
    // Gives the names of Dim statements their slots before any code is emitted, nested blocks
    // included, so that a use above the Dim already means the local. nparams must be set by then,
    // because the duplicate test compares with it.
    for (auto& sp : block) {
        Stmt& s = *sp;
        switch (s.kind) {
        case StmtKind::Dim:
            for (auto& v : s.vars) {
                QString key = v.name.toLower();
                if (m_locals.contains(key)) {
                    // Repeating a Dim is accepted, but a parameter or the function's own name
                    // can't be declared again: in Sub Add(a, b) a Dim b finds slot 1 below nparams
                    // 2 and fails. In compileInScope all lent variables lie below nparams, so a
                    // Dim of one of them fails too.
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
    // When a loop's start, limit, step or collection fails under On Error Resume Next, execution
    // goes on inside the body, not after the loop. The stub passes the loop's hidden slot number
    // to the builtin, drops the result and jumps to the body's first instruction. It lies behind
    // the Return, out of the normal path.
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
    // Each entry names the first mark above its instruction, or the last instruction when there is
    // none. With marks 0, 3 and 7 in 9 instructions, entries 0 to 2 hold 3, entries 3 to 6 hold 7
    // and the last two hold 8. The single sweep depends on the marks being sorted.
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
        // Overwriting in place keeps every index, so other jump targets and the marks stay right.
        // One forward pass is made: a jump to an earlier jump folded here folds as well, one to a
        // later such jump does not.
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
        // The first pass compiles into a throwaway Function just to fill the list. Compiling a
        // body must therefore leave the statement tree as it was, because the second pass reads
        // the same tree.
        Function scratch;
        scratch.name = fn->name;
        scratch.module = fn->module;
        m_implicitOut = &implicit;
        try {
            compileProcedureBody(decl, &scratch, cls, {});
        } catch (...) {
            // The list is a local of this call; the member must not keep pointing at it when an
            // error leaves the function.
            m_implicitOut = nullptr;
            throw;
        }
        m_implicitOut = nullptr;
    }
    compileProcedureBody(decl, fn, cls, implicit);
}

void Compiler::compileProcedureBody(ProcDecl& decl, Function* fn, ClassInfo* cls, const std::vector<QString>& implicit)
{
    // The frame is laid out in a fixed order: parameters, the result, declared locals, implicit
    // locals, then hidden slots as statements ask for them. Function Sum(a, b) with Dim t has a in
    // 0, b in 1, Sum in 2 and t in 3.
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
        // Pairs the local slot with the global slot of the same name, because whether such a
        // global exists is known only when the procedure runs. Spellings that differ in case are
        // entered once.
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
namespace compiler_proc {
template <class F>
void forEachInnerBlock(Stmt& s, F f)
{
    for (auto& b : s.blocks)
        f(b);
    for (auto& c : s.cases)
        f(c.body);
    f(s.body);
}
} // namespace compiler_proc

// The procedures and classes of a block of global code, and of the blocks inside it.
void Compiler::compileProcedures(Block& block)
{
    for (auto& sp : block) {
        Stmt& s = *sp;
        if (s.kind == StmtKind::Procedure) {
            compileProcedure(*s.proc, m_procFunctions.value(s.proc.get()), nullptr);
        } else if (s.kind == StmtKind::Class) {
            ClassInfo* cls = m_classIndex.value(s.cls->name.toCaseFolded());
            for (auto& p : s.cls->procs) {
                ClassMember& m = cls->members[cls->findMember(p->name)];
                Function* fn = p->kind == ProcKind::PropertyLet   ? m.let
                               : p->kind == ProcKind::PropertySet ? m.set
                                                                  : m.get;
                compileProcedure(*p, fn, cls);
            }
        } else {
            // The descent covers the blocks declareGlobals visits. A procedure reached here but
            // not there would have no entry in m_procFunctions and be compiled into a null
            // Function.
            compiler_proc::forEachInnerBlock(s, [this](Block& inner) { compileProcedures(inner); });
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
    // Compiling the procedures has left their state in these members, so it is reset before the
    // global code. m_proc stays null here, which is what makes Exit Sub invalid outside a
    // procedure.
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
    // New locals start above the lent ones. With a scope of 5 slots, the first Dim in the executed
    // text gets slot 5 and nparams is 5. Slots with an empty name are counted too, which keeps the
    // numbers aligned, but cannot be looked up.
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

} // namespace vbs
