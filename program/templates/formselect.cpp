/*
 * Builds and runs a tree dialog for choosing one form or dialog, and shows a chosen one in an edit
 * field. SelectFormItem passes the caption, the current id and the forms-only flag in through
 * members, and reads the result back from m_nID after OK. Tree nodes carry the item id under
 * kIdRole, with 0 on the roots, so the OK button, double-click and OnOK share one test through
 * itemId.
 */
#include "program/templates/formselect.h"

#include "base/controls/editdots.h"
#include "base/ui/appdata.h"
#include "platform/ui/resources.h"
#include "program/templates/formitem.h"
#include "program/templates/projecttree.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace formselect {

constexpr int kIdRole = Qt::UserRole;
enum : UINT { IDI_FORM_SELECT = 779, IMG_ROOT = 7, IMG_FORM = 15, IMG_DIALOG = 16 };

// Gives 0 both for no node and for a root, so callers treat "nothing selected" and "a group
// selected" alike.
long itemId(const QTreeWidgetItem* item)
{
    return item ? long(item->data(0, kIdRole).toLongLong()) : 0;
}

} // namespace formselect

CFormSelectDialog::CFormSelectDialog() : CHCDialog(IDD_FORM_SELECT)
{
    EnableSnap(QStringLiteral("SelectDlg14"), QSize(115, 115));
}

QTreeWidget* CFormSelectDialog::tree() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_FORMSEL_TREE));
}

BOOL CFormSelectDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    if (!m_strCaption.isEmpty())
        SetWindowText(m_strCaption);
    if (m_hWnd)
        m_hWnd->setWindowIcon(CResources::LoadIcon(formselect::IDI_FORM_SELECT));
    AddSnap(IDC_FORMSEL_TREE, 15);
    AddSnap(IDOK, 12);
    AddSnap(IDCANCEL, 12);
    QTreeWidget* t = tree();
    if (!t)
        return TRUE;
    CAppData* app = extGetAppData();
    const CImageList& images = app->GetScriptImageList();
    t->setFont(app->GetUIFont());
    t->setHeaderHidden(true);
    QTreeWidgetItem* chosen = nullptr;
    // Ids come ordered by name, so the children need no sorting here. An id without a cached item
    // is skipped. The node matching m_nID is remembered for preselection.
    const auto addRoot = [&](const QString& text, short type) {
        auto* root = new QTreeWidgetItem(t, {text});
        root->setIcon(0, images.ExtractIcon(formselect::IMG_ROOT));
        root->setData(0, formselect::kIdRole, 0);
        std::vector<long> ids;
        CollectFormItemsByType(type, ids);
        for (long id : ids) {
            CFormItem* item = GetFormItem(id);
            if (!item)
                continue;
            auto* child = new QTreeWidgetItem(root, {item->m_name});
            child->setIcon(0, images.ExtractIcon(item->GetImage()));
            child->setData(0, formselect::kIdRole, qlonglong(id));
            if (id == m_nID)
                chosen = child;
        }
        return root;
    };
    // The group index and the item type must agree: group 0 captions type 0, group 1 captions type
    // 1.
    QTreeWidgetItem* forms = addRoot(CResources::LoadString(CProjectTree::GroupAt(0).caption), 0);
    if (m_bFormsOnly)
        forms->setExpanded(true);
    else
        addRoot(CResources::LoadString(CProjectTree::GroupAt(1).caption), 1);
    if (chosen) {
        t->setCurrentItem(chosen);
        t->scrollToItem(chosen);
    }
    // Connected after the preselection, which therefore sends no update; the explicit updateOk
    // below sets the button's first state.
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this] { updateOk(); });
    // Posting IDOK lets the tree finish its double-click handling before the dialog closes. A root
    // has id 0, so a double-click there never confirms.
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this](QTreeWidgetItem* item) {
        if (formselect::itemId(item))
            PostMessage(WM_COMMAND, IDOK);
    });
    updateOk();
    return TRUE;
}

void CFormSelectDialog::updateOk()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(formselect::itemId(tree() ? tree()->currentItem() : nullptr) != 0);
}

void CFormSelectDialog::OnOK()
{
    const long id = formselect::itemId(tree() ? tree()->currentItem() : nullptr);
    if (!id)
        return; // a root chooses nothing
    m_nID = id;
    CHCDialog::OnOK();
}

// The caller's id is written only after OK; on cancel it keeps its value.
bool SelectFormItem(const QString& caption, long& id, bool formsOnly)
{
    CFormSelectDialog dlg;
    dlg.m_strCaption = caption;
    dlg.m_nID = id;
    dlg.m_bFormsOnly = formsOnly;
    if (dlg.DoModal() != IDOK)
        return false;
    id = dlg.m_nID;
    return true;
}

bool ShowFormField(CEditWithDotsImage& field, long formId)
{
    if (formId == 0) {
        field.SetWindowText(QString());
        field.SetImage(-1);
        return true;
    }
    // Looked up before the field is touched, so a failure leaves the old text and image in place.
    CFormItem* item = GetFormItem(formId);
    if (!item)
        return false;
    if (item->m_type == 0 || item->m_type == 1)
        field.SetImage(item->m_type == 0 ? formselect::IMG_FORM : formselect::IMG_DIALOG);
    field.SetWindowText(item->m_name);
    if (QLineEdit* e = field.edit())
        e->selectAll();
    return true;
}
