/*
 * Runs a modal dialog that lists the binders holding one document and lets the user add or remove
 * some. The list is filled once by a query and then kept in step by hand after each successful
 * write. Changes are written as they are made, so Cancel takes none of them back; both ways of
 * closing merely record whether a row is left. Each row carries its binder's number as user data
 * in column 0, which the duplicate check and the removal read.
 */
#include "program/documents/docbinders.h"

#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "data/documents/binders.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/documents/selector.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace docbinders {

constexpr int kBinderImage = 44;
constexpr DWORD kRightFile = 0x100, kRightUnfile = 0x200;

// True only when the binder has a node and that node grants the right; an unknown binder counts as
// a refusal.
bool binderGrants(long binder, DWORD right)
{
    CNode* node = CElementRegistry::GetBinderNode(binder);
    return node && node->m_rights.IsEnabled(ACL_COMMON_FLAGS(right), true);
}

} // namespace docbinders

BEGIN_MESSAGE_MAP(CDocBindersDlg, CHCDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnAdd)
ON_BN_CLICKED(ID_LIST_DELETE, OnRemove)
END_MESSAGE_MAP()

QTreeWidget* CDocBindersDlg::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_DOC_BINDERS_LIST));
}

void CDocBindersDlg::addRow(long id, const QString& name, const QString& tag, int image)
{
    // Giving the list as parent appends the row at its end; AddBinder relies on this when it
    // selects the last row.
    auto* item = new QTreeWidgetItem(list(), {name, tag});
    item->setData(0, Qt::UserRole, qlonglong(id));
    item->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(image));
}

BOOL CDocBindersDlg::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    // The name is filled in only when the document is in the operation cache.
    if (const COperation* op = COperationHash::Find(m_document))
        SetDlgItemText(IDC_DOC_BINDERS_DOCUMENT, op->m_name);
    // A "%1" in the template's caption becomes the document's number.
    SetWindowText(GetWindowText().replace(QStringLiteral("%1"), QString::number(m_document)));
    QTreeWidget* binders = list();
    binders->setFont(extGetAppData()->GetUIFont());
    binders->setRootIsDecorated(false);
    binders->setAllColumnsShowFocus(true);
    const QStringList captions = CResources::LoadString(IDS_BINDER_COLUMNS).split(QLatin1Char('|'));
    binders->setHeaderLabels({captions.value(0), captions.value(1)});
    const int width = binders->viewport()->width();
    // The name gets about two thirds of the width: 300 pixels give 300 - 100 = 200.
    binders->header()->resizeSection(0, width - width / 3);

    struct Rows : DBC_BINDER_QUERY {
        CDocBindersDlg* dlg = nullptr;
        void OnRow(const SHORT_BINDER_INFO& row) override
        {
            // The registry's binder takes what the row says of it.
            if (CNode* node = CElementRegistry::GetNodeNoLoad(etBinder, row.ID)) {
                node->m_name = row.Name.toQString();
                node->m_tag = row.Tag.toQString();
                node->m_type = row.Type;
                node->UpdateLabel();
            }
            dlg->addRow(row.ID, row.Name.toQString(), row.Tag.toQString(), docbinders::kBinderImage);
        }
    } rows;
    // Must be set before the query runs, because OnRow adds its rows through this pointer.
    rows.dlg = this;
    rows.QueryDoc(m_document);
    if (binders->topLevelItemCount())
        binders->setCurrentItem(binders->topLevelItem(0));
    return TRUE;
}

void CDocBindersDlg::OnAdd()
{
    SELECTOR_PARAMS request;
    // A confirmed selection with number 0 is treated as no selection.
    if (!SelectElement(request, etBinder) || !request.SelectedID)
        return;
    AddBinder(request.SelectedID);
}

// Looks for a duplicate in the rows first, which needs no database call. The hook, the new row and
// the selection follow only after a successful write, so a refused binder never appears in the
// list.
bool CDocBindersDlg::AddBinder(long binder)
{
    QTreeWidget* binders = list();
    for (int k = 0; k < binders->topLevelItemCount(); ++k)
        if (binders->topLevelItem(k)->data(0, Qt::UserRole).toLongLong() == binder) {
            AfxMessageBox(IDS_ALREADY_IN_BINDER, MB_OK | MB_ICONINFORMATION);
            return false;
        }
    // The order matters: without the right, the write is not attempted.
    if (!docbinders::binderGrants(binder, docbinders::kRightFile) || !DB_Operation_ToBinder({m_document}, binder))
        return false;
    if (CWorkArea* area = extGetWorkArea())
        area->FireOnToBinder(m_document, binder);
    CNode* node = CElementRegistry::GetBinderNode(binder);
    addRow(binder, node ? node->m_name : QString(), node ? node->m_tag : QString(), docbinders::kBinderImage);
    binders->setCurrentItem(binders->topLevelItem(binders->topLevelItemCount() - 1));
    return true;
}

void CDocBindersDlg::OnRemove()
{
    QTreeWidget* binders = list();
    QTreeWidgetItem* item = binders->currentItem();
    if (!item)
        return;
    const long binder = long(item->data(0, Qt::UserRole).toLongLong());
    if (AfxMessageBox(IDS_CONFIRM_FROM_BINDER, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    if (!docbinders::binderGrants(binder, docbinders::kRightUnfile) || !DB_Operation_FromBinder({m_document}, binder))
        return;
    const int at = binders->indexOfTopLevelItem(item);
    // takeTopLevelItem only detaches the row and passes ownership to the caller, so it has to be
    // deleted here.
    delete binders->takeTopLevelItem(at);
    // Selects the row that moved into the gap, or the new last one. Removing index 2 of three rows
    // leaves two, and min(2, 1) selects index 1; an emptied list selects nothing.
    if (const int count = binders->topLevelItemCount())
        binders->setCurrentItem(binders->topLevelItem(std::min(at, count - 1)));
}

void CDocBindersDlg::OnOK()
{
    // The rows are counted before the base class ends the dialog.
    m_inBinder = list()->topLevelItemCount() > 0;
    CHCDialog::OnOK();
}

void CDocBindersDlg::OnCancel()
{
    // Cancel counts the rows as well, since additions and removals made before it stay in force.
    m_inBinder = list()->topLevelItemCount() > 0;
    CHCDialog::OnCancel();
}

bool RunDocBindersDialog(long document)
{
    CDocBindersDlg dlg(document);
    dlg.DoModal();
    return dlg.m_inBinder;
}
