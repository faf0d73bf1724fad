#pragma once
// Module runs: a module (a file the name redirection finds, or an item of a project file) or a
// text runs in an engine of its own that is released before the call returns.

#include "platform/core/variant.h"

#include <QString>

enum : UINT { IDS_SCRIPT_GENERAL_ERROR = 45002 };   // "Общая ошибка VBScript."

// Runs a module; reports every failure itself.
void extRunScriptFile(const QString& name);
// Runs a module, then calls one of its procedures (args in automation order: the last first).
// The status of the last step; name and file errors are reported by the loader.
HRESULT extRunScriptFileAndCall(const QString& name, const QString& procedure, VARIANT* args, int count);
// Runs a text as the module "_update.zvb", then calls one of its procedures.
HRESULT extRunScriptStringAndCall(const QString& text, const QString& procedure, VARIANT* args, int count);
