/*
 * Turns a compiled function into a text listing, one line for each instruction. The opcode list is
 * expanded into a table of names and operand kinds, and the kind chooses how an instruction's
 * fields are printed. Code is read as it stands, so an instruction the debugger has marked is
 * listed as DebugBreak.
 */
#include "platform/script/vm.h"

namespace vbs {

namespace {

struct OpInfo {
    const char* name;
    const char* operands;
};

// Indexed by the numeric value of the opcode, so its order must match OpCode.
const OpInfo kOps[] = {
#define VBS_INFO(name, kind) {#name, #kind},
    VBS_OPCODES(VBS_INFO)
#undef VBS_INFO
};

} // namespace

QString Vm::disassemble(const Function& fn) const
{
    QString out;
    out += QStringLiteral("%1 (params %2, locals %3)\n").arg(fn.name).arg(fn.nparams).arg(fn.nlocals);
    for (size_t i = 0; i < fn.code.size(); ++i) {
        const Instr& in = fn.code[i];
        const OpInfo& info = kOps[static_cast<int>(in.op)];
        // fn.pos is read at the same index as the code and needs an entry for each instruction.
        QString line =
            QStringLiteral("%1 [%2:%3] %4").arg(i, 4).arg(fn.pos[i].line).arg(fn.pos[i].column).arg(QLatin1String(info.name));
        QString kind = QLatin1String(info.operands);
        if (kind == u"A" || kind == u"J")
            line += QStringLiteral(" %1").arg(in.a);
        else if (kind == u"AB")
            line += QStringLiteral(" %1 %2").arg(in.a).arg(in.b);
        else if (kind == u"ABC")
            line += QStringLiteral(" %1 %2 %3").arg(in.a).arg(in.b).arg(in.c);
        else if (kind == u"ABCD")
            line += QStringLiteral(" %1 %2 %3 %4").arg(in.a).arg(in.b).arg(static_cast<int16_t>(in.c)).arg(in.d);
        else if (kind == u"K")
            line += QStringLiteral(" #%1").arg(in.a);
        else if (kind == u"L")
            line +=
                QStringLiteral(" %1").arg(in.a < static_cast<int>(fn.localNames.size()) && !fn.localNames[in.a].isEmpty()
                                              ? fn.localNames[in.a]
                                              : QStringLiteral("$%1").arg(in.a));
        else if (kind == u"G")
            line += QStringLiteral(" %1").arg(m_globals[in.a].name);
        out += line + u'\n';
    }
    return out;
}

} // namespace vbs
