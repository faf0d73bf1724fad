// Syntax tree of a VBScript program; every node keeps the position it starts at.
#pragma once

#include "platform/script/lexer.h"

#include <QString>
#include <memory>
#include <vector>

namespace vbs {

struct Pos {
    int line = 0;
    int column = 0;
};

enum class ExprKind : unsigned char {
    Literal, // number / string / bool / date / Empty / Null / Nothing
    Name, // a bare identifier
    Member, // object.name (object null inside With: ".name")
    Call, // callee(args): a call, an array element or a default member
    Unary, // op operand
    Binary, // left op right
    New, // New ClassName
    Me,
    Paren, // (expr): kept because a parenthesised argument goes by value
    Missing, // an omitted argument: f(a, , b)
    Fault, // accepted text that raises error ival when it runs (x = Randomize(0))
};

enum class LitKind : unsigned char { Integer, Long, Double, String, Bool, Date, Empty, Null, Nothing };

enum class Op : unsigned char {
    Neg,
    Not,
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    Pow,
    Concat,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Is,
    And,
    Or,
    Xor,
    Eqv,
    Imp,
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    ExprKind kind;
    Pos pos;
    // Literal
    LitKind lit = LitKind::Empty;
    qint64 ival = 0;
    double dval = 0;
    QString text; // Name / Member name / string literal / date literal / New class
    // operators
    Op op = Op::Add;
    ExprPtr left, right; // Unary: left; Member: left = object (null inside With); Call: left = callee
    std::vector<ExprPtr> args;
    bool parens = false; // Call: written with parentheses

    Expr(ExprKind k, Pos p) : kind(k), pos(p) {}
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;
    // Takes the subtrees apart in a loop: a chain of 70 000 operators nests as deep as it is
    // long, and freeing it node by node through the operands' own destructors would exhaust
    // the native stack.
    ~Expr();
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

enum class StmtKind : unsigned char {
    Dim, // Dim / Public / Private variables (with array bounds)
    ReDim,
    Const,
    Assign, // target = value  (Set when isSet)
    Call, // a procedure or method call as a statement
    If,
    Select,
    For,
    ForEach,
    Do, // Do/Loop and While/Wend
    Exit,
    With,
    Erase,
    OnErrorResumeNext,
    OnErrorGoto0,
    Randomize,
    Stop,
    Procedure, // Sub / Function / Property (only at the top or in a class)
    Class,
    OptionExplicit,
};

enum class ExitKind : unsigned char { Do, For, Sub, Function, Property };
enum class ProcKind : unsigned char { Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct VarDecl {
    QString name;
    Pos pos;
    bool isArray = false; // declared with parentheses
    std::vector<ExprPtr> bounds; // upper bounds (empty for a dynamic array)
};

struct Param {
    QString name;
    Pos pos;
    bool byVal = false;
    bool isArray = false; // written name()
};

struct ProcDecl {
    ProcKind kind = ProcKind::Sub;
    QString name;
    Pos pos;
    Pos endPos;
    bool isPublic = true;
    bool isDefault = false;
    std::vector<Param> params;
    Block body;
};

struct ClassDecl {
    QString name;
    Pos pos;
    std::vector<VarDecl> fields; // in order; publicity in fieldPublic
    std::vector<bool> fieldPublic;
    std::vector<std::unique_ptr<ProcDecl>> procs;
};

struct CaseClause {
    std::vector<ExprPtr> values; // empty for Case Else
    bool isElse = false;
    Pos pos;
    Block body;
};

struct Stmt {
    StmtKind kind;
    Pos pos;
    // Dim/ReDim/Const
    std::vector<VarDecl> vars; // Dim / ReDim targets (ReDim: name + bounds)
    std::vector<ExprPtr> targets; // ReDim targets as expressions (name or member)
    std::vector<std::pair<QString, ExprPtr>> consts;
    bool preserve = false;
    bool isPublic = false; // Public (at the top of a class or script)
    bool isPrivate = false;
    // Assign / Call / With / Select / Randomize
    ExprPtr target;
    ExprPtr value;
    bool isSet = false;
    bool callKeyword = false; // written with Call
    // If / ElseIf
    std::vector<ExprPtr> conds;
    std::vector<Block> blocks; // one per cond, plus one more for Else when hasElse
    bool hasElse = false;
    // Select
    std::vector<CaseClause> cases;
    // For / ForEach
    QString var;
    Pos varPos;
    ExprPtr from, to, step;
    Block body;
    // Do
    ExprPtr cond;
    bool condAtTop = false;
    bool isUntil = false;
    // Exit
    ExitKind exitKind = ExitKind::Do;
    // Erase
    std::vector<QString> names;
    // Procedure / Class
    std::unique_ptr<ProcDecl> proc;
    std::unique_ptr<ClassDecl> cls;
    Pos endPos; // position of the closing keyword (Next, Loop, End ...)

    Stmt(StmtKind k, Pos p) : kind(k), pos(p) {}
};

struct Program {
    Block body;
    bool optionExplicit = false;
};

} // namespace vbs
