/*
 * Asks the book for the documents of one element and period and turns every accepted row into a
 * list row and an id. All the loaders end in the same query object, whose row callback filters,
 * brings the cached operation up to date and collects; the caller takes the result once the query
 * has returned. The view loader sits on top: it maps a view command to a kind, empties the list,
 * loads, sorts and selects again, in that order.
 */
#include "program/documents/doclistload.h"

#include "base/foundation/elementtype.h"
#include "data/access/acl.h"
#include "data/journal/doclist.h"
#include "outside/cmlib/period.h"
#include "platform/ui/modal.h"
#include "program/documents/doclistctrl.h"
#include "program/operations/foldervisibility.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"

namespace {

// The rows of the book for one list: documents (and, when asked, operations) in folders the
// user may view, each refreshed in the operation cache.
class CDocListQuery : public DBC_OPERATIONS {
public:
    // Must be set before Query runs, since OnRow reads it for each row; false drops the rows whose
    // FormID is 0.
    bool m_acceptAll = false;
    std::vector<CListModel::Row> m_rows;
    std::vector<long> m_ids;

    // Both filters come before the cache is touched, so a refused row creates or changes no cached
    // operation.
    void OnRow(SHORT_OPERATION_INFO row) override
    {
        if (!m_acceptAll && row.FormID == 0)
            return;
        if (!m_folders.Allows(row.FolderID))
            return;
        // A loaded operation holds all the row has, and a changed one the user's edits: only the
        // others take the list's header.
        COperation* op = COperationHash::GetOperation(row.ID);
        if (!op->IsLoaded() && !op->IsModified())
            op->FromInfo(row);
        // MakeRow reads the operation, not the fetched row, so it has to follow FromInfo. The id
        // goes into m_ids in step with it.
        m_rows.push_back(CDocListCtrl::MakeRow(op));
        m_ids.push_back(row.ID);
    }

private:
    CFolderVisibility m_folders;
};

void load(CDocListCtrl* list, const OPERATION_QUERY_INFO& query, bool acceptAll)
{
    CDocListQuery rows;
    rows.m_acceptAll = acceptAll;
    CWaitCursor wait;
    rows.Query(query); // a failure is reported by the query; the rows fetched before it stay
    list->AppendDocuments(std::move(rows.m_rows));
}

} // namespace

long DocListKindOfView(long command)
{
    switch (command) {
    case ID_VIEW_UNTEMPLATED: return etUntemplated;
    case ID_VIEW_TRASH: return etTrash;
    case ID_VIEW_INCOMPLETE: return etIncomplete;
    case ID_VIEW_ALL_DOCUMENTS: return etAllDocuments;
    case ID_VIEW_FOLDERS: return etFolder;
    case ID_VIEW_ACCOUNTS: return etAccount;
    case ID_VIEW_AGENTS: return etAgent;
    case ID_VIEW_ENTITIES: return etEntity;
    case ID_VIEW_MISC: return etMisc;
    case ID_VIEW_BINDERS: return etBinder;
    case ID_VIEW_TEMPLATES: return etTemplate;
    case ID_VIEW_FAVORITES: return etFavorites;
    default: return -1;
    }
}

void FillDocQueryForPeriod(OPERATION_QUERY_INFO& query, long kind, long id)
{
    // Without a work area both dates keep the values the query was constructed with.
    if (CWorkArea* area = extGetWorkArea()) {
        query.DateFrom = area->m_period.GetStartOf();
        query.DateTo = area->m_period.GetEndOf();
    }
    query.Kind = kind;
    query.ID = id;
    query.Switch2 = false;
}

void LoadDocList(CDocListCtrl* list, long kind, long id, bool withOperations)
{
    OPERATION_QUERY_INFO query;
    FillDocQueryForPeriod(query, kind, id);
    // The switch works twice: it is passed to the book in the query, and it makes OnRow keep rows
    // without a form.
    query.AllDocs = withOperations;
    load(list, query, withOperations);
}

namespace {

OPERATION_QUERY_INFO periodQuery(const CPeriod& period, long kind, long id)
{
    OPERATION_QUERY_INFO query;
    query.DateFrom = period.GetStartOf();
    query.DateTo = period.GetEndOf();
    query.Kind = kind;
    query.ID = id;
    query.AllDocs = true;
    return query;
}

} // namespace

void LoadDocListForPeriod(CDocListCtrl* list, const CPeriod& period, long kind, long id)
{
    load(list, periodQuery(period, kind, id), true);
}

std::vector<long> CollectDocumentsForPeriod(const CPeriod& period, long kind, long id)
{
    CDocListQuery rows;
    rows.m_acceptAll = true;
    CWaitCursor wait;
    rows.Query(periodQuery(period, kind, id));
    // A member is not moved on return by itself; without the explicit move the ids would be
    // copied.
    return std::move(rows.m_ids);
}

void FillDocListForView(long command, long select, CDocListCtrl* list, long id)
{
    CWorkArea* area = extGetWorkArea();
    if (!area || !area->IsDatabaseOpen())
        return;
    // The old selection has to be read before Clear empties the list. With several rows selected
    // only the first id is kept.
    if (select == 0) {
        const std::vector<long> selected = list->SelectedIds();
        if (!selected.empty())
            select = selected.front();
    }
    list->Clear();
    long kind = DocListKindOfView(command);
    switch (command) {
    case ID_VIEW_UNTEMPLATED:
    case ID_VIEW_TRASH:
    case ID_VIEW_INCOMPLETE:
    case ID_VIEW_ALL_DOCUMENTS: id = 0; break;
    // Id 0 names no account, so nothing is loaded and the list stays empty.
    case ID_VIEW_ACCOUNTS:
        if (id == 0)
            kind = -1;
        break;
    case ID_VIEW_MISC: {
        const CNode* misc = CElementRegistry::FindNode(etMisc, id);
        if (!misc || misc->m_type == -1)
            kind = -1;
        break;
    }
    default: break;
    }
    // The test is for not negative because 0 is a real kind, the folders; -1 skips the load.
    if (kind >= 0)
        LoadDocList(list, kind, id, list->m_showOperations);
    list->SortItems();
    // The row is looked up after the sort, which may have moved it. A document that is not in the
    // new view leaves nothing selected.
    if (select) {
        if (const int row = list->FindRow(quint32(select)); row >= 0)
            list->SelectRow(row);
    }
}
