#include "program/shell/elements.h"

#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/documents/favorites.h"
#include "data/templates/templates.h"
#include "platform/core/context.h"
#include "program/shell/accounthash.h"
#include "program/shell/elementnodes.h"
#include "program/shell/elementkinds.h"
#include "program/shell/objecthooks.h"

namespace {

// The cards read in the context (ElementLoadCount).
struct ElementLoads {
    long count = 0;
};

class CTemplate : public CNode {
public:
    long GetElementType() const override { return etTemplate; }
    void Load() override
    {
        LoadWith([this] { return LoadCard<FULL_TEMPLATE_INFO>(*this); });
    }
};

class CFavoritesFolder : public CNode {
public:
    long GetElementType() const override { return etFavorites; }
    // The new name goes to the book, and the windows that show the folder hear of it.
    bool Rename(const QString& text) override
    {
        if (!m_rights.IsEnabled(acl0004, true) || !FAVORITES_INFO::DB_Rename(m_id, text))
            return false;
        m_name = text;
        if (CAppData* app = extGetAppData())
            app->BroadcastMessage(WM_ZEM_ELEMCHANGED, etFavorites, m_id);
        return true;
    }
};

} // namespace

void CountElementLoad()
{
    ++zemState<ElementLoads>().count;
}

IDispatch* ElementCollection(long kind, const std::vector<long>& ids, long parent)
{
    const auto& make = extAreaHook(&CTemplateFactories::elementCollection);
    return make ? make(kind, ids, parent) : nullptr;
}

const CViewInfo& ElementViewInfo(ElementType kind)
{
    // Without the application state (tools that read a book alone) every label is the name.
    static const CViewInfo plain(nullptr);
    CAppData* app = extGetAppData();
    return app ? app->GetViewInfo(kind) : plain;
}

CNode* CreateElementNode(long kind)
{
    if (const auto& make = extAreaHook(&CTemplateFactories::makeTemplateNode); kind == etTemplate && make)
        return make();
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

void FillNodeFromRow(CNode* node, const ELEMENT_HEAD& row, const QString& code, long planId, const QString& planText)
{
    // The row may come after a move: the parent is asked again.
    if (dynamic_cast<CMisc*>(node))
        node->m_flags &= ~DWORD(CMisc::ParentCached);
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
        account->m_planCode = planText;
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
    auto* account = dynamic_cast<CAccount*>(const_cast<CNode*>(node));
    if (!account)
        return 0;
    // An account read by its card alone may not know its chart yet: the book is asked once, so
    // that two accounts of one chart never look as if they were of two.
    if (account->m_planId == 0 && account->m_id > 0 && account->m_type >= 0) {
        long plan = CAccountHash::GetPlanID(account->m_id);
        if (plan == 0)
            plan = SHORT_ACCOUNT_INFO::DB_GetPlanID(account->m_id);
        account->m_planId = plan;
    }
    return account->m_planId;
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
    // A typed code names the account of the chart asked for; without a chart, that of the book's
    // default chart, else the first that bears it.
    return CAccountHash::FindByCode(code.trimmed(), plan, plan != 0);
}

long ElementLoadCount()
{
    return zemState<ElementLoads>().count;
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
        for (const QString& text :
             {agent->m_name, agent->m_tag, agent->m_code, agent->m_vatNo, agent->m_regNo, agent->m_tabNo})
            *s++ = text;
        return true;
    }
    case etEntity: {
        auto* entity = static_cast<CEntity*>(CElementRegistry::GetEntityNode(request.ID));
        if (entity->IsMissing() || !entity->IsLoaded())
            return false;
        for (const QString& text :
             {entity->m_name, entity->m_tag, entity->m_cat, entity->m_nom, entity->m_art, entity->m_bar})
            *s++ = text;
        const auto& unitName = extAreaHook(&CItemFactories::unitShortName);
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
        const auto text = AreaElementText(kind);
        return text && text(request);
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

long MiscRefKind(long number, long* folder)
{
    if (folder)
        *folder = 0;
    if (number == 0)
        return 0;
    // The analytic type is the root of its number's tree; the registry keeps it after the first
    // request, so only the first lookup of a number reads the book twice.
    const long root = SHORT_MISC_INFO::DB_GetRootID(number);
    if (root == 0)
        return 0;
    auto* type = static_cast<CMisc*>(CElementRegistry::GetMiscNode(root));
    if (!type->IsLoaded())
        return 0;
    if (folder)
        *folder = type->m_refFolder;
    return type->m_refKind;
}
