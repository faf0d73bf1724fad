/*
 * Hosts an ActiveX control as a dialog item, either as a design-time instance in a hidden window
 * or as a run instance in the dialog. makeControl creates an instance and wires it up, and
 * dropControl takes it apart; between instances, files and copies the control's state travels in
 * m_state. Script calls go through XDispatchEx to the item first and then to the control. Events
 * come back through EventSink to OnControlEvent, which calls the script procedure. designControl
 * makes the design-time instance on first need, so even drawing or listing properties may create
 * it.
 */
#include "dialogs/items/activexitem.h"

#include "base/properties/typeprops.h"
#include "base/script/eventlist.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/dialogids.h"
#include "platform/com/classregistry.h"
#include "platform/com/refcounted.h"
#include "platform/com/typeinfo.h"
#include "platform/core/archive.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/hostedcontrol.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QSize>

// Written with schema 7; files of schema 6 hold the same record and are read too.
IMPLEMENT_SERIAL(CDlgActiveX, CDialogItem, VERSIONABLE_SCHEMA | 7)

namespace {

// {07C62A77-C8EE-4584-A66B-755DE102E808}, DlgActiveX ...78
constexpr IID IID_IDlgActiveX{0x07c62a77, 0xc8ee, 0x4584, {0xa6, 0x6b, 0x75, 0x5d, 0xe1, 0x02, 0xe8, 0x08}};
constexpr CLSID CLSID_DlgActiveX{0x07c62a78, 0xc8ee, 0x4584, {0xa6, 0x6b, 0x75, 0x5d, 0xe1, 0x02, 0xe8, 0x08}};

// The item kind has no event map of its own, since its events are those of the hosted control.
const DispatchMap* noEvents()
{
    return nullptr;
}

// Takes over the string: it is copied and then freed, so the caller must not use it again. Null
// gives an empty string.
QString bstrText(BSTR text)
{
    QString s = text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QString();
    SysFreeString(text);
    return s;
}

} // namespace

// The control's events come to the item through this sink, connected to the control's source
// interface.
class CDlgActiveX::EventSink final : public CRefCounted<IDispatch> {
public:
    explicit EventSink(CDlgActiveX* item) : m_item(item) {}
    // The control may still hold a reference to the sink after the item has let go of it. With
    // m_item cleared, a late event is answered without touching the item.
    void Detach() { m_item = nullptr; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        if (m_item)
            m_item->OnControlEvent(id, params);
        return S_OK; // the event counts as handled
    }

private:
    void* findInterface(REFIID iid) override
    {
        return IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) ? static_cast<IDispatch*>(this)
                                                                                 : nullptr;
    }
    CDlgActiveX* m_item;
};

// What the host tells its control: the character set and the locale of the program, and whether
// the control is being designed (user mode off, user interface dead) or runs.
class CDlgActiveX::Ambient final : public CRefCounted<IDispatch> {
public:
    explicit Ambient(bool userMode) : m_userMode(userMode) {}
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        // The ambient values can only be read; an attempt to set one is answered as an unknown
        // member.
        if (!(flags & DISPATCH_PROPERTYGET))
            return DISP_E_MEMBERNOTFOUND;
        if (!result)
            return E_POINTER;
        VariantInit(result);
        switch (id) {
        case DISPID_AMBIENT_CHARSET:
            result->vt = VT_BSTR;
            // The string passes to the caller, who has to free it.
            result->bstrVal = SysAllocString(u"windows-1251");
            return S_OK;
        case DISPID_AMBIENT_UIDEAD:
        case DISPID_AMBIENT_USERMODE:
        case DISPID_AMBIENT_MESSAGEREFLECT:
            result->vt = VT_BOOL;
            // With user mode on, UIDEAD is false and USERMODE true; at design time it is the other
            // way round. MESSAGEREFLECT is false in both cases.
            result->boolVal = (id == DISPID_AMBIENT_UIDEAD     ? !m_userMode
                               : id == DISPID_AMBIENT_USERMODE ? m_userMode
                                                               : false)
                                  ? VARIANT_TRUE
                                  : VARIANT_FALSE;
            return S_OK;
        case DISPID_AMBIENT_LOCALEID:
            result->vt = VT_I4;
            result->lVal = 0x19;
            return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    void* findInterface(REFIID iid) override
    {
        return IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) ? static_cast<IDispatch*>(this)
                                                                                 : nullptr;
    }
    bool m_userMode;
};

