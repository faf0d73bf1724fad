/*
 * Edits the twelve attributes of misc items on two sheet pages, one for the attribute set and one
 * for an item's values. Both grids name an attribute by its row, 0 to 11, and small accessors turn
 * that row into the matching field of the set or the record. The free functions convert between
 * stored values and shown text; the grids call them and mark their page as modified.
 * ShowMiscTypeProperties loads the set and gives its page a callback that writes it, while the
 * item's page needs its grid's set filled before OnInitDialog picks the rows to show.
 */
#include "program/items/miscattrpages.h"

#include "base/foundation/datetext.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/autonum.h"
#include "program/accounts/autonumdialogs.h"
#include "program/accounts/currency.h"
#include "program/accounts/currencydialogs.h"
#include "program/items/changerights.h"
#include "program/items/elementpick.h"
#include "program/items/itemsupport.h"
#include "program/items/pricecache.h"
#include "program/items/pricekinddialogs.h"
#include "program/items/pricelistdialogs.h"
#include "program/items/unitdialogs.h"
#include "program/items/units.h"
#include "program/items/valuelist.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/shell/ids.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QStyle>
#include <QWidget>

#include <array>
#include <bit>

namespace miscattrpages {

enum : UINT {
    IDS_ATTR_COLUMN = 23211,
    IDS_LINK_COLUMN = 23212,
    IDS_REPLACE_LINK = 28036,
    IDS_CAPTION_NEEDED = 28037,
    ID_EDIT_CURRENT = 33282,
};

// Indexed by attribute row, in the same order as captionOf. The ids do not run on: row 3 is 23204
// and row 6 continues with 22920.
constexpr UINT kRowNames[kMiscAttributes] = {22917, 22918, 22919, 23204, 23205, 23206,
                                             22920, 22921, 22922, 22923, 22924, 22925};

// Pairs a link kind, as the attribute set stores it, with the string resource of its name.
struct LinkKind {
    long kind;
    UINT name;
};
// What an integer attribute can refer to, in the order the set's grid offers them.
constexpr LinkKind kLinkKinds[] = {{0, 23210},  {1, 23189},  {2, 23163},  {3, 23164},  {4, 23149},
                                   {6, 23191},  {7, 23192},  {28, 23188}, {29, 23195}, {26, 23207},
                                   {27, 23208}, {14, 23190}, {19, 23209}};

// linkOf and longOf index arrays of three with row - 3, so this test has to come before either is
// called with a row that may be of another type.
bool isLong(int row)
{
    return row >= 3 && row <= 5;
}

// Returns the field itself, so the set's grid can assign through it. The row is not checked here:
// callers pass 0 to 11.
WStrField<102>& captionOf(MISC_ATTR_INFO& set, int row)
{
    WStrField<102>* captions[kMiscAttributes] = {&set.String1Caption, &set.String2Caption, &set.String3Caption,
                                                 &set.Long1Caption,   &set.Long2Caption,   &set.Long3Caption,
                                                 &set.Sum1Caption,    &set.Sum2Caption,    &set.Sum3Caption,
                                                 &set.Date1Caption,   &set.Date2Caption,   &set.Date3Caption};
    return *captions[row];
}

// For rows 3 to 5 only: row 4 gives links[1], which is Long2RefKind.
long& linkOf(MISC_ATTR_INFO& set, int row)
{
    long* links[3] = {&set.Long1RefKind, &set.Long2RefKind, &set.Long3RefKind};
    return *links[row - 3];
}

// The const is cast away only to share the lookup; the kind is returned by value, so the set
// cannot be changed through it.
long linkOf(const MISC_ATTR_INFO& set, int row)
{
    return linkOf(const_cast<MISC_ATTR_INFO&>(set), row);
}

// For rows 0 to 2. The temporary array holds pointers to the record's own fields, so the reference
// returned stays valid as long as the record does.
WStrField<512>& textOf(FULL_MISC_INFO& r, int row)
{
    return *std::array{&r.String1, &r.String2, &r.String3}[size_t(row)];
}
// For rows 3 to 5, the ones isLong accepts.
long& longOf(FULL_MISC_INFO& r, int row)
{
    return *std::array{&r.Long1, &r.Long2, &r.Long3}[size_t(row - 3)];
}
// For rows 6 to 8: row 7 gives index 1, Sum2.
COleVariant& sumOf(FULL_MISC_INFO& r, int row)
{
    return *std::array{&r.Sum1, &r.Sum2, &r.Sum3}[size_t(row - 6)];
}
// For rows 9 to 11: row 9 gives index 0, Date1.
COleVariant& dateOf(FULL_MISC_INFO& r, int row)
{
    return *std::array{&r.Date1, &r.Date2, &r.Date3}[size_t(row - 9)];
}

// A project's form or user dialog: its name comes through the element texts of the project items.
constexpr long kFormLink = 14;

// The hook is looked up on each call. Callers test the result before using it, since calling an
// empty std::function throws.
std::function<bool(long&)> selectFormItem()
{
    return extAreaHook(&CTemplateFactories::selectFormItem);
}

// The element kinds a link refers to (folder 1 ... template 7), as element types.
bool isElementLink(long kind)
{
    // The kinds are one higher than the element types the registry and the pickers take, hence the
    // kind - 1 at the callers. Kind 5 is not among those offered in kLinkKinds.
    return kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 6 || kind == 7;
}

// Puts the focus into the cell being edited when a page opens. It needs the grid's window, so the
// pages call it last, after Create.
void showInPlaceEditor(CGridControl& grid)
{
    if (extIsReadOnly() || !grid.m_hWnd)
        return;
    grid.m_hWnd->setFocus();
    // Without an editor widget the focus stays on the grid itself.
    if (QWidget* editor = grid.Editor().widget())
        editor->setFocus();
}

// The width the grid's columns share: before the page is laid out the grid's own client area is
// not sized yet, the placeholder it replaces is.
int clientWidth(CGridControl& grid, const QWidget* place)
{
    if (!place)
        return grid.GetClientRect().width();
    // The scroll bar's width is taken off so that the columns still fit beside it when it shows.
    return place->width() - grid.ScrollArea()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
}

} // namespace miscattrpages

