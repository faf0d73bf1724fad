#include "program/shell/elements.h"

#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/reference/misc.h"
#include "data/templates/templates.h"
#include "program/shell/automationerrors.h"
#include "program/shell/objecthooks.h"

namespace {

constexpr GUID IID_IEntity{0xf4f2dadc, 0x8274, 0x11d3, {0xa0, 0xdd, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IAgent{0xf4f2dad9, 0x8274, 0x11d3, {0xa0, 0xdd, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

long g_loads = 0;

// Copies the head fields that every tree record shares.
template <class Info>
void copyHead(CNode& node, const Info& info)
{
    node.m_type = info.Type;
    node.m_name = info.Name;
    node.m_tag = info.Tag;
    node.m_memo = info.Memo;
    node.m_guid = info.GUID;
}

template <class Info>
int loadRecord(CNode& node, const std::function<void(const Info&)>& more = {})
{
    ++g_loads;
    Info info;
    info.ID = node.m_id;
    const int result = info.DB_Load();
    if (result == LoadResultLoaded) {
        copyHead(node, info);
        if (more)
            more(info);
    }
    return result;
}

// The rename, delete check and delete of a kind's records, shared by its element class.
template <class Info>
class CTreeNode : public CNode {
public:
    bool Rename(const QString& text) override
    {
        if (!Info::DB_Rename(m_id, text))
            return false;
        m_name = text;
        UpdateLabel();
        return true;
    }
    bool Delete() override { return Info::DB_Delete(m_id); }
};

class CAccount : public CTreeNode<SHORT_ACCOUNT_INFO> {
public:
    QString m_code;
    short m_saldoType = 0;
    long m_planId = 0;
    bool CanDelete() override { return SHORT_ACCOUNT_INFO::DB_CanDelete(m_id); }
    long GetElementType() const override { return etAccount; }
    void Load() override
    {
        LoadWith([this] {
            return loadRecord<FULL_ACCOUNT_INFO>(*this, [this](const FULL_ACCOUNT_INFO& a) {
                m_code = a.Code;
                m_saldoType = a.SaldoType;
                m_planId = a.PlanID;
            });
        });
    }
    void UpdateLabel() override { m_label = m_code.isEmpty() ? m_name : m_code + QLatin1Char(' ') + m_name; }
    bool IsSelectable() const override { return m_type >= 0; }
};

class CAgent : public CTreeNode<SHORT_AGENT_INFO> {
public:
    bool CanDelete() override { return SHORT_AGENT_INFO::DB_CanDelete(m_id, true); }
    QString m_code, m_vatNo, m_regNo, m_tabNo;
    long GetElementType() const override { return etAgent; }
    void Load() override
    {
        LoadWith([this] {
            return loadRecord<FULL_AGENT_INFO>(*this, [this](const FULL_AGENT_INFO& a) {
                m_code = a.Code;
                m_vatNo = a.VatNo;
                m_regNo = a.RegNo;
                m_tabNo = a.TabNo;
            });
        });
    }
    bool IsSelectable() const override { return m_type != 0; }

    const DispatchMap* GetDispatchMap() const override { return &agentMap(); }

private:
    static const DispatchMap& agentMap();
    // Members whose objects the accounts area makes.
    template <DISPID N>
    IDispatch* AccountsObject()
    {
        const auto& members = extShellObjectFactories().agentObjects;
        if (auto it = members.find(N); it != members.end())
            return it->second(this);
        ThrowUnavailable(QStringLiteral("Agent.") + agentMap().find(N)->name);
    }
};

const DispatchMap& CAgent::agentMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IAgent"), IID_IAgent, &CNode::dispatchMap());
        DispatchMapBuilder<CAgent>(m).readOnly(u"BankAccounts", 104, &CAgent::AccountsObject<104>);
        return m;
    }();
    return map;
}

class CEntity : public CTreeNode<SHORT_ENTITY_INFO> {
public:
    enum : DWORD { ParentAsked = KindSpecific };
    bool CanDelete() override { return SHORT_ENTITY_INFO::DB_CanDelete(m_id, true); }
    QString m_cat, m_nom, m_art, m_bar;
    long m_unitId = 0;     // the entity's own unit
    bool m_unSelf = false; // the units are the entity's own, else its group's
    long GetElementType() const override { return etEntity; }
    void Load() override
    {
        LoadWith([this] {
            return loadRecord<FULL_ENTITY_INFO>(*this, [this](const FULL_ENTITY_INFO& e) {
                m_cat = e.Cat;
                m_nom = e.Nom;
                m_art = e.Art;
                m_bar = e.Bar;
                m_unitId = e.UnitID;
                m_unSelf = e.UnSelf != 0;
            });
        });
    }
    bool IsSelectable() const override { return m_type != 0; }

    // The group above, asked of the book once.
    long ParentId()
    {
        if (!(m_flags & ParentAsked)) {
            long parent = 0;
            if (DB_Entity_GetParent(m_id, parent) == LoadResultLoaded)
                m_parentId = parent;
            m_flags |= ParentAsked;
        }
        return m_parentId;
    }
    // Groups and entities with units of their own count in their own unit; the others in the
    // unit of the group one level up.
    long EffectiveUnitId()
    {
        if (m_type == 0 || m_type == 1 || m_unSelf)
            return m_unitId;
        const long parent = ParentId();
        return parent ? static_cast<CEntity*>(CElementRegistry::GetEntityNode(parent))->m_unitId : 0;
    }

    const DispatchMap* GetDispatchMap() const override { return &entityMap(); }

private:
    static const DispatchMap& entityMap();
    // Members whose objects the items area makes.
    template <DISPID N>
    IDispatch* ItemObject()
    {
        const auto& members = extShellObjectFactories().entityObjects;
        if (auto it = members.find(N); it != members.end())
            return it->second(this);
        ThrowUnavailable(QStringLiteral("Entity.") + entityMap().find(N)->name);
    }
    LONG GetUnitID()
    {
        Load();
        return EffectiveUnitId();
    }
};

const DispatchMap& CEntity::entityMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IEntity"), IID_IEntity, &CNode::dispatchMap());
        DispatchMapBuilder<CEntity>(m)
            .readOnly(u"EntUnits", 107, &CEntity::ItemObject<107>)
            .readOnly(u"UnitID", 109, &CEntity::GetUnitID)
            .readOnly(u"SeriesColl", 111, &CEntity::ItemObject<111>)
            .readOnly(u"Asset", 112, &CEntity::ItemObject<112>)
            .readOnly(u"Recipes", 113, &CEntity::ItemObject<113>);
        return m;
    }();
    return map;
}

class CMisc : public CTreeNode<SHORT_MISC_INFO> {
public:
    long m_mscNo = 0;      // the number of the analytic the element belongs to
    short m_refKind = 0;   // analytic types that offer agents (1) or entities (2)
    bool CanDelete() override { return SHORT_MISC_INFO::DB_CanDelete(m_id, true); }
    long GetElementType() const override { return etMisc; }
    void Load() override
    {
        LoadWith([this] {
            return loadRecord<FULL_MISC_INFO>(*this, [this](const FULL_MISC_INFO& m) {
                m_mscNo = m.MscNo;
                m_refKind = m.RefKind;
            });
        });
    }
};

class CFolder : public CTreeNode<SHORT_FOLDER_INFO> {
public:
    long GetElementType() const override { return etFolder; }
    bool CanDelete() override { return SHORT_FOLDER_INFO::DB_CanDelete(m_id); }
    void Load() override { LoadWith([this] { return loadRecord<FULL_FOLDER_INFO>(*this); }); }
};

class CBinder : public CNode {
public:
    long GetElementType() const override { return etBinder; }
    bool CanDelete() override { return SHORT_BINDER_INFO::DB_CanDelete(m_id); }
    bool Delete() override { return SHORT_BINDER_INFO::DB_Delete(m_id); }
    void Load() override { LoadWith([this] { return loadRecord<FULL_BINDER_INFO>(*this); }); }
    bool Rename(const QString& text) override
    {
        if (!DB_Binder_Rename(m_id, text))
            return false;
        m_name = text;
        UpdateLabel();
        return true;
    }
};

class CTemplate : public CNode {
public:
    long GetElementType() const override { return etTemplate; }
    void Load() override { LoadWith([this] { return loadRecord<FULL_TEMPLATE_INFO>(*this); }); }
};

class CFavoritesFolder : public CNode {
public:
    long GetElementType() const override { return etFavorites; }
};

} // namespace

