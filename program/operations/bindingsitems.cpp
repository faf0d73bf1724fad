// The bindings of a row's misc analytics, unit, derived unit and series, and of the currency of a
// currency part.

#include "program/operations/bindings.h"

#include "base/automation/currencyops.h"
#include "base/foundation/optionalargs.h"
#include "data/reference/currencies.h"
#include "data/reference/misc.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/currency.h"
#include "program/accounts/currencydialogs.h"
#include "program/accounts/ratekinds.h"
#include "program/items/elementparams.h"
#include "program/items/entunits.h"
#include "program/items/series.h"
#include "program/items/seriesdialogs.h"
#include "program/items/unitdialogs.h"
#include "program/items/units.h"
#include "program/operations/bindingrow.h"
#include "program/operations/bindingsupport.h"
#include "program/operations/operation.h"
#include "program/operations/transaction.h"
#include "program/operations/transparts.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"

namespace {

// {2A965CF7-0559-11D4-A1BB-0080480180F7}
constexpr GUID IID_IMiscBind{0x2a965cf7, 0x0559, 0x11d4, {0xa1, 0xbb, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {0FCFCCA1-9CF7-11D4-A2A8-0080480180F7}
constexpr GUID IID_IXUnitBind{0x0fcfcca1, 0x9cf7, 0x11d4, {0xa2, 0xa8, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {2D801ED3-2428-11D4-A1EE-0080480180F7}
constexpr GUID IID_ICrncyBind{0x2d801ed3, 0x2428, 0x11d4, {0xa1, 0xee, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// The unit and series bindings' interfaces have no published identifiers; ours are fixed here.
constexpr GUID IID_IUnitBind{0x5e1c7a31, 0x2b4d, 0x4c8e, {0x9d, 0x17, 0x6a, 0x0b, 0x3e, 0x52, 0x81, 0x01}};
constexpr GUID IID_ISeriesBind{0x5e1c7a32, 0x2b4d, 0x4c8e, {0x9d, 0x17, 0x6a, 0x0b, 0x3e, 0x52, 0x81, 0x01}};

enum : UINT { IDS_SERIES_NEEDS_ENTITY = 28091 };
// The bindings' descriptions in the type information.
enum : UINT { IDS_MISC_BIND_DOC = 49492, IDS_UNIT_BIND_DOC = 49493, IDS_SERIES_BIND_DOC = 49494 };

// ---- CMiscBind ------------------------------------------------------------------------------------

class CMiscBind : public CRowBinding {
public:
    // The binding keeps the analytic's number and flags, not its value. The value stays in the
    // row, so two bindings made for one analytic always agree.
    CMiscBind(CTransaction* row, long number, long flags, bool wholeList)
        : CRowBinding(row), m_number(number), m_flags(flags), m_wholeList(wholeList)
    {}
    // The map is shared by all bindings of this class, while the getters and setters it names run
    // on the object called.
    const DispatchMap* GetDispatchMap() const override;

private:
    // The number picks the analytic in the row. It also serves as the qualifier under which the
    // item's parameters and facts are read.
    long m_number;
    // Only bit 1 is used here, as a choice between two settings of the selection dialog.
    long m_flags;
    // Alone it does not decide the path: a row that has no list is written through its own setter
    // even when this is true.
    bool m_wholeList;

    // Read from the row at each call, so a getter used right after a setter sees the new id. 0
    // means that nothing is bound.
    long boundId() const { return m_row->LookupMisc(m_number); }
    void setBoundId(long id)
    {
        // The setter runs even for the current value: its change flags are set again.
        if (m_wholeList && m_row->m_list)
            m_row->m_list->ApplyMisc(m_number, id);
        else
            m_row->SetMiscID(m_number, id);
    }
    // The element the value names: an agent or item for an analytic over them, else the misc item.
    CNode* element() const
    {
        // Id 0 is answered without a registry lookup, and a node marked as missing counts as no
        // element. The name and tag getters then return an empty string instead of failing.
        const long id = boundId();
        CNode* node = id ? CElementRegistry::GetMiscOrRefNode(id, m_number) : nullptr;
        return node && !node->IsMissing() ? node : nullptr;
    }
    // Always the misc item of the id, also for an analytic over agents or items.
    CNode* misc() const
    {
        const long id = boundId();
        CNode* node = id ? CElementRegistry::GetMiscNode(id) : nullptr;
        return node && !node->IsMissing() ? node : nullptr;
    }
    // Fills `info` with the full record of the bound misc item. False means that `info` must not
    // be used: no id, a missing item or a failed load.
    bool card(FULL_MISC_INFO& info) const
    {
        // This test comes before the load, so an id with no misc item behind it costs no database
        // read.
        if (!misc())
            return false;
        info.ID = boundId();
        return info.DB_Load() == LoadResultLoaded;
    }
    // Takes a written value in one of three forms: an integer is the id itself, a text is searched
    // for, and the VoidValue marker opens a selection dialog. `field` is 0 for the name and 1 for
    // the tag. In the text and dialog forms the row is written only after an element was found or
    // chosen.
    void setFromVariant(const VARIANT& written, long root, int field, long like)
    {
        // The reference is stripped first, because a script may pass its variable by reference and
        // the type tests below look at plain types only.
        const COleVariant value = PlainValue(written);
        long id = 0;
        if (IdOfValue(value, id)) {
            setBoundId(id);
            return;
        }
        if (value.vt == VT_BSTR) {
            // A search that returns false leaves the row as it was. An empty text on an analytic
            // over agents or items returns true with id 0, which clears the analytic.
            if (FindMiscLike(QStringLiteral("MiscBind"), field, BstrToQString(value.bstrVal), id, m_number, int(like)))
                setBoundId(id);
            return;
        }
        // Just the integer types VT_I2 and VT_I4 pass as ids, so a floating-point 5.0 ends here
        // with an error instead of being rounded to an id.
        if (value.vt != kVoidValue)
            ThrowBadValueType();
        // The dialog gets the current id as its selection. If it is cancelled, `setBoundId` is not
        // called and no change flags are set.
        id = boundId();
        // Example: with bit 1 set in `m_flags`, an analytic over agents passes 2 without a root
        // and 1 with one, since the root replaces the value. A misc item passes 3, or 1 when the
        // bit is clear.
        long flags = (m_flags & 1) ? 2 : 0;
        const long refKind = MiscRefKind(m_number);
        bool chosen = false;
        // Kind 1 is an analytic over agents and kind 2 one over items. Any other kind chooses
        // among misc items.
        if (refKind == 1 || refKind == 2) {
            if (root)
                flags = 1;
            chosen = SelectElementFor(QStringLiteral("MiscBind"), refKind == 1 ? etAgent : etEntity, flags, root, id);
        } else {
            // Misc items are chosen below a root: the script's if it gave one, else the root
            // recorded for this analytic number, so that items of other analytics are not offered.
            chosen = SelectElementFor(QStringLiteral("MiscBind"), etMisc, flags | 1,
                                      root ? root : SHORT_MISC_INFO::DB_GetRootID(m_number), id);
        }
        if (chosen)
            setBoundId(id);
    }

    // Loads the record anew for each property read and hands `read` both the outcome and the
    // record. The reader must test `has` first and return an empty value of its type when it is
    // false.
    template <class F>
    auto attribute(F&& read) const
    {
        FULL_MISC_INFO info;
        const bool has = card(info);
        return read(has, info);
    }
    // A column that holds no currency value, such as a null one, reads as zero.
    static COleCurrency money(const VARIANT& v) { return v.vt == VT_CY ? COleCurrency(v.cyVal) : COleCurrency(); }
    // A column without a date reads as 0.0, which as an automation date is midnight on 30 December
    // 1899.
    static COleDateTime date(const VARIANT& v) { return v.vt == VT_DATE ? COleDateTime(v.date) : COleDateTime(0.0); }

    // Goes through `element()`, so for an analytic over agents or items it gives the tag of that
    // agent or item, not of a misc item.
    COleVariant GetTag()
    {
        CNode* node = element();
        return COleVariant(node ? node->m_tag : QString());
    }
    // Field 1 is the tag. The tag has no Root or Like argument, so the search runs with mode 0 and
    // the dialog with the default root.
    void PutTag(const VARIANT& v) { setFromVariant(v, 0, 1, 0); }
    // A template because the dispatch map needs a separate function for each property. N counts
    // from 0, so String1 is `GetString<0>`.
    template <int N>
    QString GetString()
    {
        return attribute([](bool has, const FULL_MISC_INFO& i) {
            const WStrField<512>* s[] = {&i.String1, &i.String2, &i.String3};
            return has ? s[N]->toQString() : QString();
        });
    }
    template <int N>
    LONG GetLong()
    {
        return attribute([](bool has, const FULL_MISC_INFO& i) {
            return has ? (N == 0 ? i.Long1 : N == 1 ? i.Long2 : i.Long3) : 0L;
        });
    }
    template <int N>
    COleCurrency GetSum()
    {
        return attribute([](bool has, const FULL_MISC_INFO& i) {
            return has ? money(N == 0 ? i.Sum1 : N == 1 ? i.Sum2 : i.Sum3) : COleCurrency();
        });
    }
    template <int N>
    COleDateTime GetDate()
    {
        return attribute([](bool has, const FULL_MISC_INFO& i) {
            return has ? date(N == 0 ? i.Date1 : N == 1 ? i.Date2 : i.Date3) : COleDateTime(0.0);
        });
    }
    // Both arguments are ignored. They are there because a property with parameters passes them on
    // reading as well as on writing.
    COleVariant GetName(const COleVariant&, const COleVariant&)
    {
        CNode* node = element();
        return COleVariant(node ? node->m_name : QString());
    }
    void PutName(const COleVariant& root, const COleVariant& like, const VARIANT& v)
    {
        // Both arguments are checked before the value is looked at, so a bad Like mode throws
        // before any search, dialog or write.
        const long r = OptionalRoot(root);
        const long mode = LikeMode(like);
        setFromVariant(v, r, 0, mode);
    }
    // Parameters and facts are read from `misc()` under this analytic's number, unlike Name and
    // Tag, which follow `element()`.
    COleVariant GetParamValue(const QString& name) { return ElementParamValue(misc(), m_number, name); }
    QString GetParamString(const QString& name) { return ElementParamString(misc(), m_number, name); }
    QString GetFactString(const QString& name, const COleVariant& d)
    {
        return ElementFactString(misc(), m_number, name, d);
    }
    COleVariant GetFactValue(const QString& name, const COleVariant& d)
    {
        return ElementFactValue(misc(), m_number, name, d);
    }
    // Gives the raw id even when its element is missing, in which case Name is empty.
    LONG GetID() { return boundId(); }
    // The id goes to the setter without a lookup here. 0 is passed on like any other id.
    void PutID(LONG id) { setBoundId(id); }
};

const DispatchMap* CMiscBind::GetDispatchMap() const
{
    // Built once, on the first call, and shared by all objects of the class. The map holds no
    // object state, so this works for any number of bindings.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IMiscBind"), IID_IMiscBind);
        m.setDocumentation(CResources::LoadString(IDS_MISC_BIND_DOC));
        using B = CMiscBind;
        // The numbers are the dispatch ids that callers may have bound to, so a new member needs a
        // new number and existing ones must stay. `optional` applies to the last parameters of the
        // property just before it: FactString may be called without Date, which then means today.
        // The alias makes Name the default property, so assigning to the object itself writes the
        // name.
        DispatchMapBuilder<B>(m)
            .property(u"Tag", 1, &B::GetTag, &B::PutTag)
            .readOnly(u"String1", 2, &B::GetString<0>)
            .readOnly(u"String2", 3, &B::GetString<1>)
            .readOnly(u"String3", 4, &B::GetString<2>)
            .readOnly(u"Long1", 5, &B::GetLong<0>)
            .readOnly(u"Long2", 6, &B::GetLong<1>)
            .readOnly(u"Long3", 7, &B::GetLong<2>)
            .readOnly(u"Sum1", 8, &B::GetSum<0>)
            .readOnly(u"Sum2", 9, &B::GetSum<1>)
            .readOnly(u"Sum3", 10, &B::GetSum<2>)
            .readOnly(u"Date1", 11, &B::GetDate<0>)
            .readOnly(u"Date2", 12, &B::GetDate<1>)
            .readOnly(u"Date3", 13, &B::GetDate<2>)
            .property(u"Name", 14, &B::GetName, &B::PutName, {u"Root", u"Like"})
            .optional(2)
            .readOnly(u"ParamValue", 15, &B::GetParamValue, {u"Name"})
            .readOnly(u"ParamString", 16, &B::GetParamString, {u"Name"})
            .readOnly(u"FactString", 17, &B::GetFactString, {u"Name", u"Date"})
            .optional(1)
            .readOnly(u"FactValue", 18, &B::GetFactValue, {u"Name", u"Date"})
            .optional(1)
            .property(u"ID", 19, &B::GetID, &B::PutID)
            .alias(u"_Name", DISPID_VALUE, 14);
        return m;
    }();
    return &map;
}

// ---- CUnitBind ------------------------------------------------------------------------------------

class CUnitBind : public CRowBinding {
public:
    // The unit is a field of the row itself, so the binding needs nothing besides the row
    // reference that its base holds.
    explicit CUnitBind(CTransaction* row) : CRowBinding(row) {}
    const DispatchMap* GetDispatchMap() const override;

private:
    COleVariant GetName() { return COleVariant(UnitShortName(m_row->m_unit)); }
    // Accepts a unit's name, the VoidValue marker or an integer id. All three end in `PutID`, so
    // the comparison with the current unit and the row's setter are in one place.
    void PutName(const VARIANT& written)
    {
        const COleVariant value = PlainValue(written);
        // Starts as the row's unit because the name search and the dialog both receive it as well
        // as return through it.
        long id = m_row->m_unit;
        if (value.vt == VT_BSTR) {
            if (!ParseUnitName(id, BstrToQString(value.bstrVal)))
                return; // no unit begins so: the row keeps its unit
        } else if (value.vt == kVoidValue) {
            if (!SelectUnit(id))
                return;
        } else if (!IdOfValue(value, id)) {
            // Reached only when the value is neither text, marker nor integer. The row has not
            // been touched yet.
            ThrowBadValueType();
        }
        PutID(id);
    }
    LONG GetID() { return m_row->m_unit; }
    void PutID(LONG id)
    {
        // Writing the current unit again does nothing, so the setter's work and change flags are
        // spared. The misc binding, by contrast, writes in that case too.
        if (id != m_row->m_unit)
            m_row->PutUnitFromPicker(id);
    }
};

const DispatchMap* CUnitBind::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IUnitBind"), IID_IUnitBind);
        m.setDocumentation(CResources::LoadString(IDS_UNIT_BIND_DOC));
        using B = CUnitBind;
        DispatchMapBuilder<B>(m)
            .property(u"Name", 1, &B::GetName, &B::PutName)
            .property(u"ID", 2, &B::GetID, &B::PutID)
            .alias(u"_Name", DISPID_VALUE, 1);
        return m;
    }();
    return &map;
}

// ---- CXUnitBind -----------------------------------------------------------------------------------

class CXUnitBind : public CRowBinding {
public:
    explicit CXUnitBind(CTransaction* row) : CRowBinding(row) {}
    const DispatchMap* GetDispatchMap() const override;

private:
    // With true the row gets one more reference for the caller, because the row, unlike a new
    // binding, has other holders.
    IDispatch* GetParent() { return m_row->GetIDispatch(true); }
    COleVariant GetName() { return COleVariant(UnitShortName(m_row->m_funit)); }
    // The units on offer depend on the row's item, so text and marker need an item, while an
    // integer id is taken without one.
    void PutName(const VARIANT& written)
    {
        const COleVariant value = PlainValue(written);
        long id = 0;
        if (!IdOfValue(value, id)) {
            // The type is checked before the item, so a bad type throws even on a row that has no
            // item.
            if (value.vt != VT_BSTR && value.vt != kVoidValue)
                ThrowBadValueType();
            // The units may be kept by an element other than the row's item, so the owner is asked
            // for first. It is 0 when the row has no item.
            const long owner = m_row->m_entity ? EntityUnitsOwner(CElementRegistry::GetEntityNode(m_row->m_entity)) : 0;
            if (!owner)
                return; // an item's units need the item
            // A counted object made for this one search. It must be given back on every way out,
            // which is why the release stands both in the handler and after the block.
            auto* units = new CEntUnits(owner);
            bool found = false;
            try {
                if (value.vt == VT_BSTR) {
                    found = units->FindUnitLike(BstrToQString(value.bstrVal), id);
                } else {
                    // Browsing starts at the row's present derived unit. An answer of 0 means that
                    // nothing was chosen, and the row keeps its unit.
                    id = units->Browse(COleVariant(LONG(m_row->m_funit)));
                    found = id != 0;
                }
            } catch (...) {
                // The search or the dialog may throw. The collection is released first, then the
                // same error goes on to the script.
                units->ExternalRelease();
                throw;
            }
            units->ExternalRelease();
            if (!found)
                return;
        }
        // An unchanged unit is not written again, so the row's setter does not run without need.
        if (id != m_row->m_funit)
            m_row->SetFUnitID(id);
    }
    // The quantity in derived units is read straight from the row but written through its setter,
    // so that the row can act on the change.
    COleCurrency GetQty() { return m_row->m_fqty; }
    void PutQty(const COleCurrency& v) { m_row->PutFQtyValue(v); }
    // The row stores the price per main unit; this converts it to the derived unit by the ratio
    // num / denom. With a stored price of 10 and a ratio of 12 / 1 it returns 10 * 12 / 1 = 120.
    // Without a derived unit, or with a zero denominator, it returns 0 instead of dividing.
    COleCurrency GetPrice()
    {
        COleCurrency num, denom;
        if (!m_row->DerivedUnit(num, denom) || denom == COleCurrency())
            return COleCurrency();
        return m_row->m_price * num / denom;
    }
    // The reverse of `GetPrice`: 120 written at a ratio of 12 / 1 stores 120 * 1 / 12 = 10.
    void PutPrice(const COleCurrency& v)
    {
        COleCurrency num, denom;
        // Here num is the divisor, so it is the one tested for zero. Without a derived unit the
        // written price is ignored and the row's price stays.
        if (m_row->DerivedUnit(num, denom) && num != COleCurrency())
            m_row->PutPriceValue(v * denom / num);
    }
};

const DispatchMap* CXUnitBind::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IXUnitBind"), IID_IXUnitBind);
        using B = CXUnitBind;
        // Name is the default property through the alias. Parent can only be read: a binding stays
        // with the row it was made for.
        DispatchMapBuilder<B>(m)
            .readOnly(u"Parent", 1, &B::GetParent)
            .property(u"Name", 2, &B::GetName, &B::PutName)
            .property(u"Qty", 3, &B::GetQty, &B::PutQty)
            .property(u"Price", 4, &B::GetPrice, &B::PutPrice)
            .alias(u"_Name", DISPID_VALUE, 2);
        return m;
    }();
    return &map;
}

// ---- CSeriesBind ----------------------------------------------------------------------------------

class CSeriesBind : public CRowBinding {
public:
    explicit CSeriesBind(CTransaction* row) : CRowBinding(row) {}
    const DispatchMap* GetDispatchMap() const override;

private:
    // Field numbers of the series: 0 name, 1 tag, 2 code, 3 number.
    COleVariant field(int which) { return COleVariant(GetSeriesField(which, m_row->m_series)); }
    // The common path of Name, Code, Tag and Number; `which` tells the search which field to
    // compare. It accepts text, the VoidValue marker or an integer id, and leaves the row alone
    // when nothing is found or chosen.
    void setField(const VARIANT& written, const COleVariant& likeArg, int which)
    {
        // Comes first, so a mode outside 0 to 2 throws even when the row has no item.
        const long like = LikeMode(likeArg);
        // Series are kept per item, so without an item no value can be resolved. The user gets a
        // message and the script goes on, as no error is thrown.
        if (!m_row->m_entity) {
            AfxMessageBox(IDS_SERIES_NEEDS_ENTITY, MB_OK);
            return;
        }
        const COleVariant value = PlainValue(written);
        long id = 0;
        if (value.vt == VT_BSTR) {
            // The collection covers the row's item alone, so an equal code on another item's
            // series is not found. It lives just for this search.
            auto* series = new CSeriesCollection(m_row->m_entity);
            const bool found = series->FindSeriesID(which, BstrToQString(value.bstrVal), id, like);
            series->ExternalRelease();
            if (!found)
                return;
        } else if (value.vt == kVoidValue) {
            CSeriesSelectDialog dlg;
            // The item limits the dialog's choice and the current series is its starting
            // selection. Both must be set before `DoModal`.
            dlg.m_nEntityID = m_row->m_entity;
            dlg.m_nSeriesID = m_row->m_series;
            if (dlg.DoModal() != IDOK)
                return;
            // Read only after IDOK, so a cancelled dialog cannot change the row.
            id = dlg.m_nSeriesID;
        } else if (!IdOfValue(value, id)) {
            ThrowBadValueType();
        }
        PutID(id);
    }
    // Null when the row has no series. The price getters also test the result, and return 0 for
    // null.
    CSeries* series() { return m_row->m_series ? GetLoadedSeries(m_row->m_series) : nullptr; }

    // The Like argument matters only for writing and is ignored when reading, here and in the
    // three getters like it.
    COleVariant GetName(const COleVariant&) { return field(0); }
    void PutName(const COleVariant& like, const VARIANT& v) { setField(v, like, 0); }
    COleVariant GetCode(const COleVariant&) { return field(2); }
    void PutCode(const COleVariant& like, const VARIANT& v) { setField(v, like, 2); }
    COleVariant GetTag(const COleVariant&) { return field(1); }
    void PutTag(const COleVariant& like, const VARIANT& v) { setField(v, like, 1); }
    COleCurrency GetPriceIn()
    {
        CSeries* s = series();
        return s ? s->m_priceIn : COleCurrency();
    }
    COleCurrency GetPriceOut()
    {
        CSeries* s = series();
        return s ? s->m_priceOut : COleCurrency();
    }
    COleVariant GetNumber(const COleVariant&) { return field(3); }
    void PutNumber(const COleVariant& like, const VARIANT& v) { setField(v, like, 3); }
    LONG GetID() { return m_row->m_series; }
    void PutID(LONG id)
    {
        // The comparison spares the row a needless write. The writes by name, code, tag and number
        // come through here as well.
        if (id != m_row->m_series)
            m_row->SetSeriesID(id);
    }
    COleVariant GetParamValue(const QString& name)
    {
        // The test must stay in front: `SeriesParams` uses the series without checking it, so it
        // may be called only when the row has one.
        return m_row->m_series ? SeriesParams().GetParamValue(name) : COleVariant();
    }
    QString GetParamString(const QString& name)
    {
        return m_row->m_series ? SeriesParams().GetParamString(name) : QString();
    }
    CParamCollection& SeriesParams()
    {
        // The returned pointer carries a reference for the caller, which is dropped at once. The
        // reference handed back is therefore for immediate use and must not be stored.
        IDispatch* params = series()->GetParams();
        params->Release(); // the series keeps its collection
        return *dynamic_cast<CParamCollection*>(CAutomationObject::FromIDispatch(params));
    }
};

const DispatchMap* CSeriesBind::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ISeriesBind"), IID_ISeriesBind);
        m.setDocumentation(CResources::LoadString(IDS_SERIES_BIND_DOC));
        using B = CSeriesBind;
        // The property numbers here are dispatch ids and differ from the field numbers passed to
        // `setField`: Code is property 2 and field 2, but Tag is property 3 and field 1.
        DispatchMapBuilder<B>(m)
            .property(u"Name", 1, &B::GetName, &B::PutName, {u"Like"})
            .optional(1)
            .property(u"Code", 2, &B::GetCode, &B::PutCode, {u"Like"})
            .optional(1)
            .property(u"Tag", 3, &B::GetTag, &B::PutTag, {u"Like"})
            .optional(1)
            .readOnly(u"PriceIn", 4, &B::GetPriceIn)
            .readOnly(u"PriceOut", 5, &B::GetPriceOut)
            .property(u"Number", 6, &B::GetNumber, &B::PutNumber, {u"Like"})
            .optional(1)
            .property(u"ID", 7, &B::GetID, &B::PutID)
            .readOnly(u"ParamValue", 8, &B::GetParamValue, {u"Name"})
            .readOnly(u"ParamString", 9, &B::GetParamString, {u"Name"})
            .alias(u"_Name", DISPID_VALUE, 1);
        return m;
    }();
    return &map;
}