// The item's class information: its own class first, then the hosted control's.
struct CDlgActiveX::XProvideMultipleClassInfo final : CNestedInterface<IProvideMultipleClassInfo> {
    using CNestedInterface::CNestedInterface;
    CDlgActiveX* item() const { return static_cast<CDlgActiveX*>(owner()); }
    HRESULT GetClassInfo(ITypeInfo** pp) override
    {
        if (!pp)
            return E_POINTER;
        return item()->GetTypeInfoOfGuid(0, CLSID_DlgActiveX, pp);
    }
    HRESULT GetGUID(DWORD kind, GUID* guid) override
    {
        if (!guid)
            return E_POINTER;
        if (kind == GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
            *guid = item()->m_guidSourceIid;
            return S_OK;
        }
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    HRESULT GetMultiTypeInfoCount(ULONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 2;
        return S_OK;
    }
    HRESULT GetInfoOfIndex(ULONG index, DWORD flags, ITypeInfo** coclass, DWORD* tiFlags, ULONG* reserved, IID* primary,
                           IID* source) override
    {
        if (coclass)
            *coclass = nullptr;
        if (index > 1)
            return E_FAIL;
        // The flags can be combined, and each block checks the output pointers it needs itself.
        if (flags & MULTICLASSINFO_GETTYPEINFO) {
            if (!coclass || !tiFlags)
                return E_INVALIDARG;
            *tiFlags = 0;
            // Index 0 is the item's own class and index 1 the control's, which fails while there
            // is no control or the control offers no class information.
            if (index == 0) {
                if (FAILED(GetClassInfo(coclass)))
                    return E_FAIL;
            } else {
                ComPtr<IProvideClassInfo> info;
                IUnknown* control = item()->Control();
                if (!control
                    || FAILED(control->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(info.put())))
                    || FAILED(info->GetClassInfo(coclass)))
                    return E_FAIL;
            }
        }
        if (flags & MULTICLASSINFO_GETNUMRESERVEDDISPIDS) {
            if (!reserved)
                return E_INVALIDARG;
            *reserved = 256;
        }
        if (flags & MULTICLASSINFO_GETIIDPRIMARY)
            return E_FAIL;
        if (flags & MULTICLASSINFO_GETIIDSOURCE) {
            if (!source)
                return E_INVALIDARG;
            // The item has no events of its own, so only index 1 has a source interface.
            if (index == 0)
                return E_FAIL;
            *source = item()->m_guidSourceIid;
        }
        return S_OK;
    }
};

// The item's IDispatch: the common members of every item answer first; the names and DISPIDs
// they do not know go to the control. A failure of the control answers DISP_E_MEMBERNOTFOUND
// and its own error texts are not passed on.
struct CDlgActiveX::XDispatchEx final : CNestedInterface<IDispatch> {
    using CNestedInterface::CNestedInterface;
    CDlgActiveX* item() const { return static_cast<CDlgActiveX*>(owner()); }
    IDispatch* own() const { return item()->GetIDispatch(false); }
    HRESULT GetTypeInfoCount(UINT* count) override { return own()->GetTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** pp) override { return own()->GetTypeInfo(index, lcid, pp); }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override
    {
        const HRESULT hr = own()->GetIDsOfNames(riid, names, count, lcid, ids);
        // The request goes over as a whole: if the item fails to resolve it, the control gets the
        // same list of names, not just the unknown ones.
        if (SUCCEEDED(hr))
            return hr;
        IDispatch* control = item()->controlDispatch();
        if (!control)
            return hr;
        return SUCCEEDED(control->GetIDsOfNames(riid, names, count, lcid, ids)) ? S_OK : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT* argErr) override
    {
        HRESULT hr = own()->Invoke(id, riid, lcid, flags, params, result, excep, argErr);
        // Only an unknown member is passed on. A member the item knows but that fails, for example
        // on a bad argument, keeps its own error, and a DISPID known to both is answered by the
        // item.
        if (hr != DISP_E_MEMBERNOTFOUND)
            return hr;
        IDispatch* control = item()->controlDispatch();
        if (!control)
            return hr;
        // The control's error texts land in this local record. The caller never sees them, so the
        // three strings have to be freed here.
        EXCEPINFO ignored{};
        hr = control->Invoke(id, riid, lcid, flags, params, result, &ignored, argErr);
        SysFreeString(ignored.bstrSource);
        SysFreeString(ignored.bstrDescription);
        SysFreeString(ignored.bstrHelpFile);
        return FAILED(hr) ? DISP_E_MEMBERNOTFOUND : S_OK;
    }
};

