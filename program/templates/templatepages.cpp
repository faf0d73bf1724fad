/*
 * Two property pages that edit one CTOperation in place: a general page for the operation's own
 * values and a page with a grid of its rows. The grid maps every row to two lines and keeps no
 * data of its own; it reads cells from the rows and writes them back through SetCellText or
 * OnCellClick. A value is either a chosen element, kept as an id, or a formula text, and setting
 * one clears the other. References between rows are checked on apply, where a failed check holds
 * the page back.
 */
#include "program/templates/templatepages.h"

#include "base/controls/editdots.h"
#include "base/ui/hcsheet.h"
#include "platform/core/context.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/currency.h"
#include "program/accounts/currencydialogs.h"
#include "program/items/elementpick.h"
#include "program/operations/bindingsupport.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/templates/formitem.h"
#include "program/templates/formselect.h"
#include "program/templates/templaterefs.h"
#include "program/templates/templaterowsheet.h"
#include "program/templates/templaterows.h"
#include "data/session/datasource.h"
#include "program/shell/ids.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace {

enum : UINT {
    IDS_OTHER_PLAN = 28027,
    IDS_MIXED_BALANCE = 28103,
    IDS_BAD_ENT_FORMULA = 28060,
    IDS_BAD_QTY_FORMULA = 28061,
    IDS_BAD_CUR_FORMULA = 28062,
    IDS_CURRENCY_NOT_FOUND = 28517,
    IDS_ROW_COUNT = 23216,
    IDI_TEMPLATE_SHEET = 756,
    IMG_FOLDER = 32,
};

// A label of a transaction's line as the grid shows it: the label and a blank.
QString labelText(UINT id)
{
    return CResources::LoadString(id) + QLatin1Char(' ');
}

// Type 3 counts as off-balance. No account, an unknown one or a missing one gives false, the same
// as a balance account.
bool offBalance(long account)
{
    CNode* node = account ? CElementRegistry::GetAccountNode(account) : nullptr;
    return node && !node->IsMissing() && node->m_type == 3;
}

constexpr COLORREF kCurrencyRow = RGB(210, 255, 210);
constexpr COLORREF kFormRow = RGB(255, 255, 240);
constexpr COLORREF kPlainRow = RGB(210, 255, 255);
constexpr COLORREF kGroupText = RGB(255, 0, 0);
constexpr COLORREF kFormulaText = RGB(0, 0, 255);

// The widths of the grid's columns in this context's run, changed by the stored layout.
struct TemplateColumnWidths {
    // Starting widths in pixels, in column order: row number, accounts, sum and currency,
    // counterparties, item and quantity.
    std::array<int, 5> widths{20, 70, 95, 120, 120};
};

std::array<int, 5>& columnWidths()
{
    return zemState<TemplateColumnWidths>().widths;
}

// Looks at the first character only, so typed text is trimmed before it comes here.
bool isFormula(const QString& text)
{
    return text.startsWith(QLatin1Char('='));
}

// The element selector of the kind; false when it was cancelled or no selector is linked.
bool selectElement(long kind, DWORD flags, long& id)
{
    // `id` goes in as the element selected at the start and comes out changed only when the choice
    // was confirmed.
    const auto& select = extAreaHook(&CDocumentFactories::selectElement);
    if (!select)
        return false;
    SELECTOR_PARAMS request;
    request.Flags = flags;
    request.SelectedID = id;
    if (!select(request, kind))
        return false;
    id = request.SelectedID;
    return true;
}

// Null when the page sits in a sheet of another class, so callers test the result before they use
// the snapping functions.
CHCPropertySheetSnap* sheetOf(CPropertyPage* page)
{
    return dynamic_cast<CHCPropertySheetSnap*>(page->m_pSheet);
}

} // namespace

// Called by both pages with one stored name, so that they share the remembered size of the sheet.
void InitTemplateSheetPage(CPropertyPage* page)
{
    if (CHCPropertySheetSnap* sheet = sheetOf(page)) {
        sheet->EnableSnap2(QStringLiteral("TemplateEditSize"));
        if (sheet->m_hWnd)
            sheet->m_hWnd->setWindowIcon(CResources::LoadIcon(IDI_TEMPLATE_SHEET));
    }
}

