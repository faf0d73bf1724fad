#include "program/shell/commandhooks.h"

#include <map>

namespace {

// Filled once when the program starts, like the class registry: a fixed table, not state.
std::map<UINT, CShellCommand>& table()
{
    static std::map<UINT, CShellCommand> commands;
    return commands;
}

} // namespace

void extRegisterShellCommand(UINT id, CShellCommand command)
{
    table()[id] = std::move(command);
}

const CShellCommand* extFindShellCommand(UINT id)
{
    const auto it = table().find(id);
    return it == table().end() ? nullptr : &it->second;
}
