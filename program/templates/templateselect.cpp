/*
 * Lets the user pick one template in a modal tree and hands its id back to the caller. runChoice
 * puts the caller's id into the dialog, OnInitDialog builds the tree through fill, OnOK stores the
 * current item's id in m_nSelectedID, and runChoice copies it out only after IDOK, so a cancel
 * leaves the caller's variable alone. The form mode and the link mode share this path and differ
 * in their texts and in where fill gets its ids, so the mode fields have to be set before DoModal.
 */
#include "program/templates/templateselect.h"

#include "base/ui/appdata.h"
#include "data/templates/templates.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/operations/templatescript.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/templates/formitem.h"
#include "program/templates/formselect.h"

#include <QTreeWidget>

#include <set>

namespace {

// Each tree item carries its template id in this role and the root carries 0, so a zero reads as
// "no template" wherever the role is checked.
constexpr int kIdRole = Qt::UserRole;
enum : UINT { IDS_LINKED_TEMPLATES = 49428, IDS_FORM_TEMPLATES = 49429 };
enum : UINT { IDI_TEMPLATE_CHOICE = 2108 };
constexpr int kRootImage = 5;

QIcon treeIcon(int image)
{
    return extGetAppData()->GetTreeImageList().ExtractIcon(image);
}

QString rootText(bool linkMode)
{
    return CResources::LoadString(linkMode ? IDS_LINKED_TEMPLATES : IDS_FORM_TEMPLATES);
}

} // namespace

CTemplateFormDlg::CTemplateFormDlg() : CHCDialog(IDD_TEMPLATE_FORM)
{
    EnableSnap(QStringLiteral("SelTmlForm"), QSize(115, 115));
}

QTreeWidget* CTemplateFormDlg::tree() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_TMLSEL_TREE));
}

BOOL CTemplateFormDlg::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    m_hWnd->setWindowIcon(CResources::LoadIcon(IDI_TEMPLATE_CHOICE));
    if (!m_strCaption.isEmpty())
        SetWindowText(m_strCaption);
    if (m_bLinkMode)
        SetDlgItemText(IDC_TMLSEL_LABEL, rootText(true));
    AddSnap(IDC_TMLSEL_TREE, 15);
    AddSnap(IDOK, 12);
    AddSnap(IDCANCEL, 12);
    AddSnap(IDC_TMLSEL_LABEL, 7);
    if (QTreeWidget* t = tree()) {
        t->setFont(extGetAppData()->GetUIFont());
        // The root stays open; a double click on a template is OK.
        QObject::connect(t, &QTreeWidget::itemCollapsed, t, [](QTreeWidgetItem* item) { item->setExpanded(true); });
        // The id test keeps the root out; OnOK then takes the id from the current item, not from
        // the one passed here.
        QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this](QTreeWidgetItem* item) {
            if (item && item->data(0, kIdRole).toLongLong())
                OnOK();
        });
        QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this] { updateOk(); });
    }
    // The signals are connected by now, so a preselection made in fill already reaches updateOk.
    fill();
    return TRUE;
}

void CTemplateFormDlg::fill()
{
    QTreeWidget* t = tree();
    if (!t)
        return;
    t->clear();
    auto* root = new QTreeWidgetItem(t, {rootText(m_bLinkMode)});
    root->setData(0, kIdRole, 0);
    root->setIcon(0, treeIcon(kRootImage));
    std::vector<long> ids;
    if (m_bLinkMode) {
        std::vector<long> from, to;
        SHORT_TEMPLATE_INFO::LoadLinks(m_nTemplateID, from, to);
        ids = m_bOutgoing ? to : from;
    } else {
        struct Query : DBC_TEMPLATE_QUERY {
            std::vector<long> ids;
            std::set<long> seen;
            void OnRow(const SHORT_TEMPLATE_INFO& row) override
            {
                // If a template comes in several rows, only its first one counts: rows 7, 3, 7
                // list 7 and then 3.
                if (seen.insert(row.ID).second)
                    ids.push_back(row.ID);
            }
        } query;
        query.QueryForm(m_nFormID);
        ids = std::move(query.ids);
    }
    QTreeWidgetItem* preselected = nullptr;
    for (long id : ids) {
        CNode* node = CElementRegistry::GetTemplateNode(id);
        // An id without a node is still listed, with its number as the label and no icon, so it
        // can be chosen.
        auto* item = new QTreeWidgetItem(root, {node ? node->GetLabel() : QString::number(id)});
        // QVariant takes no plain long, hence the widening here and the narrowing where the id is
        // read back.
        item->setData(0, kIdRole, qlonglong(id));
        if (node)
            item->setIcon(0, treeIcon(node->GetImage()));
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        if (id == m_nSelectedID)
            preselected = item;
    }
    root->setExpanded(true);
    // Null when m_nSelectedID is not listed: nothing is current then, and OK stays disabled until
    // a template is picked.
    t->setCurrentItem(preselected);
    // Called directly too, since a current item that stays null emits no signal.
    updateOk();
}

void CTemplateFormDlg::updateOk()
{
    QTreeWidgetItem* item = tree() ? tree()->currentItem() : nullptr;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(item && item->data(0, kIdRole).toLongLong() != 0);
}

std::vector<long> CTemplateFormDlg::ListedIds() const
{
    std::vector<long> ids;
    if (QTreeWidget* t = tree(); t && t->topLevelItemCount())
        for (int i = 0; i < t->topLevelItem(0)->childCount(); ++i)
            ids.push_back(long(t->topLevelItem(0)->child(i)->data(0, kIdRole).toLongLong()));
    return ids;
}

void CTemplateFormDlg::OnOK()
{
    QTreeWidgetItem* item = tree() ? tree()->currentItem() : nullptr;
    const long id = item ? long(item->data(0, kIdRole).toLongLong()) : 0;
    // With nothing or the root current, the dialog stays open and m_nSelectedID keeps its value.
    if (!id)
        return;
    m_nSelectedID = id;
    CHCDialog::OnOK();
}

namespace {

bool runChoice(CTemplateFormDlg& dlg, long& templateId, const QString& caption)
{
    dlg.m_nSelectedID = templateId;
    dlg.m_strCaption = caption;
    if (dlg.DoModal() != IDOK)
        return false;
    templateId = dlg.m_nSelectedID;
    return true;
}

} // namespace

bool SelectTemplateForm(long& templateId, long formId, const QString& caption)
{
    CTemplateFormDlg dlg;
    dlg.m_nFormID = formId;
    return runChoice(dlg, templateId, caption);
}

bool SelectTemplateFormEx(long& templateId, long linkedTo, const QString& caption, bool outgoing)
{
    CTemplateFormDlg dlg;
    dlg.m_nTemplateID = linkedTo;
    dlg.m_bLinkMode = true;
    dlg.m_bOutgoing = outgoing;
    return runChoice(dlg, templateId, caption);
}

void RegisterTemplateSelection()
{
    // When FirstRegistration answers false, the hooks are left as they are.
    if (!FirstRegistration(&RegisterTemplateSelection))
        return;
    CTemplateFactories& forms = extRegisterArea<CTemplateFactories>();
    forms.selectFormItem = [](long& id) { return SelectFormItem(QString(), id, false); };
    forms.findFormItemByName = [](const QString& text, long& id) { return FindFormOrDialogByName(text, id); };
    extTemplateHooks().selectFormTemplate = [](long& templateId, long formId) {
        return SelectTemplateForm(templateId, formId, QString());
    };
}
