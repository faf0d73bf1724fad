#pragma once
// What the script-facing data objects (ADODB.Connection, Recordset, Command) share: the public
// constants of their object model, their error numbers, and the conversions of values between
// the engines and automation.

#include "platform/core/olevariant.h"
#include "platform/oledb/error.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace ado {

// Field and parameter types (DataTypeEnum).
enum DataType : long {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adBoolean = 11,
    adVariant = 12,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adBigInt = 20,
    adGUID = 72,
    adVarChar = 200,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adWChar = 130,
};

enum : long {
    adStateClosed = 0,
    adStateOpen = 1,
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
    adUseServer = 2,
    adUseClient = 3,
    adCmdUnknown = 8,
    adCmdText = 1,
    adCmdTable = 2,
    adCmdStoredProc = 4,
    adParamUnknown = 0,
    adParamInput = 1,
    adParamOutput = 2,
    adParamInputOutput = 3,
    adParamReturnValue = 4,
    adPosUnknown = -1,
    adPosBOF = -2,
    adPosEOF = -3,
    adGetRowsRest = -1,
};

// Error numbers of the object model; a script sees them as status codes of the control facility.
enum AdoError : long {
    adErrInvalidArgument = 3001,
    adErrNoCurrentRecord = 3021,
    adErrFeatureNotAvailable = 3251,
    adErrItemNotFound = 3265,
    adErrObjectClosed = 3704,
    adErrObjectOpen = 3705,
    adErrInvalidConnection = 3709,
};

// Raises an error of the object model from a member; `source` names the object ("ADODB.Recordset").
[[noreturn]] void Throw(AdoError error, const QString& source);
[[noreturn]] void Throw(AdoError error, const QString& source, const QString& description);
// Raises the provider's failure with the engine's own text and the provider's status code.
[[noreturn]] void ThrowProvider(const oledb::Exception& e, const QString& provider);

// A value the engine gave for a column without a declared kind, as automation holds it:
// NULL as VT_NULL, integers as VT_I4 (VT_I8 when they do not fit), dates as VT_DATE, blobs as
// byte arrays, everything else as it reads.
COleVariant FromEngine(const QVariant& value);
// A value from a script, as the engine is given it bound to a marker: dates as the database keeps
// them (days, a double), money as ten-thousandths, VT_EMPTY and VT_NULL as NULL. Throws the
// object model's argument error for values no column can hold (objects, arrays of other things).
QVariant ToEngine(const VARIANT& value, const QString& source);
// A value from a script without references, an object standing for its default value (a field
// given in an array of values is its value). Throws the argument error when an object has none.
COleVariant PlainValue(const VARIANT& value, const QString& source);

// The field type that describes an automation value or a column type of the engine.
DataType TypeOfValue(VARTYPE vt);
DataType TypeOfColumn(QMetaType type);
// The automation type a parameter of the given field type carries (VT_EMPTY: as given).
VARTYPE VarTypeOf(long type);
// The bytes of a fixed-size type; 0 for types of variable length.
long FixedSize(long type);

// An object as a value (VT_DISPATCH, Nothing for null), with a reference of its own.
COleVariant ObjectValue(IDispatch* object);

// Stores a number through a by-reference argument (nothing when there is none).
void StoreLong(VARIANT* target, LONG value);

// An optional argument the caller left out (or passed as an empty value).
bool IsMissing(const VARIANT& v);
// The argument as a 32-bit integer, or `fallback` when it was left out.
long LongArg(const VARIANT& v, long fallback, const QString& source);

} // namespace ado
