/*
 * Keeps one cached object per element kind and id, and gives scripts its fields, parameters, facts
 * and children. A request goes through CElementRegistry to the CHash of its kind, which creates
 * the node when needed and has it load its card; LoadWith records the outcome in m_flags, where
 * Loaded stops further reads and NotFound makes GetDisp answer null. Script setters load first and
 * then set Modified, and after a save a detached object hands its data to the cached one. The
 * caches live in the open book's state and own one reference per node, so node pointers from the
 * registry are borrowed.
 */
#include "program/shell/node.h"

#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/resources.h"
#include "data/reference/misc.h"
#include "data/session/bookcaches.h"
#include "base/foundation/datetext.h"
#include "base/foundation/optionalargs.h"
#include "platform/core/contexthook.h"
#include "platform/core/datetime.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/mainapp.h"
#include "program/shell/ids.h"
#include "program/shell/elementkinds.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/shell/repelems.h"

#include <array>

namespace {

// {885C6E52-3774-11D2-95C2-0080480180F7}
constexpr GUID IID_INode{0x885c6e52, 0x3774, 0x11d2, {0x95, 0xc2, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// One CHash per cached kind, indexed by CacheIndex. Destroying the array releases the nodes too,
// since each CHash empties itself in its destructor.
std::array<CHash, CElementRegistry::kCaches>& caches()
{
    // The elements belong to the open book: they go whenever it closes.
    return extBookState<std::array<CHash, CElementRegistry::kCaches>>();
}

// One row ties a view command to its element type and keyword. The lookups scan from the top and
// take the first match, so a command or type should stand in one row only.
struct ViewCommand {
    UINT command;
    long type;
    const char* keyword;
};

constexpr ViewCommand kViewCommands[] = {
    {ID_VIEW_UNTEMPLATED, etUntemplated, "untemplate"},
    {ID_VIEW_TRASH, etTrash, "trash"},
    {ID_VIEW_INCOMPLETE, etIncomplete, "uncomplete"},
    {ID_VIEW_ALL_DOCUMENTS, etAllDocuments, "alldocs"},
    {ID_VIEW_FOLDERS, etFolder, "folder"},
    {ID_VIEW_ACCOUNTS, etAccount, "account"},
    {ID_VIEW_AGENTS, etAgent, "agent"},
    {ID_VIEW_ENTITIES, etEntity, "entity"},
    {ID_VIEW_MISC, etMisc, "misc"},
    {ID_VIEW_BINDERS, etBinder, "binder"},
    {ID_VIEW_TEMPLATES, etTemplate, "template"},
    {ID_VIEW_FAVORITES, etFavorites, "favorites"},
};

} // namespace

// ---- CNode ----------------------------------------------------------------------------------

CNode::CNode()
{
    // MFC hands out a dispatch interface only for objects that have enabled automation.
    EnableAutomation();
}

CNode::~CNode()
{
    // After OnFinalRelease both pointers are already null and these calls do nothing; they matter
    // for a node destroyed some other way. Inside a destructor the virtual ReleaseFacts reaches
    // CNode's own version, not an override.
    ReleaseParams();
    ReleaseFacts();
}

CNode::ChildrenMaker& CNode::ChildrenHook()
{
    return zemHook<CNode, ChildrenMaker>();
}

IDispatch* CNode::GetChildren(long flags)
{
    const ChildrenMaker& make = ChildrenHook();
    return make ? make(GetElementType(), m_id, flags) : nullptr;
}

void CNode::OnFinalRelease()
{
    // Clear must run first: the object is still whole here, so the kind's override is reached,
    // while the base call deletes the object.
    Clear();
    CCmdTarget::OnFinalRelease();
}

// Zeroing the flags forgets Loaded as well as Modified, so unsaved changes are lost. With the id
// at 0, Load does nothing until an id is set again.
void CNode::Clear()
{
    m_id = m_parentId = m_type = 0;
    m_name.clear(), m_tag.clear(), m_label.clear(), m_memo.clear(), m_sysCode.clear();
    m_flags = 0;
    ReleaseParams();
    ReleaseFacts();
}

static void releaseValues(CCmdTarget*& kept)
{
    // The member is emptied before the release, so code that runs during the release finds null
    // and cannot release the same object twice.
    if (CCmdTarget* values = std::exchange(kept, nullptr)) {
        if (const auto& release = extAreaHook(&CItemFactories::releaseValues))
            release(values);
        else
            values->ExternalRelease();
    }
}

void CNode::ReleaseParams()
{
    releaseValues(m_params);
}

void CNode::ReleaseFacts()
{
    releaseValues(m_facts);
}

// The parameters object is made on first use and kept until Clear. The node keeps its own
// reference, and GetIDispatch(true) adds another for the caller.
IDispatch* CNode::ParamsProp()
{
    const auto& make = extAreaHook(&CItemFactories::elementParams);
    if (!make)
        ThrowUnavailable(QStringLiteral("Params"));
    if (!m_params)
        m_params = make(this, GetElementType(), m_id, ValuesSubKind());
    return m_params ? m_params->GetIDispatch(true) : nullptr;
}

// Only one day's facts are kept. Asking for 5 March and then 6 March releases the first object and
// makes a second; asking for 6 March again returns the kept one. A caller still holding the
// earlier interface has a reference of its own.
IDispatch* CNode::FactsProp(const COleVariant& date)
{
    const CItemFactories* items = extFindArea<CItemFactories>();
    if (!items || !items->elementFacts)
        ThrowUnavailable(QStringLiteral("Facts"));
    COleDateTime day;
    if (!extCheckOptionalDate(date, day)) {
        day = COleDateTime::GetCurrentTime();
        // Without trimming, two calls on the same day would carry different times and the kept
        // facts might not match.
        extTrimTime(day);
    }
    if (!m_facts || !items->factsOf(m_facts, day)) {
        ReleaseFacts();
        m_facts = items->elementFacts(this, GetElementType(), m_id, ValuesSubKind(), day);
    }
    return m_facts ? m_facts->GetIDispatch(true) : nullptr;
}

IDispatch* CNode::ApplicationProp()
{
    CMainApp* app = extGetMainApp();
    return app ? app->GetIDispatch(true) : nullptr;
}

void CNode::Reload()
{
    // Clear zeroes the id, and Load does nothing for id 0, so the id is saved and put back between
    // the two. Unsaved changes are discarded.
    const long id = m_id;
    Clear();
    m_flags &= ~DWORD(Loaded);
    m_id = id;
    Load();
}

QString CNode::ExpandNamePattern(const QString& pattern) const
{
    QString text = pattern;
    // The id is printed as unsigned, so a negative one appears as a large positive number.
    text.replace(QStringLiteral("%id"), QString::number(qulonglong(ulong(m_id))));
    text.replace(QStringLiteral("%name"), m_name);
    text.replace(QStringLiteral("%tag"), m_tag);
    return text;
}

void CNode::BroadcastChanged() const
{
    // Listeners receive only the kind and the id and have to look the object up themselves.
    if (CAppData* data = extGetAppData())
        data->BroadcastMessage(WM_ZEM_ELEMCHANGED, WPARAM(GetElementType()), LPARAM(m_id));
}

void CNode::NotifyChanged() const
{
    BroadcastChanged();
    if (CWorkArea* area = extGetWorkArea())
        area->FireOnChanged(GetElementType(), m_id);
}

// If the saved object is the cached one, or nothing is cached under its id, only the Modified mark
// goes and nobody is notified.
void CNode::AfterScriptSave()
{
    m_flags &= ~DWORD(Modified);
    CNode* cached = CElementRegistry::FindNode(GetElementType(), m_id);
    if (!cached || cached == this)
        return;
    cached->AssignFrom(*this);
    cached->m_flags &= ~DWORD(Modified);
    cached->UpdateLabel();
    NotifyChanged();
}

// m_params and m_facts are left out on purpose: each stands for a reference owned by one object,
// and a copied pointer would be released twice. The flags come along, so the target also takes
// over Loaded and NotFound.
void CNode::AssignFrom(const CNode& n)
{
    m_id = n.m_id, m_parentId = n.m_parentId, m_name = n.m_name, m_tag = n.m_tag, m_type = n.m_type;
    m_memo = n.m_memo, m_label = n.m_label, m_flags = n.m_flags, m_sysCode = n.m_sysCode;
}

bool CNode::ShowProperties()
{
    const auto sheet = AreaElementProperties(GetElementType());
    return sheet && m_id && sheet(m_id);
}

// The work area's script is asked first, and its refusal ends the call with false before any sheet
// opens. Without a work area the sheet opens directly.
bool CNode::ShowProps()
{
    if (CWorkArea* area = extGetWorkArea(); area && !area->FireOnProperties(GetElementType(), m_id))
        return false;
    return ShowProperties();
}

// The base version changes the name in memory only; it neither marks the card modified nor updates
// the label.
bool CNode::Rename(const QString& text)
{
    m_name = text;
    return true;
}

// Runs the kind's loader at most once with success. A missing row sets NotFound but not Loaded, so
// a later call reads again, and a row that has appeared since clears the mark: flags 8 become (8 |
// 4) & ~8 = 4.
void CNode::LoadWith(const std::function<int()>& load)
{
    if (m_id == 0 || (m_flags & Loaded))
        return;
    switch (load()) {
    case LoadResultLoaded:
        m_flags = (m_flags | Loaded) & ~DWORD(NotFound);
        UpdateLabel();
        break;
    case LoadResultNoRow: m_flags |= NotFound; break;
    default: // a database error, already reported: the next request tries again
        break;
    }
}

void CNode::setText(QString& field, const QString& v)
{
    // The card must be read before the assignment, because a later first load would overwrite the
    // new text with the stored one. Equal text leaves Modified alone, so a save then has nothing
    // to write.
    Load();
    if (field != v) {
        field = v;
        m_flags |= Modified;
    }
}

void CNode::SetName(const QString& v)
{
    setText(m_name, v);
}
void CNode::SetTag(const QString& v)
{
    setText(m_tag, v);
}
void CNode::SetMemo(const QString& v)
{
    setText(m_memo, v);
}

QString CNode::GetMemo()
{
    Load();
    return m_memo;
}

void CNode::SetTypeProp(SHORT v)
{
    Load();
    if (m_type != v) {
        m_type = v;
        m_flags |= Modified;
    }
}

// Lets a script overrule the mark: true makes the next save write an unchanged card, false makes
// it succeed without writing.
void CNode::SetModified(bool v)
{
    m_flags = v ? (m_flags | Modified) : (m_flags & ~DWORD(Modified));
}

QString CNode::GetGUIDText()
{
    Load();
    return GuidToString(m_guid);
}

IDispatch* CNode::Children(const COleVariant& flags)
{
    long f = 0;
    // An optional argument left out arrives as VT_ERROR; it and an empty value both mean flags 0.
    // Other types are converted on a copy, so the text "3" becomes 3.
    if (flags.vt != VT_ERROR && flags.vt != VT_EMPTY) {
        COleVariant v(flags);
        v.ChangeType(VT_I4);
        f = v.lVal;
    }
    return GetChildren(f);
}

IDispatch* CNode::GetRepElems()
{
    return CreateRepElems(GetElementType(), m_id);
}

IDispatch* CNode::GetRepElemsRoot()
{
    return CreateRepElems(GetElementType(), 0);
}

bool CNode::IsRightEnabled(LONG right)
{
    // The check relies on the Type and ID that getNode writes into m_rights whenever the registry
    // hands the node out.
    return m_rights.IsEnabled(ACL_COMMON_FLAGS(right), false);
}

// The common part of the script interface, which a kind's own map takes as its base, as
// CMisc::miscMap does. Ids 1 to 15 are therefore taken for every map built on it.
const DispatchMap& CNode::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("INode"), IID_INode);
        DispatchMapBuilder<CNode>(m)
            .readOnly(u"ID", 1, &CNode::GetID)
            .property(u"Name", 2, &CNode::GetName, &CNode::SetName)
            .property(u"Tag", 3, &CNode::GetTag, &CNode::SetTag)
            .property(u"Memo", 4, &CNode::GetMemo, &CNode::SetMemo)
            .readOnly(u"HasChildren", 5, &CNode::GetHasChildren)
            .property(u"Type", 6, &CNode::GetTypeProp, &CNode::SetTypeProp)
            .readOnly(u"Parent", 7, &CNode::GetParentProp)
            .property(u"Modified", 8, &CNode::GetModified, &CNode::SetModified)
            .readOnly(u"GUID", 9, &CNode::GetGUIDText)
            .method(u"ShowProps", 10, &CNode::ShowProps)
            .readOnly(u"Children", 11, &CNode::Children, {u"Flags"})
            .optional(1)
            .readOnly(u"IsRightEnabled", 12, &CNode::IsRightEnabled, {u"Right"})
            .readOnly(u"RepElems", 13, &CNode::GetRepElems)
            .readOnly(u"SysCode", 14, &CNode::GetSysCode)
            .readOnly(u"RepElemsRoot", 15, &CNode::GetRepElemsRoot);
        return m;
    }();
    return map;
}

