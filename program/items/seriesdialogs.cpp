/*
 * Lets the user view, pick, add, edit and delete the series of one entity. CSeriesList does the
 * list work for both the selection dialog and the entity's page, and opens EditSeriesProperties
 * for a single record. There the record's values are copied into the page, checked when the page
 * is left, and written to the book when the sheet applies them; the caller's record changes only
 * after a successful write. After each change the list row is updated and the entity's cached data
 * is dropped, so that scripts read the new state.
 */
#include "program/items/seriesdialogs.h"

#include "base/controls/datecombo.h"
#include "base/controls/editdots.h"
#include "base/foundation/commandids.h"
#include "base/foundation/datetext.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "base/ui/hcsheet.h"
#include "data/reference/series.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/items/changerights.h"
#include "program/items/elementpick.h"
#include "program/items/entitypickers.h"
#include "program/items/itemsupport.h"
#include "program/items/paramlist.h"
#include "program/items/series.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <functional>

namespace {

enum : UINT {
    IDS_SERIES_CAPTION = 22036,
    IDS_SERIES_COLUMNS = 23114,
    IDS_DELETE_SERIES = 28082,
};
constexpr int kSeriesImage = 37;

// Two prices differ when their values do, or when one is given and the other is not.
bool samePrice(const COleCurrency& a, const COleCurrency& b)
{
    // A zero amount counts as not given. Currency values are scaled by 10000: 1.50 is 15000 and
    // differs from a null price, while 0.00 and null are the same.
    const bool aGiven = a.GetStatus() == COleCurrency::valid && a.m_cur.int64 != 0;
    const bool bGiven = b.GetStatus() == COleCurrency::valid && b.m_cur.int64 != 0;
    return aGiven == bGiven && (!aGiven || a.m_cur.int64 == b.m_cur.int64);
}

bool sameDate(const COleDateTime& a, const COleDateTime& b)
{
    // A date not given compares as 0.0, the value dateValue stores for it. A null date on the page
    // and a stored 0 are thus equal and do not cause a write.
    const auto value = [](const COleDateTime& d) { return d.GetStatus() == COleDateTime::valid ? d.m_dt : 0.0; };
    return value(a) == value(b);
}

COleVariant dateValue(const COleDateTime& date)
{
    // A date not given is stored as the date value 0.
    return COleVariant(COleDateTime(date.GetStatus() == COleDateTime::valid ? date.m_dt : 0.0));
}

QString dateText(const VARIANT& value)
{
    return extFormatDateTime(ItemsDateOf(value));
}

} // namespace

// ---- the page of one series ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSerialPP1, CHCPropertyPage)
ON_CONTROL(EN_DOTS_BUTTON, IDC_SERIES_PAGE_SUPPLIER, OnSupplierDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_SERIES_PAGE_SUPPLIER, OnSupplierTake)
END_MESSAGE_MAP()

CSerialPP1::CSerialPP1()
    : CHCPropertyPage(IDD_SERIES_PAGE), m_in(std::make_unique<CDateCombo>()), m_out(std::make_unique<CDateCombo>()),
      m_supplier(std::make_unique<CEditWithDots>())
{}
// Defined here, where CDateCombo and CEditWithDots are complete types, which unique_ptr needs in
// order to delete them.
CSerialPP1::~CSerialPP1() = default;

void CSerialPP1::DoDataExchange(CDataExchange* pDX)
{
    // Each length check directly follows the exchange of its own control, because a failed check
    // puts the focus on the control exchanged last. Prices, dates and the supplier are not
    // exchanged here; OnInitDialog shows them and OnKillActive reads them back.
    DDX_Text(pDX, IDC_SERIES_PAGE_CODE, m_strCode);
    DDV_MaxChars(pDX, m_strCode, 50);
    DDX_Text(pDX, IDC_SERIES_PAGE_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 255);
    DDX_Text(pDX, IDC_SERIES_PAGE_TAG, m_strTag);
    DDV_MaxChars(pDX, m_strTag, 50);
    DDX_Text(pDX, IDC_SERIES_PAGE_NUMBER, m_strNumber);
    DDV_MaxChars(pDX, m_strNumber, 50);
    DDX_Text(pDX, IDC_SERIES_PAGE_MEMO, m_strMemo);
    DDV_MaxChars(pDX, m_strMemo, 255);
}

