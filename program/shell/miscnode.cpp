// The misc analytic element: its card with the nine attributes, label, image and script
// interface (IMisc).
#include "program/shell/automationerrors.h"
#include "program/shell/elementnodes.h"
#include "platform/ui/modal.h"

#include <algorithm>

namespace {

// {1F384C26-AB99-11D2-96B0-0080480180F7}
constexpr GUID IID_IMisc{0x1f384c26, 0xab99, 0x11d2, {0x96, 0xb0, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// String ids of the two messages with which CanMoveTo explains a refusal.
enum : UINT { IDS_OTHER_ANALYTIC = 28034, IDS_INTO_MISC_ITEM = 28035 };

// Each analytic number draws its groups, roots and items from one of seven colour sets, picked
// by (number - 1) % 7; the first entry is what analytic 0 gets, whose remainder is -1.
constexpr int kGroupImages[] = {47, 48, 49, 50, 51, 52, 53, 54};
// For analytic number 3 the index is (3 - 1) % 7 + 1 = 3, giving group image 50, root image 57 and
// item image 64. Neighbouring tables share a border value: 54 is both the group image of number 7
// and the root image of number 0.
constexpr int kRootImages[] = {54, 55, 56, 57, 58, 59, 60, 61};
constexpr int kItemImages[] = {61, 62, 63, 64, 65, 66, 67, 68};

// The missing date is told by its status, which Load, setDate and Save test, so the status must be
// set explicitly and not left to the default value.
COleDateTime nullDate()
{
    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    return none;
}

} // namespace

CMisc::CMisc()
{
    // Until a card is loaded the dates must read as missing, not as day 0.
    for (COleDateTime& date : m_date)
        date = nullDate();
}

// LoadWith returns at once for id 0 or a card already loaded, so the setters and CanMoveTo can
// call this freely before they touch a field.
void CMisc::Load()
{
    LoadWith([this] {
        return LoadCard<FULL_MISC_INFO>(*this, [this](const FULL_MISC_INFO& m) {
            m_mscNo = m.MscNo;
            m_refKind = m.RefKind;
            m_refFolder = m.RefFolderID;
            // The card names its attributes one by one while the object keeps arrays. These
            // pointer tables pair them by index, so their order must match the one in Save.
            const WStrField<512>* strings[] = {&m.String1, &m.String2, &m.String3};
            const long longs[] = {m.Long1, m.Long2, m.Long3};
            const COleVariant* sums[] = {&m.Sum1, &m.Sum2, &m.Sum3};
            const COleVariant* dates[] = {&m.Date1, &m.Date2, &m.Date3};
            for (int i = 0; i < 3; ++i) {
                m_string[i] = *strings[i];
                m_long[i] = longs[i];
                // An empty or NULL sum in the database becomes a default COleCurrency, because
                // there is no value to convert.
                m_sum[i] = sums[i]->vt == VT_EMPTY || sums[i]->vt == VT_NULL ? COleCurrency() : COleCurrency(*sums[i]);
                const bool noDate = dates[i]->vt == VT_EMPTY || dates[i]->vt == VT_NULL;
                m_date[i] = noDate ? nullDate() : COleDateTime(*dates[i]);
                // Save writes a missing date as 0, so a stored 0 must turn back into the null date
                // here, or it would show as a real day.
                if (m_date[i].GetStatus() == COleDateTime::valid && DATE(m_date[i]) == 0)
                    m_date[i] = nullDate();
            }
        });
    });
}

// This object is the destination and the argument is the element being moved. A null, missing or
// foreign element is refused silently; a wrong analytic number or a destination that cannot hold
// children is refused with a message.
bool CMisc::CanMoveTo(CNode* moved)
{
    if (!moved || moved->IsMissing())
        return false;
    auto* misc = dynamic_cast<CMisc*>(moved);
    if (!misc)
        return false;
    // The tree's rows leave the number to the card.
    Load();
    misc->Load();
    if (misc->m_mscNo != m_mscNo) {
        AfxMessageBox(IDS_OTHER_ANALYTIC, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Type 1 is an item, as GetImage's choice of table shows, so only the other types can take in
    // another element.
    if (m_type == 1) {
        AfxMessageBox(IDS_INTO_MISC_ITEM, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    return true;
}

// The parent's id is read from the database once and remembered by the ParentCached flag.
// CNode::Clear zeroes the flags, so a reload asks for it again.
IDispatch* CMisc::GetParent()
{
    if (!(m_flags & ParentCached)) {
        long parent = 0;
        // A failed query leaves the flag unset, so the next call tries again and does not settle
        // for "no parent".
        if (!SHORT_MISC_INFO::DB_GetParent(m_id, parent))
            return nullptr;
        m_parentId = parent;
        m_flags |= ParentCached;
    }
    return m_parentId ? CElementRegistry::GetDisp(etMisc, m_parentId) : nullptr;
}

void CMisc::Clear()
{
    // The base part also drops the Loaded flag, which makes the next Load read the card again once
    // an id is set.
    CNode::Clear();
    m_mscNo = 0;
    for (int i = 0; i < 3; ++i) {
        m_string[i].clear();
        m_long[i] = 0;
        m_sum[i] = COleCurrency();
        m_date[i] = nullDate();
    }
}

// The analytic itself shows its bare name, while groups (type 0) and the other types follow the
// view's patterns. With the pattern "%id %name", id 12 and name "Rent" the label is "12 Rent".
// LoadWith and SaveCard call this after the fields have settled.
void CMisc::UpdateLabel()
{
    if (m_type == SHORT_MISC_INFO::kAnalyticType) {
        m_label = m_name;
        return;
    }
    const CViewInfo& view = ElementViewInfo(etMisc);
    m_label = ExpandNamePattern(m_type == 0 ? view.GroupText : view.ViewText);
}

// A reference kind other than 0 decides the image before the type is looked at. Scripts see the
// result plus one, through ImageProp.
int CMisc::GetImage() const
{
    if (m_refKind == 1)
        return 79;
    if (m_refKind == 2)
        return 80;
    if (m_refKind != 0)
        return 26;
    // Number 9 gives 8 % 7 + 1 = 2, so a group gets 49. Number 0 gives -1 + 1 = 0, the first
    // entry. Number -3 gives -4 + 1 = -3, which is raised to 0.
    const int set = std::max(int((m_mscNo - 1) % 7) + 1, 0); // a negative number would leave the table
    switch (m_type) {
    case 0: return kGroupImages[set];
    case 1: return kItemImages[set];
    case -1: return kRootImages[set];
    default: return 26;
    }
}

void CMisc::AssignFrom(const CNode& node)
{
    CNode::AssignFrom(node);
    // The base fields are copied whatever the source is; the misc fields need a source that really
    // is a CMisc.
    if (const auto* from = dynamic_cast<const CMisc*>(&node)) {
        m_mscNo = from->m_mscNo, m_refKind = from->m_refKind, m_refFolder = from->m_refFolder;
        for (int i = 0; i < 3; ++i) {
            m_string[i] = from->m_string[i];
            m_long[i] = from->m_long[i];
            m_sum[i] = from->m_sum[i];
            m_date[i] = from->m_date[i];
        }
    }
}

void CMisc::setSum(COleCurrency& field, const COleCurrency& v)
{
    Load();
    // A sum whose status is not valid counts as different even from an equal amount, so storing 0
    // over it still marks the card modified.
    if (field.GetStatus() == COleCurrency::valid && field == v)
        return;
    field = v;
    field.SetStatus(COleCurrency::valid);
    m_flags |= Modified;
}

void CMisc::setDate(COleDateTime& field, const COleDateTime& v)
{
    Load();
    // Only the number of the given date is used: 0 means "no date" and becomes the null date, so
    // clearing a date that is already missing changes nothing.
    const COleDateTime value = DATE(v) == 0 ? nullDate() : COleDateTime(DATE(v));
    if (field.GetStatus() == value.GetStatus() && DATE(field) == DATE(value))
        return;
    field = value;
    m_flags |= Modified;
}

IDispatch* CMisc::GetNested()
{
    return NestedCollection<DBC_MISC_QUERY, SHORT_MISC_INFO>(etMisc, m_id);
}

// SaveCard checks the id and the Modified flag and fills in the type, name, tag and memo; the
// lambda adds only what a misc card has beyond them.
bool CMisc::Save()
{
    return SaveCard<FULL_MISC_INFO>([this](FULL_MISC_INFO& card) {
        card.MscNo = m_mscNo;
        WStrField<512>* strings[] = {&card.String1, &card.String2, &card.String3};
        long* longs[] = {&card.Long1, &card.Long2, &card.Long3};
        COleVariant* sums[] = {&card.Sum1, &card.Sum2, &card.Sum3};
        COleVariant* dates[] = {&card.Date1, &card.Date2, &card.Date3};
        for (int i = 0; i < 3; ++i) {
            // The member itself is cut, not just the card's copy, so the object keeps the same
            // text that is sent to the book.
            m_string[i].truncate(255);
            *strings[i] = m_string[i];
            *longs[i] = m_long[i];
            *sums[i] = COleVariant(m_sum[i]);
            // A missing date goes as 0, which the book stores as no date.
            *dates[i] = COleVariant(COleDateTime(m_date[i].GetStatus() == COleDateTime::valid ? DATE(m_date[i]) : 0.0));
        }
    });
}

// Built once, on the first call, with the CNode map as its base, so the inherited members keep ids
// 1 to 15 and these start at 101. Scripts' callers may have bound the ids, so an existing number
// must not be reused or moved.
const DispatchMap& CMisc::miscMap()
{
    static const DispatchMap map = [] {
        using M = CMisc;
        DispatchMap m(QStringLiteral("IMisc"), IID_IMisc, &CNode::dispatchMap());
        // The builder is chosen by the class that owns the member function, which is why CNode and
        // CMisc builders alternate while the ids run on.
        DispatchMapBuilder<CNode>(m).readOnly(u"Image", 101, &CNode::ImageProp);
        DispatchMapBuilder<M>(m)
            .property(u"String1", 102, &M::GetString<0>, &M::SetString<0>)
            .property(u"String2", 103, &M::GetString<1>, &M::SetString<1>)
            .property(u"String3", 104, &M::GetString<2>, &M::SetString<2>)
            .property(u"Date1", 105, &M::GetDate<0>, &M::SetDate<0>)
            .property(u"Date2", 106, &M::GetDate<1>, &M::SetDate<1>)
            .property(u"Date3", 107, &M::GetDate<2>, &M::SetDate<2>)
            .property(u"Sum1", 108, &M::GetSum<0>, &M::SetSum<0>)
            .property(u"Sum2", 109, &M::GetSum<1>, &M::SetSum<1>)
            .property(u"Sum3", 110, &M::GetSum<2>, &M::SetSum<2>);
        DispatchMapBuilder<CNode>(m).readOnly(u"Params", 111, &CNode::ParamsProp);
        DispatchMapBuilder<M>(m)
            .property(u"Long1", 112, &M::GetLong<0>, &M::SetLong<0>)
            .property(u"Long2", 113, &M::GetLong<1>, &M::SetLong<1>)
            .property(u"Long3", 114, &M::GetLong<2>, &M::SetLong<2>)
            .readOnly(u"MscNo", 115, &M::GetMscNo)
            .readOnly(u"RefKind", 116, &M::GetRefKind)
            .readOnly(u"RefFolderID", 117, &M::GetRefFolderID)
            .readOnly(u"Nested", 118, &M::GetNested)
            .method(u"Save", 119, &M::Save);
        // The date may be left out, in which case FactsProp takes today.
        DispatchMapBuilder<CNode>(m).readOnly(u"Facts", 120, &CNode::FactsProp, {u"Date"}).optional(1);
        DispatchMapBuilder<M>(m).readOnly(u"CanDelete", 121, &M::CanDeleteProp);
        DispatchMapBuilder<CNode>(m).method(u"Reload", 122, &CNode::Reload);
        return m;
    }();
    return map;
}
