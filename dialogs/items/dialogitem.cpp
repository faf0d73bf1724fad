/*
 * Implements the stored record, the script-visible members, the designer geometry and the data
 * binding that dialog controls have in common. Serialize or CopyFrom fills the plain fields;
 * PlaceControl later pushes them onto a widget and sets m_hWnd, the pointer by which most members
 * choose between the widget and the fields. Edits made without a window end in MarkModified, which
 * does nothing during a run, so what a script does to a live widget leaves the record alone.
 * Values reach the item through EvaluateDataSource and go back through BindBack, both by way of
 * the document's script engine.
 */
#include "dialogs/items/dialogitem.h"

#include "base/foundation/datetext.h"
#include "base/foundation/patterns.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/dialoglib.h"
#include "dialogs/runsite.h"
#include "platform/core/archive.h"
#include "platform/core/bstr.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/modal.h"
#include "platform/ui/wnd.h"

#include <QWidget>

#include <algorithm>

IMPLEMENT_SERIAL(CDialogItem, CAutomationObject, 6)

namespace {

// A record with these markers carries the fields added later (tab page, format, data type...).
constexpr LONG kRecordMarker = 0x26031999;
// Announces that the check expression and one more LONG follow; a record without it ends at this
// value.
constexpr LONG kCheckMarker = 122;
// Name of the widget property that links a widget to its item: PlaceControl writes the item's
// address there and FromWidget reads it back.
const char* const kItemProperty = "zemDialogItem";

} // namespace

// Swaps crossed edges so that width and height are never negative: left 30, right 10 becomes left
// 10, right 30.
void DlgRect::normalize()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

// Shared edges count as inside, so a rectangle contains itself.
bool DlgRect::contains(const DlgRect& r) const
{
    return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
}

// Every new item gets its own GUID, but CopyFrom overwrites it, so an item made by CloneItem
// carries the GUID of its source.
CDialogItem::CDialogItem()
{
    EnableAutomation();
    CoCreateGuid(&m_guid);
}

HRESULT CDialogItem::GetTypeLib(LCID, ITypeLib** lib)
{
    return GetDialogTypeLib(lib);
}

const DispatchMap& CDialogItem::dispatchMap()
{
    return DialogControlMap();
}

