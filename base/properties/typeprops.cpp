/*
 * Builds property rows from an automation object's type information and carries values between
 * those rows and the object. Enumeration adds rows for the variables first and then for the
 * property functions, setting their names, kinds and locks but reading no values. Values arrive
 * when a row is read through IDispatch, and an edited row goes back the same way. A put that fails
 * with an exception can have its message shown if the object stored an id beforehand. The helpers
 * at the end convert VARIANTs and answer false, zero or an empty string when a conversion fails.
 */
#include "base/properties/typeprops.h"

#include "base/properties/propertylist.h"
#include "platform/core/context.h"
#include "platform/com/comptr.h"
#include "platform/com/typeinfo.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/modal.h"

#include <QWidget>

#include <map>
#include <utility>

namespace typeprops {

// The message an object asked for with its next failing property put (0: none).
struct PendingPropertyError {
    UINT code = 0;
};

// Returns a reference so that the object's side can store an id and the put can read and reset it
// in the same slot.
UINT& pendingErrorCode()
{
    return zemState<PendingPropertyError>().code;
}

// Reading the type information: a failing call throws, and the whole enumeration stops there.
struct TypeInfoError {};

// Only failure codes throw; S_FALSE counts as success. Whatever is held across a call needs an
// owner that releases it during unwinding.
void check(HRESULT hr)
{
    if (FAILED(hr))
        throw TypeInfoError{};
}

// Takes over the string: it is freed here, so the caller must not use or free it again.
QString takeBstr(BSTR b)
{
    QString s = BstrToQString(b);
    SysFreeString(b);
    return s;
}

struct Doc {
    QString name, doc;
    DWORD help = 0;
};

Doc documentation(ITypeInfo* ti, MEMBERID memid)
{
    BSTR name = nullptr, doc = nullptr;
    Doc d;
    check(ti->GetDocumentation(memid, &name, &doc, &d.help, nullptr));
    d.name = takeBstr(name);
    d.doc = takeBstr(doc);
    return d;
}

ComPtr<ITypeInfo> refType(ITypeInfo* ti, HREFTYPE href)
{
    ComPtr<ITypeInfo> ref;
    check(ti->GetRefTypeInfo(href, &ref));
    return ref;
}

GUID refGuid(ITypeInfo* ti, HREFTYPE href)
{
    ComPtr<ITypeInfo> ref = refType(ti, href);
    TYPEATTR* ta = nullptr;
    check(ref->GetTypeAttr(&ta));
    // Copied out because the attributes are gone after ReleaseTypeAttr.
    const GUID guid = ta->guid;
    ref->ReleaseTypeAttr(ta);
    return guid;
}

// A user type recognised by its GUID, the row kind it selects and whether its text is closed to
// typing.
struct AliasKind {
    const GUID* guid;
    int kind;
    bool locked;
};

const AliasKind kAliases[] = {
    {&GUID_OLE_COLOR, pkColor, false},
    {&GUID_OLE_ALIGN, pkAlign, true},
    {&GUID_OLE_LISTVIEW, pkListViewStyle, true},
    {&GUID_OLE_DATATYPE, pkDataType, true},
    {&GUID_OLE_ORIENTATION, pkOrientation, true},
    {&GUID_OLE_LINESTYLE, pkLineStyle, true},
    {&GUID_OLE_PAGEPRINT, pkPagePrint, true},
};

constexpr DISPID kDispIdName = DISPID(0x80010000);
constexpr DISPID kDispIdCustom = DISPID(0x8001000F);
constexpr DISPID kDispIdPicture2 = DISPID(0x80010042);
constexpr DISPID kDispIdPicture3 = DISPID(0x80010043);

bool skippedFunction(const FUNCDESC* fd)
{
    return fd->funckind != FUNC_DISPATCH
           || (fd->wFuncFlags & (FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN | FUNCFLAG_FNONBROWSABLE));
}

void addVariable(ITypeInfo* ti, UINT index, CPropertyList* list)
{
    VARDESC* vd = nullptr;
    check(ti->GetVarDesc(index, &vd));
    // Releases the descriptor on the early return and when a later check throws. The deleter keeps
    // a plain ti, which has to outlive it.
    std::unique_ptr<VARDESC, std::function<void(VARDESC*)>> hold(vd, [ti](VARDESC* v) { ti->ReleaseVarDesc(v); });
    if (vd->wVarFlags & VARFLAG_FNONBROWSABLE)
        return;
    const Doc d = documentation(ti, vd->memid);
    auto row = std::make_unique<CSingleProperty>(d.name, vd->memid);
    row->m_strDescription = d.doc;
    row->m_dwHelpContext = d.help;
    row->m_bTextLocked = vd->wVarFlags & VARFLAG_FREADONLY;
    // One pointer level is taken off, so a pointer to a user type is handled as that type.
    const TYPEDESC& td = vd->elemdescVar.tdesc.vt == VT_PTR ? *vd->elemdescVar.tdesc.lptdesc : vd->elemdescVar.tdesc;
    // Only the type tag is set here; no value has been read yet.
    row->m_varValue.vt = td.vt;
    if (td.vt == VT_USERDEFINED) {
        const GUID guid = refGuid(ti, td.hreftype);
        for (const AliasKind& a : kAliases) {
            if (*a.guid != guid)
                continue;
            row->m_nKind = a.kind;
            row->m_varValue.vt = VT_I4;
            row->m_bTextLocked = a.locked;
        }
    } else if (td.vt == VT_BOOL) {
        row->m_nKind = pkBoolean;
    }
    // Well-known member ids override the kind found from the type, so this has to follow the alias
    // lookup.
    switch (vd->memid) {
    case kDispIdName: row->m_strName = QStringLiteral("(%1)").arg(row->m_strName); break;
    case kDispIdCustom:
        row->m_strName = QStringLiteral("(Custom)");
        row->m_nKind = pkCustom;
        row->m_bTextLocked = true;
        break;
    case DISPID_FONT:
        row->m_nKind = pkFont;
        row->m_varValue.vt = VT_DISPATCH;
        break;
    case kDispIdPicture2:
    case kDispIdPicture3:
    case DISPID_PICTURE:
        row->m_nKind = pkPicture;
        row->m_bTextLocked = true;
        break;
    default: break;
    }
    // A user type that nothing above resolved, such as an enumeration missing from kAliases, is
    // handled as a 32-bit integer.
    if (row->m_varValue.vt == VT_USERDEFINED)
        row->m_varValue.vt = VT_I4;
    list->AddProperty(row.release());
}

QString refName(ITypeInfo* ti, HREFTYPE href)
{
    return TypeInfoName(refType(ti, href));
}

// The rows of the properties among the functions: a get and (optionally) a put paired by member id.
void addFunctions(ITypeInfo* ti, WORD count, CPropertyList* list)
{
    // The flags sit above the getter's function index in the low 16 bits; count is a WORD, so the
    // index fits. A put at index 3 followed by a get at index 4 gives 0x10000000, then 0x30000004.
    constexpr DWORD kHasSetter = 0x10000000;
    constexpr DWORD kHasGetter = 0x20000000; // a put alone leaves the property out
    // Being ordered by member id, the map makes the rows go to the list in ascending id, whatever
    // the order of the functions.
    std::map<MEMBERID, DWORD> properties;
    for (UINT i = 0; i < count; ++i) {
        FUNCDESC* fd = nullptr;
        check(ti->GetFuncDesc(i, &fd));
        // A shallow copy: after the release only its plain fields, such as memid and invkind, may
        // be used, not its pointers.
        const FUNCDESC f = *fd;
        ti->ReleaseFuncDesc(fd);
        if (skippedFunction(&f))
            continue;
        if (f.invkind == INVOKE_FUNC) {
            // The text is dropped, but a failure here still ends the enumeration.
            documentation(ti, f.memid);
            continue;
        }
        DWORD& entry = properties[f.memid];
        if (f.invkind == INVOKE_PROPERTYGET)
            entry = (entry & kHasSetter) | kHasGetter | (i & 0xFFFF);
        else
            entry |= kHasSetter;
    }
    for (const auto& [memid, entry] : properties) {
        if (!(entry & kHasGetter))
            continue;
        FUNCDESC* fd = nullptr;
        check(ti->GetFuncDesc(entry & 0xFFFF, &fd));
        std::unique_ptr<FUNCDESC, std::function<void(FUNCDESC*)>> hold(fd, [ti](FUNCDESC* f) { ti->ReleaseFuncDesc(f); });
        const Doc d = documentation(ti, memid);
        if (fd->cParams > 0)
            continue; // an indexed property has no row
        const TYPEDESC& td = fd->elemdescFunc.tdesc;
        int kind = pkPlain;
        if (td.vt == VT_BOOL)
            kind = pkBoolean;
        else if (td.vt == VT_DISPATCH)
            continue;
        else if (td.vt == VT_USERDEFINED) {
            // User types are matched by name here, not by GUID as for variables. Any other user
            // type, enumerations included, gets no row.
            if (refName(ti, td.hreftype).compare(QStringLiteral("OLE_COLOR"), Qt::CaseInsensitive) != 0)
                continue;
            kind = pkColor;
        } else if (td.vt == VT_PTR) {
            if (td.lptdesc->vt != VT_USERDEFINED
                || refName(ti, td.lptdesc->hreftype).compare(QStringLiteral("IFontDisp"), Qt::CaseInsensitive) != 0)
                continue;
            kind = pkFont;
        }
        auto row = std::make_unique<CSingleProperty>(d.name, memid);
        row->m_strDescription = d.doc;
        row->m_dwHelpContext = d.help;
        row->m_nKind = kind;
        row->m_bTextLocked = !(entry & kHasSetter);
        list->AddProperty(row.release());
    }
}

void showError()
{
    AfxMessageBox(QStringLiteral("Error!"), MB_OK);
}

// The pointer returned is borrowed: callers must not release it or keep it longer than the object.
IDispatch* dispatchOf(CCmdTarget* object)
{
    if (!object)
        return nullptr;
    // The IDispatch the object answers for itself: one that hosts a control answers the
    // control's properties too.
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(object->ExternalQueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) && dispatch) {
        dispatch->Release(); // the object holds it
        return dispatch;
    }
    return object->GetIDispatch(false);
}

} // namespace typeprops

