/*
 * Holds a fixed list of forms and offers it to scripts by count, by index and by enumeration. The
 * constructor takes a reference on each form and the destructor gives it back, so a listed form
 * cannot go away while the collection lives. Forms handed out by Item or through the enumerator
 * carry a further reference of their own. Forms opened later do not appear in an existing
 * collection.
 */
#include "outside/forms/openforms.h"

#include "base/foundation/commandids.h"
#include "platform/com/enumerators.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/resources.h"

namespace {

// {7B0D2C42-5E3A-4F7C-9A51-2C6E0F4B8D17}
constexpr GUID IID_IOpenForms{0x7b0d2c42, 0x5e3a, 0x4f7c, {0x9a, 0x51, 0x2c, 0x6e, 0x0f, 0x4b, 0x8d, 0x17}};

} // namespace

COpenForms::COpenForms(const std::vector<IDispatch*>& forms) : m_forms(forms)
{
    EnableAutomation();
    for (IDispatch* form : m_forms)
        form->AddRef();
}

COpenForms::~COpenForms()
{
    for (IDispatch* form : m_forms)
        form->Release();
}

const DispatchMap& COpenForms::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IOpenForms"), IID_IOpenForms);
        enum : UINT { IDS_OPEN_FORMS_CLASS = 49853 }; // the help string of the collection's type
        m.setDocumentation(CResources::LoadString(IDS_OPEN_FORMS_CLASS));
        using C = COpenForms;
        // For Each asks for DISPID_NEWENUM, and DISPID_VALUE makes Item the default member, so a
        // script can write forms(1).
        DispatchMapBuilder<C>(m)
            .readOnly(u"_NewEnum", DISPID_NEWENUM, &C::NewEnum)
            .readOnly(u"Count", 1, &C::GetCount)
            .readOnly(u"Item", 2, &C::Item, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 2)
            .readOnly(u"TypeName", 3, &C::GetTypeName);
        return m;
    }();
    return map;
}

IUnknown* COpenForms::NewEnum()
{
    std::vector<COleVariant> items;
    for (IDispatch* form : m_forms) {
        COleVariant v;
        v.vt = VT_DISPATCH;
        v.pdispVal = form;
        // The variant releases its object when it is cleared, so it needs a reference apart from
        // the collection's.
        form->AddRef();
        items.push_back(std::move(v));
    }
    return CreateVariantEnumerator(std::move(items));
}

IDispatch* COpenForms::Item(LONG index)
{
    // With three forms, 1 to 3 map to elements 0 to 2; 0 and 4 raise the script error.
    if (index < 1 || index > GetCount())
        AfxThrowOleDispatchException(IDS_INVALID_ARGUMENT, CResources::LoadString(IDS_INVALID_ARGUMENT));
    IDispatch* form = m_forms[size_t(index - 1)];
    // For the caller, who releases it independently of the collection.
    form->AddRef();
    return form;
}