const DispatchMap& DialogControlMap()
{
    // {D55D6CE0-4BE3-11D2-9604-0080480180F7}
    static const IID iid{0xd55d6ce0, 0x4be3, 0x11d2, {0x96, 0x04, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
    // Built once, on the first call, and shared by all later callers. The DISPIDs are what
    // compiled clients bind to, so an existing number must stay with its member.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("_IDlgControl"), iid);
        using I = CDialogItem;
        DispatchMapBuilder<I>(m)
            .property(u"Name", DISPID(0x80010000), &I::GetName, &I::SetName)
            .readOnly(u"Parent", DISPID(0x80010008), &I::GetParent)
            .property(u"Left", DISPID(0x80010030), &I::GetLeft, &I::SetLeft)
            .property(u"Top", DISPID(0x80010031), &I::GetTop, &I::SetTop)
            .property(u"Width", DISPID(0x80010032), &I::GetWidth, &I::SetWidth)
            .property(u"Height", DISPID(0x80010033), &I::GetHeight, &I::SetHeight)
            .property(u"Visible", DISPID(0x80010007), &I::GetVisible, &I::SetVisible)
            .property(u"Enabled", DISPID(-514), &I::GetEnabled, &I::SetEnabled)
            .property(u"Tag", DISPID(0x80010034), &I::GetTag, &I::SetTag)
            .property(u"TabStop", DISPID(-516), &I::GetTabStop, &I::SetTabStop)
            .property(u"ToolTip", DISPID(0x80010035), &I::GetToolTip, &I::SetToolTip)
            .property(u"TabIndex", DISPID(0x8001003A), &I::GetTabIndex, &I::SetTabIndex)
            .readOnly(u"TypeName", DISPID(0x8001003B), &I::GetTypeNameMember)
            .property(u"ParentTab", DISPID(0x80010039), &I::GetParentTab, &I::SetParentTab)
            .property(u"Snap", DISPID(0x80010048), &I::GetSnap, &I::SetSnap)
            .method(u"SetFocus", DISPID(0x8001003F), &I::SetFocus);
        return m;
    }();
    return map;
}

// ---- the common record ----

void CDialogItem::SerializeReserved(CArchive& ar, int count)
{
    // One loop serves both directions, so the same count must be used for reading and writing or
    // the fields behind it shift.
    for (int i = 0; i < count; ++i) {
        LONG v = 0;
        if (ar.IsStoring())
            ar << v;
        else
            ar >> v;
    }
}

void CDialogItem::Serialize(CArchive& ar)
{
    // The order here is the file format: the reading half below must take the same fields in the
    // same order. Both markers are always written, so a saved record has the full form even if it
    // was loaded from a shorter one.
    if (ar.IsStoring()) {
        ar << LONG(m_nKind);
        const LONG rect[4] = {m_rect.left, m_rect.top, m_rect.right, m_rect.bottom};
        for (LONG v : rect)
            ar << v;
        ar << m_strCaption << m_strName << m_strTag << m_strToolTip;
        ar << LONG(m_dwStyle) << LONG(m_dwExStyle) << LONG(m_nTabIndex);
        ar << m_strDataSource << LONG(m_dwItemFlags);
        // The empty string fills a slot that the reading half takes into `reserved` and drops.
        ar << kRecordMarker << m_strParentTab << m_strFormat << QString();
        ar << LONG(m_nDataType) << LONG(m_nReserved);
        ar << kCheckMarker << m_strDataSourceCheck << LONG(0);
        return;
    }
    LONG kind = 0, style = 0, exStyle = 0, tab = 0, flags = 0, marker = 0;
    ar >> kind;
    m_nKind = int(kind);
    LONG rect[4];
    for (LONG& v : rect)
        ar >> v;
    m_rect = {int(rect[0]), int(rect[1]), int(rect[2]), int(rect[3])};
    // Code that follows may then rely on left <= right and top <= bottom, whatever order the file
    // held.
    m_rect.normalize();
    ar >> m_strCaption >> m_strName >> m_strTag >> m_strToolTip;
    ar >> style >> exStyle >> tab;
    ar >> m_strDataSource >> flags;
    m_dwStyle = DWORD(style);
    m_dwExStyle = DWORD(exStyle);
    m_nTabIndex = int(tab);
    m_dwItemFlags = DWORD(flags);
    // This LONG decides the layout. If it equals kRecordMarker, three strings and then the data
    // type follow; otherwise it is itself the data type and nothing more may be read for it.
    ar >> marker;
    LONG dataType = 0;
    if (marker == kRecordMarker) {
        QString reserved;
        ar >> m_strParentTab >> m_strFormat >> reserved;
        ar >> dataType;
    } else {
        // An older record: the marker's place holds the data type.
        dataType = marker;
    }
    // Zero means no type was stored and becomes VT_BSTR. Otherwise only the low 16 bits count, so
    // 0x10005 is read as 5.
    m_nDataType = dataType == 0 ? WORD(VT_BSTR) : WORD(dataType & 0xFFFF);
    LONG reservedInt = 0, checkMarker = 0;
    ar >> reservedInt;
    m_nReserved = int(reservedInt);
    ar >> checkMarker;
    // Without the marker m_strDataSourceCheck is not touched and keeps the value it had before
    // loading.
    if (checkMarker == kCheckMarker) {
        LONG end = 0;
        ar >> m_strDataSourceCheck >> end;
    }
}

// ---- copies, windows ----

void CDialogItem::CopyFrom(const CDialogItem& s)
{
    // A field added to the record must be added here too, or clones lose it. m_hWnd is left out on
    // purpose of the ownership rule: a widget belongs to one item, so a fresh copy starts without
    // a window.
    m_nCtrlId = s.m_nCtrlId;
    m_guid = s.m_guid;
    m_pDoc = s.m_pDoc;
    m_nKind = s.m_nKind;
    m_rect = s.m_rect;
    m_strCaption = s.m_strCaption;
    m_strName = s.m_strName;
    m_strTag = s.m_strTag;
    m_strToolTip = s.m_strToolTip;
    m_strDataSource = s.m_strDataSource;
    m_strDataSourceCheck = s.m_strDataSourceCheck;
    m_strParentTab = s.m_strParentTab;
    m_strFormat = s.m_strFormat;
    m_nTabIndex = s.m_nTabIndex;
    m_dwStyle = s.m_dwStyle;
    m_dwExStyle = s.m_dwExStyle;
    m_dwItemFlags = s.m_dwItemFlags;
    m_nDataType = s.m_nDataType;
    m_nReserved = s.m_nReserved;
}

QString CDialogItem::GetWindowClass() const
{
    // Kinds not listed, such as the date, grid, selector and ActiveX kinds, and the unset kind -1
    // get an empty name.
    switch (m_nKind) {
    case kindLabel:
    case kindFrame:
    case kindPicture: return QStringLiteral("STATIC");
    case kindEdit: return QStringLiteral("EDIT");
    case kindButton:
    case kindCheck:
    case kindRadio:
    case kindGroupBox: return QStringLiteral("BUTTON");
    case kindListBox: return QStringLiteral("LISTBOX");
    case kindComboBox: return QStringLiteral("COMBOBOX");
    case kindListView: return QStringLiteral("SysListView32");
    case kindTree: return QStringLiteral("SysTreeView32");
    case kindMeter: return QStringLiteral("msctls_progress32");
    case kindTab: return QStringLiteral("SysTabControl32");
    default: return QString();
    }
}

QWidget* CDialogItem::CreateControl(QWidget* parent)
{
    // The base knows no widget of its own: each kind makes its window and calls this to place it.
    (void)parent;
    return nullptr;
}

CDialogItem* CDialogItem::FromWidget(QObject* widget)
{
    // Climbs the parent chain, so an inner child of a composite control still leads to the item.
    // The property is tested before the window test, so the top-level window is itself examined,
    // but the search never passes on to that window's owner.
    for (QObject* o = widget; o; o = o->parent()) {
        const QVariant v = o->property(kItemProperty);
        if (v.isValid())
            return reinterpret_cast<CDialogItem*>(v.value<quintptr>());
        if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            break;
    }
    return nullptr;
}

void CDialogItem::SetControlFont(const QFont& font)
{
    if (m_hWnd)
        m_hWnd->setFont(font);
}

void CDialogItem::Notify(WORD code)
{
    // Packs the message the way WM_COMMAND expects: control id in the low word, code in the high
    // word, so id 5 with code 2 gives 0x00020005. Without a window or a parent there is nobody to
    // tell and the call does nothing.
    if (m_hWnd && m_hWnd->parentWidget())
        ::SendMessage(m_hWnd->parentWidget(), WM_COMMAND, MAKEWPARAM(WORD(m_nCtrlId), code),
                      reinterpret_cast<LPARAM>(m_hWnd));
}

// ---- design state ----

void CDialogItem::MarkModified()
{
    if (!IsRunning() && m_pDoc)
        m_pDoc->SetModified(true);
}

void CDialogItem::RequireDesign(WORD code) const
{
    // Throws rather than returning a result, so callers put it first, before they change anything.
    if (IsRunning())
        ThrowDialogError(code);
}

void CDialogItem::setStyleBits(DWORD bits, bool on)
{
    // The new value is worked out first and compared, so setting bits that are already set does
    // not mark the document modified.
    const DWORD style = on ? (m_dwStyle | bits) : (m_dwStyle & ~bits);
    if (style == m_dwStyle)
        return;
    m_dwStyle = style;
    MarkModified();
}

QString CDialogItem::GetCaption() const
{
    return m_hWnd ? CWnd::FromHandle(m_hWnd)->GetWindowText() : m_strCaption;
}

void CDialogItem::SetCaption(const QString& text)
{
    // During a run only the window text changes. m_strCaption keeps the design text, which
    // GetCaption returns again once there is no window.
    if (m_hWnd) {
        CWnd::FromHandle(m_hWnd)->SetWindowText(text);
        return;
    }
    if (text == m_strCaption)
        return;
    m_strCaption = text;
    MarkModified();
}

QString CDialogItem::GetDisplayName() const
{
    return QStringLiteral("%1 [%2]").arg(m_strName, GetTypeName());
}

DlgRect CDialogItem::GetRunRect() const
{
    // The live rectangle is converted from pixels to dialog units; without a window or a document
    // the stored one has to do.
    if (!m_hWnd || !m_pDoc)
        return m_rect;
    return m_pDoc->PixelsToDialog(m_hWnd->geometry());
}

void CDialogItem::EnforceMinSize(DlgRect& rect) const
{
    // Grows only to the right and downwards, keeping the top left corner: with the default minimum
    // of 5, left 10 and right 12 become 10 and 15.
    const QSize min = GetMinSize();
    if (rect.width() < min.width())
        rect.right = rect.left + min.width();
    if (rect.height() < min.height())
        rect.bottom = rect.top + min.height();
}

void CDialogItem::ApplySizeConstraints()
{
    // A size of -1 leaves that dimension free. The minimum is enforced last so that it also holds
    // for a rectangle that OnRectChanged has altered.
    const QSize fixed = GetFixedSize();
    if (fixed.width() != -1)
        m_rect.right = m_rect.left + fixed.width();
    if (fixed.height() != -1)
        m_rect.bottom = m_rect.top + fixed.height();
    OnRectChanged();
    EnforceMinSize(m_rect);
}

int CDialogItem::AlignToStep(int value, int step)
{
    // Rounds to the nearest multiple, with an exact half going down: at step 5, 12 gives 10 and 13
    // gives 15; at step 4, 6 gives 4. A step of zero or less means no grid and also avoids
    // dividing by zero.
    if (step <= 0)
        return value;
    const int q = value / step, m = value % step;
    return m > step / 2 ? (q + 1) * step : q * step;
}

void CDialogItem::SnapToGrid(DlgRect& r, int hit) const
{
    const int gx = m_pDoc ? m_pDoc->m_sizeGrid.width() : 5;
    const int gy = m_pDoc ? m_pDoc->m_sizeGrid.height() : 5;
    // Taken before any edge moves, because case 8 needs the original size after left and top have
    // changed.
    const int w = r.width(), h = r.height();
    // The hit code says which edges are being dragged, and only those are aligned: 0 to 3 are the
    // corners clockwise from top left, 4 to 7 the top, right, bottom and left edges, 8 the whole
    // item. Any other code changes nothing.
    switch (hit) {
    case 0:
        r.left = AlignToStep(r.left, gx);
        r.top = AlignToStep(r.top, gy);
        break;
    case 1:
        r.right = AlignToStep(r.right, gx);
        r.top = AlignToStep(r.top, gy);
        break;
    case 2:
        r.right = AlignToStep(r.right, gx);
        r.bottom = AlignToStep(r.bottom, gy);
        break;
    case 3:
        r.left = AlignToStep(r.left, gx);
        r.bottom = AlignToStep(r.bottom, gy);
        break;
    case 4: r.top = AlignToStep(r.top, gy); break;
    case 5: r.right = AlignToStep(r.right, gx); break;
    case 6: r.bottom = AlignToStep(r.bottom, gy); break;
    case 7: r.left = AlignToStep(r.left, gx); break;
    case 8:
        r.left = AlignToStep(r.left, gx);
        r.top = AlignToStep(r.top, gy);
        // The far edges follow from the saved size instead of being aligned themselves. At grid 5,
        // 12..33 moves to 10..31 and stays 21 wide; aligning both edges would give 10..35.
        r.right = r.left + w;
        r.bottom = r.top + h;
        break;
    default: break;
    }
}

void CDialogItem::SetRectFromDesigner(DlgRect rect, int hit)
{
    // Fixed dimensions override whatever was dragged, before the comparison, so pulling at a fixed
    // edge alone counts as no change.
    const QSize fixed = GetFixedSize();
    if (fixed.width() != -1)
        rect.right = rect.left + fixed.width();
    if (fixed.height() != -1)
        rect.bottom = rect.top + fixed.height();
    rect.normalize();
    if (rect == m_rect)
        return;
    // A hit of -1 asks for the exact rectangle, without the grid. The minimum comes after snapping
    // because snapping can collapse an item: at grid 5, dragging the right edge to 12 with left at
    // 11 snaps it to 10, and the minimum of 5 then puts it at 16.
    if (hit != -1 && m_pDoc && (m_pDoc->m_nFlags & DOC_SNAP)) {
        SnapToGrid(rect, hit);
        EnforceMinSize(rect);
    }
    m_rect = rect;
    OnRectChanged();
    MarkModified();
}

void CDialogItem::MoveTo(QPoint point)
{
    if (point.x() == m_rect.left && point.y() == m_rect.top)
        return;
    // Shifts all four edges by the same amount, so the size is kept and neither grid nor minimum
    // needs checking.
    m_rect.offset(point.x() - m_rect.left, point.y() - m_rect.top);
    OnRectChanged();
    MarkModified();
}

void CDialogItem::PrepareForPaste()
{
    if (!m_pDoc)
        return;
    // A name already in use is dropped instead of altered. The pasted item then has no name, and
    // BindBack refuses to run for it with a data source until it gets one.
    if (m_pDoc->FindItemByName(m_strName))
        m_strName.clear();
    // A paste always moves, whatever the steps say.
    const int dx = std::max(1, m_pDoc->m_sizeGrid.width()), dy = std::max(1, m_pDoc->m_sizeGrid.height());
    // Steps diagonally until the document finds no item for the rectangle, so repeated pastes form
    // a staircase: with a 5 by 5 grid, 10,10 goes to 15,15, then 20,20.
    while (m_pDoc->FindItemByRect(m_rect))
        m_rect.offset(dx, dy);
}

void CDialogItem::SetShownOnPage(bool shown)
{
    // Visibility and the disabled bit change together, so an item on a hidden page cannot take
    // input either. The bits are written directly rather than through setStyleBits, because
    // switching pages must not mark the document modified; PlaceControl applies them when the
    // window is made.
    if (shown)
        m_dwStyle = (m_dwStyle | WS_VISIBLE_) & ~WS_DISABLED_;
    else
        m_dwStyle = (m_dwStyle & ~WS_VISIBLE_) | WS_DISABLED_;
}

QString CDialogItem::GetItemContext() const
{
    return QStringLiteral("<%1::%2> %3").arg(GetTypeName(), m_strName, m_strDataSource);
}

QString CDialogItem::GetCheckContext() const
{
    return QStringLiteral("<%1::%2> %3").arg(GetTypeName(), m_strName, m_strDataSourceCheck);
}

void CDialogItem::ReleaseItem()
{
    // OnDelete has to come first: giving up the reference may destroy the object, so nothing may
    // touch it afterwards.
    OnDelete();
    ExternalRelease();
}

// ---- values and binding ----

QString CDialogItem::FormatValue(const VARIANT& value, const QString& pattern, bool forEditing)
{
    // Text for editing ignores the pattern, so the user edits the plain value and not its
    // decorated form.
    switch (value.vt) {
    case VT_I2: return QString::number(value.iVal);
    case VT_I4: return QString::number(value.lVal);
    case VT_R4:
    case VT_R8: {
        const double d = value.vt == VT_R4 ? double(value.fltVal) : value.dblVal;
        // Fifteen significant digits hide binary rounding noise: 0.1 is edited as 0.1, not
        // 0.10000000000000001.
        return forEditing ? QString::asprintf("%.15g", d) : CNumPattern(pattern).Format(d);
    }
    case VT_CY:
        return forEditing ? CCrcPattern::FormatForEditor(COleCurrency(value.cyVal))
                          : CNumPattern(pattern).Format(COleCurrency(value.cyVal));
    case VT_DATE: {
        const COleDateTime date(value.date);
        // A date of zero stands for no date and gives empty text, both for display and for
        // editing.
        if (value.date == 0)
            return QString();
        return forEditing || pattern.isEmpty() ? extFormatDateTime(date) : extFormatDateTimeFormat(pattern, date);
    }
    case VT_BSTR: return BstrToQString(value.bstrVal);
    default: {
        COleVariant text;
        // Other types are converted into a separate variant, so the caller's value stays as it is.
        // A value that has no text form ends in a script exception, not in an empty string.
        const HRESULT hr = VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR);
        if (FAILED(hr))
            throw COleDispatchException::fromScode(hr, QStringLiteral("Type mismatch"));
        return BstrToQString(text.bstrVal);
    }
    }
}

