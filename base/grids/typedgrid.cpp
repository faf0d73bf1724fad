/*
 * Keeps grid cells in a sparse map keyed by column and row, and translates between their VARIANT
 * values and what the grid shows and edits. Callers should set a cell's type first, then its data
 * type and items, and its value last, because changing the type or data type resets the value and
 * a combo index is checked against the items. Text for display and for the editor comes from
 * FormatCellText; edits return through ParseCellText or SetCellData. Looking up a cell that was
 * not set creates nothing and yields a neutral answer.
 */
#include "base/grids/typedgrid.h"

#include "base/foundation/datetext.h"
#include "base/foundation/numbers.h"
#include "base/foundation/patterns.h"
#include "base/grids/griddraw.h"

#include <QAbstractScrollArea>
#include <QLineEdit>

// The default also fixes the data type: label, editor and selector cells start as VT_BSTR, and
// SetValue converts later values to that until SetDataType changes it.
COleVariant GridCellTypeDefault(int type)
{
    switch (type) {
    case gctDate: return COleVariant(COleDateTime(0.0));
    case gctButton: return COleVariant();
    case gctCheck:
    case gctRadio: return COleVariant(false);
    case gctCombo: return COleVariant(LONG(0));
    default: return COleVariant(QString());
    }
}

COleVariant GridDataTypeDefault(VARTYPE vt)
{
    switch (vt) {
    case VT_I4: return COleVariant(LONG(0));
    case VT_R8: return COleVariant(0.0);
    case VT_CY: {
        COleVariant v;
        v.vt = VT_CY;
        v.cyVal.int64 = 0;
        return v;
    }
    case VT_DATE: return COleVariant(COleDateTime(0.0));
    case VT_BSTR: return COleVariant(QString());
    case VT_BOOL: return COleVariant(false);
    default: return COleVariant();
    }
}

namespace {
// Empty parts are kept, so positions stay stable: "a||b" gives three items and b has index 3. An
// empty list still yields one empty item.
QStringList ItemsOf(const CGridCell3& cell)
{
    return cell.m_strItems.split(QLatin1Char('|'));
}
} // namespace

CGridControl3::~CGridControl3() = default;

// Returns null for a cell that was not set. The map keeps ownership of the result.
CGridCell3* CGridControl3::FindCell(QPoint pt) const
{
    const auto it = m_mapCells.find(CellKey(pt));
    return it == m_mapCells.end() ? nullptr : it->second.get();
}

CGridCell3* CGridControl3::GetOrCreateCell(QPoint pt)
{
    // operator[] inserts a null pointer for a new key, which is filled at once. Cells live behind
    // unique_ptr, so their addresses survive a rehash of the map.
    auto& cell = m_mapCells[CellKey(pt)];
    if (!cell)
        cell = std::make_unique<CGridCell3>(this);
    return cell.get();
}

// --- setters ----------------------------------------------------------------------------------

void CGridControl3::SetType(QPoint pt, GridCellType type)
{
    CGridCell3* cell = GetOrCreateCell(pt);
    // Setting the same type again keeps the value; a different type discards it along with its
    // data type.
    if (cell->m_nType == type)
        return;
    cell->m_nType = type;
    cell->m_varValue = GridCellTypeDefault(type);
}

void CGridControl3::SetDataType(QPoint pt, VARTYPE vt)
{
    CGridCell3* cell = GetOrCreateCell(pt);
    // Cleared first, so a data type that does not suit the cell's type leaves it Empty. VT_R8 on a
    // combo cell does that, for example, and ParseCellText then ignores text for the cell.
    cell->m_varValue.Clear();
    switch (cell->m_nType) {
    case gctDate:
        if (vt == VT_DATE)
            cell->m_varValue = GridDataTypeDefault(VT_DATE);
        break;
    case gctCheck:
    case gctRadio:
        if (vt == VT_BOOL)
            cell->m_varValue = GridDataTypeDefault(VT_BOOL);
        break;
    case gctCombo:
        if (vt == VT_I4)
            cell->m_varValue = GridDataTypeDefault(VT_I4);
        break;
    case gctLabel:
    case gctEditor:
    case gctSelector:
        if (vt == VT_I4 || vt == VT_R8 || vt == VT_CY || vt == VT_DATE || vt == VT_BSTR)
            cell->m_varValue = GridDataTypeDefault(vt);
        break;
    default: break;
    }
}

