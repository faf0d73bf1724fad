#pragma once
// CRange: the automation object (IRange) scripts get for a rectangle of cells of one page. It
// reads the first cell and writes every cell of the rectangle. It refers to its page without
// keeping it alive: once the page has left its book, every member raises error 10000.

#include "platform/com/automationobject.h"
#include "platform/ui/cmdtarget.h"

#include <QPointer>
#include <QRect>

class CSheetPage;
class CStdFont;

class CRange : public CCmdTarget {
public:
    // `block`: exclusive right and bottom, any order of corners (put in order here).
    CRange(CSheetPage* page, QRect block);

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    HRESULT GetTypeLib(LCID lcid, ITypeLib** pp) override;

    // Rectangle in cells: left, top inclusive; right, bottom exclusive.
    int m_left, m_top, m_right, m_bottom;

    LONG GetBackColor();
    void SetBackColor(LONG colour);
    COleVariant GetValue();
    void SetValue(const COleVariant& value);
    bool GetMergeCells();
    void SetMergeCells(bool on);
    IDispatch* GetFont();
    void SetFont(IDispatch* font);
    LONG GetForeColor();
    void SetForeColor(LONG colour);
    SHORT GetAlignment();
    void SetAlignment(SHORT align);
    QString GetToolTip();
    void SetToolTip(const QString& tip);
    bool GetMultiline();
    void SetMultiline(bool on);
    IDispatch* GetApplication();
    IDispatch* GetParent();
    LONG GetColumnWidth();
    void SetColumnWidth(LONG width);
    LONG GetRowHeight();
    void SetRowHeight(LONG height);
    SHORT GetVAlignment();
    void SetVAlignment(SHORT align);
    SHORT GetDataType();
    void SetDataType(SHORT type);
    LONG GetLeft()
    {
        Page();
        return m_left + 1;
    }
    LONG GetTop()
    {
        Page();
        return m_top + 1;
    }
    LONG GetWidth()
    {
        Page();
        return m_right - m_left;
    }
    LONG GetHeight()
    {
        Page();
        return m_bottom - m_top;
    }
    bool GetIsFormula();
    LONG GetCellParam();
    void SetCellParam(LONG value);
    QString GetFormula();
    void SetFormula(const QString& formula);
    void SetBorder(SHORT borders, const COleVariant& style, const COleVariant& colour);
    void Stripe(const COleVariant& even, const COleVariant& odd);
    void Equalize(const COleVariant& flags);
    void Select();
    void AutoFit(const COleVariant& flags);
    void SetNumFormat(SHORT precision, const COleVariant& grouping, const COleVariant& delimiter);
    void SetDateFormat(SHORT number, const COleVariant& lang);
    void SetPrecision(SHORT precision);
    void Clear();
    bool GetHLink();
    void SetHLink(bool on);

protected:
    ~CRange() override;
    void OnFinalRelease() override;

private:
    // The page, while it is still in its book; error 10000 otherwise.
    CSheetPage* Page();
    // Page() for a change of the range's cells or sizes (see range.cpp).
    CSheetPage* Writable();
    class CCell6* First();
    QRect Block() const { return QRect(QPoint(m_left, m_top), QPoint(m_right - 1, m_bottom - 1)); }
    template <class F>
    void EachCell(F f);
    void Updated(bool modified = true);
    void ApplyFont(IDispatch* font);

    CSheetPage* m_page;
    CStdFont* m_font = nullptr;
};
