#pragma once
// Report definitions: the reports users attach to the elements of the trees. A definition belongs
// to one element of a kind, or (its code + 100) to every element of the kind, and names a report
// of the report library, a document of the system or a file; this library stores definitions and
// lists them, and never opens a report.

#include "base/foundation/elementtype.h"
#include "platform/core/widefield.h"

#include <QString>

// What a report definition is (SHORT_REPORT_INFO::Type): a report of the report library's
// wizards, or a file that its own library opens.
enum ReportType : short {
    rtWizard = 11,
    rtSheet = 12,
    rtModule = 13,
    rtFile = 15, // any other file, opened by the desktop's application
    rtCross = 16,
    rtJournal = 17,
    rtDialog = 18,
    rtForm = 19,
    rtChess = 20,
    rtPage = 23,
};

struct SHORT_REPORT_INFO {
    long ID = 0;
    WStrField<512> Name;
    WStrField<512> Memo;
    WStrField<512> FileName; // as the list gives it
    short Type = 0; // what the report is; stored as it comes
    short RepX = 0; // report element code of the kind, + 100 for every element of it
    long KindID = 0; // the element the report belongs to
    long Extra = 0; // never stored
    long Flag = 1; // never stored

    // The report element code of a kind (0 to 7); -1 for any other kind.
    static short ElementType2RepX(ElementType kind);
    // The kind of a code (100 and more: the code less 100); -1 when no kind has it.
    static ElementType RepX2ElementType(short code);

    // Stores a new definition of this record's head with the file path (cut to 255
    // characters); this record's ID takes the new id. The second argument is not used.
    bool DB_CreateNewExternal(const QString& path, long unused = 0);
    // The definition is offered for every element of its kind from now on.
    static bool DB_MultForAll(long id);
};

struct FULL_REPORT_INFO : SHORT_REPORT_INFO {
    WStrField<512> FilePath;
    WStrField<512> String1, String2, String3, String4, String5;
    long Long1 = 0, Long2 = 0, Long3 = 0, Long4 = 0, Long5 = 0;

    // 0 without a call for ID 0; else a LoadResult. A loaded row replaces the whole record.
    int DB_Load();
    // Stores the definition (ID 0: a new one) and takes the id the book gives it. An id of 0
    // from the book fails the save and leaves ID as it was, so that a stored definition is never
    // saved again as a new one.
    bool DB_Save();
};

// The query of report lists: one row per definition, handed to OnRow with KindID set to the
// element asked for.
class DBC_REPORT_QUERY {
public:
    virtual ~DBC_REPORT_QUERY() = default;
    virtual void OnRow(const SHORT_REPORT_INFO& row) = 0;

    // The reports of the element of the kind (its own and those of every element of the kind);
    // for kind 39 the reports of the favorites folder `id`. A kind without a code gives false
    // without a call. The third argument is not used.
    bool Query(ElementType kind, long id, int unused = 0);
};

bool DB_Report_Delete(long id);
bool DB_Report_Move(long id, long element);
// The name trimmed at both ends, at most 255 characters.
bool DB_Report_Rename(long id, const QString& name);
bool DB_Report_Copy(long id, long element);
