/*
 * Lets the user list, add, change and delete the book's tax report definitions. The list is read
 * straight from the database, and each row carries its definition's id, by which the commands load
 * or delete the record. Adding and changing pass a record through runItem, which shows the
 * one-definition dialog or asks editItem instead. After each successful write the script cache is
 * released first and then the list is brought up to date by hand, without a new query.
 */
#include "program/templates/taxreportsdialog.h"

#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "data/journal/taxes.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/templates/taxreports.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

enum : UINT { IDS_TAX_SHEET_FILTER = 49425, IDI_TAX_REPORT_BROWSE = 762 };
// The order must match the header labels and the texts given to a new row in appendRow.
enum Column { ColName = 0, ColMemo = 1 };
constexpr int kTaxReportImage = 43; // of the application's small system pictures
constexpr int kIdRole = Qt::UserRole;

// The field's text as the book keeps it: at most that many characters.
void copyFields(TAX_REP_INFO& record, const QString& name, const QString& tag, const QString& fileName,
                const QString& memo)
{
    // Only the four edited fields are set. The record's id and its extra data value stay as
    // loaded, so an edit writes them back unchanged.
    record.Name = name;
    record.Tag = tag;
    record.FileName = fileName;
    record.Memo = memo;
}

} // namespace

void ShowTaxReportsDialog()
{
    CTaxReportsDialog dlg;
    dlg.DoModal();
}

// ---- one definition -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTaxRepItemDialog, CHCDialog)
ON_BN_CLICKED(IDC_TAX_REPORT_BROWSE, OnBrowse)
END_MESSAGE_MAP()

BOOL CTaxRepItemDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    // A caption "Report" becomes "Report (12)" for id 12; a new definition, with id 0, keeps the
    // plain caption.
    if (m_nID)
        SetWindowText(QStringLiteral("%1 (%2)").arg(GetWindowText()).arg(m_nID));
    // The browse button shows its picture in place of its dots, when the library has the picture.
    const QIcon icon = CResources::LoadIcon(IDI_TAX_REPORT_BROWSE);
    auto* browse = qobject_cast<QPushButton*>(GetDlgItemWidget(IDC_TAX_REPORT_BROWSE));
    if (browse && !icon.isNull()) {
        browse->setIcon(icon);
        browse->setIconSize(QSize(16, 16));
        browse->setText(QString());
    }
    auto* name = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_TAX_REPORT_NAME));
    auto* ok = qobject_cast<QPushButton*>(GetDlgItemWidget(IDOK));
    if (name && ok) {
        // A name of spaces alone counts as empty, as in typedName.
        const auto follow = [name, ok] { ok->setEnabled(!name->text().trimmed().isEmpty()); };
        QObject::connect(name, &QLineEdit::textChanged, ok, follow);
        // The signal reports only later changes, so the rule is applied once here; a new
        // definition thus starts with OK disabled.
        follow();
    }
    return TRUE;
}

// Serves both directions: UpdateData(TRUE) reads the controls into the members and
// UpdateData(FALSE) writes them back. Each length check must directly follow the exchange of its
// own field, because it applies to the control exchanged last.
void CTaxRepItemDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_TAX_REPORT_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 255);
    DDX_Text(pDX, IDC_TAX_REPORT_TAG, m_strTag);
    DDV_MaxChars(pDX, m_strTag, 50);
    DDX_Text(pDX, IDC_TAX_REPORT_FILE, m_strFileName);
    DDV_MaxChars(pDX, m_strFileName, 255);
    DDX_Text(pDX, IDC_TAX_REPORT_MEMO, m_strMemo);
    DDV_MaxChars(pDX, m_strMemo, 255);
}

// Reads the control itself, since m_strName only follows the typing when data is exchanged.
QString CTaxRepItemDialog::typedName() const
{
    auto* name = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_TAX_REPORT_NAME));
    return name ? name->text().trimmed() : QString();
}

