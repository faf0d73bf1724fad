#pragma once
// The journal of a period: one line per operation, all of them or those that touch one element,
// with the number of transaction lines the journal shows for it; and the analytics rows of one
// transaction, fetched when the journal first needs them.

#include "data/operations/records.h"

struct JRN_ROW_INFO {
    long OperationID = 0;
    long TransCount = 0; // lines the journal shows for the operation, at least 1
    long StateID = 0;
    long FolderID = 0;
};

// The option bit that chooses the journal's and the document list's second procedure.
inline constexpr unsigned long kOptionJournalByTransactionDate = 0x40000;

class DBC_JOURNAL_QUERY {
public:
    virtual ~DBC_JOURNAL_QUERY() = default;
    virtual void OnRow(JRN_ROW_INFO& row) = 0;
    // The operations of the period that touch the element of the request (Kind -1: all of them),
    // without those in states the user may not see.
    bool Query(const OPERATION_QUERY_INFO& query);
};

class DBC_JRNMISC_QUERY {
public:
    virtual ~DBC_JRNMISC_QUERY() = default;
    virtual void OnRow(TRANSACTION_INFO::TRANS_MISC_INFO& row) = 0;
    // True at once for id 0.
    bool QueryTrans(long transId);
};