int CountVisibleAttributes(DWORD mask)
{
    // Only the low twelve bits stand for attributes: a mask of 0x1005 counts as 2.
    return std::popcount(mask & 0xFFFu);
}

// An index out of range gives an empty text instead of reaching captionOf, which does not check
// it. The cast is for reading only.
QString GetMiscAttributeCaption(const MISC_ATTR_INFO& set, int row)
{
    return row >= 0 && row < kMiscAttributes
               ? miscattrpages::captionOf(const_cast<MISC_ATTR_INFO&>(set), row).toQString()
               : QString();
}

QString GetMiscLinkKindName(long kind)
{
    // Kind 0, a plain number, is in the table as well and so has a name of its own.
    for (const miscattrpages::LinkKind& k : miscattrpages::kLinkKinds)
        if (k.kind == kind)
            return AfxLoadString(k.name);
    return {};
}

bool SetMiscLinkKindFromList(int index, long& kind)
{
    // An index goes through the table, so 5 gives kind 6 and 7 gives kind 28. A number past its 13
    // entries, such as 26, is kept as the kind itself.
    const long chosen =
        index >= 0 && index < int(std::size(miscattrpages::kLinkKinds)) ? miscattrpages::kLinkKinds[index].kind : index;
    // Choosing the kind already set ends here, before the question below is asked.
    if (chosen == kind)
        return false;
    // The values the items hold would name something else.
    if (kind != 0 && AfxMessageBox(miscattrpages::IDS_REPLACE_LINK, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    kind = chosen;
    return true;
}

QString FormatMiscLinkedValue(long value, long kind)
{
    // 0 stands for no value with every kind, so a plain number of 0 shows as an empty cell too.
    if (value == 0)
        return {};
    if (miscattrpages::isElementLink(kind)) {
        CNode* node = CElementRegistry::GetNode(value, kind - 1);
        if (!node || node->IsMissing())
            return QString::number(value);
        // An account shows its label where the other elements show their name; a typed account is
        // likewise looked up by code, not by name.
        return kind == 2 ? node->GetLabel() : node->m_name;
    }
    switch (kind) {
    case miscattrpages::kFormLink: {
        ELEMENT_TEXT_REQUEST request;
        request.ID = value;
        // The name comes back in S[1]; if the request cannot be filled, the id is shown instead.
        return FillElementText(miscattrpages::kFormLink, request) ? request.S[1] : QString::number(value);
    }
    case 19: return GetAutonumName(value);
    case 26: return GetPriceKindName(value);
    case 29: return GetPriceListName(value);
    case 27: return UnitShortName(value);
    case 28: {
        const CCurrencyImpl* currency = CCurrencyHash::GetCurrency(value);
        return currency ? currency->m_shortName : QStringLiteral("???");
    }
    default: return QString::number(value);
    }
}

bool SelectMiscLinkedValue(long& value, long kind)
{
    // The dialogs work on a copy, so a cancelled choice leaves the caller's value as it was.
    long id = value;
    bool chosen = false;
    if (miscattrpages::isElementLink(kind))
        chosen = PickElement(kind - 1, id, true);
    else if (kind == miscattrpages::kFormLink)
        chosen = miscattrpages::selectFormItem() && miscattrpages::selectFormItem()(id);
    else if (kind == 19)
        chosen = SelectAutonum(id);
    else if (kind == 26)
        chosen = SelectPriceKind(QString(), id);
    else if (kind == 29)
        chosen = SelectPriceList(id);
    else if (kind == 27)
        chosen = SelectUnit(id);
    else if (kind == 28)
        chosen = CSmallCurrencyDialog::SelectCurrency(id, false);
    // Kind 0 matches none of the branches and ends here, as does picking the element that is
    // already set.
    if (!chosen || id == value)
        return false;
    value = id;
    return true;
}

// Each case turns the text into an id, by a search, a lookup or a plain conversion; the value is
// written only after the common test at the end.
bool ParseMiscLinkedValue(long kind, const QString& text, long& value)
{
    const QString t = text.trimmed();
    long id = 0;
    switch (kind) {
    case 0: {
        // The leading digits; none is 0.
        int end = 0;
        // A minus counts only in first place: "-12 pcs" gives -12 and "12-3" gives 12. A lone
        // minus, or a number too large for a long, gives 0, as toLong does on failure.
        while (end < t.size() && (t[end].isDigit() || (end == 0 && t[end] == QLatin1Char('-'))))
            ++end;
        id = t.left(end).toLong();
        break;
    }
    // Agents and entities use PickElementLike, folders, binders and templates the tree variant
    // below. Both take the element type, so kind 3 is passed as 2.
    case 3:
    case 4:
        if (!PickElementLike(kind - 1, t, id))
            return false;
        break;
    case 1:
    case 6:
    case 7:
        if (!PickTreeElementLike(kind - 1, t, id))
            return false;
        break;
    case miscattrpages::kFormLink:
        // Without the hook no form can be found, and the text is refused.
        if (const auto find = extAreaHook(&CTemplateFactories::findFormItemByName); !find || !find(t, id))
            return false;
        break;
    case 2:
        // The code is searched in the default account plan only.
        id = AccountIdByCode(t, extGetDefaultAccountPlan());
        if (id == 0) {
            AfxMessageBox(IDS_ACCOUNT_NOT_FOUND, MB_OK | MB_ICONINFORMATION);
            return false;
        }
        break;
    case 19:
        if (!FindAutonumByName(t, id))
            return false;
        break;
    // These four lookups have no failure branch of their own: an id of 0 is caught by the test
    // after the switch.
    case 26: id = FindPriceKindByName(t); break;
    case 29: id = FindPriceListByName(t); break;
    case 27: id = FindUnitIdByName(t); break;
    case 28: id = CCurrencyHash::FindByCode(t, 0); break;
    default: return false;
    }
    // For a link, 0 means that nothing was found. For a plain number it is a value like any other,
    // so clearing a cell that held 5 stores 0 and returns true.
    if ((kind != 0 && id == 0) || id == value)
        return false;
    value = id;
    return true;
}

QString GetMiscAttributeText(const FULL_MISC_INFO& record, int row, const MISC_ATTR_INFO& set)
{
    // The const is cast away only because the accessors take a plain reference; nothing is written
    // through it here.
    auto& r = const_cast<FULL_MISC_INFO&>(record);
    if (row >= 0 && row <= 2)
        return miscattrpages::textOf(r, row).toQString();
    if (miscattrpages::isLong(row))
        return FormatMiscLinkedValue(miscattrpages::longOf(r, row), miscattrpages::linkOf(set, row));
    if (row >= 6 && row <= 8) {
        const COleVariant& v = miscattrpages::sumOf(r, row);
        // A variant that holds no currency and a sum of 0 both show as an empty cell.
        const COleCurrency sum = v.vt == VT_CY ? COleCurrency(v) : COleCurrency();
        return v.vt == VT_CY && sum.m_cur.int64 != 0 ? sum.Format(0, 1033) : QString();
    }
    if (row >= 9 && row <= 11) {
        const COleDateTime date = ItemsDateOf(miscattrpages::dateOf(r, row));
        // A date of 0 counts as no date, just as when the item's grid stores one.
        return date.GetStatus() == COleDateTime::valid && date.m_dt != 0 ? extFormatDateTime(date) : QString();
    }
    return {};
}

// Text and integer rows return false when the value stays the same. Sum and date rows do not
// compare: whatever can be read is stored and returns true.
bool SetMiscAttributeFromText(const QString& text, FULL_MISC_INFO& record, const MISC_ATTR_INFO& set, int row)
{
    if (row >= 0 && row <= 2) {
        if (text == miscattrpages::textOf(record, row).toQString())
            return false;
        miscattrpages::textOf(record, row) = text.left(255);
        return true;
    }
    if (miscattrpages::isLong(row))
        return ParseMiscLinkedValue(miscattrpages::linkOf(set, row), text, miscattrpages::longOf(record, row));
    if (row >= 6 && row <= 8) {
        // An empty text is a sum of 0.
        const COleCurrency sum = text.trimmed().isEmpty() ? COleCurrency() : CCrcPattern::ParseCurrency(text);
        // A text that cannot be read as a sum leaves the old one in the record.
        if (sum.GetStatus() != COleCurrency::valid)
            return false;
        miscattrpages::sumOf(record, row) = COleVariant(sum);
        return true;
    }
    if (row >= 9 && row <= 11) {
        // Clearing the cell stores an empty variant, the same mark for no date that
        // CMiscItemGrid::SetCellData uses.
        if (text.trimmed().isEmpty()) {
            miscattrpages::dateOf(record, row) = COleVariant();
            return true;
        }
        COleDateTime date;
        if (!date.ParseDateTime(text))
            return false;
        miscattrpages::dateOf(record, row) = COleVariant(date);
        return true;
    }
    return false;
}

// ---- the attribute set --------------------------------------------------------------------------

CMiscTypeGrid::CMiscTypeGrid()
{
    // The columns are the check for use, the attribute's name, its caption and its link kind.
    // Every attribute has a line here, used or not, so the line number is the attribute row.
    m_sizeGrid = {4, kMiscAttributes};
    m_nGridStyle |= GS_NOROWNUMBERS | GS_NOLEFTHEADER;
}

QString CMiscTypeGrid::GetTopHeaderText(int column)
{
    switch (column) {
    case 1: return AfxLoadString(miscattrpages::IDS_ATTR_COLUMN);
    case 2: return AfxLoadString(IDS_COL_NAME);
    case 3: return AfxLoadString(miscattrpages::IDS_LINK_COLUMN);
    default: return {};
    }
}

GridCellType CMiscTypeGrid::GetCellType(QPoint pt) const
{
    // The page is tested for null because its constructor sets the pointer only after the grid
    // exists. Read-only cells become labels, which OnCellClick relies on to refuse a click.
    const bool readOnly = extIsReadOnly() || (m_page && m_page->IsReadOnly());
    switch (pt.x()) {
    case 0: return readOnly ? gctLabel : gctCheck;
    case 2: return readOnly ? gctLabel : gctEditor;
    // Only the three integer attributes can refer to something, so only their rows get the list of
    // kinds.
    case 3: return !readOnly && miscattrpages::isLong(pt.y()) ? gctCombo : gctLabel;
    default: return gctLabel;
    }
}

QString CMiscTypeGrid::GetCellText(QPoint pt)
{
    if (pt.y() < 0 || pt.y() >= kMiscAttributes)
        return {};
    switch (pt.x()) {
    case 1: return AfxLoadString(miscattrpages::kRowNames[pt.y()]);
    case 2: return miscattrpages::captionOf(m_set, pt.y()).toQString();
    case 3:
        return miscattrpages::isLong(pt.y()) ? GetMiscLinkKindName(miscattrpages::linkOf(m_set, pt.y())) : QString();
    default: return {};
    }
}

void CMiscTypeGrid::GetCellData(QPoint pt, COleVariant& value)
{
    if (pt.x() == 0 && pt.y() >= 0 && pt.y() < kMiscAttributes)
        value = COleVariant(SHORT((m_set.UsedMask >> pt.y()) & 1 ? -1 : 0), VT_BOOL);
    else if (pt.x() == 3 && miscattrpages::isLong(pt.y()))
        value = COleVariant(LONG(miscattrpages::linkOf(m_set, pt.y())));
}

bool CMiscTypeGrid::IsCellChecked(QPoint pt)
{
    return pt.x() == 0 && pt.y() >= 0 && pt.y() < kMiscAttributes && ((m_set.UsedMask >> pt.y()) & 1);
}

void CMiscTypeGrid::OnCellClick(QPoint pt)
{
    if (pt.x() != 0 || pt.y() < 0 || pt.y() >= kMiscAttributes || GetCellType(pt) == gctLabel)
        return;
    // Flips the row's bit: row 3 toggles 0x8. The caption and the link kind stay in the set when
    // an attribute is switched off.
    m_set.UsedMask ^= DWORD(1) << pt.y();
    m_page->m_bModified = true;
    InvalidateGrid();
}

void CMiscTypeGrid::SetCellText(QPoint pt, const QString& text)
{
    // A text equal to the caption stops here, so that leaving a cell unchanged does not mark the
    // page as modified.
    if (pt.x() != 2 || pt.y() < 0 || pt.y() >= kMiscAttributes
        || text == miscattrpages::captionOf(m_set, pt.y()).toQString())
        return;
    miscattrpages::captionOf(m_set, pt.y()) = text.left(50);
    m_page->m_bModified = true;
}

void CMiscTypeGrid::SetupComboBox(QPoint pt, CGridListBox& list)
{
    // Filled once, in the order of kLinkKinds, so that a position in the list is also an index
    // into that table; SetMiscLinkKindFromList depends on this.
    if (list.GetCount() == 0)
        for (const miscattrpages::LinkKind& k : miscattrpages::kLinkKinds)
            list.AddString(AfxLoadString(k.name));
    // The list is shared by the three rows, so the last row's selection is cleared first. A kind
    // that the table lacks leaves nothing selected.
    list.SetCurSel(-1);
    if (miscattrpages::isLong(pt.y()))
        for (int i = 0; i < int(std::size(miscattrpages::kLinkKinds)); ++i)
            if (miscattrpages::kLinkKinds[i].kind == miscattrpages::linkOf(m_set, pt.y()))
                list.SetCurSel(i);
}

void CMiscTypeGrid::SetCellData(QPoint pt, const COleVariant& value)
{
    if (pt.x() != 3 || !miscattrpages::isLong(pt.y()) || value.vt != VT_I4)
        return;
    // The kind is changed in the set through the reference, and only if the user agrees to replace
    // one already set.
    if (SetMiscLinkKindFromList(int(value.lVal), miscattrpages::linkOf(m_set, pt.y()))) {
        m_page->m_bModified = true;
        // Rows 3 to 5 become bits 1, 2 and 4. A bit stays set even if the old kind is chosen again
        // later.
        m_changedLinks |= DWORD(1) << (pt.y() - 3);
        InvalidateGrid();
    }
}

void CMiscTypeGrid::PostCreate()
{
    // Editing starts at the first attribute's caption, as column 1 with the attribute names cannot
    // be edited.
    SetEditPos(QPoint(2, 0));
}

CMiscPPForType::CMiscPPForType() : CElementPage(IDD_MISC_TYPE_PAGE)
{
    m_bTitleOnly = true;
    // The grid's handlers set the page's modified flag through this pointer without testing it.
    m_grid.m_page = this;
}

void CMiscPPForType::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_MISC_HIDE_ATTRS, m_bCheck);
}