// ---- general page -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTemplatePPGen, CHCPropertyPage)
ON_CONTROL(EN_DOTS_BUTTON, IDC_TML_FORM, OnFormDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_TML_FORM, OnFormTake)
ON_CONTROL(EN_DOTS_BUTTON, IDC_TML_FOLDER, OnFolderDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_TML_FOLDER, OnFolderTake)
ON_EN_CHANGE(IDC_TML_NAME, OnChanged)
ON_EN_CHANGE(IDC_TML_TAG, OnChanged)
ON_EN_CHANGE(IDC_TML_MEMO, OnChanged)
ON_EN_CHANGE(IDC_TML_SUM, OnChanged)
END_MESSAGE_MAP()

CTemplatePPGen::CTemplatePPGen(CTOperation* op) : CHCPropertyPage(IDD_TEMPLATE_GENERAL), m_op(op) {}

// The form and the folder are absent here: they are kept as ids and go straight into the operation
// when chosen.
void CTemplatePPGen::DoDataExchange(CDataExchange* pDX)
{
    CHCPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TML_NAME, m_strName);
    DDX_Text(pDX, IDC_TML_TAG, m_strTag);
    DDX_Text(pDX, IDC_TML_MEMO, m_strMemo);
    DDX_Text(pDX, IDC_TML_SUM, m_strSum);
    DDX_Check(pDX, IDC_TML_AUTONUM, m_bAutonum);
}

// The members are filled before the base call, which moves them into the controls. The controls
// are registered for snapping before the size is restored, so that they follow that resize.
BOOL CTemplatePPGen::OnInitDialog()
{
    m_strName = m_op->OpName;
    m_strTag = m_op->OpTag;
    m_strMemo = QString(m_op->OpMemo).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_bAutonum = m_op->OpAutonum;
    m_strSum = m_op->OpSumFormula;
    m_form.SubclassDlgItem(IDC_TML_FORM, this);
    m_folder.SubclassDlgItem(IDC_TML_FOLDER, this);
    CHCPropertyPage::OnInitDialog();
    InitTemplateSheetPage(this);
    for (UINT id : {IDC_TML_NAME, IDC_TML_TAG, IDC_TML_FORM, IDC_TML_FOLDER, IDC_TML_SUM})
        AddSnap(id, 5);
    AddSnap(IDC_TML_MEMO, 15);
    if (CHCPropertySheetSnap* sheet = sheetOf(this))
        sheet->RestoreSize();
    ShowForm();
    ShowFolder();
    // Comes after ShowForm, which can enable the autonumber box and would otherwise undo the lock.
    if (!m_rights.IsEnabled(acl0004, false))
        DisableControls();
    return TRUE;
}

void CTemplatePPGen::ShowForm()
{
    CWnd* autonum = GetDlgItem(IDC_TML_AUTONUM);
    // Automatic numbering needs a form. Without one the box and the member are cleared together,
    // so that a later UpdateData can't bring the old tick back, and the box is disabled.
    if (m_op->OpFormID == 0) {
        ShowFormField(m_form, 0);
        if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_TML_AUTONUM)))
            box->setChecked(false);
        m_bAutonum = FALSE;
        if (autonum)
            autonum->EnableWindow(FALSE);
        return;
    }
    // The box is enabled only if the form could be shown; the tick itself is not changed.
    if (ShowFormField(m_form, m_op->OpFormID) && autonum)
        autonum->EnableWindow(TRUE);
}

void CTemplatePPGen::ShowFolder()
{
    if (m_op->OpFolderID == 0) {
        m_folder.SetWindowText(QString());
        m_folder.SetImage(-1);
        return;
    }
    // A folder that can't be found shows its icon with an empty name, and the operation keeps the
    // id.
    CNode* folder = CElementRegistry::GetFolderNode(m_op->OpFolderID);
    m_folder.SetImage(IMG_FOLDER);
    m_folder.SetWindowText(folder ? folder->m_name : QString());
    if (QLineEdit* e = m_folder.edit())
        e->selectAll();
}

void CTemplatePPGen::OnFormDots()
{
    long id = m_op->OpFormID;
    // The right is tested first, so without it the selector doesn't open.
    if (!m_rights.IsEnabled(acl0004, false) || !SelectFormItem(QString(), id, false))
        return;
    m_op->OpFormID = id;
    SetModified();
    ShowForm();
}

