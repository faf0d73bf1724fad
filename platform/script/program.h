// Compiled code: functions, classes, modules and global slots.
#pragma once

#include "platform/script/ast.h"
#include "platform/script/opcodes.h"
#include "platform/core/variant.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vbs {

struct ClassInfo;
class NativeObject;
struct Module;

struct Instr {
    OpCode op;
    uint8_t d = 0; // a fourth small operand (of the fused instructions)
    uint32_t c = 0; // wide enough for a member-cache index of a very long module
    int32_t a = 0;
    int32_t b = 0;
};

struct Function {
    QString name;
    ProcKind kind = ProcKind::Sub;
    bool isPublic = true;
    int nparams = 0;
    std::vector<bool> byVal; // per parameter
    bool anyByVal = true; // some parameter is ByVal (set when the code is finished)
    int retSlot = -1; // local holding the result (Function / Property Get)
    int nlocals = 0; // parameters, result, variables and hidden slots
    int maxStack = 0; // deepest operand stack the code can build
    // Set when the code is finished, so that a call reads one field for each of its checks:
    int frameSlots = 0; // nlocals + maxStack, the room a call takes above its arguments
    bool plainEntry = false; // no ByVal parameter and no implicit global: arguments stay as passed
    std::vector<QString> localNames; // "" for hidden slots
    // Names the procedure assigns without declaring: its own locals unless a global variable of
    // that name exists when it is called (local slot, global slot).
    std::vector<std::pair<int, int>> implicitGlobals;
    std::vector<Instr> code;
    std::vector<Pos> pos; // source position of every instruction
    std::vector<Pos> stmtPos; // start of the statement each instruction belongs to
    std::vector<int> resume; // where On Error Resume Next continues after each instruction
    std::vector<int> lockSlots; // hidden locals that hold array locks during a call
    // The word before the dot of a member access whose object is a plain name (instruction, name
    // index), so that "object required" names the word that holds no object, as the classic
    // engine does ("Application" in "Application.Name"), not the member.
    std::unordered_map<int, int> objectNames;
    ClassInfo* cls = nullptr; // the class a method belongs to
    Module* module = nullptr;
    Pos declPos;
};

struct ClassMember {
    QString name;
    bool isPublic = true;
    int field = -1; // a variable of the class
    Function* get = nullptr; // Property Get, Function or Sub (method)
    Function* let = nullptr;
    Function* set = nullptr;
    bool isMethod = false; // Sub or Function (not a property)
};

struct FieldInit {
    std::vector<int> bounds; // upper bounds of a fixed array field; empty otherwise
    bool isArray = false;
};

struct ClassInfo {
    QString name;
    int nfields = 0;
    std::vector<FieldInit> fieldInit;
    std::vector<ClassMember> members;
    QHash<QString, int> memberIndex; // lower-case name -> member
    int defaultMember = -1;
    Function* init = nullptr;
    Function* term = nullptr;
    int findMember(const QString& name) const { return memberIndex.value(name.toLower(), -1); }
};

// Per-instruction cache of a member lookup (MemberGet / MemberPut).
struct MemberCache {
    const ClassInfo* cls = nullptr; // script objects: the class and the member
    int member = -1;
    IDispatch* obj = nullptr; // host objects: the object (held until the run ends) and its DISPID
    DISPID dispid = DISPID_UNKNOWN;
    NativeObject* native = nullptr; // obj when it is one of the engine's own objects
};

// One parse of script text: its code, constants and names.
struct Module {
    QString text;
    int startLine = 1;
    quint64 cookie = 0;
    std::vector<VARIANT> consts;
    std::vector<QString> names;
    std::vector<MemberCache> caches;
    std::vector<std::unique_ptr<Function>> functions;
    std::vector<std::unique_ptr<ClassInfo>> classes;
    Function* main = nullptr;
    bool optionExplicit = false; // Option Explicit of this text
    bool holdsObjects = false; // some cache holds a host object (Vm::releaseMemberCaches)
    ~Module();
};

enum class GlobalKind : uint8_t {
    Unknown, // named but not yet defined: resolved when first used
    Var,
    Const,
    Proc,
    Class,
    Item, // a named item of the host (its object is the value)
    HostMember, // a member of a named item with global members
};

struct GlobalSlot {
    QString name;
    GlobalKind kind = GlobalKind::Unknown;
    bool isPublic = true;
    VARIANT value{}; // Var / Const / Item
    Function* proc = nullptr;
    ClassInfo* cls = nullptr;
    IDispatch* host = nullptr; // HostMember: the item (not owned; the item list holds it)
    DISPID dispid = DISPID_UNKNOWN;
};

} // namespace vbs
