/*
 * Gives scripts the parameters of one element and turns the ids in reference parameters into names
 * and back. CParamCollection loads its rows once and owns the CParam objects through one reference
 * each. A write takes one of two paths: on a transaction row it changes memory and marks the row,
 * and SaveToTransInfo collects the edits later; elsewhere it checks the right and saves at once.
 * The namespace's helpers name referenced elements for the texts here and, once
 * InstallParamElementNamer has run, for the data layer too.
 */
#include "program/items/elementparams.h"

#include "base/foundation/datetext.h"
#include "base/foundation/optionalargs.h"
#include "platform/com/errorinfo.h"
#include "platform/core/contexthook.h"
#include "platform/ui/resources.h"
#include "program/accounts/currency.h"
#include "program/accounts/currencydialogs.h"
#include "program/items/changerights.h"
#include "program/items/enums.h"
#include "program/items/pricecache.h"
#include "program/items/pricekinddialogs.h"
#include "program/items/unitdialogs.h"
#include "program/items/units.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elementnodes.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"

namespace elementparams {

enum : UINT { IDS_PARAM_NOT_FOUND = 29101 };
// The descriptions of a parameter and of the collection in the type information.
enum : UINT { IDS_PARAM_DOC = 49481, IDS_PARAMS_DOC = 49482 };

constexpr GUID IID_IParam{0x0f3c1a41, 0x5d2b, 0x4f6e, {0x9a, 0x61, 0x2b, 0x7c, 0x10, 0x4e, 0x55, 0x01}};
constexpr GUID IID_IParamCollection{0x0f3c1a42, 0x5d2b, 0x4f6e, {0x9a, 0x61, 0x2b, 0x7c, 0x10, 0x4e, 0x55, 0x01}};

// A field name: none when left out, Empty or Null.
QString optionalText(const COleVariant& value)
{
    return value.vt == VT_NULL ? QString() : iCheckOptionalString(value, QString());
}

// Money as lists show it: two decimals, a point, thousands apart by a space, zero as nothing.
QString moneyText(const CY& cy)
{
    if (cy.int64 == 0)
        return QString();
    const bool negative = cy.int64 < 0;
    // The negation is done in unsigned arithmetic because the lowest 64-bit amount has no positive
    // signed counterpart and would overflow.
    const unsigned long long v = negative ? 0ULL - (unsigned long long)cy.int64 : (unsigned long long)cy.int64;
    // For example 12345678 is 1234.5678: adding 50 and dividing by 100 gives 123457 hundredths,
    // shown as 1 234.57. An amount of 0.0049 shows 0.00, since only an exact zero is left blank.
    const unsigned long long cents = (v + 50) / 100; // ten-thousandths to hundredths, halves up
    QString whole = QString::number(cents / 100);
    // Working from the right keeps the remaining positions valid: 1234567 gets a space at 4, then
    // at 1, and becomes 1 234 567.
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.')
           + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// The element of a reference kind 1-7 (element kind + 1); null when there is none.
CNode* referencedNode(long refKind, long id)
{
    if (refKind < 1 || refKind > 7 || id == 0)
        return nullptr;
    CNode* node = CElementRegistry::GetNode(id, refKind - 1);
    // A node that reports itself missing counts as none, so callers need a single null test.
    return node && !node->IsMissing() ? node : nullptr;
}

// A named text field of an element (the name when no field is named); empty for a field the
// element does not carry.
QString nodeField(CNode* node, const QString& field)
{
    if (!node)
        return QString();
    // Lower case here lets scripts write the field in any case, so the names compared below must
    // be in lower case.
    const QString f = field.toLower();
    if (f.isEmpty() || f == u"name")
        return node->m_name;
    if (f == u"tag")
        return node->m_tag;
    if (f == u"memo")
        return node->m_memo;
    // An account gives its code through a function of its own; the other kinds keep it among their
    // element texts.
    if (f == u"code")
        return node->GetElementType() == etAccount ? NodeCode(node) : NodeText(node, ElementText::Code);
    // This branch and the one for misc elements end with their own return, so the cat, nom, art
    // and bar texts at the end are not tried for them.
    if (auto* agent = dynamic_cast<CAgent*>(node)) {
        // A counterparty's card texts, by the names its search knows.
        static const std::pair<const char16_t*, QString CAgent::*> cards[] = {
            {u"vatno", &CAgent::m_vatNo},      {u"regno", &CAgent::m_regNo},     {u"tabno", &CAgent::m_tabNo},
            {u"phone", &CAgent::m_phone},      {u"address", &CAgent::m_address}, {u"email", &CAgent::m_email},
            {u"www", &CAgent::m_www},          {u"contact", &CAgent::m_contact}, {u"country", &CAgent::m_country},
            {u"passport", &CAgent::m_passport}};
        for (const auto& [name, text] : cards)
            if (f == QStringView(name)) {
                // Load comes before the read because the text is taken straight from the member.
                agent->Load();
                return agent->*text;
            }
        return QString();
    }
    if (auto* misc = dynamic_cast<CMisc*>(node)) {
        // A misc element's three text attributes.
        for (int k = 0; k < 3; ++k)
            if (f == QStringLiteral("string%1").arg(k + 1)) {
                misc->Load();
                return misc->m_string[k];
            }
        return QString();
    }
    static const std::pair<const char16_t*, ElementText> texts[] = {{u"cat", ElementText::Cat},
                                                                    {u"nom", ElementText::Nom},
                                                                    {u"art", ElementText::Art},
                                                                    {u"bar", ElementText::Bar}};
    for (const auto& [name, text] : texts)
        if (f == QStringView(name))
            return NodeText(node, text);
    return QString();
}

// The name of what a reference points at, through the program's namer for kinds whose caches
// live elsewhere; `missing` when it names nothing.
QString namedByProgram(long refKind, long id, long root, const QString& missing)
{
    // CreateValueText works on a whole parameter, so the id is wrapped in a temporary one. The
    // root goes along as RefExtra, which for a value of an enumeration says which enumeration it
    // belongs to.
    PARAM_INFO info;
    info.Type = VT_I4;
    info.RefKind = refKind;
    info.RefExtra = root;
    info.Value = COleVariant(LONG(id));
    info.CreateValueText();
    return info.ValueText.isEmpty() ? missing : info.ValueText;
}

QString referenceText(long refKind, long id, long root)
{
    // An id of 0 means that nothing is referenced, so no cache is asked for it.
    if (id == 0)
        return QString();
    switch (refKind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: {
        CNode* node = referencedNode(refKind, id);
        return node ? node->m_name : QString();
    }
    case 18: return namedByProgram(refKind, id, root, QString());
    case 27: return GetPriceKindName(id);
    case 28: return namedByProgram(refKind, id, root, QString());
    // A currency that cannot be named shows question marks, where the other kinds show nothing.
    case 29: return namedByProgram(refKind, id, root, QStringLiteral("???"));
    default: return QString();
    }
}

// The names the data layer asks for (PARAM_INFO's texts): kind is the referenced element kind
// (reference kind - 1), and 18 the enumeration itself, whose name a parameter's type shows.
bool nameReferencedElement(long kind, long id, long extra, QString& name)
{
    // The numbers are one below those in referenceText: a reference of kind 29 arrives as 28. Case
    // 17 takes extra as the enumeration and id as its item, while case 18 takes id as the
    // enumeration itself.
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        if (CNode* node = referencedNode(kind + 1, id))
            name = node->m_name;
        else
            return false;
        break;
    case 17: name = GetEnumItemName(extra, id); break;
    case 18: name = GetEnumName(id); break;
    case 26: name = GetPriceKindName(id); break;
    case 27:
        if (CUnitImpl* unit = FindUnit(id))
            name = unit->m_name;
        else
            return false;
        break;
    case 28:
        if (CCurrencyImpl* currency = CCurrencyHash::GetCurrency(id))
            name = currency->m_fullName;
        else
            return false;
        break;
    default: return false;
    }
    // A name that was found but is empty counts as not named, so the caller gets true only with a
    // text to show.
    return !name.isEmpty();
}

} // namespace elementparams

