// The work area's automation members (IWorkarea): what scripts and automation clients reach the
// open database through. Members that change data check the same rights as the program's own
// commands; members whose objects this version does not make raise one clear error.
#include "base/foundation/commandids.h"
#include "program/shell/workarea.h"

#include "base/foundation/messages.h"
#include "base/foundation/optionalargs.h"
#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/access/accessmessages.h"
#include "data/access/menuactions.h"
#include "data/access/rights.h"
#include "data/access/tree.h"
#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/operations/records.h"
#include "data/operations/store.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/currencies.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"
#include "data/session/datasource.h"
#include "data/session/hooks.h"
#include "data/session/messages.h"
#include "data/session/oledbexception.h"
#include "data/session/openerror.h"
#include "data/templates/templates.h"
#include "outside/cmlib/cmlib.h"
#include "outside/reports/reportmanager.h"
#include "platform/com/errorinfo.h"
#include "platform/core/safearray.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elementfinderdisp.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/mainapp.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/elementkinds.h"
#include "program/shell/objecthooks.h"
#include "program/shell/repelems.h"
#include "base/foundation/utilities.h"

#include <optional>
#include "program/shell/vbwindow.h"
#include "program/shell/workareamembers.h"
#include "program/shell/workareaperiod.h"

#include <QFileInfo>
#include <QWidget>
#include <QTimer>

#include <type_traits>