BOOL CSerialPP1::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, m_strEntity);
    SetDlgItemText(IDC_SERIES_PAGE_PRICE_IN, ItemsMoneyText(m_priceIn));
    SetDlgItemText(IDC_SERIES_PAGE_PRICE_OUT, ItemsMoneyText(m_priceOut));
    // The controls must be attached to their windows before dates or text can be put into them.
    m_in->SubclassDlgItem(IDC_SERIES_PAGE_DATE_IN, this);
    m_out->SubclassDlgItem(IDC_SERIES_PAGE_DATE_OUT, this);
    m_in->SetDate(m_dateIn);
    m_out->SetDate(m_dateOut);
    m_supplier->SubclassDlgItem(IDC_SERIES_PAGE_SUPPLIER, this);
    showSupplier();
    return TRUE;
}

void CSerialPP1::showSupplier()
{
    // With no supplier, or one whose node is missing, the field is empty, but m_nSupplierID keeps
    // its value.
    CNode* supplier = m_nSupplierID ? CElementRegistry::GetAgentNode(m_nSupplierID) : nullptr;
    QLineEdit* edit = m_supplier->edit();
    // QLineEdit::setText also clears the modified flag, so a name shown by the program is not
    // taken for one the user typed.
    edit->setText(supplier && !supplier->IsMissing() ? supplier->m_name : QString());
    edit->selectAll();
    edit->setCursorPosition(0);
}

void CSerialPP1::OnSupplierDots()
{
    // The picker works on a copy, so a cancelled choice leaves the supplier as it was.
    long id = m_nSupplierID;
    if (!PickElement(etAgent, id, false) || id == m_nSupplierID)
        return;
    m_nSupplierID = id;
    showSupplier();
}

void CSerialPP1::OnSupplierTake()
{
    QLineEdit* edit = m_supplier->edit();
    // Text the user has not touched still belongs to m_nSupplierID and needs no lookup.
    if (!edit->isModified())
        return;
    long id = m_nSupplierID;
    if (PickElementLike(etAgent, edit->text(), id)) {
        m_nSupplierID = id;
        showSupplier();
        edit->setModified(false);
        return;
    }
    // The text names no agent: it stays for the user to correct.
    edit->selectAll();
    // The modified flag stays set here, and OnKillActive reads it as a lookup that failed.
    edit->setFocus();
}

BOOL CSerialPP1::OnKillActive()
{
    // The base class moves the text fields into the members and checks their lengths, so it has to
    // run first.
    if (!CHCPropertyPage::OnKillActive())
        return FALSE;
    // A supplier typed and not yet looked up (OK pressed from the field) is looked up now.
    OnSupplierTake();
    // Still modified after the lookup means that no agent was found, so the page stays active.
    if (m_supplier->edit()->isModified())
        return FALSE;
    bool inOk = false, outOk = false;
    const COleCurrency in = ItemsParseMoney(GetDlgItemText(IDC_SERIES_PAGE_PRICE_IN), inOk);
    const COleCurrency out = ItemsParseMoney(GetDlgItemText(IDC_SERIES_PAGE_PRICE_OUT), outOk);
    if (!inOk || !outOk) {
        // The first wrong price gets the focus: with a good incoming price and abc as the outgoing
        // one it goes to the outgoing field, and with both wrong to the incoming one.
        GotoDlgCtrl(GetDlgItem(inOk ? IDC_SERIES_PAGE_PRICE_OUT : IDC_SERIES_PAGE_PRICE_IN));
        return FALSE; // not an amount: the user corrects it
    }
    if (!m_in->KillFocusDate() || !m_out->KillFocusDate())
        return FALSE;
    // Stored only after every check has passed, so a refused page keeps its earlier prices and
    // dates. The save function reads these members and therefore needs this method to have
    // succeeded.
    m_priceIn = in;
    m_priceOut = out;
    m_dateIn = m_in->GetDate();
    m_dateOut = m_out->GetDate();
    return TRUE;
}