void InstallParamElementNamer()
{
    // Has to run before the first reference text is needed, because namedByProgram also gets its
    // names by way of the data layer.
    DB_SetParamElementNamer(&elementparams::nameReferencedElement);
}

[[noreturn]] void ThrowNamedError(unsigned id, const QString& name)
{
    // The id serves twice: as the error number the script receives and as the string resource
    // whose placeholder takes the name. It must fit into 16 bits, as 29101 does.
    throw COleDispatchException(WORD(id), CResources::LoadString(id).arg(name));
}

// The declared type picks the format, and the variant must really hold that type; otherwise the
// text is empty, because reading another member of the variant's union would show garbage.
QString ValueTextOf(const COleVariant& value, short type, long refKind, long refId)
{
    if (value.vt == VT_NULL || value.vt == VT_EMPTY)
        return QString();
    switch (type) {
    case VT_I4: {
        if (value.vt != VT_I4)
            return QString();
        // With a reference kind the number is an id and is shown as a name; with kind 0 it is
        // shown as it is.
        return refKind ? elementparams::referenceText(refKind, value.lVal, refId) : QString::number(value.lVal);
    }
    case VT_R8: return value.vt == VT_R8 ? QString::number(value.dblVal, 'f', 2) : QString();
    case VT_CY: return value.vt == VT_CY ? elementparams::moneyText(value.cyVal) : QString();
    case VT_DATE: return value.vt == VT_DATE ? extFormatDateTime(COleDateTime(value.date)) : QString();
    case VT_BSTR: return value.vt == VT_BSTR ? BstrToQString(value.bstrVal) : QString();
    default: return QString();
    }
}

