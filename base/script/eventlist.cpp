#include "base/script/eventlist.h"

#include "platform/com/typeinfo.h"
#include "platform/core/bstr.h"
#include "platform/core/lcid.h"

#include <QComboBox>

void extEnumEvents(ITypeInfo* typeInfo, QComboBox* combo)
{
    if (!typeInfo || !combo)
        return;
    TYPEATTR* attr = nullptr;
    if (FAILED(typeInfo->GetTypeAttr(&attr)))
        return;
    const UINT count = attr->cFuncs;
    typeInfo->ReleaseTypeAttr(attr);
    constexpr WORD kNotListed = FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN | FUNCFLAG_FNONBROWSABLE;
    for (UINT i = 0; i < count; ++i) {
        FUNCDESC* desc = nullptr;
        if (FAILED(typeInfo->GetFuncDesc(i, &desc)))
            return;
        const bool listed = desc->invkind == INVOKE_FUNC && !(desc->wFuncFlags & kNotListed);
        const MEMBERID memid = desc->memid;
        typeInfo->ReleaseFuncDesc(desc);
        if (!listed)
            continue;
        BSTR name = nullptr;
        UINT names = 0;
        if (FAILED(typeInfo->GetNames(memid, &name, 1, &names)))
            return;
        combo->addItem(BstrToQString(name));
        SysFreeString(name);
    }
}

void FillEventList(CAutomationObject& object, REFIID eventsIid, QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    if (eventsIid == GUID_NULL)
        return;
    ComPtr<ITypeInfo> events;
    if (SUCCEEDED(object.GetTypeInfoOfGuid(LOCALE_USER_DEFAULT, eventsIid, events.put())))
        extEnumEvents(events.get(), combo);
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}
