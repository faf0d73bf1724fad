#pragma once
// CCell6: one cell of a sheet page: its value, formula, tip, layout flags, merge word, style keys
// into the book's tables, number pattern and hyperlink flag. It turns its value into display text,
// parses what a user types and evaluates its formula.

#include "base/controls/border.h"
#include "base/foundation/patterns.h"
#include "base/ui/charformat.h"
#include "platform/core/object.h"
#include "platform/core/olevariant.h"

#include <QString>

#include <array>
#include <memory>

class CSheetDoc;
class CSheetPage;

// Layout bits of a cell's format word (the text layout flags painting uses).
enum : WORD {
    kFmtCenter = 0x0001,
    kFmtRight = 0x0002,
    kFmtVCenter = 0x0004,
    kFmtBottom = 0x0008,
    kFmtWrap = 0x0010,
    kFmtSingleLine = 0x0020,
};

constexpr WORD kNoStyle = 0xFFFF;

// An entry of the book's interior table: a background (-1 none) and the left, top, right and
// bottom lines.
struct CInterior {
    COLORREF back = 0xFFFFFFFF;
    std::array<CBorder, 4> sides{};
    bool operator==(const CInterior& o) const
    {
        if (back != o.back)
            return false;
        for (size_t i = 0; i < sides.size(); ++i)
            if (sides[i].colour != o.sides[i].colour || sides[i].style != o.sides[i].style)
                return false;
        return true;
    }
    bool HasLines() const
    {
        for (const CBorder& side : sides)
            if (side.style > 0)
                return true;
        return false;
    }
};

// A border request over a block: which lines (bits 1 left, 2 top, 4 right, 8 bottom, 16 inside
// horizontal, 32 inside vertical; 0x20000000 clears all four sides), with the colour and style of
// each of the six lines. The page adds the edge bits of each cell.
struct CELL_SET_BORDER {
    DWORD flags = 0;
    std::array<COLORREF, 6> colours{};
    std::array<int, 6> styles{};
    enum : DWORD { LeftEdge = 0x100, TopEdge = 0x200, RightEdge = 0x400, BottomEdge = 0x800, ClearAll = 0x20000000 };
};

class QFont;
// The screen font of a cell's character format (Arial where it names none).
QFont SheetCellFont(const CCharFormat& format);

class CCell6 : public CObject {
    DECLARE_SERIAL(CCell6)
public:
    CCell6() = default;
    // Copies every field except the user data.
    CCell6(const CCell6& other);
    void Copy(const CCell6& other);
    ~CCell6() override;

    QString m_strTip;
    COleVariant m_value;
    QString m_strFormula;
    WORD m_wFormat = kFmtSingleLine;
    WORD m_wMerge = 0;
    WORD m_wFont = kNoStyle;
    WORD m_wInterior = kNoStyle;
    std::unique_ptr<CObject> m_pUserData;
    LONG m_lParam = 0;
    DWORD m_dwFlags = 0;
    CPattern m_pattern;

    // ---- value and text ----
    QString GetText() const;
    // The formula when there is one, else the display text.
    QString GetEditText() const;
    // Parses typed text into the value; format and pattern stay.
    void SetText(const QString& text);
    void SetString(const QString& text);
    // "=..." becomes the formula (value cleared), anything else is parsed; the page recalculates.
    void SetEditText(const QString& text, CSheetPage* page);
    void SetDate(const COleDateTime& date);
    void SetCurrency(const COleCurrency& money);
    void ChangeType(VARTYPE vt);
    void ChangeTypeAndPattern(VARTYPE vt, DWORD pattern);
    void SetValue(const VARIANT& value) { m_value = value; }
    void SetPrecision(int n) { m_pattern.SetPrecision(n); }
    void Calculate(CSheetDoc* doc);

    // ---- layout ----
    void SetAlign(int kind);
    int GetAlign() const;
    bool CheckAlign(int kind) const;
    void SetVAlign(int kind);
    int GetVAlign() const;
    void SetMultiline(bool on);
    bool IsMultiline() const { return (m_wFormat & kFmtWrap) != 0; }
    void SetMerge(bool master, int columns, int rows);
    bool IsMaster() const { return (m_wMerge & 0x8000) != 0; }
    bool IsCovered() const { return (m_wMerge & 0x0080) != 0; }
    int MergeColumns() const { return m_wMerge & 0x7F; }
    int MergeRows() const { return (m_wMerge >> 8) & 0x7F; }
    void SetHyperlink(bool on);
    bool IsHyperlink() const;

    bool IsEmpty() const;
    bool IsBlank() const;

    // ---- find and replace in the display text ----
    // Where `text` first occurs in the display text (-1: nowhere); without matchCase letters
    // compare in either case.
    qsizetype Find(const QString& text, bool matchCase) const;
    // Replaces that first occurrence and parses the result as typed input; cells without text
    // or with a formula are left alone. True when the cell changed.
    bool Replace(const QString& text, const QString& replacement, bool matchCase);

    // ---- styles through the book's tables ----
    COLORREF GetBkColor(const CSheetDoc* doc) const;
    bool HasNoBkColor(const CSheetDoc* doc) const;
    void SetBkColor(COLORREF colour, CSheetDoc* doc);
    COLORREF GetTextColor(const CSheetDoc* doc) const;
    void SetTextColor(COLORREF colour, CSheetDoc* doc);
    void SetFont(const CCharFormat& format, CSheetDoc* doc);
    void SetTextEffects(DWORD effects, DWORD mask, CSheetDoc* doc);
    void SetBorder(const CELL_SET_BORDER& request, CSheetDoc* doc);

    // ---- measuring for AutoFit (0 for a covered cell or one that shows nothing) ----
    // The width the text asks for in `column` of `page`: its longest line, or for a wrapping
    // cell the width of a column sized by hand (else at most 270), plus the margins.
    int CalcWidth(const CSheetPage& page, const CSheetDoc* doc, int column) const;
    // The height the text asks for in a cell `width` across.
    int CalcHeight(const CSheetDoc* doc, int width) const;

    void Serialize(CArchive& ar) override;
};
