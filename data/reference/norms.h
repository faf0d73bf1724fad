#pragma once
// Norms: two-key tables of numbers kept in the book. The list of norms is read only; the values
// of a norm's rows are changed one at a time. A row is addressed by the norm's id and two indices
// counted from 1: second index 0 holds the key of the first axis at the first index, first index
// 0 the key of the second axis at the second index, both non-zero a cell.

#include "platform/core/widefield.h"

struct NORM_INFO {
    long ID = 0;
    WStrField<512> Name;
    WStrField<102> Code;
    WStrField<102> Text1;
    WStrField<102> Text2;
    WStrField<512> Memo;

    // Stores the value (0.0 is a value like any other).
    static bool DB_SetValue(long normId, long firstIndex, long secondIndex, double value);
    // Clears the row.
    static bool DB_ResetValue(long normId, long firstIndex, long secondIndex);

private:
    static bool setValue(long normId, long firstIndex, long secondIndex, double value, bool reset);
};

// Every norm of the book, to OnRow; the record handed over is valid during the call only.
class DBC_NORMS_QUERY {
public:
    virtual ~DBC_NORMS_QUERY() = default;
    virtual void OnRow(NORM_INFO& row) = 0;
    bool QueryAll();

protected:
    DBC_NORMS_QUERY() = default;
};

// The rows of one norm, to OnRow; a row without a value comes as 0.0.
class DBC_NORM_VALUES_QUERY {
public:
    virtual ~DBC_NORM_VALUES_QUERY() = default;
    virtual void OnRow(long firstIndex, long secondIndex, double value) = 0;
    bool LoadSingle(long normId);

protected:
    DBC_NORM_VALUES_QUERY() = default;
};
