#pragma once
// The data set of the payroll's report wizard: journal lines grouped by method code, and by
// worker and by period when asked, with their amounts and counts.

#include "platform/core/currency.h"

#include <QString>

// A group of lines. Long1 the period (0 when the row spans the range), Long2 the worker (0 when
// the row spans the workers), Long3 the method code, Long4 its kind, Long5 its group, Long6 the
// number of lines, String1 the worker's name, String2 the code's name, Long15 and Long16 the
// period's month and year, Sum1 the amount, Long7 the number of documents, Long8 of workers,
// Long17 the code's sign in a net total (1 an accrual, -1 a deduction, 0 another kind). The other
// fields stay as constructed.
struct REPWIZ_ITEM {
    long Long1 = 0, Long2 = 0, Long3 = 0, Long4 = 0, Long5 = 0, Long6 = 0, Long7 = 0, Long8 = 0, Long9 = 0, Long10 = 0,
         Long11 = 0;
    QString String1, String2, String3;
    COleCurrency Sum1, Sum2;
    long Long12 = 0, Long13 = 0, Long14 = 0, Long15 = 0, Long16 = 0, Long17 = 0;
};

// Inputs: Long1 the first period and Long5 the last (by their months); Long2 the department
// (workers placed below it), Long3 the worker, Long4 a group of method codes (any depth below
// it), Long6 a kind of method code, Long7 a document (0 any of each); Long8 line flags whose
// lines are left out (8 those kept for information; 0 none); Flag1 one row per worker, Flag2 one
// row per period. Rows by period, worker's name and code.
class CPRepWizardQuery {
public:
    virtual ~CPRepWizardQuery() = default;
    virtual void Next(const REPWIZ_ITEM& item) { (void)item; }

    bool Query1ID();
    // The same query under the names the wizard's pages call it by.
    bool QueryMID() { return Query1ID(); }
    bool QueryMID_Misc() { return Query1ID(); }

    long Long1 = 0;
    bool Flag1 = false;
    bool Flag2 = false;
    long Long2 = 0, Long3 = 0, Long4 = 0, Long5 = 0, Long6 = 0, Long7 = 0, Long8 = 0;
};
