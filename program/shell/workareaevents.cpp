// The work area's script events: the event interface of its type library and the wrappers that
// fire each event and read back what the script answered.
#include "program/shell/workarea.h"

#include "platform/com/typeinfo.h"
#include "platform/ui/resources.h"
#include "program/shell/ids.h"
#include "program/shell/mainapp.h"
#include "program/shell/workareamembers.h"

namespace {

// {6A07D014-FA94-4715-B9EC-0B97DD328E58}: the Application class in the work area's library.
constexpr GUID CLSID_ZemvikApplication{0x6a07d014, 0xfa94, 0x4715, {0xb9, 0xec, 0x0b, 0x97, 0xdd, 0x32, 0x8e, 0x58}};

// {0E2D7C11-5B3A-4C8E-9F40-7A1D2C3B4E51}: the program's own library of script classes
constexpr GUID LIBID_Zemvik7s{0x0e2d7c11, 0x5b3a, 0x4c8e, {0x9f, 0x40, 0x7a, 0x1d, 0x2c, 0x3b, 0x4e, 0x51}};

// The numbers run on from 1 without gaps, so QueryUI is 2 and OnFindElement is 25. A new event
// belongs at the end: one put in the middle would renumber those after it, and a script host bound
// to the old numbers would receive the wrong event.
enum WorkareaEvent : DISPID {
    evOnLoad = 1,
    evQueryUI,
    evOnProperties,
    evAfterCreate,
    evOnChanged,
    evCanDelete,
    evAfterDelete,
    evOnDragDrop,
    evCanToTrash,
    evOnToBinder,
    evOnToFolder,
    evOnPopup,
    evOnAllTasksMenu,
    evOnProperties2,
    evOnTimer,
    evOnReportStart,
    evBeforeClose,
    evOnSiteChanged,
    evOnShowTrans,
    evOnTemplateScriptChanged,
    evOnDocLinks,
    evOnMyCompanyChanged,
    evOnShowWebTab,
    evOnProtectedPeriodChanged,
    evOnFindElement,
};

// The element kind as scripts number it.
SHORT scriptKind(long type)
{
    // Type 0 becomes kind 1. The result has 16 bits, so 32766 is the largest type that still gives
    // a positive kind.
    return SHORT(type + 1);
}

// The type tag has to match what makeEventsMap declares for the parameter. Like i4 and boolean,
// this holds a plain number and owns no memory, so the VARIANT can be copied freely and needs no
// clearing.
VARIANT i2(SHORT v)
{
    VARIANT x;
    x.vt = VT_I2;
    x.iVal = v;
    return x;
}

VARIANT i4(LONG v)
{
    VARIANT x;
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}

VARIANT boolean(bool v)
{
    VARIANT x;
    x.vt = VT_BOOL;
    // Automation's true is -1, all bits set, not the 1 of a C++ bool.
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}

// A by-reference value converted back to the type it was made as; a value the script set that
// does not convert keeps the value it started with, so a faulty handler vetoes nothing.
bool readBool(COleVariant& v, bool initial)
{
    // The conversion happens in place, and boolVal may be read only after it succeeds, because
    // until then the union holds whatever the script assigned. A script that sets 5 yields true,
    // while the text "abc" does not convert and yields the initial value.
    return SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BOOL)) ? v.boolVal != VARIANT_FALSE : initial;
}

QString readText(COleVariant& v)
{
    // A value that does not convert reads as an empty string, so callers cannot tell it from a
    // script that gave no answer.
    return SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR)) ? BstrToQString(v.bstrVal) : QString();
}

