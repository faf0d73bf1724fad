#pragma once
// The save of an operation with its transactions and their rows, in one database transaction, and
// the load of operations with their transactions (headers first, then transaction rows).

#include "data/operations/records.h"

// Writes the operation: a new one when ID is 0 (its new id comes back into ID), else the stored
// one. True after the commit; false after a failure, which has been reported and has left
// nothing in the book, and after which the record's ID and the transactions' OperationID are as
// the caller gave them. `stale`, when given, is set when the save was refused because another
// session changed the operation since it was loaded.
bool DB_Operation_Save(OPERATION_SAVE_INFO& info, bool* stale = nullptr);

// Operations with their transactions. The derived class takes the rows; the records passed are the
// query's own buffers, overwritten by the next row.
class DBC_OPERATION_QUERY {
public:
    virtual ~DBC_OPERATION_QUERY() = default;
    virtual void OnOperation(SHORT_OPERATION_INFO& row) = 0;
    virtual void OnTransaction(TRANSACTION_INFO& row) = 0;

    // True when the rows were read, whether or not any came; false after a reported failure.
    bool LoadOne(long id);
    // Up to seven operations; unused places hold 0.
    bool LoadSeven(const long ids[7]);

private:
    bool load(const QString& text, const long* ids, int count, bool firstHeaderOnly);
};
