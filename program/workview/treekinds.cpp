/*
 * Ties the kinds of the element tree to their commands, pictures, queries and creation calls. The
 * switches here turn on the element type, so a new kind needs a branch in several of them. Reading
 * runs from QueryTreeLevel through queryRows, which fills the registry's node for a row and adds a
 * short entry to the row list. Creating starts from a menu command: NewElementOf yields the
 * sub-kind, and CreateTreeElement writes the element to the book and fills its node. The
 * registry's nodes are the state both paths share.
 */
#include "program/workview/treekinds.h"

#include "base/ui/appdata.h"
#include "data/documents/binders.h"
#include "data/documents/favorites.h"
#include "data/documents/folders.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"
#include "data/templates/templates.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/accounthash.h"
#include "program/shell/elementnodes.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"

#include <algorithm>

namespace {

// FindTreeKind hands out pointers into this table, which stay valid for the whole run. The third
// column serves the kind's root alone: the folders' root has 0, while ElementImage gives 7 for the
// folder type.
constexpr TreeKind kKinds[] = {
    {ID_VIEW_FOLDERS, etFolder, 0, IDS_KIND_FOLDERS, true},
    {ID_VIEW_ACCOUNTS, etAccount, 1, IDS_KIND_ACCOUNTS, true},
    {ID_VIEW_AGENTS, etAgent, 2, IDS_KIND_AGENTS, true},
    {ID_VIEW_ENTITIES, etEntity, 3, IDS_KIND_ENTITIES, true},
    {ID_VIEW_MISC, etMisc, 4, IDS_KIND_MISC, true},
    {ID_VIEW_BINDERS, etBinder, 5, IDS_KIND_BINDERS, true},
    {ID_VIEW_TEMPLATES, etTemplate, 6, IDS_KIND_TEMPLATES, false},
    {ID_VIEW_FAVORITES, etFavorites, 96, IDS_KIND_FAVORITES, false},
};

constexpr UINT IDS_ACCOUNT_NEEDS_BLANK = 46400;

// Copies each row of a kind's query into its element object and the row list.
template <class Query, class Row>
bool queryRows(long type, const CTreePath& path, std::vector<TreeRow>& rows, long filter)
{
    // A local class cannot use the variables of the function around it, so the type and the row
    // list are handed over as members before the query runs.
    struct Q : Query {
        long type = 0;
        std::vector<TreeRow>* rows = nullptr;
        // The reference queries hand a row to change, the document queries a row to read.
        using Arg = std::conditional_t<
            std::is_same_v<Query, DBC_FOLDER_TREE> || std::is_same_v<Query, DBC_BINDER_QUERY> || std::is_same_v<Query, DBC_TEMPLATE_QUERY>,
            const Row&, Row&>;
        void OnRow(Arg row) override
        {
            // Accounts use a longer overload for their code and plan; the compile-time test spares
            // the other row types from needing those fields.
            CNode* node = CElementRegistry::GetNodeNoLoad(type, row.ID);
            if constexpr (std::is_same_v<Row, SHORT_ACCOUNT_INFO>)
                FillNodeFromRow(node, row, row.Code, row.PlanID, row.PlanText);
            else
                FillNodeFromRow(node, row);
            // A folder's picture says whether it runs a template or a form.
            if constexpr (std::is_same_v<Row, SHORT_FOLDER_INFO>)
                if (auto* folder = dynamic_cast<CFolder*>(node); folder && !folder->IsLoaded()) {
                    // Only a folder that is not loaded takes these from the row; a loaded one
                    // keeps the values it has.
                    folder->m_templateId = row.TemplateID;
                    folder->m_formId = row.FormID;
                }
            // Rows are appended and nothing here clears the list, so a caller that wants one level
            // alone must pass an empty vector.
            rows->push_back({row.ID, row.HasChildren != 0, row.IsShortcut != 0});
        }
    } q;
    q.type = type;
    q.rows = &rows;
    QUERY_TREE query;
    for (qsizetype i = 0; i < path.GetSize(); ++i)
        query.Add(path.GetAt(i));
    query.Filter = filter;
    return q.Query(query);
}

} // namespace

