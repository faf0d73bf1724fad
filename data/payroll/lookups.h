#pragma once
// Two small payroll reads: the journal lines that refer to a worker or a method code, and a
// worker's staff state on a day.

#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

// One line that refers to the element: LongA the line, LongB its document, VarA its amount,
// LongD its period, LongC the worker, LongE the method code, ShortA the code's kind, LongF flags.
struct PLOOKUP_INFO {
    long LongA = 0;
    long LongB = 0;
    COleVariant VarA;
    long LongC = 0;
    long LongD = 0;
    long LongE = 0;
    short ShortA = 0;
    long LongF = 0;
};

// The element is named by its kind (2 a worker, 7 a method code) and id.
class DBC_PLOOKUP_QUERY {
public:
    virtual ~DBC_PLOOKUP_QUERY() = default;
    virtual void OnLookupRow(PLOOKUP_INFO* row) = 0;
    // The lines of the element and of the elements below it; `openOnly` skips closed periods.
    bool QueryDeep(long kind, long id, bool openOnly);
    // The lines that name the element itself.
    bool QueryDirect(long kind, long id, bool openOnly);

private:
    bool run(long mode, long kind, long id);
};

// A worker's entry of a method code in force on a day: VarA the amount, VarB its first date,
// TextA the code's name, VarC its last date, LongA the worker, LongB the code, VarD the extra
// amount.
struct PA_STAFF_STATE {
    COleVariant VarA, VarB, VarC, VarD;
    long LongA = 0;
    WStrField<512> TextA;
    long LongB = 0;

    // True when an entry was copied (the last row wins); no row or a failure leaves the record.
    bool Load(COleDateTime day, long agent, long code, long reserved);
};