void extEnumPropertiesList(ITypeInfo* ti, CPropertyList* list)
{
    if (!ti || !list)
        return;
    try {
        TYPEATTR* ta = nullptr;
        typeprops::check(ti->GetTypeAttr(&ta));
        const WORD vars = ta->cVars, funcs = ta->cFuncs;
        ti->ReleaseTypeAttr(ta);
        for (UINT i = 0; i < vars; ++i)
            typeprops::addVariable(ti, i, list);
        typeprops::addFunctions(ti, funcs, list);
    } catch (const typeprops::TypeInfoError&) {
        // Rows added before the failure stay in the list.
        typeprops::showError();
    }
}

void extRefreshProperties(CCmdTarget* object, CPropertyList* list)
{
    if (!object || !list)
        return;
    for (int i = 0; i < list->GetCount(); ++i) {
        CSingleProperty* row = list->GetProperty(i);
        if (!extGetProperty(object, row))
            continue;
        if (QWidget* w = list->widget())
            w->update();
        // Repainting covers the rows; the editor on the selected row has to be given the new value
        // separately.
        if (i == list->GetCurSel())
            list->UpdateEditor(i, row);
    }
}

// True only when a new value was stored; false means either unchanged or unreadable. The display
// text is cleared in every case, even when the call fails.
bool extGetProperty(CCmdTarget* object, CSingleProperty* row)
{
    row->m_strDisplayText.clear();
    IDispatch* disp = typeprops::dispatchOf(object);
    if (!disp)
        return false;
    COleVariant value;
    DISPPARAMS none{};
    if (FAILED(disp->Invoke(row->m_dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                            nullptr)))
        return false;
    if (value == row->m_varValue)
        return false;
    row->m_varValue = value;
    return true;
}

