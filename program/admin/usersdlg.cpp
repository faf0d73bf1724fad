/*
 * Lists the open book's users and changes them through the data layer. An action takes the name
 * from the tree's selection or from the card, asks for consent or input, and calls the database
 * function; after adding or removing a user, Fill reads the book again instead of patching the
 * rows. The tree's selection is the state the actions share, so Fill ends by choosing a row and
 * setting the buttons to match. The card checks its own fields while they are read back.
 */
#include "program/admin/usersdlg.h"

#include "base/foundation/commandids.h"
#include "base/ui/appdata.h"
#include "data/access/users.h"
#include "data/session/datasource.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"

#include <QPushButton>
#include <QTreeWidget>

#include <set>

// --- one user -------------------------------------------------------------------------------

BOOL CUserCardDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    if (CWnd* name = GetDlgItem(IDC_USER_NAME))
        name->EnableWindow(!m_bNameFixed);
    return TRUE;
}

// Runs both ways: it fills the controls when the card opens and reads them back when it is saved.
// The checks below the early return apply to saving alone.
void CUserCardDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_USER_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 126);
    // Starts from the stored password so that both password boxes show the same text when the card
    // is filled; on saving, the second box overwrites it.
    QString confirm = m_strPassword;
    DDX_Text(pDX, IDC_USER_PASSWORD, m_strPassword);
    DDV_MaxChars(pDX, m_strPassword, 128);
    DDX_Text(pDX, IDC_USER_CONFIRM, confirm);
    if (!pDX->m_bSaveAndValidate)
        return;
    // The name is trimmed before the test, so one made of spaces counts as empty. The password is
    // compared and kept exactly as typed.
    m_strName = m_strName.trimmed();
    if (m_strName.isEmpty()) {
        AfxMessageBox(IDS_USER_NAME_NEEDED, MB_OK | MB_ICONWARNING);
        pDX->PrepareCtrl(IDC_USER_NAME);
        pDX->Fail();
    }
    if (confirm != m_strPassword) {
        AfxMessageBox(IDS_USER_PASSWORDS_DIFFER, MB_OK | MB_ICONWARNING);
        pDX->PrepareCtrl(IDC_USER_CONFIRM);
        pDX->Fail();
    }
}

// --- the list -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CUsersDialog, CHCDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(IDC_USERS_PASSWORD, OnPassword)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_USERS_LIST, OnSelection)
END_MESSAGE_MAP()

QTreeWidget* CUsersDialog::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_USERS_LIST));
}

QString CUsersDialog::Selected() const
{
    const QList<QTreeWidgetItem*> sel = list()->selectedItems();
    return sel.isEmpty() ? QString() : sel.front()->text(0);
}

BOOL CUsersDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    QTreeWidget* l = list();
    l->setColumnCount(1);
    l->setHeaderLabels({AfxLoadString(IDS_USERS_COLUMN)});
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    Fill();
    return TRUE;
}

void CUsersDialog::Fill(const QString& select)
{
    // A user is listed under each group it belongs to: once here.
    struct Rows : DBC_USERS {
        std::set<QString> names;
        void OnRow(const QString& name) override { names.insert(name); }
        void OnGroup(const QString&) override {}
    } rows;
    rows.LoadUsersAndGroups();
    QTreeWidget* l = list();
    l->clear();
    for (const QString& name : rows.names) {
        auto* item = new QTreeWidgetItem(l, {name});
        item->setIcon(0, extGetAppData()->GetSys16ImageList().ExtractIcon(1));
        if (name == select)
            l->setCurrentItem(item);
    }
    // Without a match for the name asked for, as after a deletion, the first row is taken. An
    // empty list leaves no selection, and UpdateButtons then disables both buttons.
    if (!l->currentItem() && l->topLevelItemCount())
        l->setCurrentItem(l->topLevelItem(0));
    UpdateButtons();
}

void CUsersDialog::UpdateButtons()
{
    const bool one = !Selected().isEmpty();
    if (CWnd* b = GetDlgItem(IDC_USERS_PASSWORD))
        b->EnableWindow(one);
    if (CWnd* b = GetDlgItem(ID_LIST_DELETE))
        b->EnableWindow(one);
}

bool CUsersDialog::card(CUserCardDialog& dlg)
{
    return runCard ? runCard(dlg) : dlg.DoModal() == IDOK;
}

void CUsersDialog::OnNew()
{
    CUserCardDialog dlg;
    if (!card(dlg))
        return;
    // Made with the password typed: a book's first user would otherwise keep the initial password,
    // since its opener administers it no longer once it has a user.
    if (DB_CreateUserWithPassword(dlg.m_strName, dlg.m_strPassword))
        Fill(dlg.m_strName);
    else
        Fill(Selected());
}

void CUsersDialog::OnPassword()
{
    // The name comes from the selection and is shown locked in the card, so the password goes to
    // the user that was selected. The list needs no refill because no name changes.
    const QString name = Selected();
    if (name.isEmpty())
        return;
    CUserCardDialog dlg;
    dlg.m_strName = name;
    dlg.m_bNameFixed = true;
    if (card(dlg))
        DB_User_ChangePWD(name, QString(), dlg.m_strPassword);
}

void CUsersDialog::OnDelete()
{
    const QString name = Selected();
    if (name.isEmpty())
        return;
    if (AfxMessageBox(AfxLoadString(IDS_USER_DELETE_ASK).arg(name), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DB_DeleteUser(name);
    Fill();
}

void CUsersDialog::ShowDialog()
{
    if (!extGetIDataSource()->IsOpen() || !extIsAdminMode())
        return;
    CUsersDialog dlg;
    dlg.DoModal();
}
