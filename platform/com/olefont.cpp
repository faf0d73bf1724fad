/*
 * Implements the standard font object as an automation object whose properties are reached through
 * a dispatch map. Reads return the stored fields; writes pass through setters that refuse bad
 * values by throwing a dispatch exception with a status code, then store the value and tell the
 * owner's change handler. OleCreateFontIndirect is the way in for callers that want an interface
 * pointer rather than the class.
 */
#include "platform/com/olefont.h"

#include "platform/com/classregistry.h"
#include "platform/com/errorinfo.h"

const IID IID_IFont = {0xBEF6E002, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
const IID IID_IFontDisp = {0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
const CLSID CLSID_StdFont = {0x0BE35203, 0x8F91, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

CStdFont::CStdFont()
{
    EnableAutomation();
    // Currency counts in ten-thousandths, so 8.25 * 10000 = 82500.
    m_size.int64 = 82500; // 8.25 points
}

// Delegates first, so automation is enabled and a null face name keeps the default. The fields are
// set directly and no change is reported.
CStdFont::CStdFont(const FONTDESC& d) : CStdFont()
{
    if (d.lpstrName)
        m_name = OleStrToQString(d.lpstrName);
    m_size = d.cySize;
    m_weight = d.sWeight;
    m_charset = d.sCharset;
    m_italic = d.fItalic;
    m_underline = d.fUnderline;
    m_strike = d.fStrikethrough;
}

const DispatchMap& CStdFont::dispatchMap()
{
    // Built once, on the first call, and shared by the fonts; the language makes this
    // initialization safe across threads.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IFontDisp"), IID_IFontDisp);
        DispatchMapBuilder<CStdFont>(m)
            .property(u"Name", DISPID_FONT_NAME, &CStdFont::GetName, &CStdFont::SetName)
            .property(u"Size", DISPID_FONT_SIZE, &CStdFont::GetSize, &CStdFont::SetSize)
            .property(u"Bold", DISPID_FONT_BOLD, &CStdFont::GetBold, &CStdFont::SetBold)
            .property(u"Italic", DISPID_FONT_ITALIC, &CStdFont::GetItalic, &CStdFont::SetItalic)
            .property(u"Underline", DISPID_FONT_UNDER, &CStdFont::GetUnderline, &CStdFont::SetUnderline)
            .property(u"Strikethrough", DISPID_FONT_STRIKE, &CStdFont::GetStrikethrough, &CStdFont::SetStrikethrough)
            .property(u"Weight", DISPID_FONT_WEIGHT, &CStdFont::GetWeight, &CStdFont::SetWeight)
            .property(u"Charset", DISPID_FONT_CHARSET, &CStdFont::GetCharset, &CStdFont::SetCharset);
        return m;
    }();
    return map;
}

void* CStdFont::GetInterface(REFIID iid)
{
    // IFontDisp adds no methods of its own to IDispatch, so the dispatch pointer answers for it.
    if (IsEqualGUID(iid, IID_IFontDisp))
        return GetIDispatch(false);
    return CAutomationObject::GetInterface(iid);
}

void CStdFont::changed(DISPID id)
{
    // Calling an empty std::function would throw, and a font without an owner's handler is normal.
    if (m_onChange)
        m_onChange(id);
}

void CStdFont::SetName(const QString& name)
{
    // The check comes before the store, as in the other validating setters: a refused value leaves
    // the old one in place and the handler is not called.
    if (name.isEmpty())
        throw COleDispatchException::fromScode(CTL_E_INVALIDPROPERTYVALUE, QStringLiteral("Invalid font name"));
    m_name = name;
    changed(DISPID_FONT_NAME);
}

void CStdFont::SetSize(const COleCurrency& size)
{
    // Zero and negative sizes are refused along with currency values that are null or invalid.
    if (size.GetStatus() != COleCurrency::valid || size.m_cur.int64 <= 0)
        throw COleDispatchException::fromScode(CTL_E_INVALIDPROPERTYVALUE, QStringLiteral("Invalid font size"));
    m_size = size.m_cur;
    changed(DISPID_FONT_SIZE);
}

void CStdFont::SetBold(bool bold)
{
    // Replaces the exact weight: setting Bold to true on a font of weight 900 brings it down to
    // 700.
    m_weight = bold ? 700 : 400;
    changed(DISPID_FONT_BOLD);
}

void CStdFont::SetItalic(bool on)
{
    m_italic = on;
    changed(DISPID_FONT_ITALIC);
}
void CStdFont::SetUnderline(bool on)
{
    m_underline = on;
    changed(DISPID_FONT_UNDER);
}
void CStdFont::SetStrikethrough(bool on)
{
    m_strike = on;
    changed(DISPID_FONT_STRIKE);
}

void CStdFont::SetWeight(SHORT weight)
{
    if (weight < 0 || weight > 1000)
        throw COleDispatchException::fromScode(CTL_E_INVALIDPROPERTYVALUE, QStringLiteral("Invalid font weight"));
    m_weight = weight;
    // Reports Weight alone, even when the change crosses 700 and so alters what Bold reads.
    changed(DISPID_FONT_WEIGHT);
}

void CStdFont::SetCharset(SHORT charset)
{
    m_charset = charset;
    changed(DISPID_FONT_CHARSET);
}

HRESULT OleCreateFontIndirect(FONTDESC* desc, REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    CStdFont* font = desc ? new CStdFont(*desc) : new CStdFont;
    HRESULT hr = font->ExternalQueryInterface(iid, ppv);
    // Gives up the creator's reference. After a successful query the caller's reference keeps the
    // font alive; after a failed one the font is destroyed here.
    font->ExternalRelease();
    return hr;
}