// ---- CCrncyBind -----------------------------------------------------------------------------------

class CCrncyBind : public CCmdTarget {
public:
    // The object is bound to a currency part, not to a row, so it does not use the row bindings'
    // base and must hold its own reference on the part.
    explicit CCrncyBind(CTransCurrency* part) : m_part(part)
    {
        // Has to run before an IDispatch is asked for, as `NewCurrencyBind` does right after
        // construction.
        EnableAutomation();
        m_part->ExternalAddRef();
    }
    // Gives back the reference taken in the constructor. This must happen exactly once for each
    // object.
    ~CCrncyBind() override { m_part->ExternalRelease(); }
    // A copy would release the part a second time without having taken a reference, so copying is
    // ruled out.
    CCrncyBind(const CCrncyBind&) = delete;
    CCrncyBind& operator=(const CCrncyBind&) = delete;
    const DispatchMap* GetDispatchMap() const override;

private:
    // Not null for the whole life of the object: the constructor already calls through it.
    CTransCurrency* m_part;

    // Null when the part has no currency, and the name and code getters turn that into an empty
    // string.
    CCurrencyImpl* currency() const { return m_part->m_curId ? CCurrencyHash::GetCurrency(m_part->m_curId) : nullptr; }
    // Only ids above the base currency give a name. The base currency and an unset one (0) both
    // read as empty, so the two cannot be told apart here.
    QString shortNameNoBase() const
    {
        CCurrencyImpl* cur = m_part->m_curId > kBaseCurrency ? currency() : nullptr;
        return cur ? cur->m_shortName : QString();
    }
    // The date of the part's document; today for a part no document holds.
    COleDateTime rateDate() const
    {
        // Each step may be missing: a part without a row, or a row without a document. An invalid
        // document date is also replaced by the current time.
        CTransaction* row = m_part->Row();
        COperation* op = row ? row->Operation() : nullptr;
        return op && op->m_date.GetStatus() == COleDateTime::valid ? op->m_date : COleDateTime::GetCurrentTime();
    }
    // Modes: 0 by short name, 1 by short name without the base currency, 2 by code, 3 by short
    // name with the rate of `rateKind`.
    void putByValue(const VARIANT& written, int mode, long rateKind)
    {
        const COleVariant value = PlainValue(written);
        long id = 0;
        if (IdOfValue(value, id)) {
            // An id sets just the currency, in every mode. Even in mode 3 no rate is looked up on
            // this path.
            m_part->SetCurrency(id);
            return;
        }
        if (value.vt == VT_BSTR) {
            // The second argument picks the compared field: 2 for the code, 0 for the short name.
            // Mode 1 also searches by short name, so it can find the base currency. An unknown
            // text gives 0 and the part is left alone.
            id = CCurrencyHash::FindByCode(BstrToQString(value.bstrVal), mode == 2 ? 2 : 0);
            if (!id)
                return;
            if (mode != 3) {
                m_part->SetCurrency(id);
                return;
            }
            // The rate in force on the document's date; a read that failed was shown to the
            // user and changes nothing, rather than giving the part a rate of 0.
            COleDateTime date = rateDate();
            bool failed = false;
            const COleCurrency rate = CURRENCY_INFO::DB_GetRate(id, rateKind, date, &failed);
            if (failed)
                return;
            // The rate was read before the first setter, so the part never ends up with a new
            // currency beside the old rate because of a failed read.
            m_part->SetCurrency(id);
            m_part->SetRateKind(rateKind);
            m_part->SetRateValue(rate);
            return;
        }
        if (value.vt != kVoidValue)
            ThrowBadValueType();
        if (mode != 3) {
            // The dialog starts from the part's currency. Its second argument is true for mode 1
            // alone, the mode that leaves out the base currency.
            id = m_part->m_curId;
            if (CSmallCurrencyDialog::SelectCurrency(id, mode == 1))
                m_part->SetCurrency(id);
            return;
        }
        // In mode 3 the user chooses currency, rate kind and rate together. The structure carries
        // the starting values in and the choice out, so no rate is read here, and the kind may
        // differ from the one asked for.
        RateChoice choice;
        choice.currencyId = m_part->m_curId;
        choice.rateKindId = rateKind;
        if (!CCurrenciesDialog::SelectCurrency(choice))
            return;
        m_part->SetCurrency(choice.currencyId);
        m_part->SetRateKind(choice.rateKindId);
        m_part->SetRateValue(choice.rate);
    }

