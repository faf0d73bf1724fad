#pragma once
// Filling the lists of documents: the request for an element and a period, and the loaders that
// append one row per document. A row carries only the document id; its texts and images are read
// from the cached operation, which every fetched row refreshes.

#include "data/operations/records.h"
#include "program/shell/ids.h"

#include <vector>

class CComListCtrl;
class CDocListCtrl;
class COperation;
class CPeriod;

// The kind code the book is asked with for a view command (-1: the view lists no documents).
long DocListKindOfView(long command);

void FillDocQueryForPeriod(OPERATION_QUERY_INFO& query, long kind, long id);

// Appends the documents of the element for the work period; `withOperations` lists operations
// without a form too.
void LoadDocList(CDocListCtrl* list, long kind, long id, bool withOperations);
// As LoadDocList for the given period, operations included.
void LoadDocListForPeriod(CDocListCtrl* list, const CPeriod& period, long kind, long id);
// The ids of the same documents, each refreshed in the operation cache.
std::vector<long> CollectDocumentsForPeriod(const CPeriod& period, long kind, long id);
// Empties the list and loads a view of the element tree, keeping `select` (or the document
// selected before) selected, then sorts.
void FillDocListForView(long command, long select, CDocListCtrl* list, long id);
