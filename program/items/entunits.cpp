/*
 * Holds an entity's further units as counted automation objects, for C++ callers and for scripts.
 * CEntUnits reads the rows on first use and owns one reference to each entry; an object handed out
 * through IDispatch carries another, so it can outlive its place in the list. Changes go to the
 * book first and reach memory only when the book accepted them. Property setters change just the
 * object, and Save sends the result on through Rewrite, which the units page calls directly.
 */
#include "program/items/entunits.h"
#include "program/items/changerights.h"

#include "base/foundation/optionalargs.h"
#include "platform/ui/modal.h"
#include "program/items/itemsupport.h"
#include "program/items/units.h"
#include "program/shell/automationerrors.h"
#include "program/shell/ids.h"

#include <algorithm>

namespace {

constexpr GUID IID_IEntUnit{0x2c8b5e61, 0x5d1a, 0x4f0e, {0x9a, 0x3b, 0x6e, 0x21, 0x7c, 0x40, 0xb1, 0x11}};
constexpr GUID IID_IEntUnits{0x2c8b5e62, 0x5d1a, 0x4f0e, {0x9a, 0x3b, 0x6e, 0x21, 0x7c, 0x40, 0xb1, 0x11}};

COleCurrency one()
{
    return COleCurrency(1, 0);
}

} // namespace

// ---- CEntUnit ---------------------------------------------------------------------------------

CEntUnit::CEntUnit() : m_num(one()), m_denom(one())
{
    // The object must be enabled for automation before GetIDispatch can hand it out.
    EnableAutomation();
}

// m_modified is not touched: a newly made entry has it false, so values read from the book count
// as saved.
void CEntUnit::SetFromInfo(const ENT_UNIT_INFO& info)
{
    m_id = info.ID;
    m_entId = info.EntID;
    m_order = info.OrderNo;
    m_unitId = info.UnitID;
    m_num = ItemsMoneyOf(info.Num);
    m_denom = ItemsMoneyOf(info.Denom);
}

bool CEntUnit::Save()
{
    if (m_id == 0)
        return false;
    if (!m_modified)
        return true;
    // The right is asked here because Rewrite does not ask for it. A caller that uses Rewrite
    // directly has to check first.
    return CanChangeEntityList(m_entId, kEntityUnitsPage) && Rewrite(m_unitId, m_num, m_denom);
}

bool CEntUnit::Rewrite(long unitId, const COleCurrency& num, const COleCurrency& denom)
{
    if (m_id == 0)
        return false;
    // The book rewrites a row only within its entity's list, so the entity goes with it.
    ENT_UNIT_INFO info;
    info.ID = m_id;
    info.EntID = m_entId;
    info.UnitID = unitId;
    info.Num = COleVariant(num);
    info.Denom = COleVariant(denom);
    if (!info.DB_Update())
        return false;
    // Set directly and not through the setters, so that a successful write does not mark the entry
    // as modified. When called from Save, the values are the entry's own and are assigned to
    // themselves.
    m_unitId = unitId;
    m_num = num;
    m_denom = denom;
    return true;
}

void CEntUnit::SetUnitID(LONG v)
{
    // Only the object changes here. ItemsSet is given m_modified along with the field, and Save
    // writes nothing unless that flag is set.
    ItemsSet(m_unitId, long(v), m_modified);
}
void CEntUnit::SetNum(const COleCurrency& v)
{
    ItemsSet(m_num, v, m_modified);
}
void CEntUnit::SetDenom(const COleCurrency& v)
{
    ItemsSet(m_denom, v, m_modified);
}

QString CEntUnit::GetUnitName()
{
    const CUnitImpl* unit = FindUnit(m_unitId);
    // A unit that is not found gives an empty name and no error.
    return unit ? unit->m_name : QString();
}

QString CEntUnit::GetUnitShortName()
{
    return UnitShortName(m_unitId);
}