DispatchMap makeEventsMap()
{
    const auto p = [](const char16_t* name, VARTYPE vt) { return DispParam{QString::fromUtf16(name), vt, {}}; };
    const DispParam kind = p(u"Kind", VT_I2), kindId = p(u"KindID", VT_I4), id = p(u"ID", VT_I4);
    // Declared as a VARIANT by reference, not a BOOL, because that is what fireLock passes; the
    // script can then assign a value of another type and readBool converts it.
    const DispParam lock = p(u"Lock", VT_VARIANT | VT_BYREF);
    DispatchMap m(QStringLiteral("IWorkareaEvents"), IID_IWorkareaEvents);
    m.addEvent(QStringLiteral("OnLoad"), evOnLoad);
    m.addEvent(QStringLiteral("QueryUI"), evQueryUI,
               {p(u"Panels", VT_VARIANT | VT_BYREF), p(u"Items", VT_VARIANT | VT_BYREF),
                p(u"Tabs", VT_VARIANT | VT_BYREF)});
    m.addEvent(QStringLiteral("OnProperties"), evOnProperties, {kind, kindId, lock});
    m.addEvent(QStringLiteral("AfterCreate"), evAfterCreate, {kind, kindId});
    m.addEvent(QStringLiteral("OnChanged"), evOnChanged, {kind, kindId});
    m.addEvent(QStringLiteral("CanDelete"), evCanDelete, {kind, kindId, lock});
    m.addEvent(QStringLiteral("AfterDelete"), evAfterDelete, {kind, kindId});
    m.addEvent(QStringLiteral("OnDragDrop"), evOnDragDrop, {kind, p(u"DragID", VT_I4), p(u"DropID", VT_I4)});
    m.addEvent(QStringLiteral("CanToTrash"), evCanToTrash, {id, lock});
    m.addEvent(QStringLiteral("OnToBinder"), evOnToBinder, {p(u"DocID", VT_I4), p(u"BindID", VT_I4)});
    m.addEvent(QStringLiteral("OnToFolder"), evOnToFolder, {p(u"DocID", VT_I4), p(u"FldID", VT_I4)});
    m.addEvent(QStringLiteral("OnPopup"), evOnPopup, {p(u"Command", VT_I4)});
    m.addEvent(QStringLiteral("OnAllTasksMenu"), evOnAllTasksMenu,
               {kind, kindId, p(u"MenuString", VT_VARIANT | VT_BYREF)});
    m.addEvent(QStringLiteral("OnProperties2"), evOnProperties2, {kind, kindId, p(u"ExtID", VT_I4), lock});
    m.addEvent(QStringLiteral("OnTimer"), evOnTimer);
    // Parameters stand in the order in which the matching Fire method lists its arguments. Here
    // Lock comes after four others, hence the index 4 in FireOnReportStart; moving it means
    // changing both places.
    m.addEvent(QStringLiteral("OnReportStart"), evOnReportStart,
               {kind, kindId, p(u"RepKind", VT_I2), p(u"RepID", VT_I4), lock});
    m.addEvent(QStringLiteral("BeforeClose"), evBeforeClose);
    m.addEvent(QStringLiteral("OnSiteChanged"), evOnSiteChanged, {kind, kindId});
    m.addEvent(QStringLiteral("OnShowTrans"), evOnShowTrans,
               {id, p(u"Journal", VT_BOOL), p(u"ReadOnly", VT_VARIANT | VT_BYREF), lock});
    m.addEvent(QStringLiteral("OnTemplateScriptChanged"), evOnTemplateScriptChanged, {id});
    m.addEvent(QStringLiteral("OnDocLinks"), evOnDocLinks, {id, lock});
    m.addEvent(QStringLiteral("OnMyCompanyChanged"), evOnMyCompanyChanged);
    // Kind is a 32-bit integer in this event, unlike the shared 16-bit one, which is why
    // FireOnShowWebTab wraps it with i4.
    m.addEvent(QStringLiteral("OnShowWebTab"), evOnShowWebTab,
               {p(u"Kind", VT_I4), kindId, p(u"URL", VT_VARIANT | VT_BYREF)});
    m.addEvent(QStringLiteral("OnProtectedPeriodChanged"), evOnProtectedPeriodChanged);
    m.addEvent(QStringLiteral("OnFindElement"), evOnFindElement, {kind, lock});
    return m;
}

} // namespace