namespace workareaauto {

// OpenDatabase2 and CloseDatabaseMember switch this bit on around a close and afterwards give it
// back the value it had before.
constexpr DWORD kOptNoClosePrompt = 0x10; // options word bit 4: no question on close
// SetMyCompany compares this with the agent's m_type and raises an error for an agent of another
// type.
constexpr short kOwnCompanyType = 5;

// The element type of a script's kind 1-7; error 10000 for any other.
long elementType(long kind)
{
    if (kind < 1 || kind > 7)
        ThrowAutomationError(AUTO_E_BADARG);
    // Kind 1 becomes element type 0 and kind 7 becomes 6. The range test comes first, so callers
    // can use the result without checking it again.
    return kind - 1;
}

// Zero is used in this file for the root of a tree or for "no element", so members that need a
// real element reject it before they touch the registry or the database. Whether a nonzero id
// exists is not tested here.
void requireId(long id)
{
    if (id == 0)
        ThrowAutomationError(AUTO_E_BADARG);
}

// A change refused when the book is open read-only, as the program's own commands refuse it.
bool writable()
{
    // The test has a side effect: a refusal shows the access-denied message. Callers place it
    // ahead of the right checks in a short-circuit condition, so a read-only book gives one
    // message and the later checks are not made.
    if (!extIsReadOnly())
        return true;
    AccessShowMessage(IDS_ACCESS_DENIED);
    return false;
}

// The element's right (or the kind's root right for id 0), with the access-denied message.
bool elementRight(long type, long id, DWORD flag)
{
    // The root has no node to ask, so its right comes straight from the access lists and the
    // message has to be shown here.
    if (id == 0) {
        if (extAclIsItemFlagSimple(ElementType(type), 0, ACL_COMMON_FLAGS(flag)))
            return true;
        AccessShowMessage(IDS_ACCESS_DENIED);
        return false;
    }
    // The rights are asked only of a node that could be found and is not marked missing; otherwise
    // the answer is false.
    CNode* node = CElementRegistry::GetNode(id, type);
    return node && !node->IsMissing() && node->m_rights.IsEnabled(ACL_COMMON_FLAGS(flag), true);
}

// A document's folder right: documents take the rights of the folder they are kept in.
bool documentRight(long docId, DWORD flag)
{
    // Folder 0 has to be refused here. Passed on to elementRight it would mean the root, and the
    // document would be judged by the root's right instead of its own folder's.
    const long folder = DB_Operation_GetFolder(docId);
    return folder != 0 && elementRight(etFolder, folder, flag);
}

// Builds the script's collection object through the factory an area installed in the context. The
// factory is looked up on each call; with none installed the result is null, not an error.
IDispatch* collection(long type, const std::vector<long>& ids, long parent = 0)
{
    const auto& make = extAreaHook(&CTemplateFactories::elementCollection);
    return make ? make(type, ids, parent) : nullptr;
}

// The ids of a row source's rows, for the collections of a kind. With a kind, the rows of a tree
// level also fill the registry's objects of that kind, as the tree's rows do (among them the
// has-children flag).
template <class Query, class Row, class... A>
bool collectIds(std::vector<long>& ids, long kind, bool (Query::*run)(A...), std::remove_reference_t<A>&... args)
{
    // The query reports its rows through the virtual OnRow, so a local class derived from it
    // catches them. The chosen query method is then run on that object through the member pointer.
    struct Q : Query {
        std::vector<long>* ids = nullptr;
        long kind = -1;
        using Arg = std::conditional_t<
            std::is_same_v<Query, DBC_FOLDER_TREE> || std::is_same_v<Query, DBC_BINDER_QUERY> || std::is_same_v<Query, DBC_TEMPLATE_QUERY>,
            const Row&, Row&>;
        // The parameter type must match the base class exactly or the override does not compile.
        // The three queries listed above hand out const rows and the others hand out plain
        // references; a new query with const rows has to be added to that list.
        void OnRow(Arg row) override
        {
            // The id is taken before the kind is looked at, so a kind of -1 gathers ids and leaves
            // the registry alone.
            ids->push_back(row.ID);
            if (kind < 0)
                return;
            // The node is filled from the row already in hand, so the collection's elements need
            // no separate read for what the row carries.
            CNode* node = CElementRegistry::GetNodeNoLoad(kind, row.ID);
            if constexpr (std::is_same_v<Row, SHORT_ACCOUNT_INFO>)
                FillNodeFromRow(node, row, row.Code, row.PlanID, row.PlanText);
            else
                FillNodeFromRow(node, row);
        }
    } q;
    q.ids = &ids;
    q.kind = kind;
    // Rows are appended to the caller's vector while the query runs, so the vector should start
    // out empty. The result is the query's own success flag.
    return (q.*run)(args...);
}

// The elements at the top of a kind's tree, as the tree shows them to this user.
std::vector<long> rootIds(long type)
{
    std::vector<long> ids;
    // Left at its defaults, the query describes the top level. It is a named variable because the
    // query methods take it by non-const reference.
    QUERY_TREE query;
    switch (type) {
    case etFolder: collectIds<DBC_FOLDER_TREE, SHORT_FOLDER_INFO>(ids, type, &DBC_FOLDER_TREE::Query, query); break;
    // The top level of accounts is the list of plans, which has a query of its own and needs no
    // tree position.
    case etAccount: collectIds<DBC_ACCOUNT_QUERY, SHORT_ACCOUNT_INFO>(ids, type, &DBC_ACCOUNT_QUERY::QueryPlans); break;
    case etAgent:
        // Query is overloaded for tree levels and for patterns, so the cast names the overload
        // that the member pointer should hold.
        collectIds<DBC_AGENT_QUERY, SHORT_AGENT_INFO>(
            ids, type, static_cast<bool (DBC_AGENT_QUERY::*)(QUERY_TREE&)>(&DBC_AGENT_QUERY::Query), query);
        break;
    case etEntity:
        collectIds<DBC_ENTITY_QUERY, SHORT_ENTITY_INFO>(
            ids, type, static_cast<bool (DBC_ENTITY_QUERY::*)(QUERY_TREE&)>(&DBC_ENTITY_QUERY::Query), query);
        break;
    case etMisc:
        collectIds<DBC_MISC_QUERY, SHORT_MISC_INFO>(
            ids, type, static_cast<bool (DBC_MISC_QUERY::*)(QUERY_TREE&)>(&DBC_MISC_QUERY::Query), query);
        break;
    case etBinder: collectIds<DBC_BINDER_QUERY, SHORT_BINDER_INFO>(ids, type, &DBC_BINDER_QUERY::Query, query); break;
    case etTemplate:
        collectIds<DBC_TEMPLATE_QUERY, SHORT_TEMPLATE_INFO>(ids, type, &DBC_TEMPLATE_QUERY::Query, query);
        break;
    default: break;
    }
    return ids;
}

// The ids of the elements whose name (or the field of `query.Short1`) matches the pattern.
bool likeIds(long type, QUERY_LIKE& query, std::vector<long>& ids)
{
    // The folder, binder, template and misc searches return whole arrays instead of reporting row
    // by row; this brings them to the same list of ids.
    const auto take = [&ids](const auto& found) {
        for (const auto& row : found)
            ids.push_back(row.ID);
    };
    switch (type) {
    // Accounts, agents and entities are searched with kind -1: matches can lie at any depth of the
    // tree, and the registry's nodes are not filled from them.
    case etAccount:
        return collectIds<DBC_ACCOUNT_QUERY, SHORT_ACCOUNT_INFO>(ids, -1, &DBC_ACCOUNT_QUERY::QueryLike, query);
    case etAgent:
        return collectIds<DBC_AGENT_QUERY, SHORT_AGENT_INFO>(
            ids, -1, static_cast<bool (DBC_AGENT_QUERY::*)(QUERY_LIKE&)>(&DBC_AGENT_QUERY::Query), query);
    case etEntity:
        return collectIds<DBC_ENTITY_QUERY, SHORT_ENTITY_INFO>(
            ids, -1, static_cast<bool (DBC_ENTITY_QUERY::*)(QUERY_LIKE&)>(&DBC_ENTITY_QUERY::Query), query);
    case etFolder: {
        CGArray<SHORT_FOLDER_INFO> found;
        const bool ok = DB_Folder_FindLike(query, found);
        take(found);
        return ok;
    }
    case etBinder: {
        CGArray<SHORT_BINDER_INFO> found;
        const bool ok = DB_Binder_FindLike(query, found);
        take(found);
        return ok;
    }
    case etTemplate: {
        CGArray<SHORT_TEMPLATE_INFO> found;
        const bool ok = DB_Template_FindLike(query, found);
        take(found);
        return ok;
    }
    case etMisc: {
        // The misc search reads its field from Long2 and the analytic number from Short1.
        QUERY_LIKE misc = query;
        // The caller's query stays as it was because a copy is changed. With a field number of 2
        // the copy has Long2 = 2 and Short1 = 0; left in Short1, the 2 would be read as an
        // analytic number.
        misc.Long2 = query.Short1;
        misc.Short1 = 0;
        CGArray<SHORT_MISC_INFO> found;
        const bool ok = SHORT_MISC_INFO::DB_FindLike(misc, found);
        take(found);
        return ok;
    }
    default: return false;
    }
}

// Returns 0 when the type has no look-up here, and FindGUID takes 0 as "no such element".
long elementIdByGuid(long type, const ::GUID& guid)
{
    switch (type) {
    case etFolder: return SHORT_FOLDER_INFO::DB_GetGUID(guid);
    case etAccount: return SHORT_ACCOUNT_INFO::DB_GetGUID(guid);
    case etAgent: return SHORT_AGENT_INFO::DB_GetGUID(guid);
    case etEntity: return SHORT_ENTITY_INFO::DB_GetGUID(guid);
    case etMisc: return SHORT_MISC_INFO::DB_GetGUID(guid);
    case etBinder: return SHORT_BINDER_INFO::DB_GetGUID(guid);
    case etTemplate: return SHORT_TEMPLATE_INFO::DB_GetGUID(guid);
    default: return 0;
    }
}

struct ReportName {
    const char16_t* name;
    long kind;
};

// The kinds go unchanged into the report descriptor. Kind 0 is a real one (RepBalance), which is
// why an unknown name is answered with -1 and callers test for a negative value.
constexpr ReportName kStandardReports[] = {
    {u"RepCommon", 108},   {u"RepTax", 109},     {u"RepChess", 1},    {u"RepBalance", 0},
    {u"RepCross", 105},    {u"RepSubList", 3},   {u"RepDocList", 10}, {u"RepBankList", 8},
    {u"RepCashBook", 9},   {u"RepSynth", 2},     {u"RepTurn", 11},    {u"RepGLedger", 4},
    {u"RepPriceList", 12}, {u"RepJournal", 106}, {u"RepWizard", 107}, {u"RepWizard2", 110},
};

// Makes an independent copy and follows a by-reference value to what it points at. The result must
// be initialised first because VariantCopyInd clears its destination, and the caller takes over
// the duty of freeing it.
VARIANT copyOf(const COleVariant& v)
{
    VARIANT out;
    VariantInit(&out);
    VariantCopyInd(&out, &v);
    return out;
}

} // namespace workareaauto

// ---- the dispatch table ---------------------------------------------------------------------

