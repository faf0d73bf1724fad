#pragma once
// Errors that travel to scripts: the dispatch exception thrown by automation members, and the
// per-thread error object (SetErrorInfo / GetErrorInfo) for callers that are not inside Invoke.
//
// A member of a dispatch table reports a failure with
//     throw COleDispatchException(10000, u"Недопустимое значение аргумента");
// Invoke then answers DISP_E_EXCEPTION and fills EXCEPINFO: wCode with the number (or scode with
// a full status code when the exception was made from one), bstrDescription with the text,
// bstrSource with the source (the application's name unless given). Callers read the number as
// `wCode ? wCode : scode` (DispExceptionNumber).

#include <QString>
#include <exception>

#include "platform/com/interfaces.h"

class COleDispatchException : public std::exception {
public:
    // A numbered error (EXCEPINFO::wCode), as the system raises its own message numbers.
    COleDispatchException(WORD code, const QString& description, DWORD helpContext = 0, const QString& source = {});
    // An error with a full status code (EXCEPINFO::scode), e.g. CTL_E_SETNOTSUPPORTED.
    static COleDispatchException fromScode(SCODE scode, const QString& description, const QString& source = {});

    const char* what() const noexcept override;
    // Fills the record (strings newly allocated; the record is cleared first).
    void fillExcepInfo(EXCEPINFO* info) const;

    WORD m_wCode = 0;
    SCODE m_scode = 0;
    QString m_strDescription;
    QString m_strSource;
    QString m_strHelpFile;
    DWORD m_dwHelpContext = 0;

private:
    COleDispatchException() = default;
    mutable QByteArray m_what;
};

[[noreturn]] void AfxThrowOleDispatchException(WORD code, const QString& description, DWORD helpContext = 0);

// The error number a caller sees for an exception record: wCode when set, else scode.
inline LONG DispExceptionNumber(const EXCEPINFO& info)
{
    return info.wCode ? LONG(info.wCode) : LONG(info.scode);
}

// The source name put into EXCEPINFO when a thrower names none. Defaults to the application
// name of the running program.
void SetAutomationSourceName(const QString& name);
QString AutomationSourceName();

// Per-thread error object.
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo); // null clears
// Hands over the thread's error object and clears it; S_FALSE (and null) when there is none.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
// Convenience: makes and sets an error object with the given texts.
HRESULT SetErrorInfoText(const QString& source, const QString& description, REFIID iid = IID_NULL);