void CTemplatePPGen::OnFormTake()
{
    QLineEdit* e = m_form.edit();
    // Only text the user has typed is looked up, not the name this page put there itself.
    if (!e || !e->isModified())
        return;
    long id = 0;
    // On success the field is rewritten with the form's own name and marked unmodified, so it
    // isn't looked up again. On failure the operation keeps its former form and the text stays
    // selected, still marked as modified for the next attempt.
    if (FindFormOrDialogByName(e->text().trimmed(), id)) {
        m_op->OpFormID = id;
        SetModified();
        ShowForm();
        e->setModified(false);
    } else {
        e->selectAll();
        e->setFocus();
    }
}

void CTemplatePPGen::OnFolderDots()
{
    long id = m_op->OpFolderID;
    // A cancelled choice leaves the folder and the page's modified state as they were.
    if (!selectElement(etFolder, 2, id))
        return;
    m_op->OpFolderID = id;
    ShowFolder();
    SetModified();
}

// A typed fragment of a folder's name chooses the folder; an emptied field takes the operation out
// of its folder. A text that names no folder stays selected for the user to mend.
void CTemplatePPGen::OnFolderTake()
{
    QLineEdit* e = m_folder.edit();
    if (!e || !e->isModified())
        return;
    long id = 0;
    if (!PickTreeElementLike(etFolder, e->text().trimmed(), id)) {
        e->selectAll();
        e->setFocus();
        return;
    }
    m_op->OpFolderID = id;
    SetModified();
    ShowFolder();
    e->setModified(false);
}

BOOL CTemplatePPGen::OnApply()
{
    if (!UpdateData(TRUE))
        return FALSE;
    // The formula must be in the operation before the check, because CheckSumRefs reads it from
    // there. When the check fails, FALSE keeps the sheet open with the text as typed.
    m_op->OpSumFormula = m_strSum;
    if (!CheckSumRefs(*m_op))
        return FALSE;
    return CHCPropertyPage::OnApply();
}

// ---- transactions grid --------------------------------------------------------------------------

CTemplateTransGrid::CTemplateTransGrid(CTOperation* op) : m_op(op)
{
    // Every row takes two grid lines, so three rows make a grid of six. All cell methods get the
    // row back with y / 2 and the line within it with y % 2: y = 5 is the second line of row 2.
    m_nRowsPerRecord = 2;
    m_sizeGrid = {5, int(2 * op->RowCount())};
}

// To be called whenever the number of rows has changed, since the grid keeps its own size.
void CTemplateTransGrid::Resize()
{
    SetNewSize({5, int(2 * m_op->RowCount())});
}

// The first line holds debit, sum, receiving counterparty and item; the second holds credit,
// currency, sending counterparty and quantity. Only sum and quantity are plain editors, which is
// why columns 2 and 4 are mirror images.
GridCellType CTemplateTransGrid::GetCellType(QPoint pt) const
{
    const bool first = pt.y() % 2 == 0;
    switch (pt.x()) {
    case 0: return first ? gctButton : gctLabel; // the row's analytics and taxes
    case 2: return first ? gctEditor : gctSelector;
    case 4: return first ? gctSelector : gctEditor;
    default: return gctSelector;
    }
}

QString CTemplateTransGrid::elementText(long kind, long id, bool forEditor)
{
    CNode* node = CElementRegistry::GetNode(id, kind);
    if (!node || node->IsMissing())
        return QStringLiteral("???");
    if (kind == etAccount && forEditor)
        return NodeCode(node);
    return forEditor ? node->m_name : node->GetLabel();
}