const DispatchMap& CWorkArea::dispatchMap()
{
    // The shell's own members; the areas add theirs in the context (workareamembers.h).
    static const DispatchMap own = [] {
        // The table is built once, on the first call, and kept for the rest of the run.
        DispatchMap m(QStringLiteral("IWorkarea"), IID_IWorkarea);
        using W = CWorkArea;
        // Clients that bind early call by number, so a number in use must keep its member. Each
        // optional(n) belongs to the member just before it and covers its last n parameters: for
        // GetCurRate, optional(2) lets RateID and Date be left out while CurID stays required. A
        // member inserted between the two would take over the optional setting.
        DispatchMapBuilder<W>(m)
            .readOnly(u"Application", 1, &W::GetApplication)
            .readOnly(u"Period", 2, &W::GetPeriodDisp)
            .readOnly(u"DaoDatabase", 3, &W::GetDao)
            .readOnly(u"Map", 4, &W::GetMapDisp)
            .readOnly(u"Site", 5, &W::GetSite)
            .readOnly(u"Folders", 8, &W::GetCollection<etFolder>)
            .readOnly(u"Accounts", 9, &W::GetCollection<etAccount>)
            .readOnly(u"Agents", 10, &W::GetCollection<etAgent>)
            .readOnly(u"Entities", 11, &W::GetCollection<etEntity>)
            .readOnly(u"Binders", 12, &W::GetCollection<etBinder>)
            .readOnly(u"Templates", 13, &W::GetCollection<etTemplate>)
            .readOnly(u"Miscs", 14, &W::GetCollection<etMisc>)
            .readOnly(u"AdoConnection", 16, &W::GetAdoConnection)
            .readOnly(u"DaoEngine", 18, &W::GetDao)
            .readOnly(u"MyCompany", 19, &W::GetMyCompany)
            .readOnly(u"Version", 20, &W::GetVersion)
            .readOnly(u"Window", 21, &W::GetWindow)
            .property(u"DefPlanID", 24, &W::GetDefPlanID, &W::SetDefPlanID)
            .readOnly(u"DefCurID", 25, &W::GetDefCurID)
            .readOnly(u"DBUser", 31, &W::GetDBUser)
            .readOnly(u"UserGroups", 32, &W::GetUserGroups)
            .method(u"OpenDatabase", 33, &W::OpenDatabase, {u"FileName", u"Flags"})
            .optional(1)
            .method(u"BeginTrans", 34, &W::BeginTrans)
            .method(u"CommitTrans", 35, &W::CommitTrans)
            .method(u"Rollback", 36, &W::Rollback)
            .method(u"CreateReport", 37, &W::CreateReport, {u"ReportName"})
            .method(u"GetAccCode", 40, &W::GetAccCode, {u"ID"})
            .method(u"GetCurRate", 41, &W::GetCurRate, {u"CurID", u"RateID", u"Date"})
            .optional(2)
            .method(u"SetCurRate", 42, &W::SetCurRate, {u"CurID", u"RateID", u"Date", u"Value"})
            .method(u"MoveTo", 43, &W::MoveTo, {u"Kind", u"ID", u"To"})
            .method(u"GetAccID", 44, &W::GetAccID, {u"Code", u"Plan"})
            .optional(1)
            .readOnly(u"Like", 45, &W::Like, {u"Kind", u"What", u"Mode", u"Like"})
            .optional(2)
            .method(u"MoveDocTo", 46, &W::MoveDocTo, {u"ID", u"Folder"})
            .method(u"FindGUID", 47, &W::FindGUID, {u"Kind", u"GUID"})
            .method(u"RemoveElem", 48, &W::RemoveElem, {u"Kind", u"KindID"})
            .method(u"IsUsrRightSet", 50, &W::IsUsrRightSet, {u"RightNo"})
            .method(u"RemoveOperation", 51, &W::RemoveOperation, {u"ID", u"Flags"})
            .optional(1)
            .method(u"RestoreOperation", 52, &W::RestoreOperation, {u"ID"})
            .readOnly(u"Folder", 54, &W::GetElement<etFolder>, {u"ID"})
            .readOnly(u"Binder", 55, &W::GetElement<etBinder>, {u"ID"})
            .readOnly(u"Account", 56, &W::GetElement<etAccount>, {u"ID"})
            .readOnly(u"Agent", 57, &W::GetElement<etAgent>, {u"ID"})
            .readOnly(u"Entity", 58, &W::GetElement<etEntity>, {u"ID"})
            .readOnly(u"Template", 60, &W::GetElement<etTemplate>, {u"ID"})
            .readOnly(u"Misc", 61, &W::GetElement<etMisc>, {u"ID"})
            .property(u"UserParam", 73, &W::GetUserParam, &W::SetUserParam, {u"Name"})
            .readOnly(u"ElementFinder", 74, &W::ElementFinder, {u"Kind", u"Extra"})
            .optional(1)
            .method(u"ShowInterface", 75, &W::ShowInterface, {u"Flags"})
            .optional(1)
            .readOnly(u"IsDatabaseOpen", 76, &W::GetIsDatabaseOpen)
            .method(u"CloseDatabase", 77, &W::CloseDatabaseMember)
            .readOnly(u"Assistant", 79, &W::GetAssistant)
            .method(u"SetTimer", 81, &W::SetTimerMember, {u"Elapsed"})
            .method(u"OpenDatabase2", 83, &W::OpenDatabase2, {u"FileName", u"ConnStr", u"Flags"})
            .optional(2)
            .readOnly(u"MyCompanies", 86, &W::GetMyCompanies)
            .method(u"SetMyCompany", 87, &W::SetMyCompany, {u"ID"})
            .method(u"Invoke", 88, &W::Invoke,
                    {u"Name", u"Arg1", u"Arg2", u"Arg3", u"Arg4", u"Arg5", u"Arg6", u"Arg7", u"Arg8"})
            .optional(8)
            .method(u"RefreshPeriod", 90, &W::RefreshPeriod)
            .readOnly(u"RepElem", 91, &W::RepElem, {u"ID"})
            .readOnly(u"IsCmnRightEnabled", 92, &W::IsCmnRightEnabled, {u"Kind", u"Right"})
            .method(u"SetDocXStatus", 94, &W::SetDocXStatus, {u"ID", u"XStatus"})
            .readOnly(u"FileName", 95, &W::GetFileName)
            .readOnly(u"PathName", 96, &W::GetPathNameMember)
            .method(u"DeferExec", 97, &W::DeferExec, {u"Command", u"Param"})
            .method(u"GetAccIdOld", 98, &W::GetAccIdOld, {u"Code", u"Plan"})
            .optional(1)
            .readOnly(u"EmptyElement", 99, &W::EmptyElement, {u"Kind"});
        return m;
    }();
    return WorkAreaTable(own, CResources::LoadString(IDS_WORKAREA_CLASS));
}

// ---- objects ----------------------------------------------------------------------------------

IDispatch* CWorkArea::GetApplication()
{
    // The application object lives on independently of the script, so the caller is given a
    // reference of its own (true).
    CMainApp* app = extGetMainApp();
    return app ? app->GetIDispatch(true) : nullptr;
}

