/*
 * Runs a modal choice of one user or group and hands the answer back as text. Opening the dialog
 * loads the holders from the database, drops repeated names and fills a two-column list through
 * the row builder that the access page uses too. The selection then governs the OK button, and
 * accepting turns the selected row into m_strChoice. That string is set only on acceptance, so a
 * caller reads it after DoModal has returned IDOK.
 */
#include "program/admin/aclchooser.h"

#include "base/ui/appdata.h"
#include "data/access/users.h"
#include "platform/ui/resources.h"
#include "program/admin/aclpage.h"
#include "program/admin/usersdlg.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace {

enum : UINT { IDS_ACL_GROUP = 49254 };

constexpr int kGroupImage = 57;
constexpr int kUserImage = 58;
// Qt::UserRole already carries the access word of a row, so the group flag takes the next role.
constexpr int kGroupRole = Qt::UserRole + 1;

} // namespace

QTreeWidgetItem* AppendAclHolderRow(QTreeWidget* list, const QString& name, bool group, DWORD word)
{
    auto* item =
        new QTreeWidgetItem(list, QStringList{name, AfxLoadString(group ? UINT(IDS_ACL_GROUP) : UINT(IDS_USERS_COLUMN))});
    item->setIcon(0, extGetAppData()->GetSys16ImageList().ExtractIcon(group ? kGroupImage : kUserImage));
    // Stored as quint32 because the access page reads the word back with value<quint32>().
    item->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(word));
    item->setData(0, kGroupRole, group);
    return item;
}

BEGIN_MESSAGE_MAP(CAclChooserDialog, CHCDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_ACL_CHOOSER_LIST, OnSelection)
ON_NOTIFY(NM_DBLCLK, IDC_ACL_CHOOSER_LIST, OnOK)
END_MESSAGE_MAP()

CAclChooserDialog::CAclChooserDialog(CWnd* parent) : CHCDialog(IDD_ACL_CHOOSER, parent)
{
    EnableSnap(QStringLiteral("AclChooserDialog"), QSize(180, 170));
}

QTreeWidget* CAclChooserDialog::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_ACL_CHOOSER_LIST));
}

BOOL CAclChooserDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    QTreeWidget* l = list();
    l->setColumnCount(2);
    l->setHeaderLabels(AfxLoadString(IDS_ACL_USER_COLUMNS).split(QLatin1Char('|')));
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setFont(extGetAppData()->GetUIFont());
    // The groups in the book's order, then the users; a user of several groups is named once.
    struct Holders : DBC_USERS {
        QStringList groups, users;
        void OnGroup(const QString& name) override
        {
            if (!groups.contains(name))
                groups << name;
        }
        void OnRow(const QString& name) override
        {
            if (!users.contains(name))
                users << name;
        }
    } holders;
    holders.LoadUsersAndGroups();
    holders.users.sort(Qt::CaseInsensitive);
    for (const QString& name : holders.groups)
        AppendAclHolderRow(l, name, true, 0);
    // The zero word is only a filler here: the chooser never reads it, but the shared row builder
    // asks for one.
    for (const QString& name : holders.users)
        AppendAclHolderRow(l, name, false, 0);
    l->resizeColumnToContents(1);
    l->header()->setStretchLastSection(false);
    l->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    if (l->topLevelItemCount() > 0)
        l->setCurrentItem(l->topLevelItem(0));
    // Called directly so that OK is disabled for an empty list, where no item becomes current and
    // no selection change would do it.
    OnSelection();
    return TRUE;
}

void CAclChooserDialog::OnSelection()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!list()->selectedItems().isEmpty());
}

void CAclChooserDialog::OnOK()
{
    const QList<QTreeWidgetItem*> selected = list()->selectedItems();
    // A double click arrives here without passing through the OK button, so the disabled button
    // alone does not rule out an empty selection. The dialog then stays open.
    if (selected.isEmpty())
        return;
    const QTreeWidgetItem* item = selected.front();
    m_strChoice =
        item->text(0) + (item->data(0, kGroupRole).toBool() ? QStringLiteral("|group") : QStringLiteral("|user"));
    CHCDialog::OnOK();
}
