#include "program/shell/objecthooks.h"

CShellObjectFactories& extShellObjectFactories()
{
    // Filled once when the program starts, like the shell's command table: not per-book state.
    static CShellObjectFactories factories;
    return factories;
}

COleVariant MemberObject(IDispatch* object)
{
    COleVariant value;
    if (object) {
        value.vt = VT_DISPATCH;
        value.pdispVal = object;
    }
    return value;
}