namespace {

// The page writes the record when the sheet closes with OK: a refusal keeps the sheet open.
class CSeriesPage : public CSerialPP1 {
public:
    // Set by EditSeriesProperties, so the page itself needs no knowledge of the record; without a
    // function, applying simply succeeds.
    std::function<bool()> m_save;
    BOOL OnApply() override { return !m_save || m_save() ? TRUE : FALSE; }
};

} // namespace

bool EditSeriesProperties(SERIES_INFO& record, const QString& entityName, long entityId)
{
    QString caption = AfxLoadString(IDS_SERIES_CAPTION);
    caption.replace(QLatin1String("%1"), record.ID ? QString::number(record.ID) : AfxLoadString(IDS_NEW_ID));
    CHCPropertySheet sheet(caption);
    // Without an Apply button the page is applied only when the user presses OK.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    CSeriesPage page;
    page.m_strEntity = entityName;
    page.m_strCode = record.Code;
    page.m_strName = record.Name;
    page.m_strTag = record.Tag;
    page.m_strNumber = record.Number;
    page.m_strMemo = record.Memo;
    page.m_priceIn = ItemsMoneyOf(record.PriceIn);
    page.m_priceOut = ItemsMoneyOf(record.PriceOut);
    page.m_dateIn = ItemsDateOf(record.DateIn);
    page.m_dateOut = ItemsDateOf(record.DateOut);
    page.m_nSupplierID = record.AgFromID;
    // Captures by reference, which holds because the function runs only inside DoModal, while the
    // page and the record still exist.
    page.m_save = [&] {
        // An unchanged page closes without a rights check or a write. For a new series left blank
        // this means OK with record.ID still 0, which NewSeries tests for.
        const bool same =
            page.m_strCode == QString(record.Code) && page.m_strName == QString(record.Name)
            && page.m_strTag == QString(record.Tag) && page.m_strNumber == QString(record.Number)
            && page.m_strMemo == QString(record.Memo) && samePrice(page.m_priceIn, ItemsMoneyOf(record.PriceIn))
            && samePrice(page.m_priceOut, ItemsMoneyOf(record.PriceOut))
            && sameDate(page.m_dateIn, ItemsDateOf(record.DateIn))
            && sameDate(page.m_dateOut, ItemsDateOf(record.DateOut)) && page.m_nSupplierID == record.AgFromID;
        if (same)
            return true;
        if (!CanChangeElement(etEntity, entityId))
            return false;
        // The edits go into a copy. If they went into the record and the write failed, the next OK
        // would find nothing changed and close the sheet without saving.
        SERIES_INFO changed = record;
        changed.Code = page.m_strCode;
        changed.Name = page.m_strName;
        changed.Tag = page.m_strTag;
        changed.Number = page.m_strNumber;
        changed.Memo = page.m_strMemo;
        changed.DateIn = dateValue(page.m_dateIn);
        changed.DateOut = dateValue(page.m_dateOut);
        // A price that is not valid is written as a default currency value, zero, which samePrice
        // treats as not given.
        changed.PriceIn =
            COleVariant(page.m_priceIn.GetStatus() == COleCurrency::valid ? page.m_priceIn : COleCurrency());
        changed.PriceOut =
            COleVariant(page.m_priceOut.GetStatus() == COleCurrency::valid ? page.m_priceOut : COleCurrency());
        changed.AgFromID = page.m_nSupplierID;
        if (!changed.DB_Save())
            return false; // the data library said why
        // Hands the caller the stored values and, for a new series, its id.
        record = changed;
        ReleaseCachedSeriesOfEntity(entityId);
        return true;
    };
    sheet.AddPage(&page);
    // A series has parameters once the book knows it; they follow the entity's right to edit.
    CParamsPP params;
    // The parameters page is declared outside this block because the sheet keeps a pointer to it
    // until DoModal returns.
    if (record.ID) {
        params.m_list.m_key = FullElementType{ElementType(16), record.ID, 0};
        CAclCheckRights rights;
        rights.Type = etEntity;
        rights.ID = entityId;
        // Either condition is enough to lock the parameters: a read-only state of the program or
        // the lack of this right on the entity.
        params.m_list.m_bReadOnly = extIsReadOnly() || !rights.IsEnabled(acl0004, false);
        params.m_strCaption = record.Name;
        sheet.AddPage(&params);
    }
    return sheet.DoModal() == IDOK;
}