CDlgActiveX::CDlgActiveX()
    : m_xClassInfo(std::make_unique<XProvideMultipleClassInfo>(this)), m_xDispatchEx(std::make_unique<XDispatchEx>(this))
{}

IDispatch* CDlgActiveX::GetItemDispatch()
{
    // The caller receives a reference to release. It is counted on the item, because the dispatch
    // object is a part of the item and lives exactly as long.
    ExternalAddRef();
    return m_xDispatchEx.get();
}

CDlgActiveX::~CDlgActiveX()
{
    // For an item destroyed without OnFinalRelease; after one, the pointers are already null and
    // nothing is left to do.
    dropControl();
}

void CDlgActiveX::OnFinalRelease()
{
    // The design-time window is a child of the host window, so the control goes before its host.
    dropControl();
    m_wndDesignHost.reset();
    CDialogItem::OnFinalRelease();
}

const DialogKindInfo& CDlgActiveX::kindInfo()
{
    static const DialogKindInfo info{u"DlgActiveX", CLSID_DlgActiveX, &CDlgActiveX::dispatchMap, &noEvents};
    return info;
}

const DispatchMap& CDlgActiveX::dispatchMap()
{
    // The map adds no members to the common ones of its base, so any other name ends up at the
    // control.
    static const DispatchMap map(QStringLiteral("IDlgActiveX"), IID_IDlgActiveX, &DialogControlMap());
    return map;
}

void CDlgActiveX::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgActiveX, CLSID_DlgActiveX, GUID_NULL);
}

void* CDlgActiveX::GetInterface(REFIID iid)
{
    // The order matters: IDispatch must be answered by the forwarding object before the base class
    // or the control could offer their own. The pointers go out without an added reference.
    if (IsEqualGUID(iid, IID_IDispatch) || IsEqualGUID(iid, IID_IDlgActiveX))
        return static_cast<IDispatch*>(m_xDispatchEx.get());
    if (IsEqualGUID(iid, IID_IProvideMultipleClassInfo) || IsEqualGUID(iid, IID_IProvideClassInfo)
        || IsEqualGUID(iid, IID_IProvideClassInfo2))
        return static_cast<IProvideMultipleClassInfo*>(m_xClassInfo.get());
    if (void* own = CDialogItem::GetInterface(iid))
        return own;
    // The control is aggregated: what the item does not answer, the control may.
    if (IUnknown* control = m_pControlUnknown.get()) {
        void* answer = nullptr;
        if (SUCCEEDED(control->QueryInterface(iid, &answer)) && answer) {
            static_cast<IUnknown*>(answer)->Release(); // the control lives as long as the item holds it
            return answer;
        }
    }
    return nullptr;
}

