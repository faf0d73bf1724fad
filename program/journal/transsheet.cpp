/*
 * Builds and runs the modal property sheet that edits one transaction row. ShowTransactionSheet
 * works out what is read-only, creates the requested pages and keeps them alive while the dialog
 * runs. The analytics and tax grids write into the row while the sheet is open, and nothing here
 * takes those edits back on Cancel. The series page instead works on copies of the row's values,
 * which ShowTransactionSheet compares with the row and stores after OK. A confirmed sheet ends by
 * firing the recalculation event of the row's operation.
 */
#include "program/journal/transsheet.h"

#include "base/controls/editdots.h"
#include "base/foundation/datetext.h"
#include "base/foundation/elementtype.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "base/ui/hcsheet.h"
#include "base/ui/lookfeel.h"
#include "data/access/rights.h"
#include "data/journal/taxes.h"
#include "platform/com/dispatchdriver.h"
#include "platform/ui/resources.h"
#include "program/items/paramlist.h"
#include "program/items/series.h"
#include "program/items/seriesdialogs.h"
#include "program/journal/journalwnd.h"
#include "program/opedit/linkmap.h"
#include "program/operations/bindingsupport.h"
#include "program/operations/formitems.h"
#include "program/operations/operation.h"
#include "program/operations/states.h"
#include "program/operations/templatescript.h"
#include "program/operations/transaction.h"
#include "program/operations/transparts.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/ids.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QScrollBar>
#include <QLineEdit>

namespace transsheet {

constexpr UINT IDC_GRID_PLACE = 11049, IDC_SERIES = 11004, IDC_PARENT = 11005, IDC_ITEM_NAME = 11006,
               IDC_SERIES_LABEL = 11065;
constexpr COLORREF kGrey = RGB(240, 240, 240);
// All bits are set, which RGB() cannot yield because it leaves the top byte zero, so this value
// cannot be mistaken for a real colour.
constexpr COLORREF kDefault = COLORREF(-1);
// Bits of the list's m_uiLocks: the first locks both page grids, the second makes the parameters
// page read-only. They are tested separately, so one can be set without the other.
constexpr unsigned long kListLockExtras = 0x200, kListLockParams = 0x400;
constexpr long kTransactionKind = 10;
constexpr DISPID kTransParentDoc = 39;
// A parent document with a form and a number, without them; the parameters page's caption.
enum : UINT { IDS_PARENT_DOC_NUMBERED = 49438, IDS_PARENT_DOC = 49439, IDS_TRANSACTION_PAGE = 49440 };

void showError(const COleDispatchException& e)
{
    JournalShowError(e);
}

// The row's parent document set through its script property, whose setter tests the rights and
// keeps the change marks.
void putParentDoc(CTransaction* row, long docId)
{
    // GetIDispatch(false) adds no reference and the driver is told not to release one, so the
    // row's reference count is the same before and after.
    COleDispatchDriver driver(row->GetIDispatch(false), false);
    static const BYTE types[] = VTS_VARIANT;
    const COleVariant value(LONG(docId), VT_I4);
    // InvokeHelper takes its arguments through an ellipsis and expects a VARIANT pointer for
    // VTS_VARIANT, hence the cast. A refusal by the setter arrives as an exception, which
    // ShowTransactionSheet catches.
    driver.InvokeHelper(kTransParentDoc, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, types,
                        static_cast<const VARIANT*>(&value));
}

// Does nothing for a row without an operation or for an operation without a runner, so callers
// need not test for either.
void fireRecalc(COperation* op)
{
    if (op && op->m_runner)
        op->m_runner->FireEvent(teOnRecalc, op->GetIDispatch(false));
}

} // namespace transsheet

// ---- the page grids -----------------------------------------------------------------------------

CJrnPageGrid::CJrnPageGrid(CTransaction* row, bool readOnly) : m_row(row), m_readOnly(readOnly)
{
    m_nGridStyle = 0x4D;
}

