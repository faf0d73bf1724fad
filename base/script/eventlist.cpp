/*
 * Fills a combo box with the events described by a type library interface. FillEventList empties
 * the box, gets the type information from the object and passes it to extEnumEvents, which walks
 * the functions by index and adds one entry for each it accepts. Each descriptor and name string
 * received is given back before the next step that can leave the loop.
 */
#include "base/script/eventlist.h"

#include "platform/com/typeinfo.h"
#include "platform/core/bstr.h"
#include "platform/core/lcid.h"
#include "platform/ui/modal.h"

#include <QComboBox>
#include <QStringList>

#include <algorithm>

namespace {

void showError()
{
    AfxMessageBox(QStringLiteral("Error!"), MB_OK);
}

// The parameter list of a handler for `desc`: the parameters' names joined with ", ", a required
// by-reference one marked "ByRef " (the handler writes the caller's variable through it).
QString parameterList(const FUNCDESC& desc, const QString* names, UINT count)
{
    QStringList params;
    // With three parameters, one of them optional, positions 1 and 2 can be marked and position 3
    // cannot. The limit to cParams below keeps the array index in range when cParamsOpt is
    // negative.
    const int required = desc.cParams - desc.cParamsOpt;
    for (UINT i = 1; i < count; ++i) {
        const int position = int(i); // from 1: names[0] is the function's own
        const bool byRef = position <= std::min<int>(desc.cParams, required)
                           && desc.lprgelemdescParam[position - 1].tdesc.vt == VT_PTR;
        params << (byRef ? QStringLiteral("ByRef ") : QString()) + names[i];
    }
    return params.join(QStringLiteral(", "));
}

} // namespace

void extEnumEvents(ITypeInfo* typeInfo, QComboBox* combo)
{
    if (!typeInfo || !combo)
        return;
    TYPEATTR* attr = nullptr;
    if (FAILED(typeInfo->GetTypeAttr(&attr)))
        return showError();
    // Copied first, because the attribute block may not be read once released.
    const UINT count = attr->cFuncs;
    typeInfo->ReleaseTypeAttr(attr);
    constexpr WORD kNotListed = FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN | FUNCFLAG_FNONBROWSABLE;
    constexpr UINT kMaxNames = 25;
    for (UINT i = 0; i < count; ++i) {
        FUNCDESC* desc = nullptr;
        if (FAILED(typeInfo->GetFuncDesc(i, &desc)))
            return showError();
        if (desc->invkind != INVOKE_FUNC || (desc->wFuncFlags & kNotListed)) {
            typeInfo->ReleaseFuncDesc(desc);
            continue;
        }
        BSTR names[kMaxNames] = {};
        UINT read = 0;
        const HRESULT hr = typeInfo->GetNames(desc->memid, names, kMaxNames, &read);
        QString text[kMaxNames];
        // Runs before the result is tested, so that names delivered by a failing call are freed as
        // well.
        for (UINT n = 0; n < read; ++n) {
            text[n] = BstrToQString(names[n]);
            SysFreeString(names[n]);
        }
        if (FAILED(hr) || read == 0) {
            typeInfo->ReleaseFuncDesc(desc);
            return showError();
        }
        const QString params = parameterList(*desc, text, read);
        typeInfo->ReleaseFuncDesc(desc);
        // The parameter text rides with the entry: the class bar writes it into the handler's head.
        combo->addItem(text[0], params.isEmpty() ? QVariant() : QVariant(params));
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
    // Also selects the first entry of a list that a failure cut short.
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}