QString CTemplateTransGrid::GetCellText(QPoint pt)
{
    const long i = pt.y() / 2;
    // The grid may ask for a line beyond the last row before it is resized; that gives an empty
    // text.
    if (i >= m_op->RowCount())
        return {};
    const CTTransaction& r = m_op->Rows[size_t(i)];
    const bool first = pt.y() % 2 == 0;
    switch (pt.x()) {
    case 0: return first ? QString::number(i + 1) : QString();
    case 1: {
        const long id = first ? r.AccDb : r.AccCr;
        // An id goes before the copy text, which shows only where no element is chosen.
        return id ? elementText(etAccount, id, false) : (first ? r.AccDbCopy : r.AccCrCopy);
    }
    case 2:
        if (first)
            return r.SumFormula;
        if (r.Cur) {
            // Shown by its letters, as the other grids show a currency; typed back either way.
            CCurrencyImpl* cur = CCurrencyHash::GetCurrency(r.Cur);
            return cur ? cur->m_shortName : QStringLiteral("???");
        }
        return r.CurCopy;
    case 3: {
        const long id = first ? r.AgTo : r.AgFrom;
        return id ? elementText(etAgent, id, false) : (first ? r.AgToCopy : r.AgFromCopy);
    }
    case 4:
        if (!first)
            return r.QtyFormula;
        return r.Ent ? elementText(etEntity, r.Ent, false) : r.EntCopy;
    }
    return {};
}

// Differs from GetCellText only for accounts, counterparties and items, where the text has to be
// one that typing can find again. All other cells fall through to the displayed text.
QString CTemplateTransGrid::GetCellTextForEditor(QPoint pt)
{
    const long i = pt.y() / 2;
    if (i >= m_op->RowCount())
        return {};
    const CTTransaction& r = m_op->Rows[size_t(i)];
    const bool first = pt.y() % 2 == 0;
    switch (pt.x()) {
    case 1: {
        const long id = first ? r.AccDb : r.AccCr;
        return id ? elementText(etAccount, id, true) : (first ? r.AccDbCopy : r.AccCrCopy);
    }
    case 3: {
        const long id = first ? r.AgTo : r.AgFrom;
        return id ? elementText(etAgent, id, true) : (first ? r.AgToCopy : r.AgFromCopy);
    }
    case 4:
        if (first)
            return r.Ent ? elementText(etEntity, r.Ent, true) : r.EntCopy;
        break;
    }
    return GetCellText(pt);
}

QString CTemplateTransGrid::GetCellFixedText(QPoint pt)
{
    const bool first = pt.y() % 2 == 0;
    switch (pt.x()) {
    case 1: return labelText(first ? IDS_LABEL_DEBIT : IDS_LABEL_CREDIT);
    case 3: return labelText(first ? IDS_LABEL_TO : IDS_LABEL_FROM);
    case 4: return labelText(first ? IDS_LABEL_ITEM : IDS_LABEL_QUANTITY);
    }
    return {};
}

// Must cover the same cells as GetCellFixedText. The widths are measured in PostCreate: 0 is the
// counterparty prefix, 1 the account, 2 the item, 3 the quantity.
int CTemplateTransGrid::GetCellFixedSize(QPoint pt)
{
    const bool first = pt.y() % 2 == 0;
    switch (pt.x()) {
    case 1: return m_prefix[1];
    case 3: return m_prefix[0];
    case 4: return first ? m_prefix[2] : m_prefix[3];
    }
    return 0;
}

QString CTemplateTransGrid::GetTopHeaderText(int column)
{
    static const UINT headers[5] = {23202, 23163, 23203, 23164, 23215};
    return column >= 0 && column < 5 ? AfxLoadString(headers[column]).trimmed() : QString();
}