bool CDialogItem::EvaluateDataSource(COleVariant& value)
{
    if (!m_pDoc)
        return false;
    return SUCCEEDED(m_pDoc->CalcFormula(m_strDataSource, value, GetItemContext()));
}

void CDialogItem::BindBack(const VARIANT& value, VARIANT& bound, DISPID changed, DISPID boundEvent)
{
    if (!m_pDoc)
        return;
    // With nothing to write to, the change event is the whole effect: no expression runs and there
    // is no recalculation.
    if (m_strDataSource.isEmpty()) {
        FireEvent(changed);
        return;
    }
    // The expression below reaches the item by its name, so binding cannot work without one.
    if (m_strName.isEmpty())
        ThrowDialogError(DLG_E_BIND_NEEDS_NAME);
    // `bound` holds the value only while the expression runs: for source Rec.Qty and item Edit1
    // the script executes Rec.Qty=Edit1.InternalBoundValue. `value` must be a different variant,
    // since `bound` is cleared before the copy.
    VariantClear(&bound);
    VariantCopy(&bound, &value);
    const HRESULT hr = m_pDoc->CalcExpression(QStringLiteral("%1=%2.InternalBoundValue").arg(m_strDataSource, m_strName),
                                              GetItemContext());
    // Emptied before the result is tested, so the value does not linger after a failed assignment
    // either.
    VariantClear(&bound);
    if (FAILED(hr))
        return;
    // Passed by reference so a handler can set it. The handler may leave any type there, hence the
    // conversion back to VT_BOOL; a result of False or one that cannot be converted lets the
    // recalculation go ahead.
    COleVariant lock;
    lock.vt = VT_BOOL;
    lock.boolVal = VARIANT_FALSE;
    FireEvent(boundEvent, {DispRef(&lock)});
    if (FAILED(VariantChangeType(&lock, &lock, 0, VT_BOOL)) || lock.boolVal == VARIANT_FALSE)
        m_pDoc->DoRecalc();
}