IDispatch* CDlgActiveX::controlDispatch() const
{
    // Goes through designControl, so a script name looked up in the designer can create the
    // instance. The pointer returned is borrowed and is good until dropControl.
    IUnknown* control = designControl();
    if (!control)
        return nullptr;
    IDispatch* dispatch = nullptr;
    if (FAILED(control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
        return nullptr;
    dispatch->Release(); // held by the control
    return dispatch;
}

// ---- the control ----

IHostedControl* CDlgActiveX::hosted() const
{
    // Unlike designControl this never creates an instance: it answers null when none is live or
    // the control lacks the hosting interface.
    if (!m_pControlUnknown)
        return nullptr;
    IHostedControl* control = nullptr;
    if (FAILED(m_pControlUnknown->QueryInterface(IID_IHostedControl, reinterpret_cast<void**>(&control))) || !control)
        return nullptr;
    control->Release(); // held by m_pControlUnknown
    return control;
}

QRect CDlgActiveX::itemPixels() const
{
    // m_rect is in dialog units, whose pixel size depends on the document's font; without a
    // document the application's font stands in.
    const DialogBaseUnits units = AfxDialogBaseUnits(m_pDoc ? m_pDoc->GetFont() : QApplication::font());
    return units.map(QRect(m_rect.left, m_rect.top, m_rect.width(), m_rect.height()));
}

QRect CDlgActiveX::rectPixels() const
{
    // m_rectPixels holds left, top, right and bottom with the last two exclusive, while a QRect
    // made of two points includes both. {10, 20, 110, 70} becomes the points (10, 20) and (109,
    // 69), which is 100 by 50 pixels.
    return QRect(QPoint(m_rectPixels[0], m_rectPixels[1]), QPoint(m_rectPixels[2] - 1, m_rectPixels[3] - 1));
}

void CDlgActiveX::setRectPixels(const QRect& r)
{
    m_rectPixels[0] = r.left();
    m_rectPixels[1] = r.top();
    m_rectPixels[2] = r.left() + r.width();
    m_rectPixels[3] = r.top() + r.height();
}

bool CDlgActiveX::makeControl(QWidget* parent, bool keptState, const QRect& pixels, bool userMode)
{
    // An instance that goes leaves its state to the next one (a designer's dialog that runs).
    if (IHostedControl* old = hosted()) {
        QByteArray state;
        if (SUCCEEDED(old->SaveState(&state))) {
            m_state = state;
            m_bHasState = true;
        }
    }
    dropControl();
    ComPtr<IUnknown> unknown;
    if (FAILED(CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(unknown.put())))
        || !unknown)
        return false;
    IHostedControl* control = nullptr;
    if (FAILED(unknown->QueryInterface(IID_IHostedControl, reinterpret_cast<void**>(&control))) || !control)
        return false;
    ComPtr<IHostedControl> hold;
    // Takes over the reference from QueryInterface and releases it on return; later calls find the
    // interface again through hosted().
    hold.attach(control);
    m_ambient = new Ambient(userMode);
    // The control learns its mode and locale before it loads its state or makes its window, as
    // both may depend on them.
    control->SetAmbient(m_ambient);
    if (keptState && m_bHasState)
        control->LoadState(m_state); // a state it refuses leaves it as it starts
    // No parent means design time. The control still needs a parent window, so it gets one that
    // never shows on screen, and the host is kept for the next instance.
    if (!parent) {
        if (!m_wndDesignHost) {
            m_wndDesignHost = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
            m_wndDesignHost->setAttribute(Qt::WA_DontShowOnScreen);
            m_wndDesignHost->setGeometry(-10000, -10000, 0, 0);
        }
        parent = m_wndDesignHost.get();
    }
    QWidget* window = control->CreateWidget(parent);
    if (!window) {
        // m_pControlUnknown is not set yet, so dropControl could not reach this control; the
        // ambient object is taken back by hand.
        control->SetAmbient(nullptr);
        m_ambient->Release();
        m_ambient = nullptr;
        return false;
    }
    window->setGeometry(pixels);
    // The members are filled only once the window exists, so a failure above leaves the item
    // without a control rather than with half of one.
    m_wndControl = window;
    m_pControlUnknown = std::move(unknown);
    m_bRunInstance = userMode;
    m_strControlName = GetControlName(m_pControlUnknown.get());
    if (m_strControlName.isEmpty())
        m_strControlName = QStringLiteral("Unknown");
    // The control's events go to the script's procedures.
    ComPtr<IProvideClassInfo2> info;
    IID source{};
    ComPtr<IConnectionPointContainer> points;
    // Each step needs the one before it. A control that offers no events just stays unconnected
    // and still counts as made.
    if (SUCCEEDED(m_pControlUnknown->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(info.put())))
        && SUCCEEDED(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source))
        && SUCCEEDED(
            m_pControlUnknown->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(points.put())))
        && SUCCEEDED(points->FindConnectionPoint(source, m_eventPoint.put()))) {
        m_sink = new EventSink(this);
        // On failure the point and the cookie are cleared, so dropControl does not try to
        // disconnect; the sink itself is released there.
        if (FAILED(m_eventPoint->Advise(m_sink, &m_eventCookie))) {
            m_eventPoint.reset();
            m_eventCookie = 0;
        }
    }
    return true;
}