BOOL CMiscPPForType::OnInitDialog()
{
    CElementPage::OnInitDialog();
    QWidget* place = GetDlgItemWidget(IDC_MISC_GRID_PLACE);
    // The grid takes the parent and the place of the placeholder frame, which is then hidden. If
    // the template has no frame, the grid goes straight on the page with an empty rectangle.
    m_grid.Create(place ? place->parentWidget() : GetSafeHwnd(), IDC_MISC_GRID, place ? place->geometry() : QRect());
    if (place)
        place->hide();
    m_grid.SetColumnWidth(0, 20);
    m_grid.FitColumnWidthByHeaderOrContents(1);
    // The caption and link columns halve what the first two leave, and the last takes the odd
    // pixel: with c = 401 and w = 100 they get 150 and 151.
    const int w = m_grid.GetColumnWidth(0) + m_grid.GetColumnWidth(1) + 1;
    const int c = miscattrpages::clientWidth(m_grid, place);
    m_grid.SetColumnWidth(2, (c - w) / 2);
    m_grid.SetColumnWidth(3, c - w - (c - w) / 2);
    if (IsReadOnly())
        m_grid.EnableWindow(FALSE);
    // Connected after the base class has set up the page, so only later toggles count as a change.
    if (auto* check = GetDlgItemWidget(IDC_MISC_HIDE_ATTRS))
        QObject::connect(qobject_cast<QAbstractButton*>(check), &QAbstractButton::toggled, check,
                         [this] { m_bModified = true; });
    miscattrpages::showInPlaceEditor(m_grid);
    return TRUE;
}