void CTaxRepItemDialog::OnOK()
{
    // Holds the rule even when OK is reached without the button's enabling. Returning before the
    // base call keeps the dialog open.
    if (typedName().isEmpty())
        return;
    CHCDialog::OnOK();
}

void CTaxRepItemDialog::OnBrowse()
{
    // Takes in what has been typed so far. Without it, writing all fields back at the end would
    // undo unsaved typing in the other fields.
    UpdateData(TRUE);
    // The dialog starts in the folder of the file named now, when it can be found.
    QString current;
    const bool found = !m_strFileName.isEmpty() && CRedirect().GetFullName(m_strFileName, current, false);
    CFileDialogExWithFullPath dlg(TRUE, QString(), found ? current : QString(), 0,
                                  CResources::LoadString(IDS_TAX_SHEET_FILTER), this);
    if (dlg.DoModal() != IDOK)
        return;
    const QString path = dlg.GetPathName();
    // With the full path option "C:/reports/vat.xls" is kept whole; without it only "vat.xls" is.
    m_strFileName = dlg.m_bFullPath ? path : QFileInfo(path).fileName();
    UpdateData(FALSE);
}

// ---- the list -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTaxReportsDialog, CHCDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(ID_LIST_CHANGE, OnEdit)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_TAX_REPORTS_LIST, OnSelection)
END_MESSAGE_MAP()

QTreeWidget* CTaxReportsDialog::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_TAX_REPORTS_LIST));
}

BOOL CTaxReportsDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    QTreeWidget* l = list();
    l->setColumnCount(2);
    l->setHeaderLabels(AfxLoadString(IDS_TAXREP_COLUMNS).split(QLatin1Char('|')));
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setFont(extGetAppData()->GetUIFont());
    l->header()->setSectionResizeMode(QHeaderView::Stretch); // each column half of the width
    // A double click changes the row, as the Edit button does.
    QObject::connect(l, &QTreeWidget::itemDoubleClicked, l, [this] { PostMessage(WM_COMMAND, ID_LIST_CHANGE); });
    struct Rows final : DBC_TAX_REP_QUERY {
        CTaxReportsDialog* dlg = nullptr;
        void OnRow(const TAX_REP_INFO& row) override { dlg->appendRow(row); }
    } rows;
    // Must be set before the query runs, because OnRow uses the pointer for the first row already.
    rows.dlg = this;
    {
        CWaitCursor wait;
        rows.QueryAll();
    }
    // In an empty list this selects nothing and leaves Edit and Delete disabled.
    select(0);
    return TRUE;
}

void CTaxReportsDialog::appendRow(const TAX_REP_INFO& record)
{
    // Giving the list as parent appends the row at the end and makes the list its owner.
    auto* item = new QTreeWidgetItem(list(), QStringList{record.Name, record.Memo});
    item->setData(ColName, kIdRole, qlonglong(record.ID));
    item->setIcon(ColName, extGetAppData()->GetSys16ImageList().ExtractIcon(kTaxReportImage));
}

// Any row outside the list, such as -1, just clears the selection. The buttons are updated in
// either case.
void CTaxReportsDialog::select(int row)
{
    QTreeWidget* l = list();
    l->clearSelection();
    if (row >= 0 && row < l->topLevelItemCount()) {
        l->setCurrentItem(l->topLevelItem(row));
        l->topLevelItem(row)->setSelected(true);
    }
    UpdateButtons();
}

int CTaxReportsDialog::selected() const
{
    QTreeWidget* l = list();
    const QList<QTreeWidgetItem*> items = l->selectedItems();
    return items.size() == 1 ? l->indexOfTopLevelItem(items.first()) : -1;
}

// Gives 0 when no row is selected, which OnEdit and OnDelete take as nothing to do.
long CTaxReportsDialog::selectedId() const
{
    const int row = selected();
    return row < 0 ? 0 : long(list()->topLevelItem(row)->data(ColName, kIdRole).toLongLong());
}

