#pragma once
// The payroll journal: lines of payroll documents with the ids they refer to, amounts, dates,
// texts, misc items and typed parameter values; the journal's queries and the lines' operations.

#include "data/session/conventions.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

// RefA1 the worker, RefB1 the method code, RefC1 the payroll period, DocID the payroll document;
// LongA the line's flags (4 a remainder line of a calculation, 8 a line kept for information).
struct PJOURNAL_INFO {
    struct PJRN_MISC_INFO {
        long MiscA = 0;
        long MiscB = 0;
        long MiscC = 0;
    };
    struct PJRN_PARAM_INFO {
        long ParamID = 0;
        COleVariant Value;
        bool NullFlag = false; // the caller's; never sent
    };

    long ID = 0; // 0 for a new line
    short ShortA = 0;
    long RefA1 = 0, RefA2 = 0, RefB1 = 0, RefB2 = 0, RefC1 = 0, RefC2 = 0;
    COleVariant Sum = COleVariant(COleCurrency());
    COleVariant SumA = COleVariant(COleCurrency());
    long LongA = 0, LongB = 0, LongC = 0, LongD = 0;
    long DocID = 0;
    long LongE = 0;
    WStrField<512> TextA;
    WStrField<258> TextB;
    long Long1 = 0, Long2 = 0, Long3 = 0;
    COleVariant Date1, Date2, Date3;
    COleVariant SumB, Sum1, Sum2, Sum3;
    WStrField<512> String1, String2, String3;
    WStrField<18> CodeA, CodeB;
    WStrField<512> TextC;
    CGArray<PJRN_MISC_INFO> MiscItems;
    CGArray<PJRN_PARAM_INFO> Params;

    // Removes the line's misc items and parameter values; the two sets are not used.
    static bool ResetDepends(long id, CSet<long>& first, CSet<long>& second);
    static bool RemoveFromTrash(long id);
    // Lines are not kept in a recycle bin: nothing to do.
    static bool RemoveToTrash(long) { return true; }
    // Deletes the calculated lines (of no document) of the period and code (0 every code).
    static bool ResetMTD_CPERIOD(long period, long code, bool unused);
    static long CountTransInPeriod(long period);
    // Sets one field, numbered as the journal row's columns (2 to 34).
    static bool SetOneField(long id, long field, COleVariant value);
};

// Writes the line on the session, inside the caller's transaction: the line, then its misc items
// and parameter values under the id the write returns. A new line's ID becomes that id. Failures
// are thrown.
void DB_WritePayrollLine(oledb::Session& session, PJOURNAL_INFO& line);

struct PJOURNAL_SAVE_INFO {
    PJOURNAL_INFO Line;
    // Writes the line in a transaction of its own.
    bool SaveMe();
};

// The selection of a journal or document list: Key1 the period, Key2 the worker, Key3 the method
// code, Key4 the document (0 any of each); Option keeps only periods that are not closed.
struct POPERATION_QUERY_INFO {
    long Key1 = 0, Key2 = 0, Key3 = 0, Key4 = 0;
    long Reserved = 0; // not sent
    bool Option = false;
};

// Sends the selection as parameters 1 to 5: the four keys, then Option as 1 or 0.
void DB_SetSelectionParams(oledb::Command& cmd, const POPERATION_QUERY_INFO& query);

class DBC_PJOURNAL_QUERY {
public:
    enum CmdMult2 { CmdMult2None = 0 };

    virtual ~DBC_PJOURNAL_QUERY() = default;
    virtual void OnJournalRow(PJOURNAL_INFO* row) = 0;

    // Every row, then its ids collected into the sets below (which only grow).
    bool Query(const POPERATION_QUERY_INFO& query);
    // The worker's lines of the code in the period (0 any); `unused` changes nothing.
    bool QueryAgCode(long agent, long code, long period, bool unused);
    // The lines of the period of the workers below the department (0 all), of the code (0 all).
    bool Query_CLC_DEP(long period, long department, long code);
    // Questions the book does not answer: nothing asked, a fixed answer.
    bool QueryDiffPeriod(long) { return true; }
    bool QueryDiffPeriodDep(long, long) { return true; }
    bool QuerySet(CSet<long>&) { return true; }
    bool QueryMult(unsigned long, long, long, long) { return false; }
    bool QueryMult2(CmdMult2, long, long, long, long, long) { return false; }

    CSet<long> RefBSet;
    CSet<long> RefCSet;
    CSet<long> RefASet;
    CSet<long> DocSet;
};

class DBC_PJRNMISC_QUERY {
public:
    virtual ~DBC_PJRNMISC_QUERY() = default;
    virtual void OnMiscRow(PJOURNAL_INFO::PJRN_MISC_INFO* row) = 0;
    bool QueryTrans(long line);
};

class DBC_PJRN_EXTRA {
public:
    bool QueryForMethod(long) { return false; }
    static bool HasElements(long) { return false; }
};

// Reads a journal row (the 34 columns every journal query gives) into the record.
void DB_ReadPayrollLine(const oledb::Rowset& rs, PJOURNAL_INFO& row);
