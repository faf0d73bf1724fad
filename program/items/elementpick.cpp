/*
 * Turns a typed text or a choice in the selector into the id of one element. The like-searches
 * follow one path: an empty text succeeds at once with id 0, any other text is run through the
 * kind's query, the rows shrink to a list of ids, and TakeLikeFound settles whether there was one,
 * several or none. FindLikeByKind chooses the search for a kind, and ElementNameOf goes the other
 * way, from id to name. The id is meaningful to a caller only after a true result.
 */
#include "program/items/elementpick.h"

#include "base/ui/appdata.h"
#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"
#include "data/templates/templates.h"
#include "platform/ui/modal.h"
#include "program/items/likefound.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/ids.h"

#include <vector>

namespace elementpick {

enum : UINT {
    IDS_TEMPLATE_NOT_FOUND = 28514,
    IDS_FOLDER_NOT_FOUND = 28529,
    IDS_MISC_NOT_FOUND = 28524,
    IDS_TOO_MANY_AGENTS = 28509,
    IDS_TOO_MANY_ENTITIES = 28513,
    IDS_TOO_MANY_TEMPLATES = 28515,
    IDS_TOO_MANY_ACCOUNTS = 28516,
    IDS_TOO_MANY_MISC = 28525,
    IDS_TOO_MANY_FOLDERS = 28530,
    IDS_TOO_MANY_BINDERS = 28531,
};

// Beyond this many found the user is told to type more; the list still offers them all.
constexpr size_t kManyFound = 100;

// Runs a query class that delivers its rows through the virtual OnRow: the local subclass
// overrides it to keep just the ids. Only the pattern is set, so the other search options stay as
// QUERY_LIKE initialises them.
template <class Query, class Row>
bool findIds(const QString& text, std::vector<long>& ids)
{
    struct Q : Query {
        std::vector<long>* ids;
        void OnRow(Row& row) override { ids->push_back(row.ID); }
    } q;
    // OnRow writes through this pointer while Query runs, so it has to be set first.
    q.ids = &ids;
    QUERY_LIKE like;
    like.Pattern = text;
    return q.Query(like);
}

// The ids of the folders, binders or templates that a like query of the kind finds.
template <class Row>
bool findTreeIds(bool (*find)(QUERY_LIKE&, CGArray<Row>&), QUERY_LIKE& like, std::vector<long>& ids)
{
    CGArray<Row> found;
    const bool ok = find(like, found);
    // Ids are appended whatever the result was, so the caller must test the returned flag before
    // it uses the list.
    for (const Row& row : found)
        ids.push_back(row.ID);
    return ok;
}

// Gives 0 for a kind without such a message, which makes TakeLikeFound go to the list without a
// warning.
UINT tooManyFound(long kind)
{
    switch (kind) {
    case etFolder: return IDS_TOO_MANY_FOLDERS;
    case etAccount: return IDS_TOO_MANY_ACCOUNTS;
    case etAgent: return IDS_TOO_MANY_AGENTS;
    case etEntity: return IDS_TOO_MANY_ENTITIES;
    case etMisc: return IDS_TOO_MANY_MISC;
    case etBinder: return IDS_TOO_MANY_BINDERS;
    case etTemplate: return IDS_TOO_MANY_TEMPLATES;
    default: return 0;
    }
}

} // namespace elementpick

