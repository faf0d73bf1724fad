/*
 * Turns an element's id into a collection of its direct children. ElementChildren resolves the
 * element's place in the tree, readLevel runs the query of its kind, fills the registry's nodes
 * from the rows and gathers the ids, and the elementCollection hook makes the object. That hook is
 * set by another registration; until then the answer is null.
 */
#include "program/templates/children.h"

#include "data/access/tree.h"
#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"
#include "data/templates/templates.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"

#include <vector>

namespace {

// Reads one level of a kind's tree into the ids and the element objects. The row sources hand
// their row as changeable or as read-only: both forms are answered.
template <class Query, class Row>
bool readLevel(long kind, QUERY_TREE& query, std::vector<long>& ids)
{
    struct Rows : Query {
        long kind = 0;
        std::vector<long>* ids = nullptr;
        void take(const Row& row)
        {
            // The row already brings the fields, so the node is taken without a load of its own
            // for each child.
            CNode* node = CElementRegistry::GetNodeNoLoad(kind, row.ID);
            if constexpr (std::is_same_v<Row, SHORT_ACCOUNT_INFO>)
                FillNodeFromRow(node, row, row.Code, row.PlanID, row.PlanText);
            else
                FillNodeFromRow(node, row);
            ids->push_back(row.ID);
        }
        // One of the two overloads overrides the query's virtual OnRow, depending on the Query;
        // `override` on either would fail to compile for the other form.
        void OnRow(Row& row) { take(row); }
        void OnRow(const Row& row) { take(row); }
    } rows;
    rows.kind = kind;
    rows.ids = &ids;
    return rows.Query(query);
}

} // namespace

IDispatch* ElementChildren(long kind, long id, long flags)
{
    const auto& make = extAreaHook(&CTemplateFactories::elementCollection);
    if (!make || kind < etFolder || kind > etTemplate)
        return nullptr;
    QUERY_TREE query;
    // Id 0 is the top level and needs no path; the query then keeps its initial position.
    if (id && !iDBCollectPath(id, ElementType(kind), query))
        return nullptr;
    query.Filter = flags;
    std::vector<long> ids;
    bool ok = false;
    switch (kind) {
    case etFolder: ok = readLevel<DBC_FOLDER_TREE, SHORT_FOLDER_INFO>(kind, query, ids); break;
    case etAccount: ok = readLevel<DBC_ACCOUNT_QUERY, SHORT_ACCOUNT_INFO>(kind, query, ids); break;
    case etAgent: ok = readLevel<DBC_AGENT_QUERY, SHORT_AGENT_INFO>(kind, query, ids); break;
    case etEntity: ok = readLevel<DBC_ENTITY_QUERY, SHORT_ENTITY_INFO>(kind, query, ids); break;
    case etMisc: ok = readLevel<DBC_MISC_QUERY, SHORT_MISC_INFO>(kind, query, ids); break;
    case etBinder: ok = readLevel<DBC_BINDER_QUERY, SHORT_BINDER_INFO>(kind, query, ids); break;
    default: ok = readLevel<DBC_TEMPLATE_QUERY, SHORT_TEMPLATE_INFO>(kind, query, ids); break;
    }
    // Ids gathered before a failed read are dropped, so a script does not get part of a level.
    return ok ? make(kind, ids, id) : nullptr;
}

void RegisterElementChildren()
{
    if (!FirstRegistration(&RegisterElementChildren))
        return;
    CNode::ChildrenHook() = ElementChildren;
}