// ---- CHash ----------------------------------------------------------------------------------

CNode* CHash::Lookup(long id) const
{
    const auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : it->second;
}

CNode* CHash::LookupOrCreate(long id, const Factory& make, bool load)
{
    if (CNode* node = Lookup(id)) {
        // A node cached earlier by GetNodeNoLoad gets its card here; for one already loaded,
        // LoadWith returns at once.
        if (load)
            node->Load();
        return node;
    }
    CNode* node = make(); // its one reference belongs to the cache
    // The id has to be set before Load, which does nothing for id 0.
    node->m_id = id;
    if (load)
        node->Load();
    // The node enters the map only after its load, so a lookup made during that load does not find
    // it. A node whose row is missing is cached as well, marked NotFound.
    m_map.emplace(id, node);
    return node;
}

void CHash::Release(long id)
{
    const auto it = m_map.find(id);
    if (it == m_map.end())
        return;
    CNode* node = it->second;
    // The entry goes before the reference does, so code run by the final release cannot find a
    // dying node. If a script still holds a reference the object lives on detached, and the next
    // request for the id creates a new one.
    m_map.erase(it);
    node->ExternalRelease();
}

void CHash::RemoveAll()
{
    // Released one by one, so that an object whose release looks at the cache finds it whole.
    while (!m_map.empty())
        Release(m_map.begin()->first);
}