// The list's lock bits are read on each call, so a lock set while the sheet is open takes effect
// at the next paint or edit. A row without a list depends on m_readOnly alone.
bool CJrnPageGrid::Locked() const
{
    return m_readOnly || (m_row->m_list && (m_row->m_list->m_uiLocks & transsheet::kListLockExtras));
}

// The editor goes back to the value column of the current row; a row of -1 is raised to 0. A
// locked grid gets neither focus nor editor.
void CJrnPageGrid::ReopenEditor()
{
    if (Locked())
        return;
    SetFocus();
    // The editor shows the cell again: a change may have rewritten it.
    MoveEditTo(QPoint(1, std::max(0, m_ptEdit.y())), true);
}

void CJrnPageGrid::FitColumns()
{
    // The page is not laid out yet: the client width is the window's less its frame and the
    // vertical scroll bar.
    QAbstractScrollArea* area = ScrollArea();
    if (!area)
        return;
    const int client = area->width() - 2 * area->frameWidth() - area->verticalScrollBar()->sizeHint().width();
    // Each column gives up one pixel and an odd one goes to the values: a client width of 361
    // gives half = 180 and columns of 179 and 180. The lower bound of 1 keeps a very narrow page
    // from producing zero or negative widths.
    const int half = client / 2;
    SetColumnWidth(0, std::max(1, half - 1));
    SetColumnWidth(1, std::max(1, client - half - 1));
}

// Null for a row outside m_types, which the callers take as "no such cell". The pointer goes into
// the vector, so m_types must not change while it is in use.
const SHORT_MISC_INFO* CJrnAdvGrid::typeOf(int row) const
{
    return row >= 0 && row < int(m_types.size()) ? &m_types[size_t(row)] : nullptr;
}

GridCellType CJrnAdvGrid::GetCellType(QPoint pt) const
{
    return pt.x() == 1 && !Locked() ? gctSelector : gctLabel;
}

QString CJrnAdvGrid::GetCellText(QPoint pt)
{
    const SHORT_MISC_INFO* type = typeOf(pt.y());
    if (!type)
        return QString();
    if (pt.x() == 0)
        return type->Name.toQString();
    // The row is asked anew at each call, so the cell follows every change without a copy to keep
    // in step. An id of 0 and an element that is missing both give an empty cell.
    const long id = m_row->LookupMisc(type->MscNo);
    CNode* node = id ? CElementRegistry::GetMiscOrRefNode(id, type->MscNo) : nullptr;
    return node && !node->IsMissing() ? node->m_name : QString();
}

QString CJrnAdvGrid::GetTopHeaderText(int column)
{
    // The column number is added to the first string's id: column 1 loads 27969 + 1 = 27970. The
    // two captions therefore need consecutive ids, and the tax captions start right after them at
    // 27971.
    return column == 0 || column == 1 ? CResources::LoadString(IDS_JRN_MISC_COLUMN + column) : QString();
}

COLORREF CJrnAdvGrid::GetCellBkColor(QPoint)
{
    return Locked() ? transsheet::kGrey : transsheet::kDefault;
}

// Empty text clears the analytic by storing id 0, text that FindMiscLike resolves stores the id
// found, and other text leaves the row as it was.
void CJrnAdvGrid::SetCellText(QPoint pt, const QString& typed)
{
    const SHORT_MISC_INFO* type = typeOf(pt.y());
    if (!type || pt.x() != 1 || Locked())
        return;
    const QString text = typed.trimmed();
    try {
        long id = m_row->LookupMisc(type->MscNo);
        if (text.isEmpty())
            m_row->SetMiscID(type->MscNo, 0);
        else if (FindMiscLike(QStringLiteral("Transaction"), 0, text, id, type->MscNo, 0))
            m_row->SetMiscID(type->MscNo, id);
    } catch (const COleDispatchException& e) {
        transsheet::showError(e);
    }
    // Reached after a refusal or an unmatched text too, so the cell and its editor show what the
    // row really holds instead of what was typed.
    InvalidateRow(pt.y());
    ReopenEditor();
}

