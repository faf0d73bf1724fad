/*
 * Gives scripts one shared card object per fixed-asset entity and moves its values between the
 * book's record and typed fields. GetEntityAsset finds or makes the card in a per-book map and
 * loads it; the setters change fields and raise the Modified flag; Save lays the fields over a
 * freshly read record and writes that. The map holds its own reference on each card, so a card
 * dropped from the map lives on while a script still holds it.
 */
#include "program/accounts/asset.h"
#include "program/accounts/changerights.h"

#include "data/reference/assets.h"
#include "data/session/bookcaches.h"
#include "program/shell/node.h"
#include "platform/ui/resources.h"

#include <unordered_map>
#include <utility>

// The objects' descriptions in the type information.
enum : UINT { IDS_ASSET_DOC = 50250 };

namespace {

constexpr GUID IID_IAsset{0x5e0c2a41, 0x9d3b, 0x4c7e, {0x8a, 0x61, 0x2f, 0x14, 0xb7, 0x90, 0x3c, 0x5d}};

// The kept cards, by entity id, one reference on each.
struct KeptCards {
    std::unordered_map<long, CAsset*> cards;
    ~KeptCards()
    {
        // The map is emptied before the releases, so code that runs while a card goes meets an
        // empty map and no pointer already released.
        for (auto& [id, card] : std::exchange(cards, {}))
            card->ExternalRelease();
    }
};

std::unordered_map<long, CAsset*>& keptCards()
{
    return extBookState<KeptCards>().cards;
}

bool sameDate(const COleDateTime& a, const COleDateTime& b)
{
    return a.GetStatus() == b.GetStatus() && a.m_dt == b.m_dt;
}

COleVariant dateVariant(const COleDateTime& date)
{
    return date.GetStatus() == COleDateTime::valid ? COleVariant(date) : COleVariant();
}

} // namespace

bool IsAssetType(long type)
{
    // 1006, 1013 and 1019 pass; 1014 to 1018 do not.
    return (type >= 1006 && type <= 1013) || type == 1019;
}

COleDateTime AssetDateOf(const VARIANT& value)
{
    // An empty or null value becomes day 0.0, which is 30 December 1899 in OLE dates; Clear fills
    // the date fields with the same value.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return COleDateTime(0.0);
    return COleDateTime(value);
}

COleCurrency AssetMoneyOf(const VARIANT& value)
{
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return COleCurrency();
    return COleCurrency(value);
}

CAsset::CAsset(long entityId) : m_entityId(entityId)
{
    EnableAutomation();
    Clear();
    // Clear has just set the id to 0, so it has to be stored again.
    m_entityId = entityId;
}

const DispatchMap* CAsset::GetDispatchMap() const
{
    // Built on the first call and shared by all cards. The numbers are dispatch ids that callers
    // may have bound to, so an existing member must keep its number.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IAsset"), IID_IAsset);
        m.setDocumentation(CResources::LoadString(IDS_ASSET_DOC));
        using A = CAsset;
        DispatchMapBuilder<A>(m)
            .property(u"Modified", 1, &A::GetModified, &A::SetModified)
            .property(u"Code", 2, &A::GetCode, &A::SetCode)
            .property(u"Passport", 3, &A::GetPassport, &A::SetPassport)
            .property(u"UsefulLife", 4, &A::GetUsefulLife, &A::SetUsefulLife)
            .property(u"Percent", 5, &A::GetPercent, &A::SetPercent)
            .readOnly(u"TypeName", 6, &A::GetTypeName)
            .property(u"DateIn", 7, &A::GetDateIn, &A::SetDateIn)
            .property(u"DateOut", 8, &A::GetDateOut, &A::SetDateOut)
            .property(u"InActNo", 9, &A::GetInActNo, &A::SetInActNo)
            .property(u"InActDate", 10, &A::GetInActDate, &A::SetInActDate)
            .property(u"Manufacturer", 11, &A::GetManufacturer, &A::SetManufacturer)
            .property(u"ManufNo", 12, &A::GetManufNo, &A::SetManufNo)
            .property(u"ManufDate", 13, &A::GetManufDate, &A::SetManufDate)
            .method(u"Save", 14, &A::SaveMember)
            .method(u"Reload", 15, &A::ReloadMember);
        return m;
    }();
    return &map;
}

void CAsset::Clear()
{
    m_entityId = 0;
    m_flags = 0;
    m_code.clear();
    m_passport.clear();
    m_inActNo.clear();
    m_manufacturer.clear();
    m_manufNo.clear();
    m_usefulLife = m_percent = COleCurrency();
    m_dateIn = m_dateOut = m_inActDate = m_manufDate = COleDateTime(0.0);
}