void CDlgActiveX::dropControl()
{
    // The order matters: first the events are cut off, then the ambient object is taken back while
    // m_pControlUnknown still lets hosted() find the control, and only then do the window and the
    // last reference go. The state is not saved here; whoever needs it must do so before. With no
    // control the call changes nothing.
    if (m_eventPoint && m_eventCookie)
        m_eventPoint->Unadvise(m_eventCookie);
    m_eventPoint.reset();
    m_eventCookie = 0;
    if (m_sink) {
        m_sink->Detach();
        m_sink->Release();
        m_sink = nullptr;
    }
    if (IHostedControl* control = hosted())
        control->SetAmbient(nullptr);
    if (m_ambient) {
        m_ambient->Release();
        m_ambient = nullptr;
    }
    // A window in a running dialog goes with the dialog; a design-time one goes now.
    if (m_wndControl && !m_bRunInstance)
        delete m_wndControl.data();
    m_wndControl = nullptr;
    m_pControlUnknown.reset();
    m_bRunInstance = false;
}

bool CDlgActiveX::CreateFromClsid(const CLSID& clsid, const QRect& pixels)
{
    setRectPixels(pixels);
    m_clsid = clsid;
    m_bHasState = false;
    // No state may be loaded here: makeControl stores that of the previous instance in m_state,
    // and it may belong to another class.
    if (!makeControl(nullptr, false, pixels, false))
        return false;
    // The instance holds the state from now on.
    m_state.clear();
    m_bHasState = false;
    return true;
}

bool CDlgActiveX::Instantiate(const CLSID& clsid, const QByteArray& state, const QRect& pixels)
{
    // If the class cannot be created on an item that had no live control, the class id, rectangle
    // and state stay set, and Serialize writes them back as they were given.
    m_clsid = clsid;
    setRectPixels(pixels);
    m_state = state;
    m_bHasState = true;
    return makeControl(nullptr, true, pixels, false);
}

bool CDlgActiveX::SetControlClass(const GUID& clsid)
{
    // Marks the attempt as made, so that designControl does not try again if the class cannot be
    // created.
    m_bDesignTried = true;
    return CreateFromClsid(clsid, itemPixels());
}

IUnknown* CDlgActiveX::designControl() const
{
    // Only a document with a designer makes a design-time instance: one loaded to run keeps the
    // state for its run.
    if (m_pControlUnknown || m_bDesignTried || IsRunning() || !m_pDoc || !m_pDoc->GetFirstView())
        return m_pControlUnknown.get();
    auto* self = const_cast<CDlgActiveX*>(this);
    // Set before the attempt: a class that cannot be created is tried once and not again at every
    // repaint, and a nested call during creation does not start a second instance.
    self->m_bDesignTried = true;
    self->makeControl(nullptr, true, rectPixels(), false);
    return m_pControlUnknown.get();
}