const DispatchMap* CEntUnit::GetDispatchMap() const
{
    // Built once and shared by all entries. The numbers are dispatch ids, which clients may have
    // bound to, so a new member needs a number of its own and the present ones must stay.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IEntUnit"), IID_IEntUnit);
        using U = CEntUnit;
        DispatchMapBuilder<U>(m)
            .property(u"UnitID", 1, &U::GetUnitID, &U::SetUnitID)
            .property(u"Modified", 2, &U::GetModified, &U::SetModified)
            .property(u"Num", 3, &U::GetNum, &U::SetNum)
            .property(u"Denom", 4, &U::GetDenom, &U::SetDenom)
            .readOnly(u"UnitName", 5, &U::GetUnitName)
            .readOnly(u"UnitShortName", 6, &U::GetUnitShortName)
            .method(u"Save", 7, &U::Save);
        return m;
    }();
    return &map;
}

// ---- CEntUnits --------------------------------------------------------------------------------

CEntUnits::CEntUnits(long entityId) : m_entId(entityId)
{
    EnableAutomation();
}

CEntUnits::~CEntUnits()
{
    RemoveAll();
}

void CEntUnits::OnFinalRelease()
{
    // The entries are released before the base class finishes the object off. The RemoveAll in the
    // destructor then finds an empty list and does nothing.
    RemoveAll();
    CCmdTarget::OnFinalRelease();
}

void CEntUnits::RemoveAll()
{
    // The list is moved out before the releases, so the collection is already empty and marked
    // unread while they run. An entry that a script still holds survives; only the collection's
    // reference goes.
    auto list = std::move(m_entries);
    m_entries.clear();
    m_loaded = false;
    for (CEntUnit* entry : list)
        entry->ExternalRelease();
}

const std::vector<CEntUnit*>& CEntUnits::entries()
{
    if (!m_loaded) {
        // Starts from an empty list, since the rows are appended below.
        RemoveAll();
        struct Rows : DBC_ENTUNIT_QUERY {
            // A local struct has no access to the collection's members, so it is given a pointer
            // to the list it fills.
            std::vector<CEntUnit*>* list = nullptr;
            void OnRow(ENT_UNIT_INFO& row) override
            {
                // The reference that comes with `new` is the collection's own; RemoveAll or
                // removeAt gives it up.
                auto* entry = new CEntUnit;
                entry->SetFromInfo(row);
                list->push_back(entry);
            }
        } rows;
        rows.list = &m_entries;
        rows.QueryEntity(m_entId);
        m_loaded = true;
    }
    return m_entries;
}

CEntUnit* CEntUnits::FindByUnitID(long unitId)
{
    for (CEntUnit* entry : entries())
        if (entry->m_unitId == unitId)
            return entry;
    return nullptr;
}

bool CEntUnits::FindUnitLike(const QString& text, long& unitId)
{
    if (text.isEmpty()) {
        unitId = 0;
        return true;
    }
    const QString upper = text.toUpper();
    // The text may stand anywhere in the name: "ox" finds "Box". With several matches the first in
    // the book's order wins, and a unit with an empty short name never matches.
    for (const CEntUnit* entry : entries())
        if (UnitShortName(entry->m_unitId).toUpper().contains(upper)) {
            unitId = entry->m_unitId;
            return true;
        }
    AfxMessageBox(IDS_ENTITY_UNIT_NOT_FOUND, MB_OK);
    return false;
}

LONG CEntUnits::GetCount()
{
    return LONG(entries().size());
}

LONG CEntUnits::Browse(const COleVariant& id)
{
    // The dialog starts from the given unit, or from 0 when the argument is left out. A cancelled
    // dialog returns 0.
    long unit = iCheckOptionalLong(id, 0);
    return SelectUnit(unit) ? unit : 0;
}

