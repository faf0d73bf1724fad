// Run-time and compile-time errors of the VBScript engine.
#pragma once

#include "platform/core/lcid.h"

#include <QString>
#include <cstdint>
#include <stdexcept>

namespace vbs {

// Error numbers the classic engine reports; a script sees them through Err.Number and the host
// through an HRESULT of 0x800A0000 + number.
enum ErrNo : int {
    ErrReturnWithoutGosub = 3,
    ErrInvalidCall = 5,
    ErrOverflow = 6,
    ErrOutOfMemory = 7,
    ErrSubscript = 9,
    ErrArrayLocked = 10,
    ErrDivByZero = 11,
    ErrTypeMismatch = 13,
    ErrOutOfString = 14,
    ErrUserInterrupt = 18,
    ErrOutOfStack = 28,
    ErrUndefinedProc = 35,
    ErrObjectNotSet = 91,
    ErrForLoopNotInit = 92,
    ErrInvalidUseOfNull = 94,
    ErrCannotCreate = 429,
    ErrObjectRequired = 424,
    ErrNoAutomation = 430,
    ErrNoSuchMember = 438,
    ErrNamedArgs = 446,
    ErrWrongArgs = 450,
    ErrNotCollection = 451,
    ErrUnsupportedType = 458,
    ErrNameRedefined = 1041,
    ErrVariableUndefined = 500,
    ErrIllegalAssign = 501,
    ErrNotSafeToCreate = 502,
    ErrInvalidReference = 505,
    ErrClassNotDefined = 506,
    ErrException = 507,
    ErrSyntax = 1002,
    ErrExpectedLParen = 1005,
    ErrExpectedRParen = 1006,
    ErrExpectedIdent = 1010,
    ErrExpectedEq = 1011,
    ErrExpectedIf = 1012,
    ErrExpectedTo = 1013,
    ErrExpectedEnd = 1014,
    ErrExpectedFunction = 1015,
    ErrExpectedSub = 1016,
    ErrExpectedThen = 1017,
    ErrExpectedWend = 1018,
    ErrExpectedLoop = 1019,
    ErrExpectedNext = 1020,
    ErrExpectedCase = 1021,
    ErrExpectedSelect = 1022,
    ErrExpectedExpression = 1023,
    ErrExpectedStatement = 1024,
    ErrExpectedEndOfStatement = 1025,
    ErrExpectedInteger = 1026,
    ErrExpectedWhileUntil = 1027,
    ErrExpectedWhileUntilEos = 1028,
    ErrExpectedWith = 1029,
    ErrIdentTooLong = 1030,
    ErrInvalidNumber = 1031,
    ErrInvalidChar = 1032,
    ErrUntermString = 1033,
    ErrUntermComment = 1034,
    ErrInvalidMe = 1037,
    ErrLoopWithoutDo = 1038,
    ErrInvalidExit = 1039,
    ErrInvalidForVar = 1040,
    ErrNameRedefinedCompile = 1041,
    ErrMustBeFirst = 1042,
    ErrCannotAssignNonByVal = 1043,
    ErrNoParensSub = 1044,
    ErrExpectedLiteral = 1045,
    ErrExpectedIn = 1046,
    ErrExpectedClass = 1047,
    ErrMustBeInClass = 1048,
    ErrExpectedLetSetGet = 1049,
    ErrExpectedProperty = 1050,
    ErrPropArgCount = 1051,
    ErrMultipleDefault = 1052,
    ErrClassInitNoArgs = 1053,
    ErrPropLetSetNeedsArg = 1054,
    ErrUnexpectedNext = 1055,
    ErrDefaultOnlyPublic = 1057,
    ErrDefaultOnlyGet = 1058,
    ErrExpectedNumber = 1066,
    ErrRegExpSyntax = 5017,
    ErrRegExpUnexpectedQuantifier = 5018,
    ErrRegExpExpectedBracket = 5019,
    ErrRegExpExpectedParen = 5020,
    ErrRegExpInvalidRange = 5021,
    ErrInvalidRegExp = 5021,
    ErrStop = 32811,
};

// The classic engine's text for an error number in a language: Russian for 1049, Ukrainian for
// 1058, English for any other; by default (LOCALE_USER_DEFAULT) the interface language, which the
// program sets at start. Empty when the number has no text.
QString errorDescription(int number, LCID lcid = LOCALE_USER_DEFAULT);

// Error of the engine as the host and Err see it.
struct ScriptError {
    int number = 0; // the VBScript number (Err.Number), or a full HRESULT for foreign errors
    QString description;
    QString source; // Err.Source
    QString helpFile; // Err.HelpFile and Err.HelpContext
    int helpContext = 0;
    // What the error is about, such as the quoted name of a variable or member. Err.Description
    // has the standard text alone; the host's error report shows the detail after it.
    QString detail;
    int line = 0; // 1-based; 0 when unknown
    int column = 0; // 1-based
    QString lineText; // the source line the error points at
    quint64 cookie = 0; // the context cookie of the text it is in (given to parse)
    bool compile = false; // a compile (syntax) error
    bool uncatchable = false; // the host stopped the script: On Error does not catch it
    bool debugged = false; // a debugger has seen it (it stops once per error)

    // 0x800A0000 + number for the engine's own numbers.
    uint32_t hresult() const;
    // The description as a host reports it: with the name, "Variable is undefined: 'x'".
    QString reportedDescription() const;
};

// Thrown inside the engine; caught by On Error handling or at the host boundary.
struct ScriptException {
    ScriptError error;
};

[[noreturn]] void throwError(int number, const QString& description = {});
// The error with its standard text, about the given name (see ScriptError::detail).
[[noreturn]] void throwNamedError(int number, const QString& name);

} // namespace vbs