// Refuses to leave the page, by returning FALSE, while a used attribute has no caption, and moves
// the edit position to the first such row.
BOOL CMiscPPForType::OnKillActive()
{
    if (!CElementPage::OnKillActive())
        return FALSE;
    // Every attribute in use needs the caption its items show it under.
    for (int row = 0; row < kMiscAttributes; ++row)
        if ((m_grid.m_set.UsedMask >> row) & 1 && miscattrpages::captionOf(m_grid.m_set, row).toQString().isEmpty()) {
            AfxMessageBox(miscattrpages::IDS_CAPTION_NEEDED, MB_OK | MB_ICONINFORMATION);
            m_grid.SetEditPos(QPoint(2, row));
            return FALSE;
        }
    return TRUE;
}

// The set is loaded by the analytic's number, its name by the element's id; if either load fails,
// no sheet is shown.
bool ShowMiscTypeProperties(long id, long number)
{
    CMiscPPForType page;
    page.m_grid.m_set.MscNo = number;
    if (page.m_grid.m_set.DB_Load() == LoadResultFailed)
        return false;
    FULL_MISC_INFO record;
    record.ID = id;
    if (record.DB_Load() == LoadResultFailed)
        return false;
    CElementSheet sheet(FormatTwoIdMessage(id, number), etMisc, id, 0, record.Name);
    page.m_strTitle = record.Name;
    page.m_rights = sheet.m_rights;
    // The check box works on a copy of Hidden, which goes back into the set only when saving.
    page.m_bCheck = page.m_grid.m_set.Hidden ? 1 : 0;
    // The callback refers to this function's locals, so it may run only while the sheet is open
    // here.
    page.m_save = [&] {
        MISC_ATTR_INFO& set = page.m_grid.m_set;
        // With nothing changed the save succeeds at once, without asking for rights or writing.
        if (!page.m_bModified && set.Hidden == (page.m_bCheck != 0))
            return true;
        if (!CanChangeElement(etMisc, id))
            return false;
        set.Hidden = page.m_bCheck != 0;
        // The mask of replaced link kinds goes along with the set: 5 means that those of Long1 and
        // Long3 changed.
        set.ExtraLong = long(page.m_grid.m_changedLinks);
        return set.DB_Save();
    };
    sheet.AddPage(&page);
    sheet.AddAccessPage();
    if (sheet.DoModal() != IDOK)
        return false;
    // Confirmed, the analytic counts as changed for scripts even when nothing was written.
    if (CWorkArea* area = extGetWorkArea(); area && area->IsDatabaseOpen())
        area->FireOnChanged(etMisc, id);
    return true;
}