// Replaces VT_NULL alone and leaves other values as they are. A type outside these five keeps its
// null.
COleVariant ZeroOfType(const COleVariant& value, short type)
{
    if (value.vt != VT_NULL)
        return value;
    switch (type) {
    case VT_I4: return COleVariant(LONG(0));
    case VT_R8: return COleVariant(0.0);
    case VT_CY: return COleVariant(COleCurrency());
    // Date zero is midnight of 30 December 1899, the origin of automation dates.
    case VT_DATE: return COleVariant(COleDateTime(0.0));
    case VT_BSTR: return COleVariant(QString());
    default: return value;
    }
}

// ---- CParam -------------------------------------------------------------------------------------

CParam::ElementResolver& CParam::ResolveElementHook()
{
    // The slot for the function that finds or chooses an element may be empty, so SetValue3 tests
    // it before calling.
    return zemHook<CParam, ElementResolver>();
}

CParam::CParam()
{
    EnableAutomation();
}

const DispatchMap* CParam::GetDispatchMap() const
{
    // SetNull and Clear are two names for one method. Value3 has three arguments that may be left
    // out; on a write the new value follows them as the last parameter of SetValue3.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IParam"), elementparams::IID_IParam);
        m.setDocumentation(CResources::LoadString(elementparams::IDS_PARAM_DOC));
        using P = CParam;
        DispatchMapBuilder<P>(m)
            .property(u"Value", 1, &P::GetValue, &P::SetValue)
            .alias(u"_Value", DISPID_VALUE, 1)
            .readOnly(u"Name", 2, &P::GetName)
            .readOnly(u"Type", 3, &P::GetType)
            .readOnly(u"Parent", 4, &P::GetParent)
            .readOnly(u"IsNull", 5, &P::GetIsNull)
            .readOnly(u"TypeName", 6, &P::GetTypeName)
            .readOnly(u"ID", 7, &P::GetID)
            .property(u"Value2", 8, &P::GetValue2, &P::SetValue2)
            .readOnly(u"RefKind", 9, &P::GetRefKind)
            .readOnly(u"RefID", 10, &P::GetRefID)
            .readOnly(u"ValueString", 11, &P::GetValueString)
            .method(u"SetNull", 12, &P::SetNull)
            .method(u"Clear", 13, &P::SetNull)
            .property(u"Value3", 14, &P::GetValue3, &P::SetValue3, {u"Param", u"Root", u"Like"})
            .optional(3);
        return m;
    }();
    return &map;
}