QString CDlgActiveX::GetControlName(IUnknown* control)
{
    ComPtr<IProvideClassInfo> info;
    ComPtr<ITypeInfo> coclass;
    if (!control || FAILED(control->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(info.put())))
        || FAILED(info->GetClassInfo(coclass.put())) || !coclass)
        return QString();
    BSTR name = nullptr;
    // MEMBERID_NIL asks for the name of the class itself instead of one of its members.
    if (FAILED(coclass->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)))
        return QString();
    return bstrText(name);
}

HRESULT CDlgActiveX::FindImplTypeInfo(IUnknown* control, ITypeInfo** info, bool events)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    ComPtr<IProvideClassInfo> provide;
    ComPtr<ITypeInfo> coclass;
    HRESULT hr = control ? control->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(provide.put()))
                         : E_NOINTERFACE;
    if (SUCCEEDED(hr))
        hr = provide->GetClassInfo(coclass.put());
    if (FAILED(hr))
        return hr;
    TYPEATTR* attr = nullptr;
    if (FAILED(hr = coclass->GetTypeAttr(&attr)))
        return hr;
    // The count is copied out because the attributes are released before the loop.
    const WORD count = attr->cImplTypes;
    coclass->ReleaseTypeAttr(attr);
    for (UINT i = 0; i < count; ++i) {
        INT flags = 0;
        if (FAILED(coclass->GetImplTypeFlags(i, &flags)))
            continue;
        // The first match wins. For events the source flag is enough, default or not, so a default
        // source with flags 3 (1 default + 2 source) is found. Otherwise the flags must be exactly
        // 1 or 0, which leaves out source and restricted interfaces.
        const bool wanted = events ? (flags & IMPLTYPEFLAG_FSOURCE) != 0 : (flags == IMPLTYPEFLAG_FDEFAULT || flags == 0);
        HREFTYPE ref = 0;
        if (wanted && SUCCEEDED(coclass->GetRefTypeOfImplType(i, &ref)))
            return coclass->GetRefTypeInfo(ref, info);
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

void CDlgActiveX::OnControlEvent(DISPID dispid, DISPPARAMS* params)
{
    // An item without a name has no procedure that could be called, so its events are dropped.
    if (!m_pDoc || m_strName.isEmpty())
        return;
    ComPtr<ITypeInfo> events;
    BSTR name = nullptr;
    if (FAILED(FindImplTypeInfo(m_pControlUnknown.get(), events.put(), true))
        || FAILED(events->GetDocumentation(dispid, &name, nullptr, nullptr, nullptr)))
        return;
    const QString event = bstrText(name);
    if (event.isEmpty())
        return;
    // A missing procedure, or one that fails, changes nothing here: the script reports its own errors.
    m_pDoc->CallScript(m_strName + u'_' + event, params ? params->rgvarg : nullptr, params ? int(params->cArgs) : 0,
                       nullptr);
}

void CDlgActiveX::InvalidateDesign()
{
    if (m_wndControl)
        m_wndControl->update();
}

// ---- the item ----

void CDlgActiveX::Serialize(CArchive& ar)
{
    if (ar.IsLoading()) {
        // Unknown (no object header) when the record is read on its own, as a copy does.
        const UINT schema = ar.GetObjectSchema();
        if (schema != 6 && schema != 7 && schema != 0xFFFFFFFFu)
            throw CArchiveException(CArchiveException::badSchema, QStringLiteral("CDlgActiveX schema %1").arg(schema));
    }
    CDialogItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_strControlName;
        // A live control writes its state now; an item without one writes the state it keeps.
        QByteArray state = m_state;
        bool hasState = m_bHasState;
        if (IHostedControl* control = hosted()) {
            state.clear();
            hasState = SUCCEEDED(control->SaveState(&state));
        }
        // The rectangle and the class id are written only along with a state; without one the
        // marker follows the name directly. Loading reads the same fields in the same order, so
        // the two halves must change together.
        if (hasState) {
            ar << kStateMarker << LONG(0);
            ar.Write(m_rectPixels, sizeof m_rectPixels);
            ar.Write(&m_clsid, sizeof m_clsid);
            // The length takes two LONGs, low part first: a state of 300 bytes is written as 300
            // and 0.
            ar << LONG(state.size()) << LONG(0);
            ar.Write(state.constData(), UINT(state.size()));
        } else {
            ar << kNoStateMarker;
        }
        SerializeReserved(ar, 5);
        return;
    }
    LONG marker = 0;
    ar >> m_strControlName >> marker;
    m_bHasState = marker == kStateMarker;
    m_state.clear();
    if (m_bHasState) {
        LONG zero = 0, low = 0, high = 0;
        ar >> zero;
        ar.EnsureRead(m_rectPixels, sizeof m_rectPixels);
        ar.EnsureRead(&m_clsid, sizeof m_clsid);
        ar >> low >> high;
        // The length comes from the file: it must fit in what the archive still holds.
        if (low < 0 || low > ar.BytesRemaining())
            throw CArchiveException(CArchiveException::endOfFile, QStringLiteral("control state"));
        m_state.resize(low);
        ar.EnsureRead(m_state.data(), UINT(low));
    }
    SerializeReserved(ar, 5);
    // A design-time instance is made from the new state when a designer asks for it.
    dropControl();
    m_bDesignTried = false;
}

