/*
 * Shows the numbering rules in a list where they can be added, edited and deleted, and lets a
 * caller pick one. The same list dialog serves both uses: m_bSelect decides whether OK may return
 * a rule. Adding and editing go through a small dialog with a live preview, and its values are
 * written to the book before the list row changes, so a failed write leaves the list as it was.
 * After each successful change the shared names cache is dropped.
 */
#include "program/accounts/autonumdialogs.h"

#include "base/foundation/commandids.h"
#include "data/operations/autonum.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/autonum.h"
#include "program/accounts/changerights.h"
#include "program/shell/commandhooks.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace autonumdialogs {

enum : UINT {
    IDS_AUTONUM_COLUMNS = 23106,
    IDS_DELETE_AUTONUM = 28040,
    IDS_AUTONUM_NEW = 49286,
};

constexpr int kRuleImage = 23;
constexpr int kTextWidth = 50;
constexpr ACL_COMMON_FLAGS kRightAutonums = ACL_COMMON_FLAGS(0x80);

} // namespace autonumdialogs

// ---- one rule -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAutonumItemDlg, CHCDialog)
ON_EN_CHANGE(IDC_AUTONUM_PREFIX, UpdatePreview)
ON_EN_CHANGE(IDC_AUTONUM_NUMBER, UpdatePreview)
ON_EN_CHANGE(IDC_AUTONUM_SUFFIX, UpdatePreview)
END_MESSAGE_MAP()

void CAutonumItemDlg::DoDataExchange(CDataExchange* pDX)
{
    // Each length check directly follows the exchange of its own field, because a failed check
    // puts the focus back on the control exchanged last.
    DDX_Text(pDX, IDC_AUTONUM_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, autonumdialogs::kTextWidth);
    DDX_Text(pDX, IDC_AUTONUM_PREFIX, m_strPrefix);
    DDV_MaxChars(pDX, m_strPrefix, autonumdialogs::kTextWidth);
    DDX_Text(pDX, IDC_AUTONUM_NUMBER, m_nNumber);
    DDX_Text(pDX, IDC_AUTONUM_SUFFIX, m_strSuffix);
    DDV_MaxChars(pDX, m_strSuffix, autonumdialogs::kTextWidth);
}

BOOL CAutonumItemDlg::OnInitDialog()
{
    // The base call fills the controls, and the preview reads them, so it has to come first.
    CHCDialog::OnInitDialog();
    UpdatePreview();
    // A rule with id 7 gets " [7]" after the title; id 0 stands for a rule not yet stored and gets
    // the text for a new one.
    const QString mark = QStringLiteral(" [%1]").arg(m_nID ? QString::number(m_nID)
                                                           : CResources::LoadString(autonumdialogs::IDS_AUTONUM_NEW));
    SetWindowText(GetWindowText() + mark);
    return TRUE;
}

void CAutonumItemDlg::UpdatePreview()
{
    // The controls as they stand; a number not yet typed whole reads as the last good one.
    const QString prefix = GetDlgItemText(IDC_AUTONUM_PREFIX);
    const QString suffix = GetDlgItemText(IDC_AUTONUM_SUFFIX);
    bool ok = false;
    // With prefix "A-", number "12" and suffix "/K" the preview reads "A-12/K". Typing "12x" or
    // clearing the number fails the conversion, so the preview keeps 12.
    const int number = GetDlgItemText(IDC_AUTONUM_NUMBER).trimmed().toInt(&ok);
    if (ok)
        m_nNumber = number;
    SetDlgItemText(IDC_AUTONUM_PREVIEW, prefix + QString::number(m_nNumber) + suffix);
}

// ---- the list -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAutonumDlg, CRefListDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(ID_LIST_CHANGE, OnEdit)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
END_MESSAGE_MAP()

CAutonumDlg::CAutonumDlg() : CRefListDialog(IDD_AUTONUMS) {}

BOOL CAutonumDlg::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    QTreeWidget* l = reflist::Setup(this, IDC_REF_LIST, autonumdialogs::IDS_AUTONUM_COLUMNS);
    l->headerItem()->setTextAlignment(1, Qt::AlignRight);
    l->headerItem()->setTextAlignment(2, Qt::AlignHCenter);
    l->header()->setStretchLastSection(false);
    // The name column takes what the other three leave: 70 + 60 + 70 = 200. A list 500 wide gives
    // it 300; below 300 it stays at 100.
    l->setColumnWidth(0, std::max(100, l->viewport()->width() - 200));
    l->setColumnWidth(1, 70);
    l->setColumnWidth(2, 60);
    l->setColumnWidth(3, 70);
    reflist::PostListKeys(l, this);
    struct Rows : DBC_AUTONUM_QUERY {
        CAutonumDlg* dlg = nullptr;
        void OnRow(const FORM_AUTONUM_INFO& row) override
        {
            dlg->setRowTexts(reflist::Append(dlg->list(), {}, row.ID, autonumdialogs::kRuleImage), row);
        }
    } rows;
    rows.dlg = this;
    {
        CWaitCursor wait;
        rows.LoadAll(); // a failure was shown; the list holds what was read
    }
    // Sets the buttons for the list as just filled, so it runs after the rows are in.
    UpdateControls();
    return TRUE;
}