IDispatch* CParam::GetParent()
{
    return m_collection ? m_collection->GetIDispatch(true) : nullptr;
}

// Chooses between the two ways of writing: true sends an edit to memory and the row's mark, false
// to the database.
bool CParam::onRow() const
{
    return m_collection && m_collection->m_transactionRow;
}

QString CParam::GetValueText() const
{
    return ValueTextOf(m_value, m_type, m_refKind, m_refId);
}

COleVariant CParam::GetValue2()
{
    return ZeroOfType(m_value, m_type);
}

// The flag is what SaveToTransInfo looks for, and the callback tells the row's holder that it has
// something to save. The callback may be unset.
void CParam::MarkModified()
{
    m_flags |= Modified;
    if (onRow() && m_collection->m_markRowChanged)
        m_collection->m_markRowChanged();
}

// False stands for a detached parameter, a refused right and a failed save alike, so callers
// change m_value on true only.
bool CParam::save(const COleVariant& value)
{
    if (!m_collection || !m_collection->MayChange())
        return false;
    DB_PARAM_INFO info;
    info.Kind = m_collection->m_key.Type;
    info.Subtype = m_collection->m_key.Extra;
    info.ElementID = m_collection->m_key.ID;
    info.ParamID = m_id;
    info.Type = (unsigned short)m_type;
    info.Value = value;
    return DB_ParamSaveValue(info);
}

void CParam::writeValue(const COleVariant& newValue)
{
    if (newValue == m_value)
        return;
    COleVariant value(newValue);
    if (value.vt & VT_BYREF)
        value.ChangeType(VARTYPE(value.vt & ~VT_BYREF));
    value.ChangeType(VARTYPE(m_type)); // a value that does not convert raises the conversion error
    // This second comparison sees the converted value: the text 12 written to a VT_I4 parameter
    // that holds 12 ends here, and neither the row is marked nor the database asked.
    if (value == m_value)
        return;
    // A row's edit asks for no right at this point; the right is checked in save, on the direct
    // path.
    if (onRow()) {
        m_value = value;
        MarkModified();
        return;
    }
    if (save(value))
        m_value = value;
}

// On a row a null is one more edit to collect. Elsewhere the element's stored value is deleted
// instead of being overwritten, while the parameter itself stays in the collection.
void CParam::SetNull()
{
    if (m_value.vt == VT_NULL)
        return;
    if (onRow()) {
        m_value = COleVariant::Null();
        MarkModified();
        return;
    }
    if (!m_collection || !m_collection->MayChange())
        return;
    DB_PARAM_INFO info;
    info.Kind = m_collection->m_key.Type;
    info.ElementID = m_collection->m_key.ID;
    info.ParamID = m_id;
    if (DB_ParamDeleteValue(info))
        m_value = COleVariant::Null();
}

// The last step of SetValue3 for references. The id is already a whole number, so it needs none of
// the conversions of writeValue, and setting the same id again does nothing.
void CParam::SetReferenceId(long id)
{
    if (m_value.vt == VT_I4 && m_value.lVal == id)
        return;
    const COleVariant value = COleVariant(LONG(id));
    if (onRow()) {
        m_value = value;
        MarkModified();
        return;
    }
    if (save(value)) {
        m_value = value;
        // With the flag set, IsUnchanged answers false although the value is already saved.
        m_flags |= Modified;
    }
}