void CJrnAdvGrid::OnCellClick(QPoint pt)
{
    const SHORT_MISC_INFO* type = typeOf(pt.y());
    if (!type || pt.x() != 1 || Locked())
        return;
    // Kept apart from id, which the selection may change, so that choosing the same element again
    // does not write to the row.
    const long current = m_row->LookupMisc(type->MscNo);
    long id = current;
    try {
        // An analytic over counterparties or items offers those, below its folder.
        bool chosen = false;
        // The folder goes along with a flag that says whether there is one: RefFolderID 57 passes
        // 1 and 57, while 0 passes 0 and 0. Other analytics are chosen by the type's own ID.
        if (type->RefKind == SHORT_MISC_INFO::kRefAgents || type->RefKind == SHORT_MISC_INFO::kRefEntities)
            chosen = SelectElementFor(QStringLiteral("Transaction"),
                                      type->RefKind == SHORT_MISC_INFO::kRefAgents ? etAgent : etEntity,
                                      type->RefFolderID ? 1 : 0, type->RefFolderID, id);
        else
            chosen = SelectElementFor(QStringLiteral("Transaction"), etMisc, 3, type->ID, id);
        if (chosen && id != current)
            m_row->SetMiscID(type->MscNo, id);
    } catch (const COleDispatchException& e) {
        transsheet::showError(e);
    }
    InvalidateRow(pt.y());
    ReopenEditor();
}

GridCellType CJrnTaxGrid::GetCellType(QPoint pt) const
{
    return pt.x() == 1 && !Locked() ? gctEditor : gctLabel;
}

QString CJrnTaxGrid::GetCellText(QPoint pt)
{
    if (pt.y() < 0 || pt.y() >= int(m_reports.size()))
        return QString();
    const Report& report = m_reports[size_t(pt.y())];
    if (pt.x() == 0)
        return report.name;
    // Find is used here because showing a cell must not add a tax item to the row; null simply
    // means an empty address.
    const CTransTaxItem* item = m_row->GetTaxes().Find(report.id);
    return item ? item->m_addr1 : QString();
}

QString CJrnTaxGrid::GetTopHeaderText(int column)
{
    return column == 0 || column == 1 ? CResources::LoadString(IDS_JRN_TAX_COLUMN + column) : QString();
}

COLORREF CJrnTaxGrid::GetCellBkColor(QPoint)
{
    return Locked() ? extGetBackColor() : transsheet::kDefault;
}

void CJrnTaxGrid::SetCellText(QPoint pt, const QString& text)
{
    if (pt.x() != 1 || pt.y() < 0 || pt.y() >= int(m_reports.size()) || Locked())
        return;
    const long report = m_reports[size_t(pt.y())].id;
    // An empty text where the row has no address for the report adds nothing.
    if (text.isEmpty() && !m_row->GetTaxes().Find(report))
        return;
    // Get is reached for a non-empty text or for an item that exists already, so emptying an
    // existing address still goes through to PutAddr1.
    m_row->GetTaxes().Get(report)->PutAddr1(text);
    InvalidateRow(pt.y());
}

// ---- the pages ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CJrnGridPage, CHCPropertyPage)
ON_COMMAND(ID_JRN_PAGE_EDIT, OnEditCell)
END_MESSAGE_MAP()

BOOL CJrnGridPage::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    QWidget* place = GetDlgItemWidget(transsheet::IDC_GRID_PLACE);
    // A hidden control of the dialog template marks where the grid goes. Without it the grid falls
    // back to a fixed rectangle of 360 by 200 at (7, 7).
    const QRect rect = place ? place->geometry() : QRect(7, 7, 360, 200);
    if (place)
        place->hide();
    // Set before the posted command arrives, so that ReopenEditor starts in the first row's value
    // cell.
    m_gridRef.m_ptEdit = QPoint(1, 0);
    m_gridRef.Create(dialogWidget(), IDC_JRN_PAGE_GRID, rect);
    m_gridRef.FitColumns();
    // Posted and not called directly: returning TRUE lets the dialog set its own initial focus
    // after this method, which would take the focus away from the grid's editor.
    PostMessage(WM_COMMAND, ID_JRN_PAGE_EDIT, 0);
    return TRUE;
}