    COleVariant GetName()
    {
        CCurrencyImpl* cur = currency();
        return COleVariant(cur ? cur->m_shortName : QString());
    }
    void PutName(const VARIANT& v) { putByValue(v, 0, 0); }
    COleVariant GetNameNoBase() { return COleVariant(shortNameNoBase()); }
    void PutNameNoBase(const VARIANT& v) { putByValue(v, 1, 0); }
    COleVariant GetCode()
    {
        CCurrencyImpl* cur = currency();
        return COleVariant(cur ? cur->m_code : QString());
    }
    void PutCode(const VARIANT& v) { putByValue(v, 2, 0); }
    // Reads the same as NameNoBase. The rate kind matters only for writing.
    COleVariant GetNameRate(const COleVariant&) { return COleVariant(shortNameNoBase()); }
    void PutNameRate(const COleVariant& rateId, const VARIANT& v)
    {
        // The rate kinds must be loaded before the default one is asked for below.
        CRateKindHash::Load();
        long kind = 0;
        const COleVariant id = PlainValue(rateId);
        // A number of any of these types names the rate kind. Anything else, such as an omitted
        // argument, takes the default kind.
        if (id.vt == VT_I2 || id.vt == VT_I4 || id.vt == VT_R8 || id.vt == VT_CY)
            kind = iCheckOptionalLong(id, 0);
        else
            kind = CRateKindHash::DefaultID();
        putByValue(v, 3, kind);
    }
    LONG GetID() { return m_part->m_curId; }
    // Passes the id on without comparing it with the current one, unlike the unit and series
    // bindings.
    void PutID(LONG id) { m_part->SetCurrency(id); }
};