void CDlgActiveX::CopyFrom(const CDialogItem& source)
{
    CDialogItem::CopyFrom(source);
    // A source of another kind gives only the common members, and copying an item onto itself
    // leaves its control data alone.
    if (auto* s = dynamic_cast<const CDlgActiveX*>(&source); s && s != this) {
        m_strControlName = s->m_strControlName;
        m_clsid = s->m_clsid;
        std::copy(std::begin(s->m_rectPixels), std::end(s->m_rectPixels), m_rectPixels);
        // The copy has no live control; it keeps the state its source would write, to start from.
        m_state = s->m_state;
        m_bHasState = s->m_bHasState;
        // hosted() is used and not designControl(), so copying does not create a control in the
        // source.
        if (IHostedControl* control = s->hosted()) {
            m_state.clear();
            m_bHasState = SUCCEEDED(control->SaveState(&m_state));
        }
    }
}

CDialogItem* CDlgActiveX::Clone() const
{
    return CloneItem(*this);
}

QWidget* CDlgActiveX::CreateControl(QWidget* parent)
{
    // The control's window is not the item's window: for the common members the item never
    // runs, and scripts reach the control through the item's forwarding.
    if (makeControl(parent, true, rectPixels(), true)) {
        m_wndControl->setVisible((m_dwStyle & WS_VISIBLE_) != 0);
        m_wndControl->setEnabled(!(m_dwStyle & WS_DISABLED_));
        return m_wndControl;
    }
    // The dialog still opens when the control cannot be created: a framed label with the control's
    // name takes its place. It is not kept in m_wndControl and belongs to the parent window.
    auto* placeholder = new QLabel(DialogString(IDS_DLG_ACTIVEX_MISSING).arg(m_strControlName), parent);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setWordWrap(true);
    placeholder->setFrameStyle(QFrame::Box | QFrame::Plain);
    placeholder->setGeometry(rectPixels());
    placeholder->setVisible((m_dwStyle & WS_VISIBLE_) != 0);
    return placeholder;
}

void CDlgActiveX::OnDetachWindow()
{
    // The run's control goes with its dialog; the kept state serves the next run.
    if (m_bRunInstance)
        dropControl();
    m_wndDesignHost.reset();
    if (!m_pControlUnknown)
        m_bDesignTried = false;
}

void CDlgActiveX::DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const
{
    (void)font;
    painter.save();
    painter.setPen(QApplication::palette().color(QPalette::WindowText));
    painter.setBrush(QBrush(QApplication::palette().color(QPalette::WindowText), Qt::BDiagPattern));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so it is
    // shrunk to stay inside the item.
    painter.drawRect(pixels.adjusted(0, 0, -1, -1));
    // The order counts: designControl may only now create the instance and fill m_wndControl.
    if (designControl() && m_wndControl) {
        QWidget* window = m_wndControl;
        window->resize(pixels.size());
        // The hidden window is painted into the designer's view. Without the flag for the window
        // background, the hatching stays visible where the control paints nothing.
        window->render(&painter, pixels.topLeft(), QRegion(), QWidget::DrawChildren);
    }
    painter.restore();
}