// ---- the entity's series -------------------------------------------------------------------------

void CSeriesList::Fill()
{
    // Rows are added to what the list already shows, so Fill expects an empty list. The texts go
    // to the last row, the one just appended: index 0 for the first series.
    struct Rows final : DBC_SERIES_QUERY {
        CSeriesList* series = nullptr;
        void OnRow(SERIES_INFO& row) override
        {
            reflist::Append(series->m_list, {}, row.ID, kSeriesImage);
            series->setRowTexts(series->m_list->topLevelItemCount() - 1, row);
        }
    } rows;
    rows.series = this;
    CWaitCursor wait;
    rows.QueryEntity(m_nEntityID);
}

void CSeriesList::setRowTexts(int row, const SERIES_INFO& record)
{
    // The column order has to match the headings loaded with IDS_SERIES_COLUMNS.
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    item->setText(0, record.Code);
    item->setText(1, record.Name);
    item->setText(2, dateText(record.DateIn));
    item->setText(3, dateText(record.DateOut));
}

bool CSeriesList::NewSeries()
{
    SERIES_INFO record;
    record.EntID = m_nEntityID;
    // OK alone is not enough: a blank new series closes the sheet without being saved, and its id
    // of 0 keeps it out of the list.
    if (!EditSeriesProperties(record, EntityNameOf(m_nEntityID), m_nEntityID) || record.ID == 0)
        return false;
    reflist::Append(m_list, {}, record.ID, kSeriesImage);
    setRowTexts(m_list->topLevelItemCount() - 1, record);
    reflist::SelectId(m_list, record.ID);
    // The kept collection lists the ids from before, and the sheet drops only the cached series,
    // so the collection is dropped here.
    ReleaseEntitySeriesCollection(m_nEntityID);
    return true;
}

bool CSeriesList::EditSeries()
{
    const int row = reflist::SelectedRow(m_list);
    SERIES_INFO record;
    record.ID = reflist::SelectedId(m_list);
    // Read afresh, so the sheet starts from what the book holds and not from the texts in the
    // list.
    if (record.ID == 0 || !record.DB_Load())
        return false;
    CWorkArea* area = extGetWorkArea();
    // A false answer from the event means that the script has dealt with the series, and the sheet
    // is not opened. Without a work area there is nobody to ask, so the sheet opens.
    if (area && !area->FireOnProperties2(m_nEntityID, record.ID)) {
        // The script kept the series its own way: show what the book holds now.
        if (!record.DB_Load())
            return false;
    } else if (!EditSeriesProperties(record, EntityNameOf(m_nEntityID), m_nEntityID)) {
        return false;
    }
    setRowTexts(row, record);
    ReleaseEntitySeriesCollection(m_nEntityID);
    return true;
}