void extSetProperty(CCmdTarget* object, CSingleProperty* row)
{
    IDispatch* disp = typeprops::dispatchOf(object);
    if (!disp)
        return;
    VARIANT arg = row->m_varValue; // lent, not handed over
    // Invoke expects the new value of a property put as an argument named DISPID_PROPERTYPUT.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &named, 1, 1};
    const WORD flags = row->m_varValue.vt == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    const HRESULT hr =
        disp->Invoke(row->m_dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, nullptr, nullptr, nullptr);
    if (hr == DISP_E_EXCEPTION && typeprops::pendingErrorCode()) {
        // The slot is emptied before the box opens, so the same id is not reported twice. The row
        // keeps the refused value until it is next read from the object.
        const UINT id = std::exchange(typeprops::pendingErrorCode(), 0u);
        AfxMessageBox(id, MB_OK);
    }
}

// To be called before the put raises its exception. A second call replaces the first id, and 0
// withdraws it.
void extSetExceptionCode(UINT nID)
{
    typeprops::pendingErrorCode() = nID;
}

// One matching bit is enough: flags 2 with mask 6 gives true, or false with invert. The old
// content is cleared first, so v must be an initialised VARIANT.
void extBoolFlagToVariant(VARIANT* v, DWORD flags, DWORD mask, bool invert)
{
    VariantClear(v);
    v->vt = VT_BOOL;
    v->boolVal = ((flags & mask) != 0) != invert ? VARIANT_TRUE : VARIANT_FALSE;
}

// VARIANT_TRUE is -1, so compare the result with zero rather than with TRUE.
VARIANT_BOOL extVariantToBool(const VARIANT* v)
{
    COleVariant b;
    if (FAILED(VariantChangeType(&b, v, 0, VT_BOOL)))
        return VARIANT_FALSE;
    return b.boolVal;
}

void extLongToVariant(VARIANT* v, LONG value)
{
    VariantClear(v);
    v->vt = VT_I4;
    v->lVal = value;
}

QString extVariantToString(const VARIANT* v)
{
    COleVariant s;
    if (FAILED(VariantChangeType(&s, v, 0, VT_BSTR)))
        return {};
    return BstrToQString(s.bstrVal);
}

// Text that is no number, or a value too large for 32 bits, gives 0, which the caller cannot tell
// from a real 0.
LONG extVariantToLong(const VARIANT* v)
{
    COleVariant n;
    if (FAILED(VariantChangeType(&n, v, 0, VT_I4)))
        return 0;
    return n.lVal;
}