CJrnAdvTransPP::CJrnAdvTransPP(CTransaction* row, bool readOnly, std::vector<SHORT_MISC_INFO> types)
    : CJrnGridPage(IDD_JRN_MISC_PAGE, m_grid), m_grid(row, readOnly)
{
    // The base class has only bound a reference to m_grid, which is constructed after it, so the
    // filling waits for this body. The row count is taken from the grid's vector, since the
    // parameter is left moved-from.
    m_grid.m_types = std::move(types);
    m_grid.m_sizeGrid = {2, int(m_grid.m_types.size())};
}

CJrnTaxPP::CJrnTaxPP(CTransaction* row, bool readOnly) : CJrnGridPage(IDD_JRN_TAX_PAGE, m_grid), m_grid(row, readOnly)
{
    struct Reports final : DBC_TAX_REP_QUERY {
        std::vector<CJrnTaxGrid::Report>* out = nullptr;
        void OnRow(const TAX_REP_INFO& row) override { out->push_back({row.ID, row.Name.toQString()}); }
    } query;
    // OnRow appends through this pointer, so it must be set before QueryAll runs; the grid's row
    // count is taken once the reports are in.
    query.out = &m_grid.m_reports;
    query.QueryAll();
    m_grid.m_sizeGrid = {2, int(m_grid.m_reports.size())};
}

BEGIN_MESSAGE_MAP(CJrnSeriesTransPP, CHCPropertyPage)
ON_CONTROL(EN_DOTS_BUTTON, transsheet::IDC_SERIES, OnSeriesDots)
ON_CONTROL(EN_DOTS_TAKE, transsheet::IDC_SERIES, OnSeriesTake)
ON_CONTROL(EN_DOTS_BUTTON, transsheet::IDC_PARENT, OnParentDots)
ON_CONTROL(EN_DOTS_CLEAR, transsheet::IDC_PARENT, OnParentClear)
END_MESSAGE_MAP()

CJrnSeriesTransPP::CJrnSeriesTransPP(CTransaction* row, bool readOnly)
    : CHCPropertyPage(IDD_JRN_SERIES_PAGE), m_entity(row->m_entity), m_series(row->m_series),
      m_parentDoc(row->m_parentDoc), m_readOnly(readOnly), m_seriesEdit(std::make_unique<CEditWithDots>()),
      m_parentEdit(std::make_unique<CEditWithDots>())
{}

// Defined here because the header only declares CEditWithDots, and unique_ptr needs the complete
// type to delete it.
CJrnSeriesTransPP::~CJrnSeriesTransPP() = default;

BOOL CJrnSeriesTransPP::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    // The page may turn read-only here although it was created editable. ShowTransactionSheet
    // reads this member after OK to decide whether to store anything.
    m_readOnly = m_readOnly || extIsReadOnly();
    m_seriesEdit->SubclassDlgItem(transsheet::IDC_SERIES, this);
    m_parentEdit->SubclassDlgItem(transsheet::IDC_PARENT, this);
    m_parentEdit->m_nFlags |= CEditWithDots::kDotsWhenReadOnly;
    CNode* item = m_entity ? CElementRegistry::GetEntityNode(m_entity) : nullptr;
    if (item)
        item->Load();
    SetDlgItemText(transsheet::IDC_ITEM_NAME, item && !item->IsMissing() ? item->m_name : QString());
    // A series belongs to an item, so without one the label and the field are both disabled. With
    // an item but read-only, the label stays enabled.
    const bool seriesOn = m_entity != 0 && !m_readOnly;
    for (UINT id : {transsheet::IDC_SERIES_LABEL, transsheet::IDC_SERIES})
        if (QWidget* w = GetDlgItemWidget(id))
            w->setEnabled(m_entity != 0);
    if (!seriesOn)
        m_seriesEdit->DisableDot();
    // Must follow the enabling above, which would otherwise switch the series field on again for a
    // read-only page.
    if (m_readOnly) {
        m_parentEdit->DisableDot();
        for (UINT id : {transsheet::IDC_SERIES, transsheet::IDC_PARENT})
            if (QWidget* w = GetDlgItemWidget(id))
                w->setEnabled(false);
    }
    showSeries();
    showParent();
    return TRUE;
}