// Used for new, loaded and edited rows alike. The alignments repeat those of the header, which
// does not pass them on to the items.
void CAutonumDlg::setRowTexts(QTreeWidgetItem* item, const FORM_AUTONUM_INFO& record)
{
    item->setText(0, record.Name);
    item->setText(1, record.Prefix);
    item->setText(2, QString::number(record.Number));
    item->setText(3, record.Suffix);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignHCenter | Qt::AlignVCenter);
}

void CAutonumDlg::UpdateControls()
{
    // Change and Delete need a selected row; OK also needs the dialog to be open for picking.
    const bool selected = reflist::SelectedRow(list()) >= 0;
    EnableControls({ID_LIST_CHANGE, ID_LIST_DELETE}, selected);
    EnableControls({IDOK}, selected && m_bSelect);
}

void CAutonumDlg::OnNew()
{
    CAutonumItemDlg dlg;
    if (dlg.DoModal() != IDOK)
        return;
    FORM_AUTONUM_INFO record;
    record.Name = dlg.m_strName.left(autonumdialogs::kTextWidth);
    record.Prefix = dlg.m_strPrefix.left(autonumdialogs::kTextWidth);
    record.Suffix = dlg.m_strSuffix.left(autonumdialogs::kTextWidth);
    record.Number = dlg.m_nNumber;
    // The row is added only after the write, which also supplies the id that the row keeps for
    // later edits and deletion.
    if (!record.DB_Save())
        return;
    QTreeWidget* l = list();
    setRowTexts(reflist::Append(l, {}, record.ID, autonumdialogs::kRuleImage), record);
    // The new row was appended, so it is the last one.
    reflist::Select(l, l->topLevelItemCount() - 1);
    l->setFocus();
    ResetAutonumNames();
    UpdateControls();
}

void CAutonumDlg::OnEdit()
{
    QTreeWidget* l = list();
    const int row = reflist::SelectedRow(l);
    const long id = row < 0 ? 0 : reflist::Id(l->topLevelItem(row));
    if (!id)
        return;
    FORM_AUTONUM_INFO record;
    record.ID = id;
    // Read from the book again, not taken from the row, so the dialog starts from the stored
    // values and the write below builds on the full record.
    if (!record.DB_Load())
        return;
    CAutonumItemDlg dlg;
    dlg.m_nID = id;
    dlg.m_strName = record.Name;
    dlg.m_strPrefix = record.Prefix;
    dlg.m_strSuffix = record.Suffix;
    dlg.m_nNumber = record.Number;
    if (dlg.DoModal() != IDOK)
        return;
    record.Name = dlg.m_strName.left(autonumdialogs::kTextWidth);
    record.Prefix = dlg.m_strPrefix.left(autonumdialogs::kTextWidth);
    record.Suffix = dlg.m_strSuffix.left(autonumdialogs::kTextWidth);
    record.Number = dlg.m_nNumber;
    if (!record.DB_Save())
        return;
    setRowTexts(l->topLevelItem(row), record);
    ResetAutonumNames();
}

void CAutonumDlg::OnDelete()
{
    QTreeWidget* l = list();
    const int row = reflist::SelectedRow(l);
    const long id = row < 0 ? 0 : reflist::Id(l->topLevelItem(row));
    // The question is asked only when a row with an id is selected; with no selection the test
    // stops before it.
    if (!id || AfxMessageBox(autonumdialogs::IDS_DELETE_AUTONUM, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    FORM_AUTONUM_INFO record;
    record.ID = id;
    if (!record.DB_Delete())
        return;
    reflist::RemoveRow(l, row);
    ResetAutonumNames();
    // The removed row was the selected one, so the buttons must follow the new selection.
    UpdateControls();
}

void CAutonumDlg::OnOK()
{
    // Checks the mode and the selection itself and does not rely on the button being disabled.
    // When only browsing, OK does nothing and the dialog stays open.
    if (!m_bSelect)
        return;
    const long id = reflist::SelectedId(list());
    if (reflist::SelectedRow(list()) < 0)
        return;
    // Stored before the base call closes the dialog, because SelectAutonum reads it after DoModal
    // returns.
    m_nID = id;
    CRefListDialog::OnOK();
}

// The caller's id changes only when a rule was confirmed; on Cancel it keeps its value.
bool SelectAutonum(long& id)
{
    CAutonumDlg dlg;
    dlg.m_bSelect = true;
    dlg.m_nID = id;
    if (dlg.DoModal() != IDOK)
        return false;
    id = dlg.m_nID;
    return true;
}

void RegisterAutonumCommand()
{
    if (!FirstRegistration(&RegisterAutonumCommand))
        return;
    // The menu command opens the list for upkeep only: with m_bSelect false, OnOK returns no rule.
    extRegisterShellCommand(ID_AUTONUMS_COMMAND, ServiceMenuCommand(autonumdialogs::kRightAutonums, [] {
                                CAutonumDlg dlg;
                                dlg.m_bSelect = false;
                                dlg.DoModal();
                            }));
}