void CGridControl3::SetValue(QPoint pt, const COleVariant& valueIn)
{
    CGridCell3* cell = GetOrCreateCell(pt);
    COleVariant value = valueIn;
    // A by-reference variant is unwrapped by one level, so that the cell stores the value and not
    // a pointer into the caller's memory.
    if (value.vt == (VT_VARIANT | VT_BYREF) && value.pvarVal)
        value = COleVariant(*value.pvarVal);
    // Label, editor and selector cells take their target from the value they hold now; date,
    // check, radio and combo cells have a fixed one. A new label holds a string, so LONG 12 is
    // stored as text unless SetDataType(VT_I4) came before.
    VARTYPE target = VT_EMPTY;
    switch (cell->m_nType) {
    case gctLabel:
    case gctEditor:
    case gctSelector: target = cell->m_varValue.vt; break;
    case gctDate: target = VT_DATE; break;
    case gctCheck:
    case gctRadio: target = VT_BOOL; break;
    case gctCombo: target = VT_I4; break;
    default: break;
    }
    // If the conversion fails, the value goes on with its own type; for a combo cell the check
    // below then rejects it.
    if (cell->m_nType != gctButton && target != VT_EMPTY && value.vt != target) {
        COleVariant converted;
        if (SUCCEEDED(VariantChangeType(&converted, &value, 0, target)))
            value = converted;
    }
    if (cell->m_nType == gctCombo) {
        // "a|b|c" has two separators, so count is 3 and indexes 0 to 3 pass. Another index leaves
        // the old choice in place.
        const LONG count = LONG(cell->m_strItems.count(QLatin1Char('|')) + 1);
        if (value.vt != VT_I4 || value.lVal < 0 || value.lVal > count)
            return;
    }
    cell->m_varValue = value;
}

// Hands out the stored value as it is: a combo index stays 1-based here, unlike in GetCellData.
void CGridControl3::GetValue(QPoint pt, COleVariant& value) const
{
    if (const CGridCell3* cell = FindCell(pt))
        value = cell->m_varValue;
    else
        value.Clear();
}

void CGridControl3::SetAlignment(QPoint pt, short align)
{
    GetOrCreateCell(pt)->m_nAlign = align;
}
void CGridControl3::SetBackColor(QPoint pt, COLORREF color)
{
    GetOrCreateCell(pt)->m_clrBack = color;
}
void CGridControl3::SetTextColor(QPoint pt, COLORREF color)
{
    GetOrCreateCell(pt)->m_clrText = color;
}
void CGridControl3::SetItems(QPoint pt, const QString& items)
{
    GetOrCreateCell(pt)->m_strItems = items;
}
void CGridControl3::SetFormat(QPoint pt, const QString& format)
{
    GetOrCreateCell(pt)->m_strFormat = format;
}
void CGridControl3::SetCaption(int column, const QString& caption)
{
    m_mapCaptions[column] = caption;
}

// --- text of values ---------------------------------------------------------------------------

QString CGridControl3::FormatCellText(const CGridCell3& cell, bool forEditor) const
{
    const VARIANT& v = cell.m_varValue;
    const bool blankZeros = (m_nGridStyle & GS_BLANKZEROS) != 0;
    switch (v.vt) {
    case VT_I4:
        if (cell.m_nType == gctCombo) {
            const QStringList items = ItemsOf(cell);
            // The items may have been shortened after the value was set, so the index is checked
            // again; 0 or an index past the end shows as blank.
            return (v.lVal > 0 && v.lVal <= items.size()) ? items.at(v.lVal - 1) : QString();
        }
        if (v.lVal == 0 && blankZeros)
            return QString();
        return QString::number(v.lVal);
    case VT_R8:
        if (v.dblVal == 0.0 && blankZeros)
            return QString();
        return CNumPattern(cell.m_strFormat).Format(v.dblVal);
    case VT_CY: {
        if (v.cyVal.int64 == 0 && blankZeros)
            return QString();
        const COleCurrency amount(v.cyVal);
        // The editor gets the amount without the cell's pattern, which is meant for display.
        return forEditor ? extFormatCurrencyPlain(amount) : CNumPattern(cell.m_strFormat).Format(amount);
    }
    case VT_DATE: {
        const COleDateTime date(v.date);
        // The zero date stands for "no date" and shows as blank; ParseCellText turns blank text
        // back into it.
        if (v.date == 0)
            return QString();
        // The editor holds the date as the user's locale writes it, so that a commit reads back
        // the same day whatever the order of day and month.
        if (forEditor)
            return date.Format(0, LOCALE_USER_DEFAULT);
        return extFormatDateTimeFormat(cell.m_strFormat, date);
    }
    case VT_BSTR: return BstrToQString(v.bstrVal);
    default: return QString();
    }
}