QString CJrnSeriesTransPP::SeriesText() const
{
    return m_series ? GetSeriesField(0, m_series) : QString();
}

QString CJrnSeriesTransPP::ParentText() const
{
    return ParentDocumentText(m_parentDoc);
}

// Clearing the modified mark lets OnSeriesTake tell typed text from text put here.
void CJrnSeriesTransPP::showSeries()
{
    if (QLineEdit* e = m_seriesEdit->edit()) {
        e->setText(SeriesText());
        e->setModified(false);
        e->selectAll();
    }
}

void CJrnSeriesTransPP::showParent()
{
    if (QLineEdit* e = m_parentEdit->edit())
        e->setText(ParentText());
}

void CJrnSeriesTransPP::OnSeriesDots()
{
    if (!m_entity || m_readOnly)
        return;
    CSeriesSelectDialog dlg;
    dlg.m_nEntityID = m_entity;
    dlg.m_nSeriesID = m_series;
    if (dlg.DoModal() != IDOK)
        return;
    // Choosing the same series again marks the page modified, but nothing is written for it,
    // because ShowTransactionSheet compares before it stores.
    m_series = dlg.m_nSeriesID;
    showSeries();
    SetModified(TRUE);
}

// Turns typed text into a series of the row's item. Text that was not edited since showSeries is
// ignored, so the notification may come repeatedly without a new search.
void CJrnSeriesTransPP::OnSeriesTake()
{
    QLineEdit* e = m_seriesEdit->edit();
    if (!m_entity || m_readOnly || !e || !e->isModified())
        return;
    auto* series = new CSeriesCollection(m_entity);
    long id = m_series;
    const bool found = series->FindSeriesID(0, e->text().trimmed(), id, 0);
    series->ExternalRelease();
    if (found && id != m_series) {
        m_series = id;
        SetModified(TRUE);
    }
    // Also runs when nothing was found: the text of the series still held replaces the
    // unrecognised one, and the modified mark is cleared.
    showSeries();
}

void CJrnSeriesTransPP::OnParentDots()
{
    if (m_readOnly)
        return;
    const auto& select = CLinkMapDialog::SelectDocumentHook();
    // The document choice is supplied through a hook. While none is set, the exception is built
    // just to be shown in the usual way; it is not thrown, and the parent document stays as it
    // was.
    if (!select) {
        transsheet::showError(
            COleDispatchException(AUTO_E_UNAVAILABLE,
                                  CResources::LoadString(AUTO_E_UNAVAILABLE).arg(QStringLiteral("SelectDocument"))));
        return;
    }
    long id = m_parentDoc;
    if (select(id) && id != m_parentDoc) {
        m_parentDoc = id;
        showParent();
        SetModified(TRUE);
    }
}

void CJrnSeriesTransPP::OnParentClear()
{
    if (m_readOnly || !m_parentDoc)
        return;
    m_parentDoc = 0;
    showParent();
    SetModified(TRUE);
}