// ---- CElementRegistry -----------------------------------------------------------------------

int CElementRegistry::CacheIndex(long kind)
{
    if (kind >= etFolder && kind <= etTemplate)
        return int(kind);
    return kind == etFavorites ? 7 : -1;
}

// The kind must be one that has a cache; FindNode and ReleaseNode check CacheIndex before they
// come here.
CHash& CElementRegistry::Cache(long kind)
{
    const int index = CacheIndex(kind);
    Q_ASSERT(index >= 0);
    return caches()[size_t(std::max(index, 0))];
}

// The common path of the loading and non-loading requests. The rights and OnRegistryGet are
// handled on every request, not only when the node is created. The caller gets the cache's pointer
// without a reference of its own.
static CNode* getNode(long kind, long id, bool load)
{
    CNode* node = CElementRegistry::Cache(kind).LookupOrCreate(
        id, [kind] { return CreateElementNode(kind); }, load);
    node->m_rights.Type = ElementType(kind);
    node->m_rights.ID = id;
    node->OnRegistryGet();
    return node;
}

// The id comes first here, while GetNodeNoLoad, FindNode and GetDisp take the kind first. Both are
// long, so the compiler does not notice swapped arguments.
CNode* CElementRegistry::GetNode(long id, long kind)
{
    return getNode(kind, id, true);
}