// The type of the value already in the cell decides how the text is read, so an edit keeps the
// data type. Boolean and Empty cells ignore the text.
void CGridControl3::ParseCellText(const QString& text, CGridCell3& cell, QPoint pt)
{
    COleVariant value;
    switch (cell.m_varValue.vt) {
    case VT_I4: value = COleVariant(extStringToLong(text)); break;
    case VT_R8: value = COleVariant(extStringToDouble(text)); break;
    case VT_CY: {
        COleCurrency amount;
        // Read by US English rules whatever the user's locale, which fits the decimal point that
        // GetEditorEnabledChars lists. Text that is not an amount becomes zero.
        if (!amount.ParseCurrency(text, 0, LCID_ENGLISH_US))
            amount = COleCurrency();
        value = COleVariant(amount);
        break;
    }
    case VT_DATE: {
        COleDateTime date(0.0);
        // Blank text clears the date. Text that is not a date leaves the cell as it was, passes
        // the old date's text to RefuseDateText and skips OnValueChanged.
        if (!text.trimmed().isEmpty() && !date.ParseDateTime(text)) {
            RefuseDateText(FormatCellText(cell, true));
            return;
        }
        value = COleVariant(date);
        break;
    }
    case VT_BSTR: value = COleVariant(text); break;
    default: return;
    }
    // Stored before the notification, so that an override of OnValueChanged reads the new value.
    cell.m_varValue = value;
    OnValueChanged(pt);
}

// --- the base class's questions ---------------------------------------------------------------

GridCellType CGridControl3::GetCellType(QPoint pt) const
{
    const CGridCell3* cell = FindCell(pt);
    return cell ? GridCellType(cell->m_nType) : gctLabel;
}

QString CGridControl3::GetCellText(QPoint pt)
{
    const CGridCell3* cell = FindCell(pt);
    return cell ? FormatCellText(*cell, false) : QString();
}

QString CGridControl3::GetCellTextForEditor(QPoint pt)
{
    const CGridCell3* cell = FindCell(pt);
    return cell ? FormatCellText(*cell, true) : QString();
}

GridAlignType CGridControl3::GetCellAlign(QPoint pt)
{
    const CGridCell3* cell = FindCell(pt);
    return cell ? GridAlignType(cell->m_nAlign) : gaLeft;
}

void CGridControl3::SetCellText(QPoint pt, const QString& text)
{
    ParseCellText(text, *GetOrCreateCell(pt), pt);
}

// Stores the value without the type conversion of SetValue. Editor, selector, date and combo cells
// report the change through OnValueChanged; the other types store it silently.
void CGridControl3::SetCellData(QPoint pt, const COleVariant& value)
{
    CGridCell3* cell = GetOrCreateCell(pt);
    switch (cell->m_nType) {
    case gctEditor:
    case gctSelector:
    case gctDate:
        cell->m_varValue = value;
        OnValueChanged(pt);
        break;
    case gctCombo: {
        COleVariant index = value;
        if (index.vt != VT_I4) {
            COleVariant converted;
            if (SUCCEEDED(VariantChangeType(&converted, &index, 0, VT_I4)))
                index = converted;
        }
        // Callers count combo items from 0 and the cell from 1, so list index 2 is stored as 3 and
        // -1 (no selection) as 0.
        if (index.vt == VT_I4)
            index.lVal += 1;
        cell->m_varValue = index;
        OnValueChanged(pt);
        break;
    }
    default: cell->m_varValue = value; break;
    }
}