IDispatch* CWorkArea::GetPeriodDisp()
{
    // A new object is born with one reference, and that one goes to the caller. Asking for another
    // with true would leave the object alive after the script released it.
    return (new CWorkPeriodDisp)->GetIDispatch(false);
}

IUnknown* CWorkArea::GetDao()
{
    // Both DAO members of the table lead here, and both end in the error; no value is ever
    // returned.
    ThrowAutomationError(AUTO_E_NODAO);
}

IDispatch* CWorkArea::GetMapDisp()
{
    // The pointer is shared with the work area, and the caller will release what it gets, so a
    // reference is added first. With no map the script receives null.
    if (m_pMap)
        m_pMap->AddRef();
    return m_pMap;
}

IDispatch* CWorkArea::GetSite()
{
    const auto& make = extAreaHook(&CWorkViewFactories::site);
    return make ? make() : nullptr;
}

// The top level is queried again on each access, so the collection shows the tree as it is at that
// moment. A script that loops should keep the object instead of reading the property each time
// round.
template <long Type>
IDispatch* CWorkArea::GetCollection()
{
    return workareaauto::collection(Type, workareaauto::rootIds(Type));
}

IDispatch* CWorkArea::GetAdoConnection()
{
    // The connection opens with the book's own logon, so the script works with this user's rights.
    return extGetIDataSource()->GetADOConnectionDispatch();
}

IDispatch* CWorkArea::GetMyCompany()
{
    // Id 0 means that no own company is set, which the script sees as an empty object.
    const long id = extGetAppData()->m_nMyCompanyID;
    return id ? CElementRegistry::GetAgentDisp(id) : nullptr;
}

QString CWorkArea::GetVersion()
{
    const CDBSysParams& sys = extGetIDataSource()->SysParams;
    // The number is padded to at least four digits and joined on without a separator: 42 adds
    // "0042", while 12345 is added whole.
    return sys.Version + QString::asprintf("%04d", int(sys.VersionNo));
}

IDispatch* CWorkArea::GetWindow()
{
    return (new CVBWindow)->GetIDispatch(false);
}

// One body serves the single-element properties of all seven kinds. Id 0 raises an error here and
// does not stand for the root, unlike the target in MoveTo.
template <long Type>
IDispatch* CWorkArea::GetElement(LONG id)
{
    workareaauto::requireId(id);
    return CElementRegistry::GetDisp(Type, id);
}

IDispatch* CWorkArea::EmptyElement(LONG kind)
{
    // The node is created directly and not fetched by an id, and its first reference passes to the
    // caller. A kind outside 1-7 raises the error before anything is created.
    CNode* node = CreateElementNode(workareaauto::elementType(kind));
    return node ? node->GetIDispatch(false) : nullptr;
}

IDispatch* CWorkArea::GetMyCompanies()
{
    std::vector<long> ids;
    // Kind -1 gathers the ids alone, so listing the companies does not touch the registry's agent
    // nodes.
    workareaauto::collectIds<DBC_AGENT_QUERY, SHORT_AGENT_INFO>(ids, -1, &DBC_AGENT_QUERY::QueryMyCompanies);
    return workareaauto::collection(etAgent, ids);
}

IDispatch* CWorkArea::Like(SHORT kind, const QString& what, const COleVariant& mode, const COleVariant& like)
{
    const long type = workareaauto::elementType(kind);
    QUERY_LIKE query;
    query.Pattern = what;
    // The mode travels in Short1, where the searches expect the field to compare, and the last
    // argument in Short2. Either one is 0 when the script leaves it out.
    query.Short1 = short(iCheckOptionalLong(mode, 0));
    query.Short2 = short(iCheckOptionalLong(like, 0));
    std::vector<long> ids;
    // A failed search gives null, whereas a search that ran and matched nothing goes on to build a
    // collection with no ids.
    if (!workareaauto::likeIds(type, query, ids))
        return nullptr;
    return workareaauto::collection(type, ids);
}

IDispatch* CWorkArea::FindGUID(SHORT kind, const QString& text)
{
    const ::GUID guid = WorkAreaGuidArgument(text);
    // The kind is not put through elementType here, because kinds beyond the seven tree kinds are
    // also valid for this member.
    if (kind >= zmFolder && kind <= zmTemplate) {
        const ElementType type = AutomationToElementType(kind);
        const long id = workareaauto::elementIdByGuid(type, guid);
        return id ? CElementRegistry::GetDisp(type, id) : nullptr;
    }
    // Operations, banks and units: their areas find them.
    if (const auto find = AreaFinderByGuid(kind))
        return find(guid);
    // A known kind whose area has installed no finder raises an error that names the call, so the
    // script can tell it from "not found". Any other kind is simply answered with null.
    if (kind == zmOperation || kind == zmBank || kind == zmUnit)
        ThrowUnavailable(QStringLiteral("Workarea.FindGUID(%1)").arg(kind));
    return nullptr;
}

long CWorkArea::StandardReportKind(const QString& name)
{
    // The whole name must match, apart from case: "repbalance" finds kind 0, "Balance" finds
    // nothing.
    for (const workareaauto::ReportName& r : workareaauto::kStandardReports)
        if (name.compare(QString::fromUtf16(r.name), Qt::CaseInsensitive) == 0)
            return r.kind;
    return -1;
}

IDispatch* CWorkArea::CreateReport(const QString& name)
{
    // A misspelt name gives null rather than an error, so the script has to test the result.
    const long kind = StandardReportKind(name);
    if (kind < 0)
        return nullptr;
    StdRepDescriptor descriptor;
    descriptor.ReportKind = kind;
    // The report starts with the work period in force at the time of the call.
    descriptor.Period = m_period;
    return extGetReportManager()->CreateStandardReport(descriptor);
}

IDispatch* CWorkArea::GetAssistant()
{
    CMainFrame* frame = extGetMainFrame();
    return frame ? mcmGetAssistant(frame->HelpBar(), frame) : nullptr;
}

// ---- the database -----------------------------------------------------------------------------

LONG CWorkArea::GetDefPlanID()
{
    return extGetIDataSource()->SysParams.DefaultPlan;
}

void CWorkArea::SetDefPlanID(LONG id)
{
    CDBSysParams& sys = extGetIDataSource()->SysParams;
    // Setting the plan that is already the default ends before the read-only check, so it shows no
    // message even in a read-only book.
    if (id == sys.DefaultPlan || !workareaauto::writable())
        return;
    sys.SetDefaultPlan(id);
}

