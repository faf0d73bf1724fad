/*
 * One list of function names drives both halves of the binding: the struct that holds the entry
 * points and the code in resolveLibpq() that fills them. resolveLibpq() works on whatever library
 * object it is handed and returns the table by value, while libpq() does this once for its own
 * library and gives each caller a reference to the same const table. The table holds no connection
 * state; the PGconn or PGresult is passed with each call. openPostgresLink() calls libpq() before
 * it has a connection, so a library that cannot be loaded surfaces there as an Error, ahead of any
 * connection failure.
 */
#pragma once
// The PostgreSQL client library, loaded when the first PostgreSQL connection is made (see
// database/ondemand.h). Its types and constants come from its header; its functions are called
// through the table: libpq().PQexec(...).

#include "database/ondemand.h"

#include <libpq-fe.h>

namespace zdb {

// Every libpq function the database side calls.
#define ZDB_LIBPQ_FUNCTIONS(X)                                                                                         \
    X(PQclear)                                                                                                         \
    X(PQcmdStatus)                                                                                                     \
    X(PQcmdTuples)                                                                                                     \
    X(PQconnectdbParams)                                                                                               \
    X(PQconsumeInput)                                                                                                  \
    X(PQencryptPasswordConn)                                                                                           \
    X(PQenterPipelineMode)                                                                                             \
    X(PQerrorMessage)                                                                                                  \
    X(PQexec)                                                                                                          \
    X(PQexecPrepared)                                                                                                  \
    X(PQexitPipelineMode)                                                                                              \
    X(PQfinish)                                                                                                        \
    X(PQfname)                                                                                                         \
    X(PQfreemem)                                                                                                       \
    X(PQftype)                                                                                                         \
    X(PQgetResult)                                                                                                     \
    X(PQgetisnull)                                                                                                     \
    X(PQgetlength)                                                                                                     \
    X(PQgetvalue)                                                                                                      \
    X(PQisBusy)                                                                                                        \
    X(PQnfields)                                                                                                       \
    X(PQntuples)                                                                                                       \
    X(PQpipelineStatus)                                                                                                \
    X(PQpipelineSync)                                                                                                  \
    X(PQprepare)                                                                                                       \
    X(PQreset)                                                                                                         \
    X(PQresultErrorField)                                                                                              \
    X(PQresultStatus)                                                                                                  \
    X(PQsendQueryParams)                                                                                               \
    X(PQsendQueryPrepared)                                                                                             \
    X(PQsetNoticeProcessor)                                                                                            \
    X(PQsetSingleRowMode)                                                                                              \
    X(PQstatus)                                                                                                        \
    X(PQtransactionStatus)                                                                                             \
    X(PQunescapeBytea)

// The members carry the functions' own names, which is why a call reads like a direct one with
// libpq() in front: the list's first entry, PQclear, is called as libpq().PQclear(res). A function
// left out of the list has no member here, so calling it through the table fails to compile
// instead of failing at run time. To use another libpq function, add its name to the list; neither
// this struct nor resolveLibpq() needs an edit.
struct Libpq {
    // Expands the list with the macro that turns a name into a member; resolveLibpq() expands the
    // same list with ZDB_ONDEMAND_RESOLVE, so the two cannot drift apart. Each X gets the bare
    // function name and nothing else. A member declared by hand beside this line would be missed
    // by that second pass, which visits only the names in the list.
    ZDB_LIBPQ_FUNCTIONS(ZDB_ONDEMAND_MEMBER)
};

// The process's table, loaded and resolved on the first call. Throws Error naming libpq and the
// loader's reason when it is missing.
const Libpq& libpq();

// The table resolved from `library`, which stands for libpq.
Libpq resolveLibpq(OnDemandLibrary& library);

} // namespace zdb
