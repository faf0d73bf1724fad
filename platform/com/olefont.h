#pragma once
// The standard font object (IFontDisp): a face name, a size in points carried as currency, and
// the weight, character set and style flags. Property editors and the objects of the system
// hand it around as an IDispatch; whoever owns the font may ask to hear about changes.
//
// Properties (DISPIDs of the standard font): Name 0, Size 2, Bold 3, Italic 4, Underline 5,
// Strikethrough 6, Weight 7, Charset 8. Bold reads true for a weight of 700 and more; writing it
// sets the weight to 700 or 400.

#include <QString>
#include <functional>

#include "platform/com/automationobject.h"

extern const IID IID_IFont;
extern const IID IID_IFontDisp;
extern const CLSID CLSID_StdFont;

struct FONTDESC {
    UINT cbSizeofstruct;
    LPOLESTR lpstrName;
    CY cySize;
    SHORT sWeight;
    SHORT sCharset;
    BOOL fItalic;
    BOOL fUnderline;
    BOOL fStrikethrough;
};

class CStdFont : public CAutomationObject {
public:
    CStdFont();
    explicit CStdFont(const FONTDESC& desc);

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    QString GetName() { return m_name; }
    void SetName(const QString& name);
    COleCurrency GetSize() { return COleCurrency(m_size); }
    void SetSize(const COleCurrency& size);
    bool GetBold() { return m_weight >= 700; }
    void SetBold(bool bold);
    bool GetItalic() { return m_italic; }
    void SetItalic(bool on);
    bool GetUnderline() { return m_underline; }
    void SetUnderline(bool on);
    bool GetStrikethrough() { return m_strike; }
    void SetStrikethrough(bool on);
    SHORT GetWeight() { return m_weight; }
    void SetWeight(SHORT weight);
    SHORT GetCharset() { return m_charset; }
    void SetCharset(SHORT charset);

    // Called after every change with the DISPID of the property that changed.
    void setChangeHandler(std::function<void(DISPID)> handler) { m_onChange = std::move(handler); }

protected:
    void* GetInterface(REFIID iid) override;

private:
    void changed(DISPID id);

    QString m_name = QStringLiteral("MS Sans Serif");
    CY m_size{};
    SHORT m_weight = 400;
    SHORT m_charset = 0;
    bool m_italic = false, m_underline = false, m_strike = false;
    std::function<void(DISPID)> m_onChange;
};

// A new font object from a description, answering QueryInterface(iid).
HRESULT OleCreateFontIndirect(FONTDESC* desc, REFIID iid, void** ppv);