CNode* CElementRegistry::GetMiscOrRefNode(long id, long number)
{
    switch (MiscRefKind(number)) {
    case SHORT_MISC_INFO::kRefAgents: return GetAgentNode(id);
    case SHORT_MISC_INFO::kRefEntities: return GetEntityNode(id);
    default: return GetMiscNode(id);
    }
}

CNode* CElementRegistry::GetNodeNoLoad(long kind, long id)
{
    return getNode(kind, id, false);
}

// Looks only at what is cached: it neither creates nor loads a node, and answers null for a kind
// without a cache.
CNode* CElementRegistry::FindNode(long kind, long id)
{
    return CacheIndex(kind) < 0 ? nullptr : Cache(kind).Lookup(id);
}

void CElementRegistry::ReleaseNode(long kind, long id)
{
    // Id 0 is left alone, so the empty account and agent objects stay until ReleaseAll or the
    // book's closing.
    if (id != 0 && CacheIndex(kind) >= 0)
        Cache(kind).Release(id);
}

// With ids {0, 5, 7, 9}, where 5 is loaded and 7 is cached but not loaded, loadedOnly leaves {7,
// 9}, otherwise {9} remains. The survivors go into a new set, so the one being walked does not
// change underway.
static void removeIds(long kind, CSet<long>& ids, bool loadedOnly)
{
    CSet<long> kept;
    for (long id : ids) {
        const CNode* node = id ? CElementRegistry::FindNode(kind, id) : nullptr;
        if (id != 0 && !(node && (!loadedOnly || node->IsLoaded())))
            kept.SetAt(id);
    }
    ids = kept;
}