HRESULT CWorkArea::GetTypeLib(LCID, ITypeLib** pp)
{
    // Made in the context, from the table of its areas' members.
    ComPtr<ITypeLib>& lib = WorkAreaTypeLib();
    // The reference points at the stored library, so it is built once and reused until a later
    // registration sets it to null; the next call then builds it again.
    if (!lib) {
        ComPtr<ICreateTypeLib2> create;
        CreateTypeLib2(SYS_WIN32, nullptr, &create);
        create->SetGuid(LIBID_Zemvik7s);
        create->SetName(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"Zemvik7s")));
        const DispatchMap events = makeEventsMap();
        ComPtr<ITypeInfo> areaInfo, eventsInfo;
        // Both interfaces go into the library before the class, since the class entry is made from
        // their type infos.
        events.AddToTypeLib(create.get(), &eventsInfo);
        dispatchMap().AddToTypeLib(create.get(), &areaInfo);
        AddCoClassToTypeLib(create.get(), QStringLiteral("Workarea"), CLSID_Workarea, areaInfo.get(), eventsInfo.get(),
                            CResources::LoadString(IDS_WORKAREA_CLASS));
        // The program's Application class, which scripts reach through the work area.
        create->SetDocString(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"Zemvik 7.4")));
        ComPtr<ITypeInfo> appInfo;
        CMainApp::dispatchMap().AddToTypeLib(create.get(), &appInfo);
        AddCoClassToTypeLib(create.get(), QStringLiteral("Application"), CLSID_ZemvikApplication, appInfo.get(),
                            nullptr, CResources::LoadString(IDS_APPLICATION_CLASS), 0);
        // The parts run after the program's own classes and again at each rebuild, so a part must
        // be able to run more than once.
        for (const auto& part : TypeLibParts())
            part(create.get());
        // This fills the stored pointer itself. If it fails, the pointer stays null, the caller
        // gets E_FAIL and the next call tries again.
        create.queryInterface(IID_ITypeLib, lib);
    }
    if (!lib)
        return E_FAIL;
    *pp = lib.get();
    (*pp)->AddRef();
    return S_OK;
}

// Fires an event that scripts can veto and returns true if one set the lock. The arguments come in
// declared order without the lock, which is inserted at lockIndex; the index may equal their
// number, which appends it. For FireOnProperties, kind and id take places 0 and 1 and the lock
// place 2.
bool CWorkArea::fireLock(DISPID id, std::vector<VARIANT> args, size_t lockIndex)
{
    // Starting from false means that an event no script handles locks nothing. The variable must
    // live until the read below, because the argument merely refers to it.
    COleVariant lock{boolean(false)};
    args.insert(args.begin() + std::ptrdiff_t(lockIndex), DispRef(&lock));
    FireEvent(id, args);
    return readBool(lock, false);
}

void CWorkArea::FireOnLoad()
{
    FireEvent(evOnLoad);
}
void CWorkArea::FireBeforeClose()
{
    FireEvent(evBeforeClose);
}
void CWorkArea::FireOnTimer()
{
    FireEvent(evOnTimer);
}

void CWorkArea::FireQueryUI()
{
    // Each mask travels as a VARIANT by reference: the script may assign any value to it.
    COleVariant panels{LONG(m_panels)}, items{LONG(m_items)}, tabs{LONG(m_tabs)};
    FireEvent(evQueryUI, {DispRef(&panels), DispRef(&items), DispRef(&tabs)});
    // Each mask is read on its own, so one unusable answer leaves that mask as it was and does not
    // affect the other two. The trip through LONG keeps the bits: 0x80000000 travels as a negative
    // number and comes back unchanged.
    const auto read = [](COleVariant& v, DWORD& into) {
        if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4)))
            into = DWORD(v.lVal);
    };
    read(panels, m_panels);
    read(items, m_items);
    read(tabs, m_tabs);
}

bool CWorkArea::FireOnProperties(long type, long id)
{
    // The script's lock is turned round: true tells the caller to go on, false that a script
    // locked the action. The other bool wrappers built on fireLock answer the same way.
    return !fireLock(evOnProperties, {i2(scriptKind(type)), i4(id)}, 2);
}

void CWorkArea::FireAfterCreate(long type, long id)
{
    FireEvent(evAfterCreate, {i2(scriptKind(type)), i4(id)});
}
void CWorkArea::FireOnChanged(long type, long id)
{
    FireEvent(evOnChanged, {i2(scriptKind(type)), i4(id)});
}

