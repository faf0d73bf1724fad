// The entity (item) element: its card, label, image, inherited unit and account, and script
// interface (IEntity).
#include "program/shell/automationerrors.h"
#include "program/shell/elementnodes.h"
#include "platform/ui/modal.h"
#include "program/shell/objecthooks.h"

namespace {

// Scripts and type libraries find the interface by this identifier, so it has to stay as it is;
// entityMap hands it to the dispatch map.
constexpr GUID IID_IEntity{0xf4f2dadc, 0x8274, 0x11d3, {0xa0, 0xdd, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

enum : UINT { IDS_INTO_ITEM = 28025 };

// Types 0 and 1 have pictures of their own, and types 1001 to 1019 take theirs from the table by
// their distance from 1001: type 1003 reads kItems[2], which is 19, and type 1010 reads kItems[9],
// which is 70. Any other type gets 0.
int entityImage(long type)
{
    // The table holds 19 entries, one for each type that the range check below lets through. A
    // wider range needs as many new entries here, or the index runs past the end.
    static constexpr int kItems[] = {17, 18, 19, 20, 21, 22, 23, 24, 25, 70, 71, 72, 73, 74, 75, 76, 78, 89, 89};
    if (type == 0)
        return 11;
    if (type == 1)
        return 39;
    if (type >= 1001 && type <= 1019)
        return kItems[type - 1001];
    return 0;
}

} // namespace

// The inner function copies the fields that CEntity adds to a node. The unit and account are kept
// as stored, beside the flags that say whether they are the entity's own; inheritance is worked
// out later, in effective().
void CEntity::Load()
{
    LoadWith([this] {
        return LoadCard<FULL_ENTITY_INFO>(*this, [this](const FULL_ENTITY_INFO& e) {
            m_cat = e.Cat, m_nom = e.Nom, m_art = e.Art, m_bar = e.Bar, m_code = e.Code;
            m_unitId = e.UnitID;
            m_unSelf = e.UnSelf != 0;
            m_accId = e.AccID;
            m_acSelf = e.AcSelf != 0;
        });
    });
}

void CEntity::Clear()
{
    CNode::Clear();
    m_cat.clear(), m_nom.clear(), m_art.clear(), m_bar.clear(), m_code.clear();
    m_unitId = m_accId = 0;
    m_unSelf = m_acSelf = false;
}

// Types 0 and 1 use the group pattern, the others the view pattern. The name pattern is expanded
// first and the entity's own marks are replaced in the result; an empty field leaves nothing where
// its mark stood.
void CEntity::UpdateLabel()
{
    const CViewInfo& view = ElementViewInfo(etEntity);
    QString text = ExpandNamePattern(m_type == 0 || m_type == 1 ? view.GroupText : view.ViewText);
    text.replace(QStringLiteral("%cat"), m_cat);
    text.replace(QStringLiteral("%nom"), m_nom);
    text.replace(QStringLiteral("%art"), m_art);
    text.replace(QStringLiteral("%bar"), m_bar);
    text.replace(QStringLiteral("%code"), m_code);
    m_label = text;
}

int CEntity::GetImage() const
{
    // The id is tested first because an object without one may still have type 0, which would
    // otherwise give picture 11.
    return m_id == 0 ? 3 : entityImage(m_type);
}

// The answer depends on this entity's type alone, not on the argument. A refusal also shows a
// message box, so a caller need not explain it again.
bool CEntity::CanMoveTo(CNode*)
{
    if (m_type == 0 || m_type == 1)
        return true;
    AfxMessageBox(IDS_INTO_ITEM, MB_OK | MB_ICONINFORMATION);
    return false;
}

// Scripts receive a detached copy of the parent, or null when ParentId() gives 0.
IDispatch* CEntity::GetParent()
{
    const long parent = ParentId();
    return parent ? DetachedCopy<CEntity>(etEntity, parent) : nullptr;
}

void CEntity::AssignFrom(const CNode& node)
{
    CNode::AssignFrom(node);
    // A node of another class passes through the cast as null, and then only the common fields are
    // taken over.
    if (const auto* from = dynamic_cast<const CEntity*>(&node)) {
        m_cat = from->m_cat, m_nom = from->m_nom, m_art = from->m_art, m_bar = from->m_bar, m_code = from->m_code;
        m_unitId = from->m_unitId, m_unSelf = from->m_unSelf, m_accId = from->m_accId, m_acSelf = from->m_acSelf;
    }
}

// The database is asked once and the answer is kept in m_parentId. While ParentAsked is set, a
// change of parent in the database is not noticed here.
long CEntity::ParentId()
{
    if (!(m_flags & ParentAsked)) {
        long parent = 0;
        if (DB_Entity_GetParent(m_id, parent) == LoadResultLoaded)
            m_parentId = parent;
        // The flag is set whatever the query returned, so an entity without a parent does not
        // cause a query on each call.
        m_flags |= ParentAsked;
    }
    return m_parentId;
}

// The member pointer lets one rule serve both the unit and the account. An item of type 1001
// without a unit of its own, under parent 12 whose m_unitId is 5, gets 5; with no parent it gets
// 0. The parent's field is read as stored, so the search ends one level up.
long CEntity::effective(bool own, long CEntity::*field)
{
    if (m_type == 0 || m_type == 1 || own)
        return this->*field;
    const long parent = ParentId();
    return parent ? static_cast<CEntity*>(CElementRegistry::GetEntityNode(parent))->*field : 0;
}

// Make picks the factory that another area installs, and N serves only to name the property in the
// error when there is none: 107 gives "Entity.EntUnits". N therefore has to equal the number under
// which entityMap registers the property.
template <DISPID N, auto Make>
IDispatch* CEntity::ItemObject()
{
    if (const auto make = extAreaHook(Make))
        return make(this);
    ThrowUnavailable(QStringLiteral("Entity.") + entityMap().find(N)->name);
}

IDispatch* CEntity::GetNested()
{
    return NestedCollection<DBC_ENTITY_QUERY, SHORT_ENTITY_INFO>(etEntity, m_id);
}

// The card is loaded first, since the type, the flag and the stored unit all decide the result. A
// script may thus read the parent's unit here although m_unitId holds another value.
LONG CEntity::GetUnitID()
{
    Load();
    return EffectiveUnitId();
}

LONG CEntity::GetAccID()
{
    Load();
    return EffectiveAccId();
}

bool CEntity::GetIsAsset()
{
    Load();
    return IsAssetType(m_type);
}

// The stored unit and account are written, not the effective ones the getters return, so saving an
// item that inherits does not turn the parent's values into its own.
bool CEntity::Save()
{
    return SaveCard<FULL_ENTITY_INFO>([this](FULL_ENTITY_INFO& card) {
        card.Cat = m_cat, card.Nom = m_nom, card.Art = m_art, card.Bar = m_bar, card.Code = m_code;
        card.UnitID = m_unitId;
        card.UnSelf = m_unSelf ? 1 : 0;
        card.AccID = m_accId;
        card.AcSelf = m_acSelf ? 1 : 0;
    });
}

// The map is built on the first call and shared by all entities afterwards. It extends the map of
// CNode, and members that CNode implements are added through a builder of that class. Scripts may
// bind to the numbers, so an existing one must keep its meaning.
const DispatchMap& CEntity::entityMap()
{
    static const DispatchMap map = [] {
        using E = CEntity;
        DispatchMap m(QStringLiteral("IEntity"), IID_IEntity, &CNode::dispatchMap());
        DispatchMapBuilder<CNode>(m).readOnly(u"Image", 101, &CNode::ImageProp);
        DispatchMapBuilder<E>(m)
            .property(u"Cat", 102, &E::GetText<&E::m_cat>, &E::SetText<&E::m_cat>)
            .property(u"Nom", 103, &E::GetText<&E::m_nom>, &E::SetText<&E::m_nom>)
            .property(u"Art", 104, &E::GetText<&E::m_art>, &E::SetText<&E::m_art>)
            .property(u"Bar", 105, &E::GetText<&E::m_bar>, &E::SetText<&E::m_bar>);
        DispatchMapBuilder<CNode>(m).readOnly(u"Params", 106, &CNode::ParamsProp);
        DispatchMapBuilder<E>(m)
            .readOnly(u"EntUnits", 107, &E::ItemObject<107, &CItemFactories::entityUnits>)
            .readOnly(u"Nested", 108, &E::GetNested)
            .property(u"UnitID", 109, &E::GetUnitID, &E::SetUnitID)
            .property(u"UnSelf", 110, &E::GetUnSelf, &E::SetUnSelf)
            .readOnly(u"SeriesColl", 111, &E::ItemObject<111, &CItemFactories::entitySeries>)
            .readOnly(u"Asset", 112, &E::ItemObject<112, &CAccountFactories::entityAsset>)
            .readOnly(u"Recipes", 113, &E::ItemObject<113, &CItemFactories::entityRecipes>)
            .property(u"AcSelf", 114, &E::GetAcSelf, &E::SetAcSelf)
            .property(u"AccID", 115, &E::GetAccID, &E::SetAccID)
            .readOnly(u"IsAsset", 116, &E::GetIsAsset)
            .method(u"Save", 117, &E::Save);
        DispatchMapBuilder<CNode>(m)
            .readOnly(u"Facts", 118, &CNode::FactsProp, {u"Date"})
            .optional(1)
            .readOnly(u"Application", 119, &CNode::ApplicationProp)
            .method(u"Reload", 120, &CNode::Reload);
        DispatchMapBuilder<E>(m).readOnly(u"CanDelete", 121, &E::CanDeleteProp);
        return m;
    }();
    return map;
}