const TreeKind* FindTreeKind(UINT command)
{
    for (const TreeKind& kind : kKinds)
        if (kind.command == command)
            return &kind;
    return nullptr;
}

int TreeKindIndex(long type)
{
    // These types serve as their own index, which holds only while they run without gaps from 0;
    // favourites lie outside the run and get the next slot.
    if (type >= etFolder && type <= etTemplate)
        return int(type);
    return type == etFavorites ? 7 : -1;
}

bool QueryTreeLevel(long type, const CTreePath& path, std::vector<TreeRow>& rows, long filter)
{
    switch (type) {
    case etAccount: return queryRows<DBC_ACCOUNT_QUERY, SHORT_ACCOUNT_INFO>(type, path, rows, filter);
    case etAgent: {
        // The result is held until the list is reordered: ids 7, 1, 4 leave as 1, 7, 4.
        const bool ok = queryRows<DBC_AGENT_QUERY, SHORT_AGENT_INFO>(type, path, rows, filter);
        // The agent of id 1 (the book's own company as made) leads its level; the rest keep
        // the book's order.
        std::stable_partition(rows.begin(), rows.end(), [](const TreeRow& row) { return row.id == 1; });
        return ok;
    }
    case etEntity: return queryRows<DBC_ENTITY_QUERY, SHORT_ENTITY_INFO>(type, path, rows, filter);
    case etMisc: return queryRows<DBC_MISC_QUERY, SHORT_MISC_INFO>(type, path, rows, filter);
    case etFolder: return queryRows<DBC_FOLDER_TREE, SHORT_FOLDER_INFO>(type, path, rows, filter);
    case etBinder: return queryRows<DBC_BINDER_QUERY, SHORT_BINDER_INFO>(type, path, rows, filter);
    case etTemplate: return queryRows<DBC_TEMPLATE_QUERY, SHORT_TEMPLATE_INFO>(type, path, rows, filter);
    default: return true; // the kinds whose records come later show their root alone
    }
}

int ElementImage(long type, long elementType, bool hasChildren)
{
    // A type code has its meaning only within its kind: 0 gives 13 for a binder and 77 for a
    // template. hasChildren counts for accounts alone: type 1 gives 10 with children and 8
    // without.
    switch (type) {
    case etAccount: return elementType == -1 ? 1 : hasChildren ? 10 : 8;
    case etAgent: return extGetAgentImage(-1, SHORT(elementType)); // an agent that is not the book's own
    case etEntity: return elementType <= 1 ? 30 : 3;
    case etMisc: return elementType == -1 ? 4 : elementType == 0 ? 30 : 34;
    case etBinder: return elementType == 0 ? 13 : 44;
    case etTemplate: return elementType == 0 ? 77 : 34;
    case etFavorites: return elementType == 0 ? 12 : elementType == 1 ? 97 : 0;
    default: return 7;
    }
}

int ElementImage(const CNode* node)
{
    // Folders and agents show their own pictures: a folder's depends on what it runs, an
    // agent's on its type and on being the book's own company.
    const long type = node->GetElementType();
    if ((type == etFolder || type == etAgent) && node->m_id != 0)
        return node->GetImage();
    return ElementImage(type, node->m_type, node->m_flags & CNode::HasChildren);
}

