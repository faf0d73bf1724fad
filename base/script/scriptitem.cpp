/*
 * Gives a script-visible item its extra interfaces and finds its class and events through the
 * GUIDs that GetGUID supplies. A derived item's GetGUID thus decides which class is described,
 * which events are listed and which connection point is fired.
 */
#include "base/script/scriptitem.h"

#include "base/script/eventlist.h"
#include "platform/com/connpoint.h"
#include "platform/core/lcid.h"

CScriptItem::CScriptItem()
{
    EnableAutomation();
    EnableConnections();
}

CScriptItem::CScriptItem(DWORD) {}

void* CScriptItem::GetInterface(REFIID iid)
{
    if (iid == IID_IProvideClassInfo)
        return static_cast<IProvideClassInfo*>(&m_xClassInfo);
    if (iid == IID_IPerPropertyBrowsing)
        return static_cast<IPerPropertyBrowsing*>(&m_xPerPropertyBrowsing);
    return CCmdTarget::GetInterface(iid);
}

void CScriptItem::EnumEvents(QComboBox* combo)
{
    GUID events = GUID_NULL;
    GetGUID(CScriptDocument::guidEvents, events);
    FillEventList(*this, events, combo);
}

HRESULT CScriptItem::GetClassTypeInfo(ITypeInfo** typeInfo)
{
    if (!typeInfo)
        return E_POINTER;
    *typeInfo = nullptr;
    // An override that ignores this kind leaves GUID_NULL here, not an uninitialised value.
    GUID clsid = GUID_NULL;
    GetGUID(CScriptDocument::guidClass, clsid);
    return GetTypeInfoOfGuid(LOCALE_USER_DEFAULT, clsid, typeInfo);
}

IDispatch* CScriptItem::GetItemDispatch()
{
    return GetIDispatch(true);
}

void CScriptItem::FireEvent(DISPID id, const std::vector<VARIANT>& args)
{
    GUID events = GUID_NULL;
    GetGUID(CScriptDocument::guidEvents, events);
    // Without a connection point for the events GUID, the event is dropped and the caller isn't
    // told.
    if (CConnectionPoint* point = FindConnectionPoint(events))
        point->Fire(id, args);
}

HRESULT CScriptItem::XProvideClassInfo::GetClassInfo(ITypeInfo** typeInfo)
{
    return static_cast<CScriptItem*>(owner())->GetClassTypeInfo(typeInfo);
}
