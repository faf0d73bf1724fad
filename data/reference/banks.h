#pragma once
// Banks (a flat list of their own) and the bank accounts that agents hold at them: the records,
// their database operations and the two row sources.

#include "data/session/conventions.h"
#include "platform/core/guid.h"
#include "platform/core/widefield.h"

struct BANK_INFO {
    long ID = 0;
    ::GUID GUID = GUID_NULL; // all zero when not set
    WStrField<512> Name;
    WStrField<512> Memo;
    WStrField<66> Code; // what FindMFO searches by
    WStrField<258> City;
    WStrField<102> Country;
    WStrField<102> CorrAccount;
    long CorrBankID = 0; // the correspondent bank; 0 none

    // 1 when the call completed: the record holds the last row, or is unchanged without one;
    // 2 after a reported failure.
    LoadResult DB_Load();
    // True when the book gave the bank a non-zero id, stored in ID.
    bool DB_Create();
    bool DB_Save();
    bool DB_Remove();
    // ID receives the bank whose code (FindMFO) or name (FindName) is this record's; 0 and false
    // when none.
    bool FindMFO();
    bool FindName();
    // The bank with the GUID; 0 when none or after a reported failure.
    static long DB_GetGUID(const ::GUID& guid);
};

struct BANK_ACCOUNTS {
    long ID = 0;
    long BankID = 0;
    long Aux = 0; // returned by the loads and sent back by the saves
    long AccID = 0; // the ledger account bound to it; 0 none
    long CurID = 0; // its currency; 0 none
    long Flags = 0; // bit 0: active
    WStrField<102> AccountNo;
    WStrField<512> Memo;
    WStrField<102> Tag;

    // True when the call completed: the record holds the last row, or is unchanged without one.
    bool Load();
    // A new account of the agent; its id is stored in ID.
    bool Insert(long agent);
    bool Edit();
    static bool Delete(long id);
    // The two accounts change places in their agent's order.
    static bool DB_Swap(long first, long second);

private:
    bool save(long agent, bool storeId);
};

class DBC_BANK_QUERY {
public:
    virtual ~DBC_BANK_QUERY() = default;
    virtual void OnRow(BANK_INFO& row) = 0;
    bool LoadAll();
};

class DBC_BANK_ACCOUNT_QUERY {
public:
    virtual ~DBC_BANK_ACCOUNT_QUERY() = default;
    virtual void OnRow(BANK_ACCOUNTS& row) = 0;
    bool LoadForAgent(long agent);
};