CNode* CreateElementNode(long kind)
{
    switch (kind) {
    case etFolder: return new CFolder;
    case etAccount: return new CAccount;
    case etAgent: return new CAgent;
    case etEntity: return new CEntity;
    case etMisc: return new CMisc;
    case etBinder: return new CBinder;
    case etTemplate: return new CTemplate;
    default: return new CFavoritesFolder;
    }
}

void FillNodeFromRow(CNode* node, const ELEMENT_HEAD& row, const QString& code, long planId)
{
    if (row.HasChildren)
        node->m_flags |= CNode::HasChildren;
    else
        node->m_flags &= ~DWORD(CNode::HasChildren);
    if (node->IsLoaded())
        return;
    node->m_type = row.Type;
    node->m_name = row.Name;
    node->m_tag = row.Tag;
    if (auto* account = dynamic_cast<CAccount*>(node)) {
        account->m_code = code;
        account->m_planId = planId;
    }
    node->UpdateLabel();
}

QString NodeCode(const CNode* node)
{
    const auto* account = dynamic_cast<const CAccount*>(node);
    return account ? account->m_code : QString();
}

long NodePlanId(const CNode* node)
{
    const auto* account = dynamic_cast<const CAccount*>(node);
    return account ? account->m_planId : 0;
}

void SetNodeAccount(CNode* node, const QString& code, long planId)
{
    if (auto* account = dynamic_cast<CAccount*>(node)) {
        account->m_code = code;
        account->m_planId = planId;
    }
}