// Sets the debit or credit account of a row when the other side's is of the same chart.
bool CTemplateTransGrid::setAccount(long row, bool credit, long id)
{
    CTTransaction& r = m_op->Rows[size_t(row)];
    const long other = credit ? r.AccDb : r.AccCr;
    // Charts are compared only when the other side has an account and both nodes are known. A
    // mismatch is refused before anything is written, so the row stays as it was.
    if (other) {
        CNode* a = CElementRegistry::GetAccountNode(id);
        CNode* b = CElementRegistry::GetAccountNode(other);
        if (a && b && NodePlanId(a) != NodePlanId(b)) {
            AfxMessageBox(IDS_OTHER_PLAN, MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    (credit ? r.AccCr : r.AccDb) = id;
    (credit ? r.AccCrCopy : r.AccDbCopy).clear();
    // A balance account against an off-balance one is allowed, but rarely meant.
    if (other && offBalance(id) != offBalance(other))
        AfxMessageBox(IDS_MIXED_BALANCE, MB_OK | MB_ICONWARNING);
    return true;
}

// Empty text or a formula clears the id and is kept as the copy; other text is looked up. A
// refused entry returns early and leaves the old value. Thus an id and a formula don't both stay
// behind for one cell.
void CTemplateTransGrid::SetCellText(QPoint pt, const QString& typed)
{
    const long i = pt.y() / 2;
    if (i >= m_op->RowCount() || !CanChange())
        return;
    CTTransaction& r = m_op->Rows[size_t(i)];
    const bool first = pt.y() % 2 == 0;
    const QString text = typed.trimmed();
    switch (pt.x()) {
    case 1: {
        long& id = first ? r.AccDb : r.AccCr;
        QString& copy = first ? r.AccDbCopy : r.AccCrCopy;
        if (text.isEmpty() || isFormula(text)) {
            id = 0;
            copy = text;
            break;
        }
        // Codes are searched in the default chart of accounts.
        const long found = AccountIdByCode(text, extGetIDataSource()->SysParams.DefaultPlan);
        if (!found) {
            AfxMessageBox(IDS_ACCOUNT_NOT_FOUND, MB_OK | MB_ICONWARNING);
            return;
        }
        if (found != id)
            setAccount(i, !first, found);
        break;
    }
    case 2:
        if (first) {
            r.SumFormula = typed;
        } else if (text.isEmpty()) {
            r.Cur = 0;
            r.CurCopy.clear();
        } else if (isFormula(text)) {
            // SetRowCurCopy may refuse the text, so the chosen currency is cleared only after it
            // has accepted it.
            if (!SetRowCurCopy(*m_op, i, text)) {
                AfxMessageBox(IDS_BAD_CUR_FORMULA, MB_OK | MB_ICONWARNING);
                return;
            }
            r.Cur = 0;
        } else {
            // Two kinds of code are tried in turn, so a currency can be typed in either form.
            long found = CCurrencyHash::FindByCode(text, 2);
            if (!found)
                found = CCurrencyHash::FindByCode(text);
            if (!found) {
                AfxMessageBox(IDS_CURRENCY_NOT_FOUND, MB_OK | MB_ICONWARNING);
                return;
            }
            // The base currency is no currency of its own.
            r.Cur = found == 1 ? 0 : found;
            r.CurCopy.clear();
        }
        break;
    case 3: {
        const TAgentSide side = first ? asTo : asFrom;
        long& id = first ? r.AgTo : r.AgFrom;
        QString& copy = first ? r.AgToCopy : r.AgFromCopy;
        bool& mc = first ? r.AgToMC : r.AgFromMC;
        // The MC flag goes too, since it stands for a counterparty just as an id does.
        if (text.isEmpty() || isFormula(text)) {
            id = 0;
            copy = text;
            mc = false;
        } else if (long found = 0; FindAgentLike(QString(), found, text, 0, 0, 0) && found) {
            SetRowAgent(*m_op, i, side, found);
            ClearRowAgentCopy(*m_op, i, side);
        }
        break;
    }
    case 4:
        if (!first) {
            // Takes every text, an empty one included, and leaves the judgement to
            // SetRowQtyFormula.
            if (!SetRowQtyFormula(*m_op, i, text)) {
                AfxMessageBox(IDS_BAD_QTY_FORMULA, MB_OK | MB_ICONWARNING);
                return;
            }
        } else if (text.isEmpty()) {
            r.Ent = 0;
            r.EntCopy.clear();
        } else if (isFormula(text)) {
            if (!SetRowEntCopy(*m_op, i, text)) {
                AfxMessageBox(IDS_BAD_ENT_FORMULA, MB_OK | MB_ICONWARNING);
                return;
            }
        } else if (long found = 0; FindEntityLike(QString(), 0, text, found, 0, 0) && found) {
            ClearRowEntityCopy(*m_op, i);
            SetRowEntity(*m_op, i, found);
        }
        break;
    }
    InvalidateRow(pt.y());
    if (Viewport())
        Viewport()->update();
}

COLORREF CTemplateTransGrid::GetCellBkColor(QPoint pt)
{
    // A chosen currency decides the colour first. Without one, all rows share a tint that depends
    // on whether the operation has a form.
    const long i = pt.y() / 2;
    if (i < m_op->RowCount() && m_op->Rows[size_t(i)].Cur)
        return kCurrencyRow;
    return m_op->OpFormID ? kFormRow : kPlainRow;
}

COLORREF CTemplateTransGrid::GetCellForeColor(QPoint pt)
{
    const long i = pt.y() / 2;
    if (i < m_op->RowCount() && pt.x() > 0) {
        const CTTransaction& r = m_op->Rows[size_t(i)];
        const bool first = pt.y() % 2 == 0;
        // Stays 0 for accounts, currency, sum and quantity, so those cells can only turn to the
        // formula colour. An item or counterparty of node type 0 gets the group colour; "=E1" in
        // an empty item cell gets the formula colour.
        long id = 0;
        if (pt.x() == 3)
            id = first ? r.AgTo : r.AgFrom;
        else if (pt.x() == 4 && first)
            id = r.Ent;
        if (id) {
            CNode* node = CElementRegistry::GetNode(id, pt.x() == 3 ? etAgent : etEntity);
            if (node && node->m_type == 0)
                return kGroupText;
        } else if (isFormula(GetCellText(pt))) {
            return kFormulaText;
        }
    }
    return CGridControl::GetCellForeColor(pt);
}

// Opens the selector that fits the cell, with the present element selected. Confirming the same
// element changes nothing, so a formula is cleared only by a real choice. Clicks on the sum and
// the quantity do nothing here, as these are typed.
void CTemplateTransGrid::OnCellClick(QPoint pt)
{
    const long i = pt.y() / 2;
    if (i >= m_op->RowCount() || !CanChange())
        return;
    CTTransaction& r = m_op->Rows[size_t(i)];
    const bool first = pt.y() % 2 == 0;
    long id = 0;
    switch (pt.x()) {
    case 0:
        if (first)
            OpenTemplateRowSheet(m_rights, r);
        break;
    case 1: {
        id = first ? r.AccDb : r.AccCr;
        // setAccount can still refuse the choice, so the row is not written here.
        const long before = id;
        if (selectElement(etAccount, 2, id) && id != before)
            setAccount(i, !first, id);
        break;
    }
    case 2:
        if (!first) {
            id = r.Cur;
            if (CSmallCurrencyDialog::SelectCurrency(id, false) && id != r.Cur) {
                r.Cur = id;
                r.CurCopy.clear();
            }
        }
        break;
    case 3:
        id = first ? r.AgTo : r.AgFrom;
        if (selectElement(etAgent, 2, id) && id != (first ? r.AgTo : r.AgFrom)) {
            (first ? r.AgTo : r.AgFrom) = id;
            ClearRowAgentCopy(*m_op, i, first ? asTo : asFrom);
        }
        break;
    case 4:
        if (first) {
            id = r.Ent;
            if (selectElement(etEntity, 2, id) && id != r.Ent) {
                r.Ent = id;
                r.EntCopy.clear();
            }
        }
        break;
    }
    if (Viewport())
        Viewport()->update();
}

void CTemplateTransGrid::PostCreate()
{
    CGridControl::PostCreate();
    const QFontMetrics metrics(GetFixedFont());
    const auto width = [&](UINT id) { return metrics.horizontalAdvance(labelText(id)); };
    // One width serves both lines of the counterparty and account columns: the wider prefix's,
    // which is not the first line's in every language ("To:" and "From:").
    m_prefix[0] = std::max(width(IDS_LABEL_TO), width(IDS_LABEL_FROM));
    m_prefix[1] = std::max(width(IDS_LABEL_DEBIT), width(IDS_LABEL_CREDIT));
    m_prefix[2] = width(IDS_LABEL_ITEM);
    m_prefix[3] = width(IDS_LABEL_QUANTITY);
    const QStringList stored = GetUserProfile()
                                   .GetProfileString(QStringLiteral("Settings"), QStringLiteral("TemplateColumns"))
                                   .split(QLatin1Char(','));
    std::array<int, 5>& widths = columnWidths();
    // The list ends with a comma, as in "20,70,95,120,120,", and reading stops at the first empty
    // piece. A zero or unreadable number keeps the width the column had.
    for (int c = 0; c < 5 && c < stored.size() && !stored[c].isEmpty(); ++c)
        if (const int w = stored[c].toInt())
            widths[c] = w;
    for (int c = 0; c < 5; ++c)
        SetColumnWidth(c, widths[c]);
    // Set only once the widths are in place, so that a grid that was never laid out can't
    // overwrite the stored ones.
    m_bLayoutShown = true;
}

void CTemplateTransGrid::PreDestroy()
{
    // Before the base call, while the columns can still be asked for their widths.
    storeLayout();
    CGridControl::PreDestroy();
}

// A grid whose window goes with its sheet's gets no destroy message of its own: the widths are
// written back when the grid goes, unless its window's end has written them already.
CTemplateTransGrid::~CTemplateTransGrid()
{
    storeLayout();
}

void CTemplateTransGrid::storeLayout()
{
    // Whichever comes first, PreDestroy or the destructor, clears the flag, so the widths are
    // written once for each time the grid was shown. They also go into the shared array, from
    // which the next grid starts.
    if (!m_bLayoutShown)
        return;
    m_bLayoutShown = false;
    QString text;
    std::array<int, 5>& widths = columnWidths();
    for (int c = 0; c < 5; ++c) {
        widths[c] = GetColumnWidth(c);
        text += QStringLiteral("%1,").arg(widths[c]);
    }
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TemplateColumns"), text);
}

// ---- transactions page --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTemplatePPTrans, CHCPropertyPage)
ON_COMMAND(ID_TML_ROW_UP, OnRowUp)
ON_COMMAND(ID_TML_ROW_DOWN, OnRowDown)
ON_COMMAND(ID_TML_ROW_INSERT, OnRowInsert)
ON_COMMAND(ID_TML_ROW_DELETE, OnRowDelete)
ON_COMMAND(ID_TML_FOCUS_GRID, OnFocusGrid)
ON_UPDATE_COMMAND_UI(ID_TML_ROW_UP, OnUpdateRowUp)
ON_UPDATE_COMMAND_UI(ID_TML_ROW_DOWN, OnUpdateRowDown)
ON_UPDATE_COMMAND_UI(ID_TML_ROW_INSERT, OnUpdateRowInsert)
ON_UPDATE_COMMAND_UI(ID_TML_ROW_DELETE, OnUpdateRowDelete)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

CTemplatePPTrans::CTemplatePPTrans(CTOperation* op) : CHCPropertyPage(IDD_TEMPLATE_TRANS), m_grid(op), m_op(op) {}

BOOL CTemplatePPTrans::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    InitTemplateSheetPage(this);
    // The dialog holds a placeholder that only marks the position; the grid takes its rectangle
    // and the placeholder is hidden.
    QWidget* place = GetDlgItemWidget(IDC_TML_GRID_PLACE);
    m_grid.Create(dialogWidget(), IDC_TML_GRID, place ? place->geometry() : QRect());
    if (place)
        place->hide();
    UpdateCountCaption();
    AddSnap(IDC_TML_GRID, 15);
    AddSnap(IDC_TML_BAR, 5);
    if (!m_grid.CanChange()) {
        DisableControls();
        m_grid.EnableWindow(FALSE);
    }
    // Posted instead of done at once: returning TRUE lets the dialog set the focus to its first
    // control, and the grid must get it after that.
    PostMessage(WM_COMMAND, ID_TML_FOCUS_GRID, 0);
    if (CHCPropertySheetSnap* sheet = sheetOf(this))
        sheet->RestoreSize();
    return TRUE;
}

BOOL CTemplatePPTrans::OnSetActive()
{
    // The page may be activated before it has a window, and there is then nothing to post to.
    if (m_hWnd)
        PostMessage(WM_COMMAND, ID_TML_FOCUS_GRID, 0);
    return CHCPropertyPage::OnSetActive();
}

BOOL CTemplatePPTrans::OnApply()
{
    // The grid has already written its edits into the rows, so only the references between them
    // remain to be checked.
    if (!CheckRowRefs(*m_op))
        return FALSE;
    return CHCPropertyPage::OnApply();
}

void CTemplatePPTrans::OnFocusGrid()
{
    // The command arrives by post, so the grid's state is tested again here.
    if (!m_grid.CanChange() || !m_grid.m_hWnd)
        return;
    m_grid.ClearRowSelection(false);
    m_grid.m_hWnd->setFocus();
    if (m_grid.Viewport())
        m_grid.Viewport()->update();
}

// Counts template rows, not grid lines, and can therefore be compared with RowCount. A negative
// value means that nothing is selected.
int CTemplatePPTrans::SelectedFirst() const
{
    return m_grid.m_rcRowSelection.top;
}
int CTemplatePPTrans::SelectedLast() const
{
    return m_grid.m_rcRowSelection.bottom;
}

void CTemplatePPTrans::OnRowUp()
{
    const int i = SelectedFirst();
    // Moves exactly one row. The first row, a range or no selection leaves everything as it is,
    // and afterwards the selection follows the moved row.
    if (i <= 0 || SelectedLast() != i)
        return;
    SwapTemplateRows(*m_op, i - 1, i);
    m_grid.SetRowSelection(i - 1);
}

void CTemplatePPTrans::OnRowDown()
{
    const int i = SelectedFirst();
    // The mirror of OnRowUp, with the last row as the limit.
    if (i < 0 || SelectedLast() != i || i >= m_op->RowCount() - 1)
        return;
    SwapTemplateRows(*m_op, i + 1, i);
    m_grid.SetRowSelection(i + 1);
}

void CTemplatePPTrans::OnRowInsert()
{
    if (!m_grid.CanChange() || m_op->RowCount() >= kMaxTemplateRows)
        return;
    const int first = SelectedFirst();
    InsertTemplateRow(*m_op, first);
    // The grid must know the new row before it can be selected. With no selection before, the last
    // row is selected.
    m_grid.Resize();
    m_grid.SetRowSelection(first >= 0 ? first : int(m_op->RowCount() - 1));
    UpdateCountCaption();
}

void CTemplatePPTrans::OnRowDelete()
{
    const int f = SelectedFirst(), l = SelectedLast();
    if (!m_grid.CanChange() || f < 0)
        return;
    // Always removes at f, since the rows below move up after each removal. One row is kept in any
    // case: with all of three rows selected, two are removed.
    for (int k = 0; k <= l - f && f < m_op->RowCount() && m_op->RowCount() > 1; ++k)
        RemoveTemplateRow(*m_op, f);
    m_grid.Resize();
    // Selects the row that moved into the gap, or the last one if the end was removed: deleting
    // rows 1 and 2 of three leaves one row, and min(1, 0) selects row 0.
    m_grid.SetRowSelection(std::min<int>(f, int(m_op->RowCount() - 1)));
    UpdateCountCaption();
}

void CTemplatePPTrans::UpdateCountCaption()
{
    // The caption has a place for the count, so this must follow every change in the number of
    // rows.
    SetDlgItemText(IDC_TML_BAR, CResources::LoadString(IDS_TEMPLATE_TRANSACTIONS).arg(m_op->RowCount()));
}

// The sheet sends this while it is idle. Each button is passed through the page's update handlers,
// and ids without a control are skipped.
LRESULT CTemplatePPTrans::OnKickIdle(WPARAM, LPARAM)
{
    for (UINT id : {UINT(ID_TML_ROW_UP), UINT(ID_TML_ROW_DOWN), UINT(ID_TML_ROW_INSERT), UINT(ID_TML_ROW_DELETE)}) {
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_pOther = GetDlgItemWidget(int(id));
        if (ui.m_pOther)
            ui.DoUpdate(this, FALSE);
    }
    return 0;
}

void CTemplatePPTrans::OnUpdateRowUp(CCmdUI* pCmdUI)
{
    // The same condition as in OnRowUp, so the button is enabled just when the command would act.
    pCmdUI->Enable(SelectedFirst() > 0 && SelectedFirst() == SelectedLast());
}

void CTemplatePPTrans::OnUpdateRowDown(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(SelectedFirst() >= 0 && SelectedFirst() == SelectedLast() && SelectedFirst() < m_op->RowCount() - 1);
}

void CTemplatePPTrans::OnUpdateRowInsert(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_grid.CanChange());
}

void CTemplatePPTrans::OnUpdateRowDelete(CCmdUI* pCmdUI)
{
    // The last remaining row can't be deleted, in line with the loop in OnRowDelete.
    pCmdUI->Enable(m_grid.CanChange() && SelectedFirst() >= 0 && m_op->RowCount() > 1);
}