void CTaxReportsDialog::UpdateButtons()
{
    const bool on = selected() >= 0;
    for (UINT id : {UINT(ID_LIST_CHANGE), UINT(ID_LIST_DELETE)})
        if (CWnd* b = GetDlgItem(int(id)))
            b->EnableWindow(on);
}

// A false result means cancelled, and callers then write nothing. The dialog works on its own
// copies, so cancelling it leaves the record untouched.
bool CTaxReportsDialog::runItem(TAX_REP_INFO& record)
{
    if (editItem)
        return editItem(record);
    CTaxRepItemDialog dlg;
    dlg.m_nID = record.ID;
    dlg.m_strName = record.Name;
    dlg.m_strTag = record.Tag;
    dlg.m_strFileName = record.FileName;
    dlg.m_strMemo = record.Memo;
    if (dlg.DoModal() != IDOK)
        return false;
    copyFields(record, dlg.m_strName, dlg.m_strTag, dlg.m_strFileName, dlg.m_strMemo);
    return true;
}

void CTaxReportsDialog::OnNew()
{
    TAX_REP_INFO record;
    // The name is checked here too, because editItem bypasses the dialog's own check.
    if (!runItem(record) || QString(record.Name).trimmed().isEmpty())
        return;
    // Id 0 makes the save add a definition, whatever id editItem may have left in the record.
    record.ID = 0;
    if (!record.DB_Save())
        return; // the data library said why
    ReleaseTaxReports(); // scripts see the book's definitions as they are now
    // Comes after the save, so the row stores the id the book gave. The row goes to the end,
    // whatever its name.
    appendRow(record);
    select(list()->topLevelItemCount() - 1);
}

void CTaxReportsDialog::OnEdit()
{
    const int row = selected();
    TAX_REP_INFO record;
    record.ID = selectedId();
    // The record is loaded anew, since a row holds only name, memo and id. This also starts the
    // edit from the values the book has now.
    if (record.ID == 0 || record.DB_Load() != LoadResultLoaded)
        return;
    // The edit works on a copy, so the loaded record remains for the comparison below.
    TAX_REP_INFO changed = record;
    if (!runItem(changed) || QString(changed.Name).trimmed().isEmpty())
        return;
    // Nothing changed, nothing written.
    if (changed.Name == record.Name && changed.Memo == record.Memo && changed.Tag == record.Tag
        && changed.FileName == record.FileName)
        return;
    // The id is set again so that the save changes the loaded definition even if editItem altered
    // it.
    changed.ID = record.ID;
    if (!changed.DB_Save())
        return;
    ReleaseTaxReports();
    QTreeWidgetItem* item = list()->topLevelItem(row);
    item->setText(ColName, changed.Name);
    item->setText(ColMemo, changed.Memo);
}

void CTaxReportsDialog::OnDelete()
{
    // Row and id are both taken before any question is shown, so the deletion and the list update
    // concern the same row.
    const int row = selected();
    const long id = selectedId();
    if (id == 0)
        return;
    if (!TAX_REP_INFO::DB_CanDelete(id)) {
        AfxMessageBox(IDS_TAXREP_IN_USE, MB_OK);
        return;
    }
    if (AfxMessageBox(IDS_TAXREP_ASK_DELETE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // A definition still linked from the journal is refused by the book, which says so.
    if (!TAX_REP_INFO::DB_Delete(id))
        return;
    ReleaseTaxReports();
    // Taking the item only detaches it from the list, and the caller then owns it, hence the
    // delete.
    delete list()->takeTopLevelItem(row);
    const int count = list()->topLevelItemCount();
    // The row that moved up is selected, or the new last one. Of three rows, deleting row 0
    // selects row 0 and deleting row 2 selects row 1. Deleting the only row gives -1, which
    // selects nothing.
    select(row < count ? row : count - 1);
}