// ---- an item's values ---------------------------------------------------------------------------

CMiscItemGrid::CMiscItemGrid()
{
    m_nGridStyle |= GS_NOROWNUMBERS | GS_NOLEFTHEADER;
}

QString CMiscItemGrid::GetTopHeaderText(int column)
{
    return AfxLoadString(column == 0 ? UINT(miscattrpages::IDS_ATTR_COLUMN) : UINT(IDS_VALUE_COLUMN));
}

GridCellType CMiscItemGrid::GetCellType(QPoint pt) const
{
    const int row = rowOf(pt);
    if (pt.x() != 1 || row < 0 || (m_page && m_page->IsReadOnly()))
        return gctLabel;
    if (miscattrpages::isLong(row))
        return miscattrpages::linkOf(m_set, row) ? gctSelector : gctEditor;
    return row >= 9 ? gctDate : gctEditor;
}

bool CMiscItemGrid::IsCellDisabled(QPoint pt) const
{
    return pt.x() == 0 || CGridControl::IsCellDisabled(pt);
}

QString CMiscItemGrid::GetCellText(QPoint pt)
{
    const int row = rowOf(pt);
    // The record is set from outside. Until then the cells are blank, and the handlers below
    // change nothing.
    if (row < 0 || !m_record)
        return {};
    return pt.x() == 0 ? GetMiscAttributeCaption(m_set, row) : GetMiscAttributeText(*m_record, row, m_set);
}