void CElementRegistry::RemoveLoadedIds(long kind, CSet<long>& ids)
{
    removeIds(kind, ids, true);
}

void CElementRegistry::RemoveCachedIds(long kind, CSet<long>& ids)
{
    removeIds(kind, ids, false);
}

// The caches themselves remain and fill again on the next request.
void CElementRegistry::ReleaseAll()
{
    for (CHash& cache : caches())
        cache.RemoveAll();
}

IDispatch* CElementRegistry::GetDisp(long kind, long id)
{
    const bool emptyAllowed = kind == etAccount || kind == etAgent;
    if (id == 0 && !emptyAllowed)
        return nullptr;
    CNode* node = GetNode(id, kind);
    // The missing node stays cached, but the caller gets null and not an object without data.
    if (node->IsMissing())
        return nullptr;
    return node->GetIDispatch(true);
}

// ---- view commands and captions -------------------------------------------------------------

long ElementCommandToType(UINT command)
{
    for (const ViewCommand& v : kViewCommands)
        if (v.command == command)
            return v.type;
    return -1;
}

// The reverse of ElementCommandToType: etMisc gives ID_VIEW_MISC. Types without a view command
// give -1, so callers must test for it before using the result as a command.
long ElementTypeToCommand(long type)
{
    for (const ViewCommand& v : kViewCommands)
        if (v.type == type)
            return long(v.command);
    return -1;
}

QString ElementCommandKeyword(UINT command)
{
    for (const ViewCommand& v : kViewCommands)
        if (v.command == command)
            return QLatin1String(v.keyword);
    return QString();
}

QString FormatIdMessage(long id, UINT patternId)
{
    const QString pattern = CResources::LoadString(patternId);
    // Id 0 means an element not saved yet, so a text for "new" takes the number's place.
    return pattern.arg(id ? QString::number(id) : CResources::LoadString(IDS_NEW_ID));
}

// If the id message reads "No. 12" and the name is "Rent", the caption is "No. 12 [Rent]"; an
// empty name adds no brackets.
QString FormatElementCaption(long id, const QString& name)
{
    QString text = FormatIdMessage(id, IDS_ELEMENT_ID);
    if (!name.isEmpty())
        text += QStringLiteral(" [%1]").arg(name);
    return text;
}

// Both ids are inserted as plain numbers, so 0 shows as "0" here and not as the text for a new
// element.
QString FormatTwoIdMessage(long id1, long id2)
{
    return CResources::LoadString(IDS_TWO_ELEMENT_IDS).arg(id1).arg(id2);
}
