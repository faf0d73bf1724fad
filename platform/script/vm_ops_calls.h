// The instructions that call and reach members: procedures of the script (whose frames are made
// inside the loop), the library's functions, methods of Me, members of objects, and New.
// Included by the interpreter loop (vm_loop.cpp) alone, as vm_ops_stack.h says; the general
// cases are in vm_calls.cpp.
#pragma once

#include "platform/script/dispatch.h"
#include "platform/script/objects.h"
#include "platform/script/regexp.h"
#include "platform/script/vm.h"
#include "platform/script/vm_internal.h"

namespace vbs {

// A procedure's frame straight into the loop's registers; anything else that the global names
// (an array element, a default member, a host's name) through callGlobal.
[[gnu::always_inline]] inline void Vm::opCallGlobal(const Instr& in, Frame*& f, const Instr*& ip, VARIANT*& sp)
{
    f->ip = ip;
    GlobalSlot& g = m_globals[in.a];
    m_sp = sp;
    if (g.kind == GlobalKind::Proc) [[likely]] {
        f = enterFrame(g.proc, sp - in.b, in.b, sp - in.b, nullptr, false);
        sp = f->stackBase;
        ip = f->code;
        return;
    }
    callGlobal(in.a, in.b);
    sp = m_sp;
    f = &m_frames.back();
    ip = f->ip;
}

// On m_sp: library function a with b arguments, its result over them.
[[gnu::always_inline]] inline void Vm::opCallBuiltin(const Instr& in, Frame*& f)
{
    VARIANT* args = m_sp - in.b;
    VARIANT r;
    vinit(r);
    builtinAt(in.a).fn(*this, args, in.b, r);
    f = &m_frames.back();
    for (VARIANT* p = args; p < m_sp; ++p)
        vclear(*p);
    m_sp = args;
    *m_sp++ = r;
}

// On m_sp: member a of Me's class, a field (indexed or called) or a procedure.
[[gnu::always_inline]] inline void Vm::opCallMethod(const Instr& in, Frame*& f, const Instr*& ip)
{
    const ClassMember& cm = f->me->cls()->members[in.a];
    if (cm.field >= 0) {
        callVariable(f->me->fields()[cm.field], in.b, cm.name);
    } else {
        if (!cm.get)
            throwNamedError(ErrNoSuchMember, cm.name);
        f->ip = ip;
        enterFrame(cm.get, m_sp - in.b, in.b, m_sp - in.b, f->me, false);
        f = &m_frames.back();
        ip = f->ip;
    }
}

// The engine's own object that this instruction met before, read without arguments (a property,
// a method called bare): the member straight away, its result over the object's slot. The rest
// goes through memberGet.
[[gnu::always_inline]] inline void Vm::opMemberGet(const Instr& in, Frame*& f, const Instr*& ip, VARIANT*& sp)
{
    VARIANT* objSlot = sp - 1;
    const VARIANT& ov = deref(*objSlot);
    const MemberCache& mc = f->fn->module->caches[in.c];
    if (in.b == 0 && ov.vt == VT_DISPATCH && ov.pdispVal == mc.obj && mc.native) {
        f->ip = ip;
        m_sp = sp;
        VARIANT res;
        res.vt = VT_EMPTY;
        invokeNative(mc.native, mc.dispid, DISPATCH_METHOD | DISPATCH_PROPERTYGET, sp, 0, &res, true,
                     f->fn->module->names[in.a]);
        vclear(*objSlot);
        sp = objSlot;
        copyBits(*sp++, res);
        return;
    }
    m_sp = sp;
    f->ip = ip;
    memberGet(in);
    f = &m_frames.back();
    ip = f->ip;
    sp = m_sp;
}

// On m_sp: an instance of class a, or the built-in RegExp where the script has no class of that
// name.
[[gnu::always_inline]] inline void Vm::opNew(const Instr& in, Frame*& f)
{
    GlobalSlot& g = m_globals[in.a];
    if (g.kind != GlobalKind::Class) {
        if (g.name.compare(u"RegExp", Qt::CaseInsensitive) == 0) {
            m_sp->vt = VT_DISPATCH;
            m_sp->pdispVal = createRegExp(*this);
            ++m_sp;
            return;
        }
        throwNamedError(ErrClassNotDefined, g.name);
    }
    ScriptObject* obj = newObject(g.cls);
    f = &m_frames.back();
    m_sp->vt = VT_DISPATCH;
    m_sp->pdispVal = obj;
    ++m_sp;
}

// On m_sp.
[[gnu::always_inline]] inline void Vm::opNewRegExp()
{
    m_sp->vt = VT_DISPATCH;
    m_sp->pdispVal = createRegExp(*this);
    ++m_sp;
}

} // namespace vbs