// Reads a reference as a text of its target. Root and Like have no names here because they matter
// to the setter only, and both sides of the property share one argument list.
COleVariant CParam::GetValue3(const COleVariant& field, const COleVariant&, const COleVariant&)
{
    if (m_refKind == 0)
        return GetValue2();
    // This test comes before the one for kind 18, so a null enumeration value gives an empty text,
    // while a stored 0 of that kind gives the number 0.
    if (m_value.vt == VT_NULL)
        return COleVariant(QString());
    const long id = m_value.vt == VT_I4 ? m_value.lVal : 0;
    if (id == 0)
        return m_refKind == 18 ? COleVariant(LONG(0)) : COleVariant(QString());
    switch (m_refKind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return COleVariant(
            elementparams::nodeField(elementparams::referencedNode(m_refKind, id), elementparams::optionalText(field)));
    // An enumeration value is returned as its number, not as its name; ValueString gives the name.
    case 18: return GetValue2();
    case 27:
    case 28:
    case 29: return COleVariant(elementparams::referenceText(m_refKind, id, m_refId));
    default: return COleVariant(QString());
    }
}

// Turns what the script gave into an id: a number is the id itself, a text is looked up, and
// VT_VOID asks the user. The ways that succeed meet in SetReferenceId at the end, and an early
// return leaves the parameter as it was. Kinds 0 and 18 hold plain numbers and go through
// writeValue.
void CParam::SetValue3(const COleVariant& field, const COleVariant& root, const COleVariant& like,
                       const COleVariant& value)
{
    if (m_refKind == 0 || m_refKind == 18) {
        writeValue(value);
        return;
    }
    // Any other kind, 8 for example, is refused before the value is looked at.
    const bool resolvable = (m_refKind >= 1 && m_refKind <= 7) || (m_refKind >= 27 && m_refKind <= 29);
    if (!resolvable)
        ThrowInvalidArgument();
    COleVariant v;
    // The VoidValue (a request to ask the user) carries no data, and the copy refuses its type.
    if (value.vt == VT_VOID)
        v.vt = VT_VOID;
    else
        v = value;
    if (v.vt & VT_BYREF)
        v.ChangeType(VARTYPE(v.vt & ~VT_BYREF));
    // Starts as the current id, which the selection calls below receive by reference and replace.
    long id = m_value.vt == VT_I4 ? m_value.lVal : 0;
    // A price kind and a unit are given by their id as a whole number, by name or by the user's
    // choice; any other value (a fraction among them) is not theirs.
    const bool wholeIdsOnly = m_refKind == 27 || m_refKind == 28;
    switch (v.vt) {
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL:
    case VT_UI1:
        if (wholeIdsOnly)
            ThrowAutomationError(29004);
        // For the kinds that accept it, such a number joins the integers and is converted: 12.0
        // becomes the id 12.
        [[fallthrough]];
    case VT_I2:
    case VT_I4:
        v.ChangeType(VT_I4);
        id = v.lVal;
        break;
    case VT_BSTR:
        if (wholeIdsOnly) {
            // Both are named by their (short) name only; a name that matches nothing changes
            // nothing.
            const QString name = elementparams::optionalText(field);
            if (!name.isEmpty() && name.compare(QLatin1String("Name"), Qt::CaseInsensitive) != 0)
                ThrowAutomationError(29004);
            const QString text = BstrToQString(v.bstrVal);
            // Both lookups write into id, so a failed one must return here before the changed id
            // reaches SetReferenceId.
            if (m_refKind == 27 ? (id = FindPriceKindByName(text)) == 0 : !ParseUnitName(id, text))
                return;
            break;
        }
        if (m_refKind == 29) {
            // A currency by its short name, or by its code when the field says so.
            const bool byCode =
                elementparams::optionalText(field).compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0;
            id = CCurrencyHash::FindByCode(BstrToQString(v.bstrVal), byCode ? 2 : 0);
            if (id == 0)
                ThrowInvalidArgument(); // no currency of that name
            break;
        }
        // Texts for kinds 27 to 29 have left the switch by now. Only a text for kinds 1 to 7 falls
        // through, so the three dialog tests below hold for VT_VOID alone.
        [[fallthrough]];
    case VT_VOID:
        if (m_refKind == 27) {
            if (!SelectPriceKind(QString(), id))
                return;
            break;
        }
        if (m_refKind == 28) {
            if (!SelectUnit(id))
                return;
            break;
        }
        if (m_refKind == 29) {
            if (!CSmallCurrencyDialog::SelectCurrency(id, false))
                return;
            break;
        }
        {
            // Kinds 1 to 7 are resolved by the installed function, which gets the text or the
            // VT_VOID as it is and puts the element found into id.
            const ElementResolver& resolve = ResolveElementHook();
            if (!resolve)
                ThrowUnavailable(QStringLiteral("Param.Value3"));
            // The arguments are copied because ChangeType works in place. One that is left out or
            // Empty counts as 0.
            COleVariant r(root);
            const long rootId = r.vt == VT_ERROR || r.vt == VT_EMPTY ? 0 : (r.ChangeType(VT_I4), r.lVal);
            COleVariant l(like);
            const long mode = l.vt == VT_ERROR || l.vt == VT_EMPTY ? 0 : (l.ChangeType(VT_I2), l.iVal);
            // A root of 0 falls back to the parameter's own: with m_refId 15 and no Root argument,
            // 15 is passed. A false result changes nothing.
            if (!resolve(m_refKind, v, rootId ? rootId : m_refId, elementparams::optionalText(field), mode, id))
                return;
        }
        break;
    default: ThrowAutomationError(29004);
    }
    SetReferenceId(id);
}

