#pragma once
// The generic stored-procedure executors: each takes the command text first, runs one call on a
// session of its own, reports a failure once and returns the value of its table.

#include "data/session/conventions.h"
#include "platform/core/guid.h"

#include <QString>

namespace oledb {
class Session;
}

bool DB_ExecProcId(const char16_t* command, long id);
bool DB_ExecProcId2(const char16_t* command, long a, long b);
bool DB_ExecProcId3(const char16_t* command, long a, long b, long c);
// The name trimmed of blanks at both ends, at most 255 characters.
bool DB_ExecProcRename(const char16_t* command, long id, const QString& name);
// True when the procedure's return value is 0; a failure is reported only when asked.
bool DB_ExecProcCanDelete(const char16_t* command, long id, bool report);
// The procedure's return value; `failure` after a reported failure.
long DB_ExecProcReturnValue(const char16_t* command, long id, long failure = 0);
long DB_ExecProcFindGuid(const char16_t* command, GUID guid);
LoadResult DB_ExecProcLoadLong(const char16_t* command, long id, long& out);
long DB_ExecProcGetLong(const char16_t* command, long id);
LoadResult DB_ExecProcLoadPair(const char16_t* command, long a, long b, int& out1, long& out2);
long DB_ExecProcCount(const char16_t* command, long a, long b);
long DB_ExecProcReturnLong(const char16_t* command);
QString DB_ExecProcLoadString(const char16_t* command, QString& result);
bool DB_ExecProcNoParams(const char16_t* command);
bool DB_ExecProcOnSession(const char16_t* command, oledb::Session& session);