const DispatchMap* CCrncyBind::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ICrncyBind"), IID_ICrncyBind);
        using B = CCrncyBind;
        // RateID is the only parameter and may be left out. The alias makes Name the default
        // property.
        DispatchMapBuilder<B>(m)
            .property(u"Name", 1, &B::GetName, &B::PutName)
            .property(u"NameNoBase", 2, &B::GetNameNoBase, &B::PutNameNoBase)
            .property(u"Code", 3, &B::GetCode, &B::PutCode)
            .property(u"NameRate", 4, &B::GetNameRate, &B::PutNameRate, {u"RateID"})
            .optional(1)
            .property(u"ID", 5, &B::GetID, &B::PutID)
            .alias(u"_Name", DISPID_VALUE, 1);
        return m;
    }();
    return &map;
}

} // namespace

IDispatch* NewMiscBind(CTransaction* row, long number, long flags, bool wholeList)
{
    // A new object starts with one reference, and false adds no other, so the caller's single
    // release destroys the binding. With true the object would never be freed.
    return (new CMiscBind(row, number, flags, wholeList))->GetIDispatch(false);
}

IDispatch* NewUnitBind(CTransaction* row)
{
    return (new CUnitBind(row))->GetIDispatch(false);
}

IDispatch* NewDerivedUnitBind(CTransaction* row)
{
    return (new CXUnitBind(row))->GetIDispatch(false);
}

IDispatch* NewSeriesBind(CTransaction* row)
{
    return (new CSeriesBind(row))->GetIDispatch(false);
}

IDispatch* NewCurrencyBind(CTransCurrency* part)
{
    // The part must not be null, since the constructor takes a reference on it at once.
    return (new CCrncyBind(part))->GetIDispatch(false);
}
