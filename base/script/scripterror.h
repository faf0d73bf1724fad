#pragma once
// How a script error reaches the user. The script sites fill a report and let the reporter show
// it; the answer is what the user chose, with the error dialog's result codes. Until the error
// dialog exists the default reporter shows the report in a message box and stops the script.

#include <QString>

struct ScriptErrorReport {
    QString category; // the error's source ("VBScript runtime error" ...)
    QString description;
    int line = 0; // one-based
    int column = 0; // one-based
    QString sourceFile; // the context name of the failing text
    bool debugEnabled = false;
    bool programEnabled = false;
};

class CScriptErrorReporter {
public:
    // Result codes: the stop button, the continue button, the debug and the program buttons.
    enum Result { Stop = 1, Continue = 2, Debug = 6, Program = 7 };
    virtual ~CScriptErrorReporter() = default;
    virtual int ShowScriptError(const ScriptErrorReport& report) = 0;
};

// Not owned; null restores the default. Returns the one replaced (null for the default).
CScriptErrorReporter* SetScriptErrorReporter(CScriptErrorReporter* reporter);
CScriptErrorReporter& GetScriptErrorReporter();

// The context name of an error outside every registered text.
QString UnknownScriptSource();