QString NodeText(CNode* node, ElementText field)
{
    node->Load();
    if (const auto* agent = dynamic_cast<const CAgent*>(node))
        return field == ElementText::Code ? agent->m_code : QString();
    if (const auto* entity = dynamic_cast<const CEntity*>(node)) {
        switch (field) {
        case ElementText::Cat: return entity->m_cat;
        case ElementText::Nom: return entity->m_nom;
        case ElementText::Art: return entity->m_art;
        case ElementText::Bar: return entity->m_bar;
        default: return QString();
        }
    }
    if (field == ElementText::Code)
        return NodeCode(node);
    return QString();
}

long AccountIdByCode(const QString& code, long plan)
{
    struct Q : DBC_ACCOUNT_QUERY {
        QString code;
        long found = 0;
        void OnRow(SHORT_ACCOUNT_INFO& row) override
        {
            if (!found && row.Code.toQString() == code)
                found = row.ID;
        }
    } q;
    q.code = code.trimmed();
    q.QueryHash(plan);
    return q.found;
}

long ElementLoadCount()
{
    return g_loads;
}

bool FillElementText(long kind, ELEMENT_TEXT_REQUEST& request)
{
    QString* s = request.S;
    switch (kind) {
    case etAccount: {
        // Accounts come from the cache alone: a request never reads the book.
        auto* account = static_cast<CAccount*>(CElementRegistry::FindNode(etAccount, request.ID));
        if (!account || !account->IsLoaded() || account->IsMissing())
            return false;
        s[0] = account->m_code;
        s[1] = account->m_name;
        request.AccountType = short(account->m_type);
        request.AccountFlag = account->m_type == 0 || account->m_type == 1 || account->m_saldoType != 0;
        return true;
    }
    case etAgent: {
        auto* agent = static_cast<CAgent*>(CElementRegistry::GetAgentNode(request.ID));
        if (agent->IsMissing() || !agent->IsLoaded())
            return false;
        for (const QString& text : {agent->m_name, agent->m_tag, agent->m_code, agent->m_vatNo, agent->m_regNo, agent->m_tabNo})
            *s++ = text;
        return true;
    }
    case etEntity: {
        auto* entity = static_cast<CEntity*>(CElementRegistry::GetEntityNode(request.ID));
        if (entity->IsMissing() || !entity->IsLoaded())
            return false;
        for (const QString& text : {entity->m_name, entity->m_tag, entity->m_cat, entity->m_nom, entity->m_art, entity->m_bar})
            *s++ = text;
        const auto& unitName = extShellObjectFactories().unitShortName;
        const long unit = entity->EffectiveUnitId();
        s[0] = unit && unitName ? unitName(unit) : QString();
        s[1] = entity->GetLabel();
        return true;
    }
    case etMisc: {
        long number = request.MiscNo;
        if (number == 0) {
            auto* item = static_cast<CMisc*>(CElementRegistry::GetMiscNode(request.ID));
            if (item->IsMissing() || !item->IsLoaded())
                return false;
            number = item->m_mscNo;
        }
        CNode* node = CElementRegistry::GetMiscOrRefNode(request.ID, number);
        if (!node || node->IsMissing() || !node->IsLoaded())
            return false;
        s[1] = node->m_name;
        s[2] = node->m_tag;
        return true;
    }
    default: {
        const auto& texts = extShellObjectFactories().elementTexts;
        auto it = texts.find(kind);
        return it != texts.end() && it->second(request);
    }
    }
}

long EntityEffectiveUnitID(CNode* entity)
{
    auto* e = dynamic_cast<CEntity*>(entity);
    if (!e)
        return 0;
    e->Load();
    return e->EffectiveUnitId();
}

long EntityUnitsOwner(CNode* entity)
{
    auto* e = dynamic_cast<CEntity*>(entity);
    if (!e)
        return 0;
    e->Load();
    return e->m_unSelf ? e->m_id : e->ParentId();
}

long MiscRefKind(long number)
{
    if (number == 0)
        return 0;
    // The analytic type is the root of its number's tree; the registry keeps it after the first
    // request, so only the first lookup of a number reads the book twice.
    const long root = SHORT_MISC_INFO::DB_GetRootID(number);
    if (root == 0)
        return 0;
    auto* type = static_cast<CMisc*>(CElementRegistry::GetMiscNode(root));
    return type->IsLoaded() ? type->m_refKind : 0;
}