QString CWorkArea::GetDBUser()
{
    // Asks through the handler that serves the main frame's text messages, called directly. The
    // request block is on the stack, which is enough because the answer is complete when the call
    // returns. A failed request gives an empty name.
    CMainWndRequest request;
    request.id = 1;
    return GetTextRequest(101, reinterpret_cast<LPARAM>(&request)) ? request.text : QString();
}

COleVariant CWorkArea::GetUserGroups()
{
    // With no database open the list stays empty, and the script receives an array of zero
    // elements instead of an error.
    QStringList groups;
    if (extGetIDataSource()->IsOpen())
        extGetIDataSource()->GetUserGroups(groups);
    // The elements are VARIANTs and not bare strings because VBScript can index only arrays of
    // that type. The lower bound is 0.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(groups.size()));
    for (LONG i = 0; i < LONG(groups.size()); ++i) {
        COleVariant item(groups[i]);
        // The array stores its own copy, so the item may be freed at the end of each round.
        SafeArrayPutElement(array, &i, &item);
    }
    VARIANT out;
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = array;
    COleVariant result;
    // Attach hands the array over without copying it: from here the result frees it, and the local
    // VARIANT must not be cleared.
    result.Attach(out);
    return result;
}

// A lost link to the server is reported once, and the script is answered False.
bool CWorkArea::BeginTrans()
{
    return DbReported(false, [] { return extGetIDataSource()->BeginTransaction(); });
}
bool CWorkArea::CommitTrans()
{
    return DbReported(false, [] { return extGetIDataSource()->CommitTransaction(); });
}
bool CWorkArea::Rollback()
{
    return extGetIDataSource()->Rollback();
}

void CWorkArea::RefreshPeriod()
{
    // What is read again is the protected period, not the work period kept in m_period.
    extGetIDataSource()->LoadProtectedPeriod();
}

QString CWorkArea::GetFileName()
{
    return QFileInfo(GetPathName()).fileName();
}

void CWorkArea::OpenDatabase(const QString& fileName, const COleVariant& flagsArg)
{
    CMainApp* app = extGetMainApp();
    if (!app)
        return;
    const DWORD flags = iCheckOptionalDWord(flagsArg, 0);
    // Flag 0x2 lets the user browse for the database and ignores the file name; flag 0x1 asks to
    // keep the layout. Flags of 3 do both.
    if (flags & 0x2) {
        // The command is sent, not posted, so the close has run, or has been refused, by the time
        // m_bOpen is tested below.
        if (CMainFrame* frame = extGetMainFrame())
            frame->SendMessage(WM_COMMAND, ID_CLOSE_DATABASE);
        if (m_bOpen)
            return;
        // Set only after the close went through, so a refused close leaves the flag unchanged for
        // the book that stays open.
        m_bKeepLayout = (flags & 0x1) != 0;
        app->BrowseAndOpenDatabase();
        return;
    }
    QString path;
    // The name is resolved before anything is closed, so a database that cannot be found leaves
    // the open book in place.
    if (!CRedirect().GetFullName(fileName, path, true))
        return;
    if (CMainFrame* frame = extGetMainFrame())
        frame->SendMessage(WM_COMMAND, ID_CLOSE_DATABASE);
    if (m_bOpen)
        return; // the user kept the open book
    m_bKeepLayout = (flags & 0x1) != 0;
    app->OpenDocumentFile(path);
}

namespace workareaauto {

// While a program that runs for automation alone, without a window, opens a book: nobody is
// there to answer a logon dialog or a message box. The logon is not asked (the client gives its
// credentials), a message takes its default button, and what was said is kept for the client.
class CWindowlessOpen {
public:
    // Both hooks are replaced for as long as this object lives, and the earlier ones are kept for
    // the destructor to put back.
    CWindowlessOpen()
    {
        CDbHooks& hooks = extGetDbHooks();
        m_logon = hooks.logon;
        // Refusing the logon makes the open fail instead of waiting for input. That it was asked
        // for is remembered, so Reason can fall back on the bad-logon text.
        hooks.logon = [this](QString&, QString&) {
            m_logonAsked = true;
            return false;
        };
        m_previous = AfxSetMessageBoxHook([this](const QString& text, UINT type, UINT) {
            m_texts << text;
            return defaultButton(type);
        });
    }
    ~CWindowlessOpen()
    {
        // Because this happens in the destructor, the program's own hooks also return when the
        // open ends in an exception.
        extGetDbHooks().logon = m_logon;
        AfxSetMessageBoxHook(m_previous);
    }
    // The installed hooks hold this object's address, so a copy would restore the hooks a second
    // time while they still pointed at the first object.
    CWindowlessOpen(const CWindowlessOpen&) = delete;
    CWindowlessOpen& operator=(const CWindowlessOpen&) = delete;