void CGridControl3::GetCellData(QPoint pt, COleVariant& value)
{
    const CGridCell3* cell = FindCell(pt);
    if (!cell) {
        value.Clear();
        return;
    }
    switch (cell->m_nType) {
    case gctEditor:
    case gctDate:
    case gctButton:
    case gctCheck:
    case gctRadio: value = cell->m_varValue; break;
    case gctCombo:
        value = cell->m_varValue;
        // Reverses the shift made in SetCellData: a stored 3 goes out as 2, and 0 as -1.
        if (value.vt == VT_I4)
            value.lVal -= 1;
        break;
    default: break;
    }
}

COLORREF CGridControl3::GetCellBkColor(QPoint pt)
{
    const CGridCell3* cell = FindCell(pt);
    return cell ? cell->m_clrBack : COLORREF(-1);
}

COLORREF CGridControl3::GetCellForeColor(QPoint pt)
{
    const CGridCell3* cell = FindCell(pt);
    if (!cell)
        return COLORREF(-1);
    const VARIANT& v = cell->m_varValue;
    // The sign of a currency value sits in the high half of its 64-bit integer. Negative VT_I4
    // values are not tested and keep the cell's colour.
    const bool negative = (v.vt == VT_R8 && v.dblVal < 0) || (v.vt == VT_CY && v.cyVal.Hi < 0);
    // Red from the number pattern takes precedence over the text colour set for the cell.
    if (negative && CNumPattern(cell->m_strFormat).IsNegativeRed())
        return RGB(255, 0, 0);
    return cell->m_clrText;
}

void CGridControl3::SetupComboBox(QPoint pt, CGridListBox& list)
{
    list.ResetContent();
    const CGridCell3* cell = FindCell(pt);
    if (!cell) {
        list.SetCurSel(-1);
        return;
    }
    const QStringList items = ItemsOf(*cell);
    for (const QString& item : items)
        list.AddString(item);
    const LONG value = cell->m_varValue.vt == VT_I4 ? cell->m_varValue.lVal : 0;
    // Back to the list's 0-based index: value 3 selects row 2, while 0 or a value past the items
    // selects nothing.
    list.SetCurSel(value >= 1 && value - 1 < items.size() ? int(value - 1) : -1);
}

// The set follows the data type of the value, not the cell type. Whole numbers get no decimal
// point; text, boolean and Empty values have no set and give null, as does a cell that was not
// set.
const char16_t* CGridControl3::GetEditorEnabledChars(QPoint pt)
{
    const CGridCell3* cell = FindCell(pt);
    if (!cell)
        return nullptr;
    switch (cell->m_varValue.vt) {
    case VT_I4: return u"-0123456789";
    case VT_R8:
    case VT_CY: return u" -0123456789.";
    case VT_DATE: return u"/0123456789";
    default: return nullptr;
    }
}

QString CGridControl3::GetTopHeaderText(int column)
{
    const auto it = m_mapCaptions.find(column);
    return it == m_mapCaptions.end() ? QString() : it->second;
}

void CGridControl3::OnCellClick(QPoint pt)
{
    CGridCell3* cell = FindCell(pt);
    if (!cell)
        return;
    if (cell->m_nType == gctCheck || cell->m_nType == gctRadio) {
        // A value that is not boolean counts as off, so the first click turns it on.
        const bool on = cell->m_varValue.vt == VT_BOOL && cell->m_varValue.boolVal != VARIANT_FALSE;
        cell->m_varValue = COleVariant(!on);
        InvalidateRow(pt.y());
        if (Editor().widget())
            Editor().widget()->update();
    }
    // The new state is stored before the parent hears of the click, so its handler can read it.
    // The message has the form of a button click: control ID in the low word, code 0 in the high
    // word, window handle in lParam.
    if (cell->m_nType == gctSelector || cell->m_nType == gctButton || cell->m_nType == gctCheck
        || cell->m_nType == gctRadio) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), 0), LPARAM(m_hWnd));
    }
}

bool CGridControl3::IsEnabled() const
{
    // Without a window the grid counts as disabled, and the base class is not asked.
    return m_hWnd && CGridControl::IsEnabled();
}

void CGridControl3::OnPosChanged() {}

// Empty hook for derived classes. The setters and OnCellClick do not call it.
void CGridControl3::OnValueChanged(QPoint) {}