void CMiscItemGrid::SetCellText(QPoint pt, const QString& text)
{
    const int row = rowOf(pt);
    if (pt.x() != 1 || row < 0 || !m_record)
        return;
    // The value goes straight into the record. The redraw is needed because the cell may show
    // something other than what was typed, such as the full name of the element found.
    if (SetMiscAttributeFromText(text, *m_record, m_set, row)) {
        m_page->m_bModified = true;
        InvalidateGrid();
    }
}

void CMiscItemGrid::SetCellData(QPoint pt, const COleVariant& value)
{
    const int row = rowOf(pt);
    // Only the date rows take their value this way, and the -1 of a line outside the list fails
    // the same test.
    if (pt.x() != 1 || row < 9 || !m_record)
        return;
    // The grid's date editor: a date of 0 is no date.
    miscattrpages::dateOf(*m_record, row) = value.vt == VT_DATE && value.date != 0 ? value : COleVariant();
    m_page->m_bModified = true;
    InvalidateGrid();
}

void CMiscItemGrid::OnCellClick(QPoint pt)
{
    const int row = rowOf(pt);
    // isLong has to come before linkOf, which would index outside its array for other rows. With
    // link kind 0 there is no dialog to open.
    if (pt.x() != 1 || !miscattrpages::isLong(row) || !m_record || miscattrpages::linkOf(m_set, row) == 0
        || GetCellType(pt) == gctLabel)
        return;
    if (SelectMiscLinkedValue(miscattrpages::longOf(*m_record, row), miscattrpages::linkOf(m_set, row))) {
        m_page->m_bModified = true;
        InvalidateGrid();
    }
}

