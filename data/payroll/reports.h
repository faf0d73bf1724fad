#pragma once
// The data sets of the payroll's document and journal reports and of a worker's year statement.
// Each query hands every row to its row callback; the record serves every row in turn, so the
// callback copies what it keeps.

#include "data/payroll/documents.h"
#include "platform/core/currency.h"

// The documents of a range of periods. Inputs: Long1 the first period, Long2 the last (by their
// months); Long7 the department, whose documents come with those of the departments below it (0
// every department). Each row: the header, VarB the total of its lines, Flag set once the
// document was carried into the calculation; the other fields as constructed.
class DBCP_DOCLIST_REPORT {
public:
    virtual ~DBCP_DOCLIST_REPORT() = default;
    virtual void OnDocumentRow(PDOCUMENT_INFO* row) { (void)row; }

    bool Query();

    long Long1 = 0, Long2 = 0;
    long Long3 = 0, Long4 = 0, Long5 = 0, Long6 = 0; // not read by the query
    long Long7 = 0;
};

// The journal lines of a range of periods. Inputs as the document list's, Long7 keeping the
// workers placed below the department; Flag adds the lines a calculation wrote (of no document)
// to those of documents. Each row fills ShortA, ID, RefA1, RefA2, RefB1, RefB2, Sum, SumA (empty
// when the line has none), DocID, RefC2, LongA, LongB, CodeA and CodeB.
class DBCP_SUBLIST_REPORT {
public:
    virtual ~DBCP_SUBLIST_REPORT() = default;
    virtual void OnJournalRow(PJOURNAL_INFO* row) { (void)row; }

    bool Query();

    long Long1 = 0, Long2 = 0;
    long Long3 = 0, Long4 = 0, Long5 = 0, Long6 = 0; // not read by the query
    long Long7 = 0;
    bool Flag = false;
};

// A row of the year statement: one method code in one month. Long1 the month, Long2 the method
// code, Value1 its amount in the month, Long3 the number of lines, Short1 the code's kind, Long4
// the last document among the lines (0 none), Value2 the code's amount of the year up to and
// including the month, Long5 the number of documents.
struct YEARBILL_ITEM {
    long Long1 = 0;
    long Long2 = 0;
    long Long3 = 0;
    short Short1 = 0;
    long Long4 = 0;
    COleVariant Value1;
    COleVariant Value2;
    long Long5 = 0;
};

// A worker's year statement: the accruals and deductions (every kind of code with Flag) of each
// month, lines kept for information left out; by month, kind and code.
class DBCP_YEARBILL_REPORT {
public:
    virtual ~DBCP_YEARBILL_REPORT() = default;
    virtual void OnYearBillRow(YEARBILL_ITEM* row) { (void)row; }

    bool BuildForAgent(long agent, long year);
    // Not kept by the book: false, and the array is left as it was.
    static bool GetByDepends(long, long, long, CGArray<COleCurrency>&) { return false; }

    bool Flag = false;
};
