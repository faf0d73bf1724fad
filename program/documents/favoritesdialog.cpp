/*
 * Lets the user pick the favorites folder that new favorites go to. OnInitDialog fills the tree
 * with one root for the kind and its folders directly below, each item carrying its folder id, and
 * ties OK to the current item. OnOK copies the id of that item to m_folder, which the caller reads
 * once the dialog has been accepted.
 */
#include "program/documents/favoritesdialog.h"

#include "base/ui/appdata.h"
#include "data/documents/favorites.h"
#include "platform/ui/resources.h"
#include "program/shell/ids.h"

#include <QPushButton>
#include <QTreeWidget>

QTreeWidget* CAddToFavoritesDocDialog::tree() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_FAVORITES_FOLDERS));
}

BOOL CAddToFavoritesDocDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    QTreeWidget* folders = tree();
    folders->setFont(extGetAppData()->GetUIFont());
    folders->setHeaderHidden(true);
    const int image = m_kind == 0 ? 12 : 97;
    const QIcon icon = extGetAppData()->GetTreeImageList().ExtractIcon(image);
    auto* root = new QTreeWidgetItem(folders, {CResources::LoadString(m_kind == 0 ? IDS_DOCUMENTS : IDS_REPORTS)});
    root->setIcon(0, icon);
    root->setData(0, Qt::UserRole, qlonglong(0));
    // The query calls OnRow for a folder found, so root and icon must be set before QueryFolders
    // runs.
    struct Rows : DBC_FAVORITES_QUERY {
        QTreeWidgetItem* root = nullptr;
        QIcon icon;
        void OnRow(const FAVORITES_INFO& row) override
        {
            auto* item = new QTreeWidgetItem(root, {row.Name.toQString()});
            item->setIcon(0, icon);
            item->setData(0, Qt::UserRole, qlonglong(row.ID));
        }
    } rows;
    rows.root = root;
    rows.icon = icon;
    rows.QueryFolders(m_kind);
    root->setExpanded(true);
    // The root heads the folders and holds nothing itself (the book keeps favorites in folders):
    // OK only while a folder is chosen, the first one at first.
    const auto isFolder = [](const QTreeWidgetItem* item) { return item && item->parent(); };
    QObject::connect(folders, &QTreeWidget::currentItemChanged, folders, [this, isFolder](QTreeWidgetItem* current) {
        if (QWidget* ok = GetDlgItemWidget(IDOK))
            ok->setEnabled(isFolder(current));
    });
    folders->setCurrentItem(root->childCount() ? root->child(0) : root);
    // Qt signals only a change of the current item, so the state of OK is also set once directly.
    if (QWidget* ok = GetDlgItemWidget(IDOK))
        ok->setEnabled(isFolder(folders->currentItem()));
    return TRUE;
}

void CAddToFavoritesDocDialog::OnOK()
{
    QTreeWidgetItem* item = tree()->currentItem();
    // The root has no parent and is refused here too; m_folder then keeps its 0 and the dialog
    // stays open.
    if (!item || !item->parent())
        return;
    m_folder = long(item->data(0, Qt::UserRole).toLongLong());
    CHCDialog::OnOK();
}