CMiscPPForItem::CMiscPPForItem() : CElementPage(IDD_MISC_ITEM_PAGE)
{
    m_bTitleOnly = true;
    // As on the set's page, the grid reports changes through this pointer.
    m_grid.m_page = this;
}

BOOL CMiscPPForItem::OnInitDialog()
{
    CElementPage::OnInitDialog();
    // The lines are built from the mask, so the set must be loaded before the page opens: a mask
    // of 0x209 gives rows 0, 3 and 9.
    m_grid.m_rows.clear();
    for (int row = 0; row < kMiscAttributes; ++row)
        if ((m_grid.m_set.UsedMask >> row) & 1)
            m_grid.m_rows.push_back(row);
    m_grid.m_sizeGrid = {2, int(m_grid.m_rows.size())};
    QWidget* place = GetDlgItemWidget(IDC_MISC_GRID_PLACE);
    m_grid.Create(place ? place->parentWidget() : GetSafeHwnd(), IDC_MISC_GRID, place ? place->geometry() : QRect());
    if (place)
        place->hide();
    const int c = miscattrpages::clientWidth(m_grid, place);
    // The two widths add up to one less than c: for 301 they are 149 and 151.
    m_grid.SetColumnWidth(0, c / 2 - 1);
    m_grid.SetColumnWidth(1, c - (c / 2 - 1) - 1);
    m_grid.SetEditPos(QPoint(1, 0));
    if (IsReadOnly())
        m_grid.EnableWindow(FALSE);
    miscattrpages::showInPlaceEditor(m_grid);
    return TRUE;
}