// Assigns the fields directly, not through the setters, so that reading does not raise Modified.
// Loaded is set even after a failed read, so later calls return at once until Clear or Reload
// drops the flag.
void CAsset::Load()
{
    if (m_flags & Loaded)
        return;
    ASSET_INFO card;
    card.EntID = m_entityId;
    card.DB_Load(); // no card, or a failed read (reported), leaves the record empty
    m_code = card.Code;
    m_passport = card.Passport;
    m_inActNo = card.InActNo;
    m_manufacturer = card.Manufacturer;
    m_manufNo = card.ManufNo;
    m_usefulLife = AssetMoneyOf(card.UsefulLife);
    m_percent = AssetMoneyOf(card.Percent);
    m_dateIn = AssetDateOf(card.DateIn);
    m_dateOut = AssetDateOf(card.DateOut);
    m_inActDate = AssetDateOf(card.InActDate);
    m_manufDate = AssetDateOf(card.ManufDate);
    m_flags |= Loaded;
}

bool CAsset::Save()
{
    if (!(m_flags & Modified))
        return true;
    // The card is the entity's: its right to edit, as the asset sheet's data page asks it.
    if (!HasElementRight(etEntity, m_entityId, acl0004))
        return false;
    // The stored values that no window shows are read first, so that the write keeps them.
    ASSET_INFO card;
    card.EntID = m_entityId;
    card.DB_Load();
    // Set again so that the write is keyed to this entity whatever the read left in the record.
    card.EntID = m_entityId;
    card.Code = m_code;
    card.Passport = m_passport;
    card.InActNo = m_inActNo;
    card.Manufacturer = m_manufacturer;
    card.ManufNo = m_manufNo;
    // The texts as the record cut them.
    m_code = card.Code;
    m_passport = card.Passport;
    m_inActNo = card.InActNo;
    m_manufacturer = card.Manufacturer;
    m_manufNo = card.ManufNo;
    card.UsefulLife = COleVariant(m_usefulLife);
    card.Percent = COleVariant(m_percent);
    card.DateIn = dateVariant(m_dateIn);
    card.DateOut = dateVariant(m_dateOut);
    card.InActDate = dateVariant(m_inActDate);
    card.ManufDate = dateVariant(m_manufDate);
    // The flags are left alone, so another Save writes again until SetModified(false) or Reload
    // clears the mark.
    return card.DB_Save();
}

void CAsset::Reload()
{
    // Clear wipes the id and the flags: the id is kept aside, and with Loaded gone Load really
    // reads. Unsaved changes are lost.
    const long id = m_entityId;
    Clear();
    m_entityId = id;
    Load();
}

void CAsset::SetModified(bool on)
{
    if (on)
        m_flags |= Modified;
    else
        m_flags &= ~DWORD(Modified);
}

void CAsset::setText(QString& field, const QString& v)
{
    if (field == v)
        return;
    field = v;
    m_flags |= Modified;
}

void CAsset::setMoney(COleCurrency& field, const COleCurrency& v)
{
    // Compares the scaled integers, which count ten-thousandths: 12.5 is 125000. A field whose
    // status is not valid is overwritten even when the numbers agree.
    if (field.GetStatus() == COleCurrency::valid && field.m_cur.int64 == v.m_cur.int64)
        return;
    field = v;
    field.SetStatus(COleCurrency::valid);
    m_flags |= Modified;
}

void CAsset::setDate(COleDateTime& field, const COleDateTime& v)
{
    if (field.GetStatus() == COleDateTime::valid && sameDate(field, v))
        return;
    field = v;
    field.SetStatus(COleDateTime::valid);
    m_flags |= Modified;
}

IDispatch* GetEntityAsset(CNode* entity)
{
    // The node is loaded first because the test below depends on its type.
    entity->Load();
    if (!IsAssetType(entity->m_type))
        return nullptr;
    // Taken by reference: a new id gets a null entry in the map, and the assignment below fills
    // that same entry.
    CAsset*& card = keptCards()[entity->m_id];
    if (!card)
        card = new CAsset(entity->m_id);
    card->Load();
    return card->GetIDispatch(true);
}

void ReleaseEntityAsset(long entityId)
{
    auto& cards = keptCards();
    if (auto it = cards.find(entityId); it != cards.end()) {
        // Gives up the map's reference only. Unsaved changes in the dropped card do not reach the
        // object that the next GetEntityAsset makes.
        it->second->ExternalRelease();
        cards.erase(it);
    }
}

void ReleaseAllAssets()
{
    auto& cards = keptCards();
    for (auto& [id, card] : cards)
        card->ExternalRelease();
    cards.clear();
}