// ---- common members ----

void CDialogItem::SetName(const QString& name)
{
    RequireDesign();
    if (name == m_strName)
        return;
    // A change of case only, such as Edit1 to EDIT1, skips the duplicate search and the view
    // update. A name held by another item brings up a message and keeps the old name, without an
    // exception.
    if (name.compare(m_strName, Qt::CaseInsensitive) != 0 && m_pDoc) {
        if (CDialogItem* other = m_pDoc->FindItemByName(name); other && other != this) {
            AfxMessageBox(DialogString(IDS_DLG_DUPLICATE_NAME).arg(name), MB_OK | MB_ICONERROR, IDS_DLG_DUPLICATE_NAME);
            return;
        }
        m_strName = name;
        MarkModified();
        m_pDoc->UpdateAllViews(nullptr, CDialogDoc::HintRenamed);
        return;
    }
    m_strName = name;
    MarkModified();
}

IDispatch* CDialogItem::GetParent()
{
    // The argument asks for an added reference, which the caller then owns and must release.
    return m_pDoc ? m_pDoc->GetIDispatch(true) : nullptr;
}

void CDialogItem::setEdge(int which, int value)
{
    // `which` is 0 for left, 1 for top, 2 for width and 3 for height. Left and top move the whole
    // item; width and height move only the far edge. During a run the result goes to the widget
    // alone and m_rect stays as designed.
    if (IsRunning()) {
        DlgRect r = GetRunRect();
        const DlgRect before = r;
        switch (which) {
        case 0: r.offset(value - r.left, 0); break;
        case 1: r.offset(0, value - r.top); break;
        case 2: r.right = r.left + value; break;
        default: r.bottom = r.top + value; break;
        }
        if (r == before)
            return;
        r.normalize();
        m_hWnd->setGeometry(m_pDoc->DialogToPixels(r));
        return;
    }
    DlgRect r = m_rect;
    switch (which) {
    case 0: r.offset(value - r.left, 0); break;
    case 1: r.offset(0, value - r.top); break;
    // In design mode too small a size is raised rather than refused: with the default minimum, a
    // width of 2 is stored as 5.
    case 2: r.right = r.left + std::max(value, GetMinSize().width()); break;
    default: r.bottom = r.top + std::max(value, GetMinSize().height()); break;
    }
    if (r == m_rect)
        return;
    m_rect = r;
    OnRectChanged();
    MarkModified();
}

