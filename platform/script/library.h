#pragma once
// The run-time library's functions as a list, for what describes them to people (the help
// pages). The engine itself looks them up by name (vm.h).

#include <QString>

#include <vector>

namespace vbs {

enum class LibraryGroup { Text, Conversion, Date, Other };

struct LibraryFunction {
    QString name; // as scripts are shown it: "Mid", "DateAdd"
    LibraryGroup group;
    int minArgs;
    int maxArgs;
};

// Every function a script can call, in the library's order; the engine's internal entries are
// left out.
std::vector<LibraryFunction> libraryFunctions();

} // namespace vbs