// Loads the document into a temporary operation, formats its fields and releases it before
// returning. A form that can be found gives the short name and number; otherwise the document's
// own name stands in for both.
QString ParentDocumentText(long docId)
{
    if (!docId)
        return QString();
    auto* doc = new COperation;
    doc->m_id = docId;
    doc->Load();
    const QString date = extFormatDateTime(doc->m_date);
    const QString sum = extFormatSum(doc->m_sum, false);
    // The values are passed to one arg() call, so a "%1" inside a name or number is not replaced
    // by a later argument.
    CFormItemInfo form;
    const QString text =
        FindFormItem(doc->m_formId, form)
            ? CResources::LoadString(transsheet::IDS_PARENT_DOC_NUMBERED).arg(form.shortName, doc->m_docNo, date, sum)
            : CResources::LoadString(transsheet::IDS_PARENT_DOC).arg(doc->m_name, date, sum);
    doc->ExternalRelease();
    return text;
}

// ---- the sheet ----------------------------------------------------------------------------------

bool ShowTransactionSheet(CTransaction* row, long pages)
{
    // A mask of 12 (series and tax) shows nothing, since 12 & 3 is 0, while 9 (analytics and tax)
    // passes.
    if (!row || !(pages & (kSheetMisc | kSheetParams)))
        return false;
    COperation* op = row->Operation();
    const bool asked = pages & kSheetReadOnly;
    // The operation's state must allow both sfEdit and sfMisc for the pages to be editable. A row
    // without an operation is read-only only when the caller asks for it.
    const bool readOnly =
        asked || (op && (!extIsStateFlagSet(op->m_stateId, sfEdit) || !extIsStateFlagSet(op->m_stateId, sfMisc)));

    struct Types final : DBC_MISC_QUERY {
        std::vector<SHORT_MISC_INFO> rows;
        void OnTypeRow(SHORT_MISC_INFO& row, bool) override { rows.push_back(row); }
    } types;
    if (!types.QueryTypes())
        return false;

    CHCPropertySheet sheet(CResources::LoadString(IDS_ROW_SHEET));
    // Without an Apply button, OK is the single point at which the series page's values are taken.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.m_psh.dwFlags &= ~PSH_HASHELP;
    // The sheet gets plain pointers and these own the pages. They have to live past DoModal,
    // because the series page is read after the dialog has closed.
    std::unique_ptr<CJrnAdvTransPP> misc;
    std::unique_ptr<CJrnTaxPP> tax;
    std::unique_ptr<CJrnSeriesTransPP> series;
    std::unique_ptr<CParamsPP> params;
    if (pages & kSheetMisc)
        sheet.AddPage((misc = std::make_unique<CJrnAdvTransPP>(row, readOnly, std::move(types.rows))).get());
    if (pages & kSheetTax)
        sheet.AddPage((tax = std::make_unique<CJrnTaxPP>(row, readOnly)).get());
    if (pages & kSheetSeries)
        sheet.AddPage((series = std::make_unique<CJrnSeriesTransPP>(row, readOnly)).get());
    if (pages & kSheetParams) {
        params = std::make_unique<CParamsPP>();
        params->m_strCaption = CResources::LoadString(transsheet::IDS_TRANSACTION_PAGE);
        params->m_list.m_key = FullElementType{ElementType(transsheet::kTransactionKind), row->m_id, 0};
        // This page follows the caller's flag and its own lock bit; the operation's state, which
        // counts for the other pages, is not consulted.
        params->m_list.m_bReadOnly = asked || (row->m_list && (row->m_list->m_uiLocks & transsheet::kListLockParams));
        sheet.AddPage(params.get());
    }
    if (sheet.DoModal() != IDOK)
        return false;
    if (series && !series->m_readOnly) {
        try {
            // Unchanged values are not set again, which spares the row's setters a call that would
            // change nothing.
            if (series->m_series != row->m_series)
                row->SetSeriesID(series->m_series);
            if (series->m_parentDoc != row->m_parentDoc)
                transsheet::putParentDoc(row, series->m_parentDoc);
        } catch (const COleDispatchException& e) {
            transsheet::showError(e);
        }
    }
    // Fired after each OK, whether or not the series page changed, because the grids may have
    // written to the row while the sheet was open.
    transsheet::fireRecalc(op);
    return true;
}
