#include "program/operations/operationcache.h"

#include "data/journal/doclist.h"
#include "data/operations/cards.h"
#include "data/operations/operations.h"
#include "data/session/bookcaches.h"
#include "program/operations/operation.h"
#include "program/operations/transaction.h"
#include "program/shell/elementnodes.h"

#include <unordered_map>
#include <utility>

namespace {

// The open book's operations, one reference on each (the creation's).
struct OperationEntries {
    std::unordered_map<long, COperation*> map;
    ~OperationEntries()
    {
        // Taken out first: a release may run code that asks the cache again.
        for (auto& [id, op] : std::exchange(map, {}))
            op->ExternalRelease();
    }
};

std::unordered_map<long, COperation*>& entries()
{
    return extBookState<OperationEntries>().map;
}

// The id's entry, or end when there is none; an entry whose save was refused as stale is let go
// here (never while its own save runs), so that the id is read from the book again.
std::unordered_map<long, COperation*>::iterator current(long id)
{
    auto& map = entries();
    auto it = map.find(id);
    if (it == map.end() || !(it->second->m_state & kOpStale))
        return it;
    COperation* stale = it->second;
    map.erase(it);
    stale->ExternalRelease(); // whoever still holds it keeps it, with its changes
    return map.end();
}

// Reads the cards of the elements not loaded yet in batches and gives each to its element in
// the registry, through the element's own load, so that the element is as a load of its own
// would leave it, every field read.
template <class Info>
void readAhead(long kind, CSet<long> ids, bool (*load)(const std::vector<long>&, const std::function<void(Info&)>&))
{
    CElementRegistry::RemoveLoadedIds(kind, ids);
    if (ids.IsEmpty())
        return;
    auto& ahead = ReadAheadCards<Info>();
    std::vector<long> found;
    load(std::vector<long>(ids.begin(), ids.end()), [&](Info& card) {
        found.push_back(card.ID);
        ahead[card.ID] = card;
    });
    for (long id : found)
        CElementRegistry::GetNode(id, kind);
    ahead.clear(); // what no load took (an element whose load was not a card load) is not kept
}

} // namespace

COperation* COperationHash::GetOperation(long id)
{
    (void)current(id);
    COperation*& entry = entries()[id];
    if (!entry) {
        entry = new COperation; // the creation's reference is the cache's
        entry->m_id = id;
        entry->m_idText = QString::number(id);
    }
    return entry;
}

COperation* COperationHash::GetLoadedOperation(long id)
{
    if (COperation* op = Find(id))
        return op;
    COperation* op = GetOperation(id);
    op->Load();
    return op;
}

COperation* COperationHash::Find(long id)
{
    auto it = current(id);
    return it == entries().end() ? nullptr : it->second;
}

IDispatch* COperationHash::GetDispatch(long id)
{
    COperation* op = GetOperation(id);
    return op ? op->GetIDispatch(true) : nullptr;
}

void COperationHash::Remove(long id)
{
    auto it = entries().find(id);
    if (it == entries().end())
        return;
    COperation* op = it->second;
    entries().erase(it);
    op->ExternalRelease();
}

void COperationHash::RemoveAll()
{
    // Taken out first: a release may run code that asks the cache again.
    std::unordered_map<long, COperation*> old;
    old.swap(entries());
    for (auto& [id, op] : old)
        op->ExternalRelease();
}

long COperationHash::Count()
{
    return long(entries().size());
}

void COperationHash::RemoveCachedIds(CSet<long>& ids)
{
    CSet<long> rest;
    for (long id : ids)
        if (id != 0 && !Find(id))
            rest.SetAt(id);
    ids = rest;
}

void COperationHash::PreloadHeaders(CSet<long> ids)
{
    RemoveCachedIds(ids);
    if (ids.IsEmpty())
        return;
    struct Headers : DBC_OPERATIONS {
        void OnRow(SHORT_OPERATION_INFO row) override
        {
            if (!COperationHash::Find(row.ID))
                COperationHash::GetOperation(row.ID)->FromInfo(row);
        }
    } headers;
    headers.QuerySet(ids); // a failure is reported by the query
}

void COperationHash::LoadSeven(const long ids[7])
{
    long wanted[7];
    bool any = false;
    for (int i = 0; i < 7; ++i) {
        COperation* op = ids[i] ? Find(ids[i]) : nullptr;
        wanted[i] = op && op->IsLoaded() ? 0 : ids[i];
        any = any || wanted[i] != 0;
    }
    if (!any)
        return;
    struct Query : DBC_OPERATION_QUERY {
        COperation* current = nullptr;
        CSet<long> accounts, agents, entities;
        void OnOperation(SHORT_OPERATION_INFO& row) override
        {
            current = GetOperation(row.ID);
            current->FromInfo(row);
            current->m_loadedDate = current->m_date;
            current->m_state |= kOpLoaded;
            current->UpdateDateText();
        }
        void OnTransaction(TRANSACTION_INFO& row) override
        {
            COperation* op = current && current->m_id == row.OperationID ? current : GetOperation(row.OperationID);
            op->GetTransList(row.ListIndex)->GetRow(row.RowIndex)->FromRecord(row);
            accounts.SetAt(row.AccDbID);
            accounts.SetAt(row.AccCrID);
            agents.SetAt(row.AgFromID);
            agents.SetAt(row.AgToID);
            entities.SetAt(row.EntID);
        }
    } query;
    if (!query.LoadSeven(wanted))
        return;
    // The elements the rows name, a few queries for the seven, so that drawing them reads none.
    readAhead<FULL_ACCOUNT_INFO>(etAccount, query.accounts, DB_Account_LoadCards);
    readAhead<FULL_AGENT_INFO>(etAgent, query.agents, DB_Agent_LoadCards);
    readAhead<FULL_ENTITY_INFO>(etEntity, query.entities, DB_Entity_LoadCards);
}
