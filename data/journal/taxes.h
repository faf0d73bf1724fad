#pragma once
// Tax report definitions, and the tax links of one transaction. A definition names a tax report
// that transactions feed; a transaction's links (written with the operation) give a definition, a
// sign and two cells of the report.

#include "data/operations/records.h"
#include "data/session/conventions.h"
#include "platform/core/widefield.h"

struct TAX_REP_INFO {
    long ID = 0;
    WStrField<512> Name;
    WStrField<102> Tag;
    WStrField<512> Memo;
    WStrField<512> FileName;
    long Data = 0; // kept with the definition for the caller; 0 none

    // The definition of ID: loaded (1), failure reported (2), or no such definition (3) with the
    // record unchanged.
    LoadResult DB_Load();
    // Creates (ID 0) or changes the definition; ID takes the database's id. Unchanged on failure.
    bool DB_Save();
    // Refused by the database while transactions link to the definition.
    static bool DB_Delete(long id);
    // Always true: the database itself refuses a definition still in use, with its reason.
    static bool DB_CanDelete(long id);
};

class DBC_TAX_REP_QUERY {
public:
    virtual ~DBC_TAX_REP_QUERY() = default;
    virtual void OnRow(const TAX_REP_INFO& row) = 0;
    // Every definition, by name.
    bool QueryAll();
};

class DBC_JRNTAX_QUERY {
public:
    virtual ~DBC_JRNTAX_QUERY() = default;
    virtual void OnRow(const JRN_TAX_INFO& row) = 0;
    // The tax links of the transaction, in the order they were added.
    bool QueryTrans(long transId);
};