bool CDialogItem::GetVisible()
{
    // isHidden tells the widget's own state; isVisible would also be false whenever a parent is
    // not shown.
    return m_hWnd ? !m_hWnd->isHidden() : (m_dwStyle & WS_VISIBLE_) != 0;
}

void CDialogItem::SetVisible(bool visible)
{
    if (m_hWnd) {
        if (m_hWnd->isHidden() == visible)
            m_hWnd->setVisible(visible);
        return;
    }
    setStyleBits(WS_VISIBLE_, visible);
}

bool CDialogItem::GetEnabled()
{
    return m_hWnd ? m_hWnd->isEnabled() : !(m_dwStyle & WS_DISABLED_);
}

void CDialogItem::SetEnabled(bool enabled)
{
    if (m_hWnd) {
        if (m_hWnd->isEnabled() != enabled) {
            m_hWnd->setEnabled(enabled);
            m_hWnd->update();
        }
        return;
    }
    // The stored bit means disabled, so the flag is inverted.
    setStyleBits(WS_DISABLED_, !enabled);
}

void CDialogItem::SetTag(const QString& tag)
{
    if (tag == m_strTag)
        return;
    m_strTag = tag;
    MarkModified();
}

bool CDialogItem::GetTabStop()
{
    if (m_hWnd)
        return m_hWnd->focusPolicy() & Qt::TabFocus;
    return (m_dwStyle & WS_TABSTOP_) != 0;
}