IDispatch* CEntUnits::Create(LONG unitId, const COleCurrency& num, const COleCurrency& denom)
{
    if (!CanChangeEntityList(m_entId, kEntityUnitsPage))
        return nullptr;
    // The list must be read before the new row is written. Read afterwards, it would already
    // contain that row, and the push_back below would add it a second time.
    entries();
    ENT_UNIT_INFO info;
    info.EntID = m_entId;
    info.UnitID = unitId;
    info.Num = COleVariant(num);
    info.Denom = COleVariant(denom);
    if (!info.DB_Update())
        return nullptr;
    auto* entry = new CEntUnit;
    // The id and the order number are taken from `info` after the write; the other values are
    // those passed in.
    entry->m_id = info.ID;
    entry->m_entId = m_entId;
    entry->m_order = info.OrderNo;
    entry->m_unitId = unitId;
    entry->m_num = num;
    entry->m_denom = denom;
    m_entries.push_back(entry);
    // Adds a reference for the caller, who has to release it; the one from `new` stays with
    // m_entries.
    return entry->GetIDispatch(true);
}

bool CEntUnits::removeAt(size_t index)
{
    CEntUnit* entry = m_entries[index];
    if (!ENT_UNIT_INFO::DB_Delete(entry->m_id))
        return false;
    // Taken out of the list before the release, so m_entries never holds a pointer that may be
    // gone.
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(index));
    entry->ExternalRelease();
    return true;
}

bool CEntUnits::Remove(LONG index)
{
    // Positions count from 1: with three entries 1 to 3 are valid, and 0 or 4 raises an error.
    // GetCount also reads the list, which removeAt indexes directly.
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    return removeAt(size_t(index - 1));
}

CEntUnit* CEntUnits::FindByID(long id)
{
    for (CEntUnit* entry : entries())
        if (entry->m_id == id)
            return entry;
    return nullptr;
}

bool CEntUnits::HasOtherWithUnit(long id, long unitId)
{
    // Both calls return the same vector, and the second does not read again, so the two iterators
    // belong together.
    return std::any_of(entries().begin(), entries().end(),
                       [&](const CEntUnit* entry) { return entry->m_id != id && entry->m_unitId == unitId; });
}

bool CEntUnits::RemoveByID(long id)
{
    // Read first, as the loop goes over m_entries itself. False means either that no entry has the
    // id or that the book refused.
    entries();
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->m_id == id)
            return removeAt(i);
    return false;
}

// Goes by the unit and not by the record id, and removes only the first entry that has it.
bool CEntUnits::RemoveID(LONG unitId)
{
    entries();
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->m_unitId == unitId)
            return removeAt(i);
    return false;
}

IDispatch* CEntUnits::Item(LONG index)
{
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    // GetCount above has read the list, so it can be indexed here. The caller gets a reference of
    // its own.
    return m_entries[size_t(index - 1)]->GetIDispatch(true);
}

IDispatch* CEntUnits::ItemID(LONG unitId)
{
    return ItemsDispatch(FindByUnitID(unitId));
}

const DispatchMap* CEntUnits::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IEntUnits"), IID_IEntUnits);
        using U = CEntUnits;
        // Browse may be called without its argument. The alias makes Item the default member, so a
        // script can write units(1) for units.Item(1).
        DispatchMapBuilder<U>(m)
            .readOnly(u"Count", 1, &U::GetCount)
            .method(u"Browse", 2, &U::Browse, {u"ID"})
            .optional(1)
            .method(u"Create", 3, &U::Create, {u"UnitID", u"Num", u"Denom"})
            .method(u"Remove", 4, &U::Remove, {u"Index"})
            .method(u"RemoveID", 5, &U::RemoveID, {u"ID"})
            .readOnly(u"Item", 6, &U::Item, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 6)
            .readOnly(u"ItemID", 7, &U::ItemID, {u"ID"});
        return m;
    }();
    return &map;
}

void FormatEntUnitText(long baseUnitId, const CEntUnit& entry, QString& shortName, QString& text)
{
    shortName = UnitShortName(entry.m_unitId);
    // Denom 1 and Num 12 give "1 box = 12 pcs". All four texts go into one arg() call, so a "%1"
    // inside a unit name is not taken for a placeholder.
    text = QStringLiteral("%1 %2 = %3 %4")
               .arg(entry.m_denom.Format(), shortName, entry.m_num.Format(), UnitShortName(baseUnitId));
}
