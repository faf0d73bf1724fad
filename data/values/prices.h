#pragma once
// Price lists, price kinds and dated prices, and the price sheet's data set. A price holds for an
// entity, kind and list from its date on: the price on a date is the latest on or before it.

#include "data/session/conventions.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

#include <QMap>

struct PRICE_LIST_INFO {
    long ID = 0;
    WStrField<102> Name;
    WStrField<512> Memo;
    long Flags = 0; // bit 0: the default list

    bool DB_Update();
    static bool DB_Delete(long id);
    static bool DB_SetDefault(long id);
};

struct PRICE_ITEM_INFO {
    long ID = 0;
    WStrField<512> Name;
    WStrField<512> Memo;
    WStrField<102> Tag;
    long CurrencyID = 0;
    long UnitID = 0;
    long Position = 0; // in one list: filled by QueryPrice and DB_InsertToPrice
    long LinkID = 0; // the kind's entry in that list

    bool DB_Update();
    static bool DB_Delete(long id);
    // Includes the kind in the list, last; the entry's id and position come back into the record.
    bool DB_InsertToPrice(long listId);
    static bool DB_DeleteFromPrice(long linkId);
    static bool DB_Swap(long firstLink, long secondLink);
};

struct PRICE_BODY_INFO {
    long ID = 0;
    long EntityID = 0;
    long PriceKindID = 0;
    COleVariant Price; // VT_CY
    COleVariant Date; // VT_DATE
    COleVariant Extra; // the single-price look-up's second column: the date the price holds from

    bool DB_Update(long listId);
    bool DB_SetSingle(long listId);
    // A price of zero for the record's date: the day's price goes, the one before holds again.
    bool DB_DeleteSingle(long listId);
    // The price on the record's date; zero without one.
    bool DB_QuerySingle(long listId);
    static bool DB_Delete(long id);
    static bool DB_Edit(long id, const COleCurrency& amount);
};

struct PRICE_BODYQUERY {
    long ListID = 0;
    long FolderID = 0;
    COleDateTime Date;
};

struct DBC_PRICE_SHEET_INFO {
    long FirstID = 0; // the price list
    COleDateTime Date;
    long SecondID = 0; // the folder of entities
    bool Sheet = false; // the whole subtree of the folder, not only its own entities
};

struct PRICE_SHEET_ROW {
    long A = 0; // the kind's position in the list
    long B = 0; // the price kind
    COleCurrency Amount;
    long C = 0; // the entity
    COleVariant Value;
};

// The lists the user may see: by the list's own access entry, or, when it has none, by the entry
// of the price lists as a whole.
class DBC_PRICE_LISTS {
public:
    virtual ~DBC_PRICE_LISTS() = default;
    virtual void OnRow(PRICE_LIST_INFO& row) = 0;
    bool QueryAll();
};

class DBC_PRICENAME {
public:
    virtual ~DBC_PRICENAME() = default;
    virtual void OnRow(PRICE_ITEM_INFO& row) = 0;
    bool QueryAll();
    // The kinds included in the list, in its order.
    bool QueryPrice(long listId);
};

class DBC_PRICEBODY {
public:
    virtual ~DBC_PRICEBODY() = default;
    virtual void OnRow(PRICE_BODY_INFO& row) = 0;
    // The prices on the date of the folder's own entities.
    bool Query(const PRICE_BODYQUERY& query);
    // Every dated price of the entity, kind and list, the latest first.
    bool QueryHistory(long listId, long kindId, long entityId);
};

class DBC_PRICE_SHEET {
public:
    virtual ~DBC_PRICE_SHEET() = default;
    virtual void OnRow(PRICE_SHEET_ROW& row) = 0;
    // Kind -> position of the list's entries, added to the map.
    static bool GetPriceOrder(long listId, QMap<long, long>& order);
    bool Query(const DBC_PRICE_SHEET_INFO& info);
};