void CDlgActiveX::OnRectChanged()
{
    if (!m_pDoc || !m_pDoc->GetFirstView())
        return;
    // Called for its effect: it creates the instance, if that is still to be done, so that
    // hosted() finds it.
    designControl();
    QRect pixels = itemPixels();
    if (IHostedControl* control = hosted()) {
        // The control may refuse the size: the item takes the size it kept.
        QSize size = pixels.size();
        if (SUCCEEDED(control->SetExtent(&size)) && !size.isEmpty() && size != pixels.size()) {
            const DialogBaseUnits units = AfxDialogBaseUnits(m_pDoc->GetFont());
            // Four horizontal and eight vertical dialog units make one base unit, and the division
            // rounds up so that the item does not get smaller than its control. With a base unit
            // of 6 by 13 pixels, a control of 100 by 50 gives (400 + 5) / 6 = 67 and (400 + 12) /
            // 13 = 31 units. The top left corner stays.
            m_rect.right = m_rect.left + (size.width() * 4 + units.x - 1) / units.x;
            m_rect.bottom = m_rect.top + (size.height() * 8 + units.y - 1) / units.y;
            pixels.setSize(size);
        }
    }
    if (m_wndControl)
        m_wndControl->setGeometry(pixels);
    setRectPixels(pixels);
    InvalidateDesign();
}

void CDlgActiveX::EnumEvents(QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    ComPtr<ITypeInfo> events;
    // If no control can be made or it describes no events, the list stays empty.
    if (IUnknown* control = designControl(); control && SUCCEEDED(FindImplTypeInfo(control, events.put(), true)))
        extEnumEvents(events.get(), combo);
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

void CDlgActiveX::EnumProperties(CPropertyList* list)
{
    CDialogItem::EnumProperties(list);
    ComPtr<ITypeInfo> own;
    // The control's own properties follow the common ones of the item.
    if (IUnknown* control = designControl(); control && SUCCEEDED(FindImplTypeInfo(control, own.put(), false)))
        extEnumPropertiesList(own.get(), list);
}

BOOL CDlgActiveX::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    if (nID != ID_CONTROL_PROPERTIES)
        return CDialogItem::OnCmdMsg(nID, nCode, pExtra);
    // pExtra depends on the code: here it is the command's user interface object, while for
    // CN_COMMAND a non-null value only asks for a handler. Updating the menu may create the
    // design-time instance.
    if (nCode == CN_UPDATE_COMMAND_UI) {
        if (pExtra)
            static_cast<CCmdUI*>(pExtra)->Enable(designControl() != nullptr);
        return TRUE;
    }
    if (nCode != CN_COMMAND)
        return FALSE;
    if (pExtra)
        return TRUE; // asked whether the command has a handler
    designControl();
    IHostedControl* control = hosted();
    if (!control)
        return TRUE;
    HRESULT hr = E_FAIL;
    // An exception from the control's property page must not escape into the command routing; it
    // counts as a failure.
    try {
        hr = control->ShowPropertyPage(QApplication::activeWindow());
    } catch (...) {
        hr = E_FAIL;
    }
    // Any answer other than S_OK, S_FALSE included, shows the message and leaves the document
    // unmodified.
    if (hr != S_OK) {
        AfxMessageBox(DialogString(IDS_NO_PROPERTY_PAGES), MB_OK, IDS_NO_PROPERTY_PAGES);
        return TRUE;
    }
    // The new values are only in the control, and Serialize fetches them when the document is
    // saved. S_OK marks the document as changed even if the user altered nothing.
    MarkModified();
    if (m_pDoc)
        m_pDoc->NotifyViews(CDialogDoc::HintRedrawAll);
    return TRUE;
}