bool NewElementOf(long type, UINT command, NewElementLook& look)
{
    constexpr UINT kNewFolder = 22262, kNewAccountGroup = 22263, kNewAccount = 22264, kNewTemplate = 22265;
    // The reset keeps an earlier call's values out of this one, so a branch sets only what
    // differs. A rejected command leaves these defaults behind.
    look = NewElementLook{0, IDS_NEW_ID, 0};
    switch (type) {
    case etAccount:
        if (command != ID_NEW_ACCOUNT && command != ID_NEW_ACCOUNT_GROUP)
            return false;
        look.subKind = command == ID_NEW_ACCOUNT_GROUP ? -2 : 0;
        look.textId = command == ID_NEW_ACCOUNT_GROUP ? kNewAccountGroup : kNewAccount;
        // The sub-kind becomes the stored type (-2 to 0, 0 to 1) before the picture is chosen, and
        // the early return keeps the shared line at the end from passing the raw sub-kind. Both
        // give 8, as a new element has no children.
        look.image = ElementImage(etAccount, look.subKind == -2 ? 0 : 1, false);
        return true;
    case etAgent:
        if (!(command >= ID_NEW_GROUP && command <= ID_NEW_PERSON) && command != ID_NEW_OWN_COMPANY)
            return false;
        look.subKind = AgentTypeFromCommand(command);
        break;
    case etEntity:
        if (command != ID_NEW_GROUP && !(command >= ID_NEW_ENTITY_FIRST && command <= ID_NEW_ENTITY_LAST))
            return false;
        look.subKind = EntityTypeFromCommand(command);
        break;
    case etMisc:
        if (command == ID_NEW_MISC_KIND)
            look.subKind = -1;
        else if (command == ID_NEW_MISC_GROUP || command == ID_NEW_MISC_VALUE)
            look.subKind = command == ID_NEW_MISC_GROUP ? 0 : 1;
        else
            return false;
        // A kind (-1) and a value (1) keep the default text. The pictures come out as 4 for a
        // kind, 30 for a group and 34 for a value.
        if (command == ID_NEW_MISC_GROUP)
            look.textId = kNewFolder;
        break;
    case etFolder:
        if (command != ID_NEW_GROUP)
            return false;
        look.textId = kNewFolder;
        break;
    case etBinder:
        if (command != ID_NEW_GROUP && command != ID_NEW_BINDER)
            return false;
        look.subKind = command == ID_NEW_BINDER ? 1 : 0;
        break;
    case etTemplate:
        // The group command makes a group; any other of the range a template.
        if (command < ID_NEW_ELEMENT_FIRST || command > ID_NEW_ELEMENT_LAST)
            return false;
        look.subKind = command == ID_NEW_GROUP ? 0 : 1;
        look.textId = look.subKind ? kNewTemplate : kNewFolder;
        break;
    default: return false;
    }
    look.image = ElementImage(type, look.subKind, false);
    return true;
}

std::vector<UINT> NewElementCommands(long type, bool onMiscElement)
{
    switch (type) {
    case etAccount: return {ID_NEW_ACCOUNT_GROUP, ID_NEW_ACCOUNT};
    case etAgent:
        return {ID_NEW_GROUP, ID_NEW_COMPANY, ID_NEW_DEPARTMENT, ID_NEW_EMPLOYEE, ID_NEW_PERSON, ID_NEW_OWN_COMPANY};
    case etEntity: return {ID_NEW_GROUP, ID_NEW_ENTITY_FIRST};
    case etMisc:
        return onMiscElement ? std::vector<UINT>{ID_NEW_MISC_KIND, ID_NEW_MISC_GROUP, ID_NEW_MISC_VALUE}
                             : std::vector<UINT>{ID_NEW_MISC_KIND};
    case etFolder: return {ID_NEW_GROUP};
    case etBinder: return {ID_NEW_GROUP, ID_NEW_BINDER};
    case etTemplate: return {ID_NEW_GROUP, ID_NEW_TEMPLATE};
    default: return {};
    }
}

QString NewElementCommandText(long type, UINT command)
{
    constexpr UINT kNewFolder = 22262, kTemplateEntry = 48300;
    const UINT id = type == etFolder                                ? kNewFolder
                    : type == etTemplate && command != ID_NEW_GROUP ? kTemplateEntry
                                                                    : command;
    // The last line of the string is the menu text; a string without a line break comes back
    // whole.
    return CResources::LoadString(id).section(QLatin1Char('\n'), -1);
}

short AgentTypeFromCommand(UINT command)
{
    // The type is the command's distance from ID_NEW_GROUP, so renumbering these commands would
    // change the types written to the book.
    if (command >= ID_NEW_COMPANY && command <= ID_NEW_PERSON)
        return short(command - ID_NEW_GROUP);
    return command == ID_NEW_OWN_COMPANY ? 5 : 0;
}