bool CSeriesList::DeleteSeries()
{
    const int row = reflist::SelectedRow(m_list);
    const long id = reflist::SelectedId(m_list);
    // The question to the user comes last, after the book and the entity's rights have allowed the
    // deletion, so nobody confirms something that is then refused for those reasons.
    if (id == 0 || !SERIES_INFO::DB_CanDelete(id, true))
        return false;
    if (!CanChangeElement(etEntity, m_nEntityID))
        return false;
    if (AfxMessageBox(IDS_DELETE_SERIES, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    if (!SERIES_INFO::DB_Delete(id))
        return false;
    // The row, the cached object and the kept collection each know the series, so all three are
    // updated, and only once the book has deleted it.
    reflist::RemoveRow(m_list, row);
    DropCachedSeries(id);
    ReleaseEntitySeriesCollection(m_nEntityID);
    return true;
}

BEGIN_MESSAGE_MAP(CSeriesSelectDialog, CRefListDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(ID_LIST_CHANGE, OnEdit)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
END_MESSAGE_MAP()

BOOL CSeriesSelectDialog::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    if (!m_strCaption.isEmpty())
        SetWindowText(m_strCaption);
    SetDlgItemText(IDC_BOLD_CAPTION, EntityNameOf(m_nEntityID));
    m_series.m_list = reflist::Setup(this, IDC_SERIES_SELECT_LIST, IDS_SERIES_COLUMNS);
    reflist::PostListKeys(m_series.m_list, this);
    // Fill queries by this id, so it is set before the call.
    m_series.m_nEntityID = m_nEntityID;
    m_series.Fill();
    reflist::FitColumns(m_series.m_list);
    // Starts on the series the caller named; when that id is not in the list, the first row is
    // selected instead.
    if (!reflist::SelectId(m_series.m_list, m_nSeriesID))
        reflist::Select(m_series.m_list, 0);
    UpdateControls();
    return TRUE;
}

void CSeriesSelectDialog::UpdateControls()
{
    EnableControls({ID_LIST_CHANGE, ID_LIST_DELETE}, reflist::SelectedRow(list()) >= 0);
}

void CSeriesSelectDialog::OnOK()
{
    // Read before the base class closes the dialog, while the list can still be asked.
    m_nSeriesID = reflist::SelectedId(list());
    CRefListDialog::OnOK();
}

void CSeriesSelectDialog::OnNew()
{
    if (m_series.NewSeries())
        UpdateControls();
}

void CSeriesSelectDialog::OnEdit()
{
    m_series.EditSeries();
}

void CSeriesSelectDialog::OnDelete()
{
    if (m_series.DeleteSeries())
        UpdateControls();
}

// ---- the item's series page -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEntPPSeries, CElementPage)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(ID_LIST_CHANGE, OnEdit)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
END_MESSAGE_MAP()

BOOL CEntPPSeries::OnInitDialog()
{
    m_series.m_list = reflist::Setup(this, IDC_ENTITY_SERIES_LIST, IDS_SERIES_COLUMNS);
    reflist::PostListKeys(m_series.m_list, this);
    m_series.m_nEntityID = m_nEntityID;
    CElementPage::OnInitDialog();
    m_series.Fill();
    reflist::FitColumns(m_series.m_list);
    reflist::Select(m_series.m_list, 0);
    // Connected after the first selection is made, so that selection does not reach the handler
    // and the buttons are set by the call below. The list is the context object, so the
    // connections end with it.
    QObject::connect(m_series.m_list, &QTreeWidget::itemSelectionChanged, m_series.m_list, [this] { UpdateButtons(); });
    QObject::connect(m_series.m_list, &QTreeWidget::itemDoubleClicked, m_series.m_list, [this] { OnEdit(); });
    UpdateButtons();
    return TRUE;
}

void CEntPPSeries::UpdateButtons()
{
    // A read-only page turns off all three buttons. On an editable page with an empty list only
    // Add is on, as the other two need a selected row.
    const bool on = !IsReadOnly();
    const bool selected = reflist::SelectedRow(m_series.m_list) >= 0;
    for (auto [id, enabled] : {std::pair{ID_LIST_ADD, on}, std::pair{ID_LIST_CHANGE, on && selected},
                               std::pair{ID_LIST_DELETE, on && selected}})
        if (CWnd* w = GetDlgItem(int(id)))
            w->EnableWindow(enabled);
}

void CEntPPSeries::after(bool changed)
{
    // The change is already in the book and Cancel could not undo it, so the sheet offers Close
    // instead.
    if (changed)
        CancelToClose();
    UpdateButtons();
}
