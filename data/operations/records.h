#pragma once
// Operations (accounting documents) and their transactions as the data-access library and the
// program exchange them: plain value records, owned by the caller. A text field of N characters
// holds at most N (longer text is cut); dates and amounts are VARIANTs, empty when not set; ids
// are 0 for none.

#include "data/session/conventions.h"
#include "platform/core/datetime.h"
#include "platform/core/guid.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

namespace oledb {
class Command;
}

#include <vector>

// Bits of SHORT_OPERATION_INFO fields in OPERATION_SAVE_INFO::ChangeFlags.
enum OperationChange : long {
    ocName = 0x1,
    ocDate = 0x2,
    ocMemo = 0x4,
    ocTag = 0x8,
    ocDocNo = 0x10,
    ocSum = 0x20,
    ocTemplate = 0x40,
    ocForm = 0x80,
    ocState = 0x100,
    ocString1 = 0x10000,
    ocString2 = 0x20000,
    ocString3 = 0x40000,
    ocLong1 = 0x80000,
    ocLong2 = 0x100000,
    ocLong3 = 0x200000,
    ocDate1 = 0x400000,
    ocDate2 = 0x800000,
    ocDate3 = 0x1000000,
    ocSum1 = 0x2000000,
    ocSum2 = 0x4000000,
    ocSum3 = 0x8000000,
    ocXStatus = 0x10000000,
};

// Bits of TRANSACTION_INFO fields in its ChangeFlags (Price, Date and Link have none).
enum TransactionChange : long {
    tcAccDb = 0x2,
    tcAccCr = 0x4,
    tcAgTo = 0x8,
    tcAgFrom = 0x10,
    tcEntity = 0x20,
    tcUnit = 0x40,
    tcSum = 0x80,
    tcQty = 0x100,
    tcFQty = 0x200,
    tcFUnit = 0x400,
    tcSeries = 0x800,
    tcParentDoc = 0x1000,
    tcTag = 0x8000,
};

// DoneState of an operation: 0 incomplete (a transaction lacks an account), 1 not done, 2 done;
// from 100 on the operation is in the recycle bin.
enum OperationDoneState : short { osIncomplete = 0, osNotDone = 1, osDone = 2, osDeleted = 100 };

struct SHORT_OPERATION_INFO {
    long ID = 0;
    short DoneState = 0;
    COleVariant Date; // VT_DATE
    COleVariant Sum; // VT_CY
    WStrField<512> Name;
    WStrField<512> Memo;
    WStrField<512> Tag;
    WStrField<512> DocNo;
    WStrField<512> XStatus; // the program writes three characters, padded with blanks
    long InBinder = 0; // loaded, never sent
    long FormID = 0;
    long TemplateID = 0;
    long StateID = 0;
    long FolderID = 0; // loaded, never sent by the save
    WStrField<512> String1;
    WStrField<512> String2;
    WStrField<512> String3;
    long Long1 = 0;
    long Long2 = 0;
    long Long3 = 0;
    COleVariant Sum1;
    COleVariant Sum2;
    COleVariant Sum3;
    COleVariant Date1;
    COleVariant Date2;
    COleVariant Date3;
    long Link = 0;
    ::GUID GUID = GUID_NULL;

    // The operation with this GUID; 0 when none (or after a reported failure).
    static long DB_GetGUID(const ::GUID& guid);
    // Stores the external status (its first three characters; NULL when empty).
    static bool DB_SetXStatus(long id, const QString& status);
    // The owner company and the extended text (data/journal): false without a call for id 0. The
    // extended text is sent and read whole, whatever its length; none loads as an empty text.
    static bool DB_SetOwner(long id, long ownerId);
    static bool DB_SaveExText(long id, const QString& text);
    static bool DB_LoadExText(long id, QString& text);
};

struct JRN_TAX_INFO {
    long ID = 0;
    long TaxID = 0; // the row's key within its transaction
    long Sign = 0;
    WStrField<102> Addr1;
    WStrField<102> Addr2;
};

struct TRANSACTION_INFO {
    struct TRANS_MISC_INFO {
        long ID = 0;
        long MiscID = 0;
        long MscNo = 0; // the analytics slot: the row's key within its transaction
    };

    struct TRANS_PARAM_INFO {
        long ParamID = 0;
        COleVariant Value; // VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE or VT_BSTR
        bool Flag = false; // the program's own; not stored

        // True when Value holds no value: empty, NULL, a zero number, amount or date, an empty
        // text, or an amount or date that does not convert.
        bool IsNull() const;
        // Sets the eight parameters of a parameter value's write: the parameter, the owner, one
        // of the five typed values chosen by Value's type (all NULL when it holds none), and 1
        // in the last when IsNull.
        void Bind(oledb::Command& cmd, long owner) const;
    };

    struct TRANS_CY_INFO {
        long ID = 0;
        long CurID = 0;
        long RateKindID = 0;
        long No = 0; // 1-based currency slot
        COleVariant Sum;
        COleVariant Price;
        COleVariant Rate;
    };

    long ID = 0;
    long OperationID = 0;
    short ListIndex = 0;
    short RowIndex = 0;
    long AccDbID = 0;
    long AccCrID = 0;
    COleVariant Sum;
    COleVariant Qty;
    COleVariant Price;
    COleVariant FQty;
    long AgToID = 0;
    long AgFromID = 0;
    long EntID = 0;
    long UnitID = 0;
    long FUnitID = 0;
    long Link = 0;
    long SeriesID = 0;
    long ParentDocID = 0;
    long AgToBankAccID = 0;
    long AgFromBankAccID = 0;
    WStrField<18> Tag;
    long CurrencyID = 0; // the program's single-currency mode; no procedure sends or loads it
    COleVariant CurrencySum;
    COleVariant CurrencyAmount;
    COleVariant Date;
    long ChangeFlags = 0;
    bool HasCurrency = false; // loaded, never sent
    CGArray<TRANS_MISC_INFO> Misc;
    CGArray<TRANS_PARAM_INFO> Params;
    CGArray<TRANS_CY_INFO> Curs;
    CGArray<JRN_TAX_INFO> Taxes;
};

struct OPERATION_SAVE_INFO : SHORT_OPERATION_INFO {
    CGArray<TRANSACTION_INFO> Trans; // new and changed transactions
    long NewFolderID = 0; // the folder of a new operation
    std::vector<long> DeletedTrans; // stored transactions to delete
    long SaveFlags = 0; // only bit 0 reaches the database
    long ChangeFlags = 0; // OperationChange bits
};

// The request of the journal and of the document list.
struct OPERATION_QUERY_INFO {
    COleDateTime DateFrom;
    COleDateTime DateTo;
    long Kind = -1; // ElementType; -1 for no element
    long ID = 0;
    bool AllDocs = false;
    bool Switch2 = false;
    long ExtraLong = 0;
    bool Switch3 = false;
};