// ---- CParamCollection ---------------------------------------------------------------------------

CParamCollection::CParamCollection(CCmdTarget* owner) : m_owner(owner)
{
    // The owner is kept as a plain pointer without a reference, so it has to outlive the use of
    // Parent.
    EnableAutomation();
}

CParamCollection::~CParamCollection()
{
    // Parameters that a script still holds lose their pointer to this collection before it goes.
    ReleaseAll();
}

const DispatchMap* CParamCollection::GetDispatchMap() const
{
    // Item is also the default member through DISPID_VALUE, so a script can put the name or number
    // in brackets right after the collection.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IParamCollection"), elementparams::IID_IParamCollection);
        m.setDocumentation(CResources::LoadString(elementparams::IDS_PARAMS_DOC));
        using C = CParamCollection;
        DispatchMapBuilder<C>(m)
            .readOnly(u"Count", 1, &C::GetCount)
            .readOnly(u"IsEmpty", 2, &C::GetIsEmpty)
            .readOnly(u"Parent", 3, &C::GetParent)
            .readOnly(u"TypeName", 4, &C::GetTypeName)
            .method(u"Remove", 5, &C::Remove, {u"Name"})
            .method(u"Create", 6, &C::Create, {u"Type", u"Name"})
            .method(u"Exists", 7, &C::Exists, {u"Name"})
            .method(u"Refresh", 8, &C::Refresh)
            .method(u"CreateRef", 9, &C::CreateRef, {u"Name", u"Kind", u"Root"})
            .optional(1)
            .readOnly(u"Item", 10, &C::GetItem, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 10);
        return m;
    }();
    return &map;
}

bool CParamCollection::MayChange() const
{
    return CanChangeValuesOf(m_key.Type, kDatabaseParams);
}

void CParamCollection::Load()
{
    if (m_loaded)
        return;
    m_loaded = true; // a failed read (shown by the library) is not retried until Refresh
    std::vector<PARAM_INFO> rows;
    if (!DB_ParamsLoad(m_key, rows))
        return;
    // The first reference of each new object belongs to the list, until ReleaseAll or Remove gives
    // it up.
    for (PARAM_INFO& row : rows) {
        auto* p = new CParam;
        p->m_collection = this;
        p->m_name = row.Name;
        p->m_value = row.Value;
        p->m_id = row.ParamID;
        p->m_type = short(row.Type);
        p->m_refKind = row.RefKind;
        p->m_refId = row.RefExtra;
        // Stored says that the element has a value of its own in the database; without it the row
        // brings only the parameter's definition.
        p->m_flags = row.HasValue ? long(CParam::Stored) : 0L;
        if (p->m_type == VT_BSTR && p->m_value.vt == VT_BSTR) {
            // The text up to its first NUL, as the field held it.
            const QString text = BstrToQString(p->m_value.bstrVal);
            p->m_value = COleVariant(text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0))));
        }
        m_params.push_back(p);
    }
}