void CDialogItem::SetTabStop(bool on)
{
    if (m_hWnd) {
        // StrongFocus includes focus by Tab and by click. Switching the tab stop off leaves
        // ClickFocus, so the control can still be reached with the mouse.
        if (GetTabStop() != on)
            m_hWnd->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
        return;
    }
    setStyleBits(WS_TABSTOP_, on);
}

void CDialogItem::SetToolTip(const QString& text)
{
    if (m_hWnd) {
        // The shown tip changes; the design text stays what the file holds.
        if (m_pDoc)
            m_pDoc->SetRunToolTip(this, text);
        return;
    }
    if (text == m_strToolTip)
        return;
    m_strToolTip = text;
    MarkModified();
}

void CDialogItem::SetTabIndex(LONG index)
{
    RequireDesign();
    // Scripts count from 1 and the field from 0: 3 becomes 2, and 0 or less becomes the first
    // position. The document is asked to make the move, and m_nTabIndex is not written here.
    const int n = std::max(0, int(index) - 1);
    if (n == m_nTabIndex || !m_pDoc)
        return;
    m_pDoc->SetTabPosition(this, n);
}

void CDialogItem::SetParentTab(const QString& key)
{
    if (key == m_strParentTab)
        return;
    m_strParentTab = key;
    // Goes to the document directly, so the change counts as a modification during a run too,
    // where MarkModified would ignore it.
    if (m_pDoc)
        m_pDoc->SetModified(true);
}