bool CWorkArea::FireCanDelete(long type, long id)
{
    return !fireLock(evCanDelete, {i2(scriptKind(type)), i4(id)}, 2);
}

void CWorkArea::FireAfterDelete(long type, long id)
{
    FireEvent(evAfterDelete, {i2(scriptKind(type)), i4(id)});
}

void CWorkArea::FireOnDragDrop(long type, long dragId, long dropId)
{
    // One kind covers both the dragged and the target element.
    FireEvent(evOnDragDrop, {i2(scriptKind(type)), i4(dragId), i4(dropId)});
}

bool CWorkArea::FireCanToTrash(long docId)
{
    return !fireLock(evCanToTrash, {i4(docId)}, 1);
}
void CWorkArea::FireOnToBinder(long docId, long binderId)
{
    FireEvent(evOnToBinder, {i4(docId), i4(binderId)});
}
void CWorkArea::FireOnToFolder(long docId, long folderId)
{
    FireEvent(evOnToFolder, {i4(docId), i4(folderId)});
}
void CWorkArea::FireOnPopup(long command)
{
    FireEvent(evOnPopup, {i4(command)});
}

void CWorkArea::FireOnAllTasksMenu(long type, long id, QString& text)
{
    // The script starts with an empty string, not with the current text. As an empty answer is
    // ignored below, a script can replace the text but cannot clear it.
    COleVariant menu{QString()};
    FireEvent(evOnAllTasksMenu, {i2(scriptKind(type)), i4(id), DispRef(&menu)});
    const QString given = readText(menu);
    if (!given.isEmpty())
        text = given;
}

// The 17 is already in the scripts' numbering, so it does not pass through scriptKind, which would
// make it 18.
bool CWorkArea::FireOnProperties2(long id, long extId)
{
    // Attached external files are kind 17 to scripts whatever the element they hang on.
    return !fireLock(evOnProperties2, {i2(17), i4(id), i4(extId)}, 3);
}

bool CWorkArea::FireOnReportStart(long type, long id, short repKind, long repId)
{
    // Only the element's type is shifted by scriptKind; repKind goes to the script as the caller
    // gave it.
    return !fireLock(evOnReportStart, {i2(scriptKind(type)), i4(id), i2(repKind), i4(repId)}, 4);
}

void CWorkArea::FireOnSiteChanged(long type, long id)
{
    if (type == m_siteType && id == m_siteId)
        return;
    // The new site is stored before the event fires, so a handler that leads back here with the
    // same site returns at the check above instead of firing again.
    m_siteType = type;
    m_siteId = id;
    FireEvent(evOnSiteChanged, {i2(scriptKind(type)), i4(id)});
}

// Both results are overwritten whatever they held before. Unlike the wrappers that return a bool,
// lock is not turned round here: true means locked.
void CWorkArea::FireOnShowTrans(long docId, bool journal, bool& readOnly, bool& lock)
{
    COleVariant ro{boolean(false)}, locked{boolean(false)};
    FireEvent(evOnShowTrans, {i4(docId), boolean(journal), DispRef(&ro), DispRef(&locked)});
    readOnly = readBool(ro, false);
    lock = readBool(locked, false);
}

void CWorkArea::FireOnTemplateScriptChanged(long templateId)
{
    FireEvent(evOnTemplateScriptChanged, {i4(templateId)});
}
bool CWorkArea::FireOnDocLinks(long docId)
{
    return !fireLock(evOnDocLinks, {i4(docId)}, 1);
}
void CWorkArea::FireOnMyCompanyChanged()
{
    FireEvent(evOnMyCompanyChanged);
}

// Returns the address the script set, or an empty string if none did.
QString CWorkArea::FireOnShowWebTab(long type, long id)
{
    COleVariant url{QString()};
    FireEvent(evOnShowWebTab, {i4(scriptKind(type)), i4(id), DispRef(&url)});
    return readText(url);
}

void CWorkArea::FireOnProtectedPeriodChanged()
{
    FireEvent(evOnProtectedPeriodChanged);
}

bool CWorkArea::FireOnFindElement(long type)
{
    return !fireLock(evOnFindElement, {i2(scriptKind(type))}, 1);
}