// Leaves m_loaded as it is, unlike its namesake in CFacts: after a bare ReleaseAll a loaded
// collection stays empty, and Refresh is what makes the next lookup read again.
void CParamCollection::ReleaseAll()
{
    std::vector<CParam*> params;
    params.swap(m_params);
    for (CParam* p : params) {
        p->m_collection = nullptr; // a script may keep it: it stays with its last value
        p->ExternalRelease();
    }
}

void CParamCollection::Refresh()
{
    ReleaseAll();
    m_loaded = false;
}

CParam* CParamCollection::FindByName(const QString& name)
{
    Load();
    // Case does not matter, so weight finds Weight; the first match in list order wins.
    for (CParam* p : m_params)
        if (p->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

QString CParamCollection::GetParamString(const QString& name)
{
    CParam* p = FindByName(name);
    return p ? p->GetValueText() : QString();
}

COleVariant CParamCollection::GetParamValue(const QString& name)
{
    CParam* p = FindByName(name);
    // VT_EMPTY marks an unknown name, so it stays distinct from the null of a parameter without a
    // value.
    return p ? p->m_value : COleVariant();
}

// True when no parameter has a stored value or an edit. It does not load, so a collection that was
// not read yet also answers true.
bool CParamCollection::IsUnchanged() const
{
    for (const CParam* p : m_params)
        if (p->m_flags & (CParam::Stored | CParam::Modified))
            return false;
    return true;
}

// Turns stored values into pending edits. With Stored replaced by Modified, SaveToTransInfo lists
// them with a false third field, the same as values the database does not hold yet.
void CParamCollection::CommitEdits()
{
    for (CParam* p : m_params) {
        if (p->m_flags & CParam::Stored) {
            p->m_flags = (p->m_flags & ~CParam::Stored) | CParam::Modified;
            if (m_transactionRow && m_markRowChanged)
                m_markRowChanged();
        }
    }
}

// Copies the source's parameters as they are in memory, without loading it. The source must be
// another object, because this list is emptied first.
CParamCollection* CParamCollection::CopyFrom(const CParamCollection& source)
{
    ReleaseAll();
    for (const CParam* s : source.m_params) {
        auto* p = new CParam;
        p->m_collection = this;
        p->m_name = s->m_name;
        p->m_value = s->m_value;
        p->m_id = s->m_id;
        p->m_type = s->m_type;
        p->m_refKind = s->m_refKind;
        p->m_refId = s->m_refId;
        // Each copy counts as an edit, so SaveToTransInfo will list it even if nobody changes it
        // afterwards; Stored is carried over as well.
        p->m_flags = s->m_flags | CParam::Modified;
        if (m_transactionRow && m_markRowChanged)
            m_markRowChanged();
        m_params.push_back(p);
    }
    // A source that was not loaded passes on false, and this collection then reads by its own key
    // at the next lookup.
    m_loaded = source.m_loaded;
    m_transactionRow = source.m_transactionRow;
    return this;
}

// Appends the edits and leaves the flags alone, so a second call lists the same ones again. The
// third field tells whether a stored value existed, and a cleared parameter goes in with a null
// value.
void CParamCollection::SaveToTransInfo(std::vector<TransParam>& into) const
{
    for (const CParam* p : m_params)
        if (p->m_flags & CParam::Modified)
            into.push_back({p->m_id, p->m_value, bool(p->m_flags & CParam::Stored)});
}

LONG CParamCollection::GetCount()
{
    Load();
    return LONG(m_params.size());
}

IDispatch* CParamCollection::GetParent()
{
    return m_owner ? m_owner->GetIDispatch(true) : nullptr;
}

// Whole numbers of the two integer types are positions from 1: with four parameters 0 and 5 raise
// an error. Other types are looked up by their text, and an unknown name raises one too.
IDispatch* CParamCollection::GetItem(const COleVariant& indexArg)
{
    Load();
    COleVariant index(indexArg);
    if (index.vt & VT_BYREF)
        index.ChangeType(VARTYPE(index.vt & ~VT_BYREF));
    if (index.vt == VT_I2 || index.vt == VT_I4) {
        const long i = index.vt == VT_I2 ? index.iVal : index.lVal;
        if (i < 1 || i > long(m_params.size()))
            ThrowInvalidArgument();
        return m_params[size_t(i - 1)]->GetIDispatch(true);
    }
    const QString name = index.ToString();
    CParam* p = FindByName(name);
    if (!p)
        ThrowNamedError(elementparams::IDS_PARAM_NOT_FOUND, name);
    return p->GetIDispatch(true);
}

// Shared end of Create and CreateRef. It returns null both when the right is refused and when the
// name was not added, so a script must be ready for no object.
IDispatch* CParamCollection::define(short type, const QString& name, long refKind, long refId)
{
    if (!MayChange())
        return nullptr;
    DB_PARAM_INFO info;
    info.Kind = m_key.Type;
    info.Subtype = m_key.Extra;
    info.ElementID = m_key.ID;
    info.Type = (unsigned short)type;
    info.Name = name;
    info.RefKind = refKind;
    info.RefExtra = refId;
    if (DB_ParamAddName(info) != AddResultAdded)
        return nullptr;
    // The new parameter joins the list directly, which saves a reload. Its id and name are read
    // back from info after the call.
    auto* p = new CParam;
    p->m_collection = this;
    p->m_id = info.ParamID;
    p->m_name = info.Name;
    p->m_type = type;
    p->m_refKind = refKind;
    p->m_refId = refId;
    m_params.push_back(p);
    return p->GetIDispatch(true);
}

IDispatch* CParamCollection::Create(SHORT type, const QString& name)
{
    Load();
    const bool typeOk = type == VT_I4 || type == VT_R8 || type == VT_CY || type == VT_DATE || type == VT_BSTR;
    // Fifty characters pass and 51 raise the error. The types are the five that ValueTextOf can
    // show.
    if (!typeOk || name.size() > 50)
        ThrowInvalidArgument();
    return define(type, name, 0, 0);
}

IDispatch* CParamCollection::CreateRef(const QString& name, LONG kind, const COleVariant& root)
{
    Load();
    // The name field holds 255 characters: a longer name is refused rather than cut, so that
    // the script's name and the stored one never differ.
    if (name.size() > 255)
        ThrowInvalidArgument();
    // The value will be the target's id, hence VT_I4. A left-out Root is kept as 0, which
    // SetValue3 later passes on when its own Root is missing too.
    return define(VT_I4, name, kind, iCheckOptionalLong(root, 0));
}

void CParamCollection::Remove(const QString& name)
{
    Load();
    // The name must match in case here, unlike in FindByName.
    auto it = std::find_if(m_params.begin(), m_params.end(), [&](CParam* p) { return p->m_name == name; });
    if (it == m_params.end())
        ThrowNamedError(elementparams::IDS_PARAM_NOT_FOUND, name);
    // The definition itself goes, not just this element's value: the call gets the element kind
    // and the parameter's id, but no element id. On refusal or failure the list stays as it was.
    if (!MayChange() || !DB_ParamDeleteName(m_key.Type, (*it)->m_id))
        return;
    // The pointer is taken before erase makes the iterator invalid. The object is then detached
    // before its release, because a script may still hold it.
    CParam* p = *it;
    m_params.erase(it);
    p->m_collection = nullptr;
    p->ExternalRelease();
}