short EntityTypeFromCommand(UINT command)
{
    // The first command gives 1001 and the fourth 1004; the later run starts at 1017, so its third
    // gives 1019.
    if (command >= ID_NEW_ENTITY_FIRST && command <= ID_NEW_ENTITY_TYPED_LAST)
        return short(1001 + command - ID_NEW_ENTITY_FIRST);
    if (command == ID_NEW_ENTITY_PLAIN)
        return 1;
    if (command >= ID_NEW_ENTITY_LATER_FIRST && command <= ID_NEW_ENTITY_LAST)
        return short(1017 + command - ID_NEW_ENTITY_LATER_FIRST);
    return 0;
}

long CreateTreeElement(long type, const NewElement& request)
{
    const QString text = request.text.trimmed();
    long id = 0;
    switch (type) {
    case etAccount: {
        if (request.subKind != 0 && request.subKind != -2) {
            AfxMessageBox(IDS_PLAN_IN_PLAN, MB_OK | MB_ICONERROR);
            return 0;
        }
        // The code comes before the first blank, the name after it.
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        // The text was trimmed above, so a blank found here has text on both sides: "1010 Cash
        // box" gives code 1010 and name "Cash box". A lone "1010" or an empty text is refused.
        if (blank < 0) {
            AfxMessageBox(IDS_ACCOUNT_NEEDS_BLANK, MB_OK | MB_ICONINFORMATION);
            return 0;
        }
        const QString code = text.left(blank).trimmed();
        const QString name = text.mid(blank + 1).trimmed();
        long planId = 0;
        QString planText;
        id = SHORT_ACCOUNT_INFO::DB_CreateNew(request.parent, request.subKind == -2 ? 0 : 1, code, name, planId,
                                              planText, GUID_NULL);
        if (id) {
            CAccountHash::Invalidate();
            SHORT_ACCOUNT_INFO row;
            row.ID = id;
            row.Type = request.subKind == -2 ? 0 : 1;
            row.Name = name;
            FillNodeFromRow(CElementRegistry::GetNodeNoLoad(type, id), row, code, planId, planText);
        }
        // Accounts return here because their node is already filled; the shared filling below
        // would take the whole text, code included, as the name.
        return id;
    }
    case etAgent: id = SHORT_AGENT_INFO::DB_CreateNew(request.parent, request.subKind, text, GUID_NULL); break;
    case etEntity: id = SHORT_ENTITY_INFO::DB_CreateNew(request.parent, request.subKind, text, GUID_NULL); break;
    case etMisc: {
        SHORT_MISC_INFO misc;
        misc.Name = text;
        misc.Type = request.subKind;
        // A group or value under a parent takes over the parent's MscNo, so the parent is loaded
        // first. If that fails, nothing is written.
        if (request.subKind != SHORT_MISC_INFO::kAnalyticType && request.parent) {
            FULL_MISC_INFO parent;
            parent.ID = request.parent;
            if (parent.DB_Load() != LoadResultLoaded)
                return 0;
            misc.MscNo = parent.MscNo;
        }
        if (!misc.DB_CreateNew(request.parent, GUID_NULL))
            return 0;
        id = misc.ID;
        break;
    }
    case etFolder: id = SHORT_FOLDER_INFO::DB_CreateNew(request.parent, 0, text, GUID_NULL); break;
    case etBinder: {
        SHORT_BINDER_INFO binder;
        binder.Name = text;
        binder.Type = request.subKind;
        if (!binder.DB_CreateNew(request.parent, GUID_NULL))
            return 0;
        id = binder.ID;
        break;
    }
    case etTemplate: id = SHORT_TEMPLATE_INFO::DB_CreateNew(request.parent, request.subKind, text, GUID_NULL); break;
    case etFavorites: id = FAVORITES_INFO::DB_CreateNew(request.parent, request.subKind, text); break;
    default: return 0;
    }
    // The node gets the values just written, and stays untouched when the creation gave 0.
    if (id) {
        ELEMENT_HEAD row;
        row.ID = id;
        row.Type = request.subKind;
        row.Name = text;
        FillNodeFromRow(CElementRegistry::GetNodeNoLoad(type, id), row);
    }
    return id;
}