void CDialogItem::SetSnap(LONG value)
{
    if (value == GetSnap())
        return;
    // Only the low four bits of the value are kept, moved up by four beside the other flags: 3 is
    // stored as 0x30, and 17 reads back as 1.
    m_dwItemFlags = (m_dwItemFlags & ~IF_SNAP_MASK) | ((DWORD(value) & 0xF) << 4);
    if (m_pDoc)
        m_pDoc->SetModified(true);
}

void CDialogItem::SetFocus()
{
    if (m_hWnd)
        m_hWnd->setFocus(Qt::OtherFocusReason);
}

void CDialogItem::SetDataSource(const QString& text)
{
    if (text == m_strDataSource)
        return;
    m_strDataSource = text;
    MarkModified();
}

void CDialogItem::SetDataSourceCheck(const QString& text)
{
    if (text == m_strDataSourceCheck)
        return;
    m_strDataSourceCheck = text;
    MarkModified();
}

void CDialogItem::SetEnterAsTab(bool on)
{
    if (on == GetEnterAsTab())
        return;
    // Toggling is correct only because the test above has shown that the flag differs from `on`.
    m_dwItemFlags ^= IF_ENTER_AS_TAB;
    MarkModified();
}

LONG CDialogItem::GetAlignment()
{
    // Bit 0x2 is tested first, so a style with both bits set gives 1; bit 0x1 alone gives 2 and
    // neither gives 0.
    return (m_dwStyle & 0x2) ? 1 : (m_dwStyle & 0x1) ? 2 : 0;
}

QWidget* CDialogItem::PlaceControl(QWidget* w)
{
    // Stores a bare address, so the item must outlive any lookup through the widget.
    w->setProperty(kItemProperty, QVariant::fromValue(quintptr(this)));
    w->setProperty("zemCtrlId", m_nCtrlId);
    AfxRegisterWindow(w);
    if (m_pDoc)
        w->setGeometry(m_pDoc->DialogToPixels(m_rect));
    w->setEnabled(!(m_dwStyle & WS_DISABLED_));
    w->setFocusPolicy((m_dwStyle & WS_TABSTOP_) ? Qt::StrongFocus : Qt::ClickFocus);
    // Shown only after geometry and state are set, so the control does not appear in the wrong
    // place first.
    w->setVisible((m_dwStyle & WS_VISIBLE_) != 0);
    // From here on IsRunning is true and the members act on the widget, which is why the record is
    // applied to `w` directly above.
    m_hWnd = w;
    return w;
}
