#pragma once
// The procedures of the journal: the journal of a period, the document lists, the small document
// operations (rename, link, owner, extended text), the document finder and the tax reports.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> journalProcedures();

// The lists of each file, gathered by journalProcedures().
std::span<const Procedure> journalQueryProcedures();
std::span<const Procedure> journalDocumentProcedures();
std::span<const Procedure> docFindProcedures();
std::span<const Procedure> taxProcedures();

// The journal's statements of the whole book and of one account, by the documents' dates or by
// the transactions' dates, for the checks of their plans. Markers: see procs_journal.cpp.
Sql journalStatement(bool byTransDate, bool ofAccount);
// The document list's, likewise.
Sql docListStatement(bool byTransDate, bool ofAccount);
// The documents linked to an operation.
Sql docLinkedStatement();

} // namespace zdb
