/*
 * Shows the add-ins in a modal dialog and lets the user add or remove them through CAddInsManager.
 * Rows stand in the manager's order, so a row's index is also the add-in's index there, and each
 * change must keep the two in step. Adding registers a library and then rebuilds the whole list,
 * while removing takes out one row after the manager has dropped the add-in. Errors thrown by
 * add-ins while they are listed, removed or asked after registration are caught here and shown as
 * messages.
 */
#include "base/addins/addinsdialog.h"

#include "base/addins/addinslist.h"
#include "base/addins/addinsmanager.h"
#include "base/ui/appdata.h"
#include "platform/ui/modal.h"

#include <QStyle>
#include <QTreeWidget>

BEGIN_MESSAGE_MAP(CAddInsDialog, CHCDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_ADDINS_LIST, OnSelectionChanged)
ON_BN_CLICKED(IDC_ADDINS_ADD, OnAdd)
ON_BN_CLICKED(IDC_ADDINS_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_ADDINS_PROPERTIES, OnProperties)
END_MESSAGE_MAP()

void CAddInsManager::ShowAddInsDialog()
{
    CAddInsDialog dlg;
    dlg.DoModal();
}

BOOL CAddInsDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    if (QWidget* w = GetDlgItemWidget(IDC_ADDINS_LIST))
        m_list.Attach(w);
    QTreeWidget* list = List();
    if (!list)
        return TRUE;
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setFont(extGetAppData()->GetUIFont());
    const int small = list->style()->pixelMetric(QStyle::PM_SmallIconSize);
    list->setIconSize(QSize(small, small));
    m_list.SetCaptions(IDS_ADDINS_COLUMNS);
    FillList(false);
    return TRUE;
}

void CAddInsDialog::FillList(bool selectLast)
{
    QTreeWidget* list = List();
    if (!list)
        return;
    list->clear();
    const QIcon icon = list->style()->standardIcon(QStyle::SP_FileIcon);
    CAddInsManager& manager = CAddInsManager::GetManager();
    // The texts are all fetched before the first row is added, so an error leaves the list empty
    // rather than half filled.
    try {
        for (const QString& text : manager.GetAddInTexts())
            list->addTopLevelItem(AddInRow(text, icon));
    } catch (const std::exception& e) {
        AfxMessageBox(AddInErrorText(e), MB_OK | MB_ICONERROR);
    }
    FitAddInColumns(list);
    if (const int rows = list->topLevelItemCount()) {
        // With four rows the index is 3 after an addition and 0 otherwise; an empty list selects
        // nothing.
        QTreeWidgetItem* row = list->topLevelItem(selectLast ? rows - 1 : 0);
        list->setCurrentItem(row);
        row->setSelected(true);
        list->setFocus();
    }
    // This direct call also covers the empty list, where no row gets selected and both buttons
    // must be off.
    UpdateButtons();
}

void CAddInsDialog::UpdateButtons()
{
    QTreeWidget* list = List();
    const bool selected = list && !list->selectedItems().isEmpty();
    for (int id : {IDC_ADDINS_REMOVE, IDC_ADDINS_PROPERTIES})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(selected);
}

void CAddInsDialog::OnAdd()
{
    // An open dialog asks for an existing file in an existing folder.
    CFileDialogEx dlg(TRUE, QString(), QString(), 0, AfxLoadString(IDS_ADDINS_FILTER), this);
    if (dlg.DoModal() != IDOK || dlg.GetPathName().isEmpty())
        return;
    AddLibrary(dlg.GetPathName());
}

void CAddInsDialog::AddLibrary(const QString& path)
{
    const int result = CAddInsManager::GetManager().RegisterAddIn(path);
    UINT message = 0;
    switch (result) {
    case ADDIN_REGISTERED: break;
    case ADDIN_ALREADY_REGISTERED: message = IDS_ADDIN_ALREADY_REGISTERED; break;
    case ADDIN_CANNOT_REGISTER: message = IDS_ADDIN_CANNOT_REGISTER; break;
    case ADDIN_WRONG_FLAGS: message = IDS_ADDIN_WRONG_FLAGS; break;
    case ADDIN_SERVER_FAILED: message = IDS_ADDIN_SERVER_FAILED; break;
    // ADDIN_CANNOT_LOAD arrives here, as does any result without a case of its own.
    default: message = IDS_ADDIN_CANNOT_LOAD; break;
    }
    if (message) {
        AfxMessageBox(message, MB_OK | MB_ICONWARNING);
        return;
    }
    // The manager appends a new add-in at the end of its list, so the last row is the one just
    // registered.
    FillList(true);
    try {
        // One add-in answering true is enough to close the dialog and send the follow-up command
        // to the add-ins.
        if (CAddInsManager::AskAfterRegister()) {
            EndDialog(IDCLOSE);
            CAddInsManager::DoCommand(ADDIN_CMD_AFTER_REGISTER);
        }
    } catch (const std::exception& e) {
        AfxMessageBox(AddInErrorText(e), MB_OK | MB_ICONERROR);
    }
}

void CAddInsDialog::OnRemove()
{
    QTreeWidget* list = List();
    QTreeWidgetItem* row = list ? list->currentItem() : nullptr;
    // The current row can be unselected, so both are checked before anything is removed.
    if (!row || !row->isSelected())
        return;
    if (AfxMessageBox(IDS_ADDIN_ASK_REMOVE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // The index is taken while the row is still in the list; it serves the manager first and the
    // widget afterwards.
    const int index = list->indexOfTopLevelItem(row);
    bool removed = false;
    try {
        removed = CAddInsManager::GetManager().Remove(index);
    } catch (const std::exception& e) {
        AfxMessageBox(AddInErrorText(e), MB_OK | MB_ICONERROR);
        return;
    }
    if (!removed) {
        AfxMessageBox(IDS_ADDIN_REMOVE_FAILED, MB_OK | MB_ICONWARNING);
        return;
    }
    // Taking the item out passes its ownership to this code, hence the delete.
    delete list->takeTopLevelItem(index);
    if (const int rows = list->topLevelItemCount()) {
        // The row that moves up is selected, or the new last one: removing index 2 of three rows
        // gives min(2, 1) = 1.
        QTreeWidgetItem* next = list->topLevelItem(std::min(index, rows - 1));
        list->setCurrentItem(next);
        next->setSelected(true);
    }
    UpdateButtons();
}

void CAddInsDialog::OnProperties()
{
    // The add-ins offer no settings page of their own yet: the button only makes sure they are
    // loaded.
    CAddInsManager::ForceLoadAddIns();
}
