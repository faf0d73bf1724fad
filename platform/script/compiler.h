// Compiles a parsed program into bytecode with names resolved to slots.
#pragma once

#include "platform/script/ast.h"
#include "platform/script/program.h"

#include <QHash>

namespace vbs {

class Vm;

class Compiler {
public:
    Compiler(Vm& vm, Module& module);
    // Compiles a whole program; returns the function that runs its top-level code.
    Function* compileProgram(Program& prog);
    // Compiles an expression into a function that returns its value. scope, when given, is the
    // function whose locals the expression may read (the caller's frame lends them). With
    // `keepObject` an object is returned as the object (Eval), else as its default value.
    Function* compileExpression(Expr& expr, const Function* scope, ClassInfo* cls, bool keepObject = false);
    // Compiles statements that run in the scope of another function (Execute in a procedure).
    Function* compileInScope(Program& prog, const Function* scope, ClassInfo* cls);

private:
    struct Resolved {
        enum Kind { None, Local, Field, Global, Builtin, Method, Constant } kind = None;
        int index = 0;
    };
    struct Loop {
        bool isFor;
        std::vector<int> exits;
    };

    // ---- the core (compiler.cpp): emitting, constants and names, folding, resolution ----
    [[noreturn]] void fail(int number, Pos p) const;
    int emitOp(OpCode op, int a = 0, int b = 0, int c = 0);
    // A fused instruction with an Integer literal in c and a fourth operand d.
    int emitFused(OpCode op, int a, int b, int literal, int d);
    static bool isIntegerLiteral(const Expr& e);
    int localSlot(Expr& e); // the local slot a bare name reads, or -1
    int here() const { return static_cast<int>(m_fn->code.size()); }
    void patch(int at, int target) { m_fn->code[at].a = target; }
    void mark() { m_marks.push_back(here()); }
    int constIndex(const VARIANT& v);
    int nameIndex(const QString& name);
    int newCache();
    // Records the plain name before the dot of `member` for the instruction at `at`.
    void noteObjectName(const Expr& member, int at);
    int newHidden();
    Function* newFunction(const QString& name);
    bool evalConst(Expr& e, VARIANT& out);
    void literalValue(const Expr& e, VARIANT& out);
    static std::vector<Expr*> leftChain(Expr& e);
    Resolved resolve(const QString& name, bool forStore);
    std::pair<int, int> variableFor(const QString& name, Pos p); // storage, index

    // ---- declarations and procedures (compiler_proc.cpp) ----
    void declareGlobals(Block& block, bool topLevel);
    void declareClass(ClassDecl& decl);
    void compileProcedure(ProcDecl& decl, Function* fn, ClassInfo* cls);
    void compileProcedures(Block& block);
    void compileProcedureBody(ProcDecl& decl, Function* fn, ClassInfo* cls, const std::vector<QString>& implicit);
    void collectLocals(Block& block);
    void finishFunction();
    void foldJumpsToReturn();
    void borrowScope(const Function* scope);

    // ---- statements (compiler_stmt.cpp) ----
    void compileBlock(Block& block);
    void compileStatement(Stmt& s);
    void compileAssign(Stmt& s);
    void compileCallStatement(Stmt& s);
    bool discardsConversion(Expr& call);
    void compileIf(Stmt& s);
    int compileJumpIfFalse(Expr& cond); // the instruction to patch with patchJump
    void patchJump(int at, int target);
    void compileSelect(Stmt& s);
    void compileFor(Stmt& s);
    void compileForEach(Stmt& s);
    void compileDo(Stmt& s);
    int compileCountedLoop(Stmt& s, OpCode next, int var, int hidden, int storage);
    void compileWith(Stmt& s);
    void compileWithObject(Pos p);
    void compileDim(Stmt& s);
    void compileReDim(Stmt& s);
    void storeTo(const QString& name, Pos p, bool isSet);
    // Pushes a value that raises error number when it is computed (about name when given).
    void emitRuntimeError(int number, const QString& name = {});

    // ---- expressions (compiler_expr.cpp) ----
    void compileExpr(Expr& e);
    int loadOp(Resolved r);
    void emitBinary(const Expr& e);
    void compileCall(Expr& e);
    // Returns the Unlock instructions to emit after the call (array elements passed ByRef).
    std::vector<Instr> compileArgs(std::vector<std::unique_ptr<Expr>>& args, bool byRefAllowed);
    bool pushElementRef(Expr& e, std::vector<Instr>& unlocks);
    void emitUnlocks(const std::vector<Instr>& unlocks);
    bool isPlainValue(Expr& e);
    int inPlaceOperand(Expr& e, int& index);
    bool pushVariableRef(Expr& e);
    bool isPureValue(Expr& e);
    bool isUnknownGlobal(Expr& e);
    bool compileAppendChain(const Resolved& r, const QString& target, Expr& v);

    Vm& m_vm;
    Module& m_mod;
    Function* m_fn = nullptr;
    ClassInfo* m_cls = nullptr;
    ProcDecl* m_proc = nullptr;
    QHash<QString, int> m_locals;
    QHash<QString, int> m_localConsts; // name -> constant index
    QHash<QString, int> m_moduleConsts;
    QHash<const ProcDecl*, Function*> m_procFunctions; // the function of each global procedure
    QHash<QString, ClassInfo*> m_classIndex; // the module's classes by case-folded name
    std::vector<int> m_marks;
    // Code whose failure under On Error Resume Next skips a whole statement (a For's bounds, a
    // Select's test): instructions first .. last resume at target.
    struct ResumeSkip {
        int first, last, target;
    };
    std::vector<ResumeSkip> m_resumeSkips;
    // A For or For Each whose bounds or collection failed under On Error Resume Next still runs
    // its body once, entered through code placed after the procedure's end; its Next then
    // fails. Instructions first .. last resume there.
    struct LoopSkip {
        int first, last, hidden, body;
        Pos pos;
    };
    std::vector<LoopSkip> m_loopSkips;
    std::vector<Loop> m_loops;
    std::vector<int> m_withSlots;
    Pos m_pos;
    Pos m_stmtPos;
    int m_depth = 0; // operand stack depth at the end of the code so far
    int m_exprDepth = 0; // compileExpr calls under way
    static constexpr int kMaxExprDepth = 4000;
    struct ExprDepth {
        int& n;
        explicit ExprDepth(int& counter) : n(counter) { ++n; }
        ~ExprDepth() { --n; }
    };
    bool m_topLevel = true;
    bool m_scopeLent = false; // locals borrowed from another frame
    // Names a procedure assigns without declaring them (found by a first pass over its body).
    std::vector<QString>* m_implicitOut = nullptr;
};

} // namespace vbs
