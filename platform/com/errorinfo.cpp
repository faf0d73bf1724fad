/*
 * Carries automation failures to callers in two ways. An exception object keeps the number, texts
 * and help data and writes them into an EXCEPINFO record; a separate COM error object holds
 * similar texts in a thread-local slot until someone fetches it. SetErrorInfoText runs the second
 * path from end to end: create, fill through ICreateErrorInfo, query IErrorInfo, store. The
 * default source name is shared by the threads of a context and guarded by a mutex.
 */
#include "platform/com/errorinfo.h"

#include <QCoreApplication>
#include <QMutex>
#include <atomic>

#include "platform/com/comptr.h"
#include "platform/com/refcounted.h"
#include "platform/core/context.h"

COleDispatchException::COleDispatchException(WORD code, const QString& description, DWORD helpContext,
                                             const QString& source)
    : m_wCode(code), m_strDescription(description), m_strSource(source), m_dwHelpContext(helpContext)
{}

// Leaves m_wCode at 0, which is what makes fillExcepInfo report the status code instead of a
// number.
COleDispatchException COleDispatchException::fromScode(SCODE scode, const QString& description, const QString& source)
{
    COleDispatchException e;
    e.m_scode = scode;
    e.m_strDescription = description;
    e.m_strSource = source;
    return e;
}

const char* COleDispatchException::what() const noexcept
{
    // The UTF-8 text is cached in the object because the returned pointer must outlive this call.
    // Once a non-empty text is cached, later changes to m_strDescription no longer show here.
    if (m_what.isEmpty())
        m_what = m_strDescription.toUtf8();
    return m_what.constData();
}

void COleDispatchException::fillExcepInfo(EXCEPINFO* info) const
{
    if (!info)
        return;
    ClearExcepInfo(info);
    info->wCode = m_wCode;
    // The two codes exclude each other: code 10000 gives wCode 10000 and scode 0, while an
    // exception from fromScode gives wCode 0 and its status code.
    info->scode = m_wCode ? 0 : m_scode;
    // The fallback is looked up when the record is filled, not when the exception is thrown, so a
    // name set in between is the one used. The strings placed in the record belong to its
    // receiver.
    info->bstrSource = QStringToBstr(m_strSource.isEmpty() ? AutomationSourceName() : m_strSource);
    info->bstrDescription = QStringToBstr(m_strDescription);
    info->bstrHelpFile = m_strHelpFile.isEmpty() ? nullptr : QStringToBstr(m_strHelpFile);
    info->dwHelpContext = m_dwHelpContext;
}

void AfxThrowOleDispatchException(WORD code, const QString& description, DWORD helpContext)
{
    throw COleDispatchException(code, description, helpContext);
}

namespace {

// The source name a program gives its automation errors, kept by the context.
struct AutomationSource {
    QMutex mutex;
    QString name;
};

// One object serves both sides: the creator writes through ICreateErrorInfo, readers use
// IErrorInfo. The fields have no lock.
class CErrorInfo final : public CRefCounted<IErrorInfo, ICreateErrorInfo> {
public:
    HRESULT GetGUID(GUID* p) override
    {
        if (!p)
            return E_INVALIDARG;
        *p = m_guid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* p) override { return give(p, m_source); }
    HRESULT GetDescription(BSTR* p) override { return give(p, m_description); }
    HRESULT GetHelpFile(BSTR* p) override { return give(p, m_helpFile); }
    HRESULT GetHelpContext(DWORD* p) override
    {
        if (!p)
            return E_INVALIDARG;
        *p = m_help;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID g) override
    {
        m_guid = g;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR s) override
    {
        m_source = OleStrToQString(s);
        return S_OK;
    }
    HRESULT SetDescription(LPOLESTR s) override
    {
        m_description = OleStrToQString(s);
        return S_OK;
    }
    HRESULT SetHelpFile(LPOLESTR s) override
    {
        m_helpFile = OleStrToQString(s);
        return S_OK;
    }
    HRESULT SetHelpContext(DWORD h) override
    {
        m_help = h;
        return S_OK;
    }

private:
    // Both bases derive from IUnknown, so IUnknown is answered through IErrorInfo each time to
    // keep one identity for the object. The casts matter because the two base pointers differ and
    // the result travels as void*.
    void* findInterface(REFIID iid) override
    {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IErrorInfo))
            return static_cast<IErrorInfo*>(this);
        if (IsEqualGUID(iid, IID_ICreateErrorInfo))
            return static_cast<ICreateErrorInfo*>(this);
        return nullptr;
    }
    // Makes a new BSTR per call, which the caller has to free.
    static HRESULT give(BSTR* p, const QString& s)
    {
        if (!p)
            return E_INVALIDARG;
        *p = QStringToBstr(s);
        return S_OK;
    }
    GUID m_guid = GUID_NULL;
    QString m_source, m_description, m_helpFile;
    DWORD m_help = 0;
};

// One slot per thread, so an error set on one thread is not seen by GetErrorInfo on another.
thread_local ComPtr<IErrorInfo> t_errorInfo;

} // namespace

void SetAutomationSourceName(const QString& name)
{
    AutomationSource& source = zemState<AutomationSource>();
    QMutexLocker lock(&source.mutex);
    source.name = name;
}

QString AutomationSourceName()
{
    AutomationSource& source = zemState<AutomationSource>();
    QMutexLocker lock(&source.mutex);
    // The name is copied into the return value while the lock is still held.
    return source.name.isEmpty() ? QCoreApplication::applicationName() : source.name;
}

HRESULT CreateErrorInfo(ICreateErrorInfo** pp)
{
    if (!pp)
        return E_INVALIDARG;
    *pp = new CErrorInfo;
    return S_OK;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* info)
{
    t_errorInfo = info;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** pp)
{
    if (!pp)
        return E_INVALIDARG;
    *pp = t_errorInfo.detach();
    return *pp ? S_OK : S_FALSE;
}

HRESULT SetErrorInfoText(const QString& source, const QString& description, REFIID iid)
{
    ComPtr<ICreateErrorInfo> create;
    HRESULT hr = CreateErrorInfo(&create);
    if (FAILED(hr))
        return hr;
    create->SetGUID(iid);
    BSTR s = QStringToBstr(source), d = QStringToBstr(description);
    create->SetSource(s);
    create->SetDescription(d);
    // The setters have already converted the texts to QString, so the temporary strings can go
    // before the interface query, and its early return leaks nothing.
    SysFreeString(s);
    SysFreeString(d);
    ComPtr<IErrorInfo> info;
    hr = create.queryInterface(IID_IErrorInfo, info);
    if (FAILED(hr))
        return hr;
    return SetErrorInfo(0, info);
}
