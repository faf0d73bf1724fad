/*
 * Asks for a database template, a name and a folder, and gives back the template's path and the
 * new database's path without creating anything. OnInitDialog fills the list and proposes a
 * folder; changes to the fields or the list then decide whether the OK button is enabled. OnOK
 * checks the input again and stores both paths, which extSelectZdtFile copies to its caller.
 */
#include "base/ui/selectzdt.h"

#include "base/foundation/utilities.h"
#include "base/ui/browsefolder.h"
#include "base/storage/redirect.h"
#include "platform/ui/modal.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>

BEGIN_MESSAGE_MAP(CSelectZDTDialog, CHCDialog)
ON_EN_CHANGE(IDC_ZDT_NAME, OnNameChanged)
ON_EN_CHANGE(IDC_ZDT_FOLDER, OnFolderChanged)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_ZDT_LIST, OnListChanged)
ON_BN_CLICKED(IDC_ZDT_BROWSE, OnBrowse)
END_MESSAGE_MAP()

const DWORD* CSelectZDTDialog::GetHelpIDs()
{
    static const DWORD none[2] = {0, 0};
    return none;
}

QListWidget* CSelectZDTDialog::List() const
{
    return qobject_cast<QListWidget*>(GetDlgItemWidget(IDC_ZDT_LIST));
}

BOOL CSelectZDTDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    QListWidget* list = List();
    if (!list)
        return TRUE;
    CImageList images;
    images.Create(UINT(6513), 32, 0, RGB(128, 0, 128));
    const QIcon icon = images.ExtractIcon(0);

    CRedirect redirect;
    redirect.GetAllFiles(QStringLiteral("*.zdt"), m_templates, true);
    // Keeps filling and sorting from raising list changes before the dialog is ready.
    list->blockSignals(true);
    for (int k = 0; k < m_templates.size(); ++k) {
        CFilePath parts;
        extSplitPath(m_templates[k], parts);
        auto* item = new QListWidgetItem(icon, parts.Name);
        // Sorting moves the rows, so each keeps its index into m_templates: for zeta, alpha the
        // first row shows alpha and holds 1.
        item->setData(Qt::UserRole, k);
        list->addItem(item);
    }
    list->sortItems(Qt::AscendingOrder);
    list->blockSignals(false);

    QString folder;
    // With no folder found the field stays as it is, and an empty one keeps the button disabled.
    if (redirect.GetFirstPath(QStringLiteral("*.zdb"), folder, true) && !folder.isEmpty()) {
        SetDlgItemText(IDC_ZDT_FOLDER, QDir::toNativeSeparators(QDir::cleanPath(folder)));
    }
    m_bNameTyped = false;
    UpdateCreateButton();
    return TRUE;
}

void CSelectZDTDialog::OnNameChanged()
{
    m_bNameTyped = true;
    UpdateCreateButton();
}

void CSelectZDTDialog::OnListChanged()
{
    QListWidget* list = List();
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    // The name follows the chosen template until the user edits it; clearing the field counts as
    // an edit too.
    if (item && !m_bNameTyped) {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_ZDT_NAME));
        if (edit && edit->text() != item->text()) {
            edit->setText(item->text());
            edit->selectAll();
        }
        m_bNameTyped = false; // the copy itself raised it
    }
    // Needed even when the name was not copied, since the selection alone can change the button's
    // state.
    UpdateCreateButton();
}

void CSelectZDTDialog::OnBrowse()
{
    QString folder = GetDlgItemText(IDC_ZDT_FOLDER);
    if (BrowseForFolder95(this, AfxLoadString(IDS_CHOOSE_DB_FOLDER), folder))
        SetDlgItemText(IDC_ZDT_FOLDER, QDir::toNativeSeparators(folder));
}

void CSelectZDTDialog::UpdateCreateButton()
{
    QListWidget* list = List();
    // In Qt the current item need not be selected, so both are tested.
    const bool chosen = list && list->currentItem() && list->currentItem()->isSelected();
    if (CWnd* create = GetDlgItem(IDOK))
        create->EnableWindow(chosen && !GetDlgItemText(IDC_ZDT_NAME).isEmpty()
                             && !GetDlgItemText(IDC_ZDT_FOLDER).isEmpty());
}

QString CSelectZDTDialog::MakeDatabasePath(const QString& folder, const QString& name)
{
    // "/data" and "shop" give "/data/shop.zdb"; a name that has a dot, such as "shop.old", keeps
    // its own extension.
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;
    if (!name.contains(QLatin1Char('.')))
        path += QStringLiteral(".zdb");
    return path;
}

void CSelectZDTDialog::OnOK()
{
    QListWidget* list = List();
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    if (!item)
        return;
    const int index = item->data(Qt::UserRole).toInt();
    // The index must still point into m_templates before it is used.
    if (index < 0 || index >= m_templates.size())
        return;
    const QString templatePath = m_templates[index];
    // UpdateCreateButton does not trim, so a name of blanks alone enables the button but is turned
    // down here.
    const QString name = GetDlgItemText(IDC_ZDT_NAME).trimmed();
    const QString folder = GetDlgItemText(IDC_ZDT_FOLDER).trimmed();
    if (name.isEmpty() || folder.isEmpty())
        return;
    // The name must stay inside the chosen folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")) {
        AfxMessageBox(IDS_PATH_NOT_FOUND, MB_OK | MB_ICONWARNING);
        GotoDlgCtrl(GetDlgItem(IDC_ZDT_NAME));
        return;
    }
    // The folder must already exist; the focus returns to its field so the user can correct it.
    if (!QFileInfo(QDir::fromNativeSeparators(folder)).isDir()) {
        AfxMessageBox(IDS_PATH_NOT_FOUND, MB_OK | MB_ICONWARNING);
        GotoDlgCtrl(GetDlgItem(IDC_ZDT_FOLDER));
        return;
    }
    const QString path = MakeDatabasePath(folder, name);
    // An existing file or folder of that name is refused, with no offer to overwrite.
    if (QFileInfo::exists(path)) {
        AfxMessageBox(AfxLoadString(IDS_ZDT_FILE_EXISTS).arg(QDir::toNativeSeparators(path)), MB_OK | MB_ICONWARNING,
                      IDS_ZDT_FILE_EXISTS);
        return;
    }
    // Reached only after every check has passed; the earlier returns leave the dialog open and
    // both results unchanged.
    m_strTemplatePath = templatePath;
    m_strDatabasePath = path;
    EndDialog(IDOK);
}

bool extSelectZdtFile(QString& templatePath, QString& databasePath)
{
    CSelectZDTDialog dlg;
    // On cancel the caller's strings stay untouched.
    if (dlg.DoModal() != IDOK)
        return false;
    templatePath = dlg.m_strTemplatePath;
    databasePath = dlg.m_strDatabasePath;
    return true;
}
