#pragma once
// The class library's owning VARIANT: construction from the system's values, automatic
// clearing, and ChangeType that throws COleException on failure.

#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/oleexception.h"
#include "platform/core/variant.h"

#include <QString>

// Same type and value (texts compared exactly, objects by pointer).
bool VariantIdentical(const VARIANT& a, const VARIANT& b);

class COleVariant : public VARIANT {
public:
    COleVariant(); // VT_EMPTY
    COleVariant(const VARIANT& varSrc); // deep copy
    COleVariant(const COleVariant& varSrc);
    COleVariant(COleVariant&& varSrc) noexcept; // leaves the source VT_EMPTY
    COleVariant(LPCVARIANT pSrc); // null gives VT_EMPTY
    COleVariant(const QString& strSrc); // VT_BSTR
    COleVariant(const char16_t* strSrc); // VT_BSTR (null gives an empty text)
    COleVariant(BYTE nSrc); // VT_UI1
    COleVariant(short nSrc, VARTYPE vtSrc = VT_I2); // VT_I2 or VT_BOOL
    COleVariant(LONG lSrc, VARTYPE vtSrc = VT_I4); // VT_I4, VT_ERROR or VT_BOOL
    COleVariant(const COleCurrency& curSrc); // VT_CY (VT_NULL when not valid)
    COleVariant(float fltSrc); // VT_R4
    COleVariant(double dblSrc); // VT_R8
    COleVariant(const COleDateTime& dateSrc); // VT_DATE (VT_NULL when not valid)
    COleVariant(bool bSrc); // VT_BOOL
    ~COleVariant();

    // Takes ownership of a text already made.
    static COleVariant FromBstr(BSTR bstr);
    static COleVariant Null(); // VT_NULL
    static COleVariant Missing(); // VT_ERROR DISP_E_PARAMNOTFOUND

    void Clear();
    // Converts in place (or from pSrc into this); throws COleException on failure.
    void ChangeType(VARTYPE vartype, LPVARIANT pSrc = nullptr);
    void Attach(VARIANT& varSrc); // takes the value; varSrc becomes VT_EMPTY
    VARIANT Detach(); // gives the value away; this becomes VT_EMPTY
    void SetString(const QString& text, VARTYPE vtSrc = VT_BSTR);

    // Text of the value (VariantChangeType to VT_BSTR); throws on failure.
    QString ToString(LCID lcid = LOCALE_USER_DEFAULT) const;

    COleVariant& operator=(const COleVariant& varSrc);
    COleVariant& operator=(COleVariant&& varSrc) noexcept;
    COleVariant& operator=(const VARIANT& varSrc);
    COleVariant& operator=(LPCVARIANT pSrc);
    COleVariant& operator=(const QString& strSrc);
    COleVariant& operator=(const char16_t* strSrc);
    COleVariant& operator=(BYTE nSrc);
    COleVariant& operator=(short nSrc);
    COleVariant& operator=(LONG lSrc);
    COleVariant& operator=(const COleCurrency& curSrc);
    COleVariant& operator=(float fltSrc);
    COleVariant& operator=(double dblSrc);
    COleVariant& operator=(const COleDateTime& dateSrc);
    COleVariant& operator=(bool bSrc);

    // Same type and same value (texts compared exactly, objects by pointer).
    bool operator==(const COleVariant& varSrc) const { return VariantIdentical(*this, varSrc); }
    bool operator==(const VARIANT& varSrc) const;
    bool operator==(LPCVARIANT pSrc) const;
    bool operator!=(const VARIANT& varSrc) const { return !(*this == varSrc); }

    operator LPVARIANT() { return this; }
    operator LPCVARIANT() const { return this; }
};
