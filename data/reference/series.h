#pragma once
// Series: the batches of an entity, each under a number of its own, with the agent it came from
// and its prices. The record, its database operations and the row source of an entity's series
// or of a set of series.

#include "data/session/conventions.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

struct SERIES_INFO {
    long ID = 0; // 0 until stored
    long EntID = 0; // the entity of the batch
    WStrField<512> Name;
    WStrField<102> Code;
    WStrField<102> Tag;
    WStrField<512> Memo;
    WStrField<102> Number;
    COleVariant DateIn; // a date; VT_EMPTY when not set
    COleVariant DateOut;
    long AgFromID = 0; // the agent it came from; 0 none
    COleVariant PriceIn; // a money value
    COleVariant PriceOut;

    // Stores whatever id the book answers in ID; a failure leaves ID as it was.
    bool DB_Save();
    // True when the series was found and copied in; false without a row (no message) or after a
    // reported failure.
    bool DB_Load();
    static bool DB_Delete(long id);
    // True when nothing keeps the series; failures are shown only when `report`.
    static bool DB_CanDelete(long id, bool report);
};

class DBC_SERIES_QUERY {
public:
    virtual ~DBC_SERIES_QUERY() = default;
    virtual void OnRow(SERIES_INFO& row) = 0;
    bool QueryEntity(long entityId);
    // The series of the set, seven per execution; nothing is called for an empty set.
    bool QuerySet(const CSet<long>& set);
};
