#pragma once
// Payroll documents: headers that group payroll journal lines, saved whole with their lines.

#include "data/payroll/journal.h"

// VarA the document's date, LongA its payroll period, LongB the department, ShortTextA its
// number, ShortTextB its tag; VarB (read only) the total of its lines; Flag (read only) set once
// the document has been carried into the calculation.
struct PDOCUMENT_INFO {
    long ID = 0; // 0 for a new document
    long LongA = 0, LongB = 0, LongC = 0, LongD = 0, LongE = 0, LongF = 0, LongG = 0;
    COleVariant VarA, VarB;
    long Long1 = 0, Long2 = 0, Long3 = 0;
    COleVariant Sum1, Sum2, Sum3;
    bool Flag = false;
    WStrField<512> TextA, TextB;
    WStrField<102> ShortTextA, ShortTextB;

    // Deletes the document with its lines.
    static bool DB_Delete(long id);
    // Removes the misc items and parameter values of the document's lines; the sets are not used.
    static bool ResetDepends(long id, CSet<long>& first, CSet<long>& second);
    static bool SetDoneFalse(long id);
};

struct PDOCUMENT_SAVE_INFO {
    long Reserved1 = 0, Reserved2 = 0; // not used by the save
    PDOCUMENT_INFO Doc;
    CGArray<PJOURNAL_INFO> Lines;
    CGArray<long> DeletedLines; // emptied by a save once they are deleted

    // Writes the header, deletes DeletedLines and writes Lines in one transaction. A new
    // document's lines are sent with its new id as their document; the caller's lines keep theirs.
    // A save that fails leaves the ids and DeletedLines as they were before it.
    bool Save();
};

class DBC_PDOCUMENT_QUERY {
public:
    virtual ~DBC_PDOCUMENT_QUERY() = default;
    virtual void OnJournalRow(PJOURNAL_INFO* row) = 0;
    virtual void OnDocumentRow(PDOCUMENT_INFO* row) = 0;

    // Key1 the period, Key2 the department, Key3 a worker and Key4 a method code that the
    // document's lines name (0 any); Option keeps only periods that are not closed.
    bool Query(const POPERATION_QUERY_INFO& query);
    bool QuerySet(CSet<long>& set);
    // The document, then its lines; an unknown id gives no row and true.
    bool LoadOne(long id);
};