bool TakeLikeFound(long kind, const std::vector<long>& ids, long& id, UINT notFound)
{
    // A single match is taken without asking the user.
    if (ids.size() == 1) {
        id = ids.front();
        return true;
    }
    if (ids.empty()) {
        if (notFound)
            AfxMessageBox(notFound, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The limit itself does not warn: 100 ids go straight to the list, 101 show the message first.
    if (const UINT tooMany = elementpick::tooManyFound(kind); tooMany && ids.size() > elementpick::kManyFound)
        AfxMessageBox(tooMany, MB_OK | MB_ICONWARNING);
    return ChooseLikeFound(kind, ids, id);
}

bool PickElement(long kind, long& id, bool groups)
{
    const auto& select = extAreaHook(&CDocumentFactories::selectElement);
    if (!select)
        return false;
    // The id goes in as the current selection and is overwritten only after the selector succeeds,
    // so a cancelled choice leaves the caller's value alone.
    SELECTOR_PARAMS request;
    request.Flags = groups ? 2 : 0;
    request.SelectedID = id;
    if (!select(request, kind))
        return false;
    id = request.SelectedID;
    return true;
}

bool PickElementLike(long kind, const QString& text, long& id)
{
    // Text made only of spaces counts as empty too, and clears the element.
    if (text.trimmed().isEmpty()) {
        id = 0;
        return true;
    }
    std::vector<long> ids;
    // Any kind other than etEntity is searched among the agents, so callers should pass only these
    // two kinds.
    const bool entity = kind == etEntity;
    if (!(entity ? elementpick::findIds<DBC_ENTITY_QUERY, SHORT_ENTITY_INFO>(text.trimmed(), ids)
                 : elementpick::findIds<DBC_AGENT_QUERY, SHORT_AGENT_INFO>(text.trimmed(), ids)))
        return false;
    // An agent search without a match also goes this way, to show the not-found message. Only an
    // entity search without a match goes on to the question below.
    if (!ids.empty() || !entity)
        return TakeLikeFound(kind, ids, id, IDS_CORRESPONDENT_NOT_FOUND);
    // No item bears the name: the user may pick one in the tree instead.
    return AfxMessageBox(IDS_ENTITY_NOT_FOUND, MB_OKCANCEL | MB_ICONQUESTION) == IDOK && PickElement(kind, id, false);
}

bool PickTreeElementLike(long kind, const QString& text, long& id, int field, int likeMode, long root, bool sayNone)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        id = 0;
        return true;
    }
    // The search options travel in the general slots of QUERY_LIKE: Short1 holds the field, Short2
    // the way of matching and Long1 the group to search under.
    QUERY_LIKE like;
    like.Pattern = t;
    like.Short1 = short(field);
    like.Short2 = short(likeMode);
    like.Long1 = root;
    std::vector<long> ids;
    bool ok = false;
    UINT notFound = 0;
    switch (kind) {
    case etFolder:
        ok = elementpick::findTreeIds<SHORT_FOLDER_INFO>(DB_Folder_FindLike, like, ids);
        notFound = elementpick::IDS_FOLDER_NOT_FOUND;
        break;
    case etBinder:
        ok = elementpick::findTreeIds<SHORT_BINDER_INFO>(DB_Binder_FindLike, like, ids);
        notFound = IDS_BINDER_NOT_FOUND;
        break;
    case etTemplate:
        ok = elementpick::findTreeIds<SHORT_TEMPLATE_INFO>(DB_Template_FindLike, like, ids);
        notFound = elementpick::IDS_TEMPLATE_NOT_FOUND;
        break;
    // Other kinds have no tree search here; they fail without a message and leave the id as it
    // was.
    default: return false;
    }
    if (!ok)
        return false; // the data layer has reported it
    // Passing 0 for the message keeps TakeLikeFound silent when nothing is found, so the caller
    // can try the text in another way.
    return TakeLikeFound(kind, ids, id, sayNone ? notFound : 0);
}

bool PickAccountLike(const QString& text, long& id, int field)
{
    if (text.isEmpty()) {
        id = 0;
        return true;
    }
    struct Q : DBC_ACCOUNT_QUERY {
        std::vector<long> ids;
        void OnRow(SHORT_ACCOUNT_INFO& row) override
        {
            if (row.Type >= 0) // accounts, not charts
                ids.push_back(row.ID);
        }
    } q;
    // The callers' field numbers differ from those of the query and are translated: 0 (name)
    // becomes 2, 1 (tag) becomes 3, and 2 (code) becomes 1.
    QUERY_LIKE like;
    like.Pattern = text;
    // The book's fields: 1 the code (as its beginning), 2 the name, 3 the tag.
    like.Short1 = short(field == 2 ? 1 : field == 1 ? 3 : 2);
    // Limits the search to the default chart, so an account of another chart is not offered.
    like.Long1 = extGetDefaultAccountPlan();
    if (!q.QueryLike(like))
        return false;
    return TakeLikeFound(etAccount, q.ids, id, IDS_ACCOUNT_NOT_FOUND);
}

bool PickMiscLike(const QString& text, long& id, long number, int field)
{
    if (text.isEmpty()) {
        id = 0;
        return true;
    }
    // Unlike the tree search, this query takes the analytic's number in Short1 and the field in
    // Long2; the number is narrowed to a short.
    QUERY_LIKE like;
    like.Pattern = text;
    like.Short1 = short(number);
    like.Long2 = field;
    CGArray<SHORT_MISC_INFO> found;
    if (!SHORT_MISC_INFO::DB_FindLike(like, found))
        return false;
    std::vector<long> ids;
    for (const SHORT_MISC_INFO& row : found)
        if (row.Type == 1) // items; groups are not values
            ids.push_back(row.ID);
    return TakeLikeFound(etMisc, ids, id, elementpick::IDS_MISC_NOT_FOUND);
}

// Each search runs with its default options: tree kinds match part of the name anywhere in the
// tree, accounts part of the name, misc items part of the name in any analytic. An unlisted kind
// gives false without a message.
bool FindLikeByKind(const QString& text, long& id, long kind)
{
    switch (kind) {
    case etFolder:
    case etBinder:
    case etTemplate: return PickTreeElementLike(kind, text, id);
    case etAgent:
    case etEntity: return PickElementLike(kind, text, id);
    case etAccount: return PickAccountLike(text, id);
    case etMisc: return PickMiscLike(text, id);
    default: return false;
    }
}

QString ElementNameOf(long kind, long id)
{
    if (id == 0)
        return {};
    // The registry can return a node that is marked missing, so a null test alone is not enough to
    // tell that there is a name.
    CNode* node = CElementRegistry::GetNode(id, kind);
    return node && !node->IsMissing() ? node->m_name : QString();
}