    // Why the book did not open, for the client.
    QString Reason() const
    {
        // Messages the user would have seen come first, one to a line. Then comes the error kept
        // by the failed open, and last the bad-logon text if a logon was wanted. An empty result
        // means that nothing is known.
        if (!m_texts.isEmpty())
            return m_texts.join(QLatin1Char('\n'));
        const QString kept = extGetDbOpenError().Text;
        if (!kept.isEmpty())
            return kept;
        return m_logonAsked ? DbLoadString(IDS_DB_BAD_LOGON) : QString();
    }

private:
    static int defaultButton(UINT type)
    {
        // The row is the button set of the message box and the column the default button. Sets
        // with fewer than three buttons repeat their last one, so each column holds a valid
        // answer.
        static const int buttons[][3] = {
            {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
            {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
        };
        const UINT set = type & MB_TYPEMASK;
        // For a Yes/No box whose second button is the default, the set is 4 and the column 1,
        // which answers IDNO. With no default stated the column is 0, the first button.
        const UINT which = (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : 0;
        // The bound check covers button sets numbered beyond the table, such as
        // MB_CANCELTRYCONTINUE (6), which are answered with IDOK.
        return set < std::size(buttons) ? buttons[set][which] : IDOK;
    }

    std::function<bool(QString&, QString&)> m_logon;
    MessageBoxHook m_previous;
    QStringList m_texts;
    bool m_logonAsked = false;
};

} // namespace workareaauto

bool CWorkArea::OpenDatabase2(const QString& fileName, const COleVariant& connArg, const COleVariant& flagsArg)
{
    CMainApp* app = extGetMainApp();
    if (!app)
        return false;
    const QString connection = iCheckOptionalString(connArg, QString());
    const DWORD flags = iCheckOptionalDWord(flagsArg, 0);
    QString user, password;
    // The connection string is a list of key=value pairs. Each piece is cut at its first equals
    // sign, so "pwd=a=b" gives "a=b", but a semicolon ends the value. Spaces around keys and
    // values are dropped, keys match in any case, a repeated key takes the last value, and keys
    // other than uid and pwd are ignored.
    for (const QString& piece : connection.split(QLatin1Char(';'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? piece : piece.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : piece.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("uid"), Qt::CaseInsensitive) == 0)
            user = value;
        else if (key.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0)
            password = value;
    }
    std::optional<workareaauto::CWindowlessOpen> windowless;
    const CMainFrame* frame = extGetMainFrame();
    // Running embedded is not enough: if the main window is visible a user can answer, and the
    // normal dialogs stay in use.
    if (app->IsEmbedded() && !(frame && frame->widget() && frame->widget()->isVisible()))
        windowless.emplace();
    QString path;
    // The look-up comes after the hooks are in place, so a message it shows is also kept for the
    // client.
    const bool found = CRedirect().GetFullName(fileName, path, true);
    bool opened = false;
    if (found) {
        // Flag 0x1 has another meaning here than in OpenDatabase: it leaves m_bShowOnOpen as it
        // stands, and without it the member is cleared before the open.
        if (!(flags & 0x1))
            m_bShowOnOpen = false;
        CIDataSource* ds = extGetIDataSource();
        // A user name or a password alone is enough to count as given credentials; the other is
        // then passed on empty.
        const bool given = !user.isEmpty() || !password.isEmpty();
        if (given) {
            // The credentials must be in the data source before OpenDocumentFile, because
            // connecting is part of opening the document.
            ds->CredentialsGiven = true;
            ds->LogonUser = user;
            ds->LogonPassword = password;
        }
        // Without a window nobody can answer whether the open book may close: the client asked
        // for another book, so it closes without the question (a refused close would leave the
        // first book open behind an answer of success).
        CAppData* state = extGetAppData();
        // Only this one bit is remembered. Restoring the whole word afterwards would undo any
        // other option changed during the open. If the bit was set before, quiet is 0x10 and it
        // stays set; if not, it is cleared again.
        const DWORD quiet = state->m_dwOptions & workareaauto::kOptNoClosePrompt;
        if (windowless)
            state->m_dwOptions |= workareaauto::kOptNoClosePrompt;
        opened = app->OpenDocumentFile(path) != nullptr;
        state->m_dwOptions = (state->m_dwOptions & ~workareaauto::kOptNoClosePrompt) | quiet;
        // The logon serves this one open: nothing of it stays in memory for a later one.
        if (given) {
            ds->CredentialsGiven = false;
            ds->LogonUser.clear();
            ds->LogonPassword.clear();
        }
        // A returned document is not proof of success: m_bOpen is set once an open has fully
        // succeeded, and the data source must be connected as well.
        opened = opened && m_bOpen && ds->IsOpen();
    }
    // When a window is visible the user has already seen any message, so the client gets a plain
    // false.
    if (!opened && windowless) {
        // The client hears why, instead of a box that nobody would close.
        const QString reason = windowless->Reason();
        // The reason was copied out first, since this destroys the object that collected it. It
        // also puts the normal hooks back before the exception leaves.
        windowless.reset();
        if (!reason.isEmpty())
            throw COleDispatchException(WORD(AUTO_E_GENERAL), reason);
    }
    return opened;
}

void CWorkArea::CloseDatabaseMember()
{
    UpdateAllViews(nullptr, HINT_LAYOUT_CHANGING);
    CWaitCursor wait;
    CAppData* state = extGetAppData();
    const DWORD saved = state->m_dwOptions & workareaauto::kOptNoClosePrompt;
    // The script asked for the close, so the user is not questioned. The bit has to be on before
    // the command is sent.
    state->m_dwOptions |= workareaauto::kOptNoClosePrompt;
    // Sending makes the close run while the bit is still set; a posted command would arrive after
    // it was restored and the question would appear. Without a main frame the application closes
    // the database itself.
    if (CMainFrame* frame = extGetMainFrame())
        frame->SendMessage(WM_COMMAND, ID_CLOSE_DATABASE);
    else if (CMainApp* app = extGetMainApp())
        app->CloseDatabase();
    state->m_dwOptions = (state->m_dwOptions & ~workareaauto::kOptNoClosePrompt) | saved;
}

void CWorkArea::ShowInterface(const COleVariant&)
{
    CMainFrame* frame = extGetMainFrame();
    if (!frame)
        return;
    // With a database open the frame's own command brings up the work layout; without one the
    // views are told of the change and the empty layout is shown.
    if (IsDatabaseOpen()) {
        frame->SendMessage(WM_COMMAND, ID_SHOW_WORK_LAYOUT);
        return;
    }
    UpdateAllViews(nullptr, HINT_LAYOUT_CHANGING);
    frame->SwitchLayout(CMainFrame::LayoutEmpty);
    frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
}

bool CWorkArea::SetTimerMember(LONG elapsed)
{
    CMainFrame* frame = extGetMainFrame();
    // Negative values are refused before the cast, which would turn them into huge unsigned ones.
    // Zero is passed on to the frame.
    if (!frame || elapsed < 0)
        return false;
    // The script's unit is a hundred of the frame's: 5 is passed on as 500.
    return frame->SetScriptTimer(UINT(elapsed) * 100);
}

// ---- accounts and currencies ------------------------------------------------------------------

QString CWorkArea::GetAccCode(LONG id)
{
    workareaauto::requireId(id);
    CNode* node = CElementRegistry::GetAccountNode(id);
    // An id with no element gives an empty code; only id 0 is an error.
    return node && !node->IsMissing() ? NodeCode(node) : QString();
}

LONG CWorkArea::GetAccID(const QString& code, const COleVariant& plan)
{
    const long chart = iCheckOptionalLong(plan, 0);
    // A plan of 0 counts as left out, so either way the code is looked up in the default plan.
    return AccountIdByCode(code, chart ? chart : extGetIDataSource()->SysParams.DefaultPlan);
}

LONG CWorkArea::GetAccIdOld(const QString& code, const COleVariant& plan)
{
    // The ordinary look-up goes first. If it finds nothing, the code is tried again with plan 0
    // itself, which GetAccID would have replaced with the default plan.
    const long id = GetAccID(code, plan);
    return id ? id : AccountIdByCode(code, 0);
}

COleCurrency CWorkArea::GetCurRate(LONG curId, const COleVariant& rateArg, const COleVariant& dateArg)
{
    LONG rateKind = 0;
    // When the script names no rate, the first one the query delivers is used.
    if (!extCheckOptionalLong(rateArg, rateKind)) {
        struct First : DBC_RATENAME_QUERY {
            long id = 0;
            void OnRow(RATES_NAME_INFO& row) override
            {
                // The rows after the first are still delivered, but they no longer change the id.
                // With no rate names at all it stays 0.
                if (!id)
                    id = row.ID;
            }
        } first;
        first.QueryAll();
        rateKind = first.id;
    }
    // Without a date the rate is the one for the present moment.
    COleDateTime date = COleDateTime::GetCurrentTime();
    if (!extIsMissingArgument(dateArg)) {
        // The conversion works in place, so it is done on a copy and the caller's value keeps its
        // type. Anything OLE can turn into a date is accepted, text included; the rest is a bad
        // argument.
        COleVariant v(dateArg);
        if (FAILED(VariantChangeType(&v, &v, 0, VT_DATE)))
            ThrowAutomationError(AUTO_E_BADARG);
        date = COleDateTime(v.date);
    }
    return CURRENCY_INFO::DB_GetRate(curId, rateKind, date);
}

void CWorkArea::SetCurRate(LONG curId, LONG rateId, COleDateTime date, COleCurrency value)
{
    // The member has no result, so a refusal is seen by the user as a message while the script
    // runs on.
    if (!workareaauto::writable())
        return;
    // Rates are kept in the currencies dialog, which the database's currencies right opens.
    if (!extAclIsItemFlagSimple(etDatabase, 2, ACL_COMMON_FLAGS(0x1))) {
        AccessShowMessage(IDS_ACCESS_DENIED);
        return;
    }
    CURRENCY_INFO::DB_SetRate(curId, rateId, date, value);
}

// ---- elements -----------------------------------------------------------------------------------

bool CWorkArea::MoveTo(SHORT kind, LONG id, LONG to)
{
    const long type = workareaauto::elementType(kind);
    workareaauto::requireId(id);
    // The target needs right 0x2 and the moved element right 0x40. A target of 0 is the top of the
    // tree and is judged by the kind's root right.
    if (!workareaauto::writable() || !workareaauto::elementRight(type, to, 0x2)
        || !workareaauto::elementRight(type, id, 0x40))
        return false;
    // The target's element decides first, as on a drop in the tree.
    if (to) {
        // The question goes to the target, with the moved element as its argument. The top level
        // has no node to ask, so a move there skips this step.
        CNode* targetNode = CElementRegistry::GetNode(to, type);
        if (!targetNode || targetNode->IsMissing() || !targetNode->CanMoveTo(CElementRegistry::GetNode(id, type)))
            return false;
    }
    // For a move to the top the target path is left empty. A path that cannot be collected stops
    // the move before the database is changed.
    CTreePath source, target;
    if (!iDBCollectPath(id, ElementType(type), source) || (to && !iDBCollectPath(to, ElementType(type), target)))
        return false;
    if (!iDBDoDragDropMove(ElementType(type), source, target, false))
        return false;
    CElementRegistry::ReleaseNode(type, id); // its place and rights are read again
    // The event comes after the cached node is dropped, so a handler that asks for the element
    // gets its new place.
    FireOnDragDrop(type, id, to);
    return true;
}

bool CWorkArea::RemoveElem(SHORT kind, LONG id)
{
    const long type = workareaauto::elementType(kind);
    workareaauto::requireId(id);
    if (!workareaauto::writable() || !workareaauto::elementRight(type, id, 0x8))
        return false;
    // This stands before the script's veto, so FireCanDelete is not raised for a deletion that is
    // refused anyway.
    if (type == etAgent && id == extGetAppData()->m_nMyCompanyID) {
        // The tree refuses it too: the program would go on naming a company that is gone.
        AfxMessageBox(IDS_OWN_COMPANY, MB_OK | MB_ICONERROR);
        return false;
    }
    CNode* node = CElementRegistry::GetNode(id, type);
    // The script is asked last, after the element itself has agreed, so its handler hears only of
    // deletions that are about to be tried.
    if (!node || node->IsMissing() || !node->CanDelete() || !FireCanDelete(type, id))
        return false;
    if (!node->Delete())
        return false;
    // The node is released once the database has let the element go and before the event, so the
    // handler does not meet the deleted element in the registry.
    CElementRegistry::ReleaseNode(type, id);
    FireAfterDelete(type, id);
    return true;
}

void CWorkArea::SetMyCompany(LONG id)
{
    workareaauto::requireId(id);
    CNode* node = CElementRegistry::GetAgentNode(id);
    // The argument is judged before the read-only check: a wrong id raises an error even in a book
    // that cannot be written.
    if (!node || node->IsMissing() || node->m_type != workareaauto::kOwnCompanyType)
        ThrowAutomationError(AUTO_E_BADARG);
    // The choice is stored in the database first. If that fails, the program goes on with the
    // former company, so the two do not drift apart.
    if (!workareaauto::writable() || !extGetIDataSource()->SysParams.SetMyCompany(id))
        return;
    extGetAppData()->SetMyCompanyID(id);
    if (CMainFrame* frame = extGetMainFrame()) {
        // The refresh is posted and runs after this call has returned to the message loop, while
        // the link to the company is updated at once.
        frame->PostMessage(WM_COMMAND, ID_REFRESH);
        frame->UpdateCompanyLink();
        if (frame->widget())
            frame->widget()->update();
    }
}

// ---- rights ---------------------------------------------------------------------------------------

bool CWorkArea::IsUsrRightSet(SHORT right)
{
    // Rights are counted from 1 and become bits of one 32-bit word: right 1 tests 0x1, right 3
    // tests 0x4 and right 32 tests 0x80000000. The range check also keeps the shift below the
    // width of the word.
    if (right < 1 || right > 32)
        ThrowAutomationError(AUTO_E_BADARG);
    return extIsRightEnabled(urRightsWord, 1ul << (right - 1), false);
}

bool CWorkArea::IsCmnRightEnabled(SHORT kind, LONG right)
{
    // These kinds have a numbering of their own and must not go through elementType: 0 asks for
    // the folder root and 6 for the template root.
    switch (kind) {
    case 0:
    case 6: {
        CAclCheckRights root;
        root.Type = kind == 0 ? etFolder : etTemplate;
        root.ID = 0;
        return root.IsEnabled(ACL_COMMON_FLAGS(right), false);
    }
    case 1:
    case 2:
    case 3:
    // Kinds 1 to 4 are used directly as item numbers of the database's access list. Kind 2 is the
    // item SetCurRate checks before it stores a rate.
    case 4: return extAclIsItemFlagSimple(etDatabase, kind, ACL_COMMON_FLAGS(right));
    default: ThrowAutomationError(AUTO_E_BADARG);
    }
}

// ---- documents --------------------------------------------------------------------------------

bool CWorkArea::MoveDocTo(LONG id, LONG folder)
{
    workareaauto::requireId(id);
    workareaauto::requireId(folder);
    // Right 0x2 is needed twice: on the folder the document lies in now and on the one it is going
    // to.
    if (!workareaauto::writable() || !workareaauto::documentRight(id, 0x2)
        || !workareaauto::elementRight(etFolder, folder, 0x2))
        return false;
    return DB_Operation_Move({id}, folder);
}

bool CWorkArea::RemoveOperation(LONG id, const COleVariant& flagsArg)
{
    workareaauto::requireId(id);
    // Only the lowest bit counts: with it the document is removed from the trash for good, and
    // without it, or with no flags, it is moved to the trash.
    const bool forGood = iCheckOptionalDWord(flagsArg, 0) & 0x1;
    if (!workareaauto::writable())
        return false;
    // Removing for good needs administrator mode or right 0x8 on the folder root, and the mode is
    // tested first, so an administrator sees no denial message. Moving to the trash needs 0x8 on
    // the document's own folder.
    if (forGood ? !extIsAdminMode() && !workareaauto::elementRight(etFolder, 0, 0x8)
                : !workareaauto::documentRight(id, 0x8))
        return false;
    if (!(forGood ? DB_Operation_RemoveFromTrash(id) : DB_Operation_ToTrash(id)))
        return false;
    // The windows are told only after the database has made the change: one notice for the trash,
    // and one with the id of the document that went.
    extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_TRASH, 0);
    extGetAppData()->BroadcastMessage(WM_ZEM_DOCSCHANGED, DOCS_DELETED, id);
    return true;
}

bool CWorkArea::RestoreOperation(LONG id)
{
    workareaauto::requireId(id);
    // Taking a document back out of the trash needs the same folder right, 0x8, as putting it
    // there.
    if (!workareaauto::writable() || !workareaauto::documentRight(id, 0x8))
        return false;
    if (!DB_Operation_FromTrash(id))
        return false;
    extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_TRASH, 0);
    return true;
}

bool CWorkArea::SetDocXStatus(LONG id, const QString& status)
{
    workareaauto::requireId(id);
    if (!workareaauto::writable() || !workareaauto::documentRight(id, 0x2))
        return false;
    // The status is stored at exactly three characters: "A" becomes "A" with two spaces, "ABCD" is
    // cut to "ABC", and an empty text becomes three spaces.
    const QString padded = (status + QStringLiteral("   ")).left(3);
    if (!SHORT_OPERATION_INFO::DB_SetXStatus(id, padded))
        return false;
    // A document the program already holds is given the same padded text, after the database
    // accepted it, so memory and storage agree.
    if (const auto& cached = extAreaHook(&COperationFactories::documentXStatus))
        cached(id, padded);
    return true;
}

// ---- user parameters and script calls -----------------------------------------------------------

COleVariant CWorkArea::GetUserParam(const QString& name)
{
    if (name.isEmpty())
        ThrowAutomationError(AUTO_E_BADARG);
    return DB_GetUserParam(name);
}

void CWorkArea::SetUserParam(const QString& name, const COleVariant& valueArg)
{
    if (name.isEmpty())
        ThrowAutomationError(AUTO_E_BADARG);
    COleVariant value;
    // A script may pass a variable by reference; the copy holds the plain value, so the type test
    // below sees the real type. Attach then makes the COleVariant its owner, which also frees it
    // if the test throws.
    VARIANT plain = workareaauto::copyOf(valueArg);
    value.Attach(plain);
    // Only these types can be stored. Others, among them VT_EMPTY, VT_BOOL and VT_R8, are refused
    // as bad arguments and not converted.
    switch (value.vt) {
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR: break;
    default: ThrowAutomationError(AUTO_E_BADARG);
    }
    DB_SetUserParam(name, value);
}

COleVariant CWorkArea::Invoke(const QString& name, const COleVariant& a1, const COleVariant& a2, const COleVariant& a3,
                              const COleVariant& a4, const COleVariant& a5, const COleVariant& a6,
                              const COleVariant& a7, const COleVariant& a8)
{
    std::vector<VARIANT> args;
    // The list ends at the first argument left out, so a call with Arg1 and Arg3 but no Arg2
    // passes Arg1 alone.
    for (const COleVariant* a : {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8}) {
        if (extIsMissingArgument(*a))
            break;
        args.push_back(*a); // borrowed: the caller's values outlive the call
    }
    std::reverse(args.begin(), args.end()); // automation order: the last first
    // This code stands when no script engine is running. A failed call replaces it with the low 16
    // bits of its result, so 0x80020006 gives 6.
    WORD code = 16389;
    COleVariant result;
    if (HasEngine()) {
        const HRESULT hr = CallScript(name, args.data(), int(args.size()), &result);
        if (SUCCEEDED(hr))
            return result;
        code = WORD(hr & 0xFFFF);
    }
    // The code doubles as the number of a string resource. When there is none the general text is
    // used, but the exception still carries the original code.
    QString text = CResources::LoadString(code);
    if (text.isEmpty())
        text = CResources::LoadString(AUTO_E_GENERAL);
    throw COleDispatchException(code, text);
}

void CWorkArea::DeferExec(const QString& command, const COleVariant& param)
{
    // The call runs once the script that asked has returned to the message loop.
    auto value = std::make_shared<COleVariant>(param);
    // The command and the value are held as copies because the caller's arguments are gone by the
    // time the timer fires.
    QTimer::singleShot(0, [command, value] {
        // The work area is looked up again instead of being captured: it or its script engine may
        // have gone in the meantime, and then the call is dropped quietly.
        CWorkArea* area = extGetWorkArea();
        if (!area || !area->HasEngine())
            return;
        // This is a shallow copy for passing by pointer; the shared value still owns the contents
        // and outlives the call. Nobody is waiting for an answer, so neither the result nor a
        // failure is passed on.
        VARIANT arg = *value;
        area->CallScript(command, extIsMissingArgument(arg) ? nullptr : &arg, extIsMissingArgument(arg) ? 0 : 1, nullptr);
    });
}

// ---- objects of the program areas above the shell ----------------------------------------------

IDispatch* CWorkArea::RepElem(LONG id)
{
    // Id 0 is refused here, before the loader of report elements is called.
    workareaauto::requireId(id);
    return LoadRepElem(id);
}

IDispatch* CWorkArea::ElementFinder(SHORT kind, const COleVariant& extra)
{
    // A kind outside 1-7 raises the error before a finder is made, and an omitted extra argument
    // is passed as 0.
    return CreateElementFinderDisp(workareaauto::elementType(kind), iCheckOptionalLong(extra, 0));
}
