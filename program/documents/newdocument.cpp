/*
 * Leads a request for a new document to the form, user dialog or operation editor that will make
 * it. A template is loaded first: if it names a form, openForm runs that form with the template's
 * id, otherwise the operation editor opens. The wizard collects the same two ids, form and
 * template, on its two pages and also ends in openForm. The first page hands its choice to the
 * second, which lists the templates of that form each time it becomes active. CanCreateDocument is
 * a separate test that the opening functions do not make themselves, so a command has to ask it
 * first.
 */
#include "program/documents/newdocument.h"

#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "base/ui/hcsheet.h"
#include "data/access/acl.h"
#include "data/documents/folders.h"
#include "data/templates/templates.h"
#include "dialogs/dialogmanager.h"
#include "outside/forms/formmanager.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/documents/doclistctrl.h"
#include "program/documents/doclistload.h"
#include "program/documents/selector.h"
#include "program/opedit/operationeditor.h"
#include "program/shell/ids.h"
#include "program/shell/defaultview.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/templates/formitem.h"
#include "program/workview/comtreeview.h"
#include "program/workview/workpage.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

// The create right, tested in the same way for folders and templates.
constexpr DWORD kRightCreate = 0x1000;

// Without a node, as when the id is 0, the answer comes from the right on the element type as a
// whole; otherwise the node's own rights decide.
bool grants(long kind, long id, DWORD right)
{
    CNode* node = id ? CElementRegistry::GetNode(id, kind) : nullptr;
    if (!node)
        return extAclIsItemFlagSimple(ElementType(kind), 0, ACL_COMMON_FLAGS(right));
    return node->m_rights.IsEnabled(ACL_COMMON_FLAGS(right), false);
}

void openItem(CFormItem* item, const FORM_PARAMS_INFO& params)
{
    // Type 0 is run as a form and type 1 as a dialog; an item of another type opens nothing.
    if (item->m_type == 0)
        extGetFormManager()->RunFormWithParams(item->m_fileName, params);
    else if (item->m_type == 1)
        extGetDialogManager()->RunDialogWithParams(item->m_fileName, params);
}

void openForm(long folder, long form, long templateId)
{
    CFormItem* item = GetFormItem(form);
    if (!item)
        return;
    FORM_PARAMS_INFO params;
    // A given folder wins over the item's own: with 12 as the item's folder, folder 5 stays 5,
    // while folder 0 becomes 12.
    params.FolderID = folder ? folder : item->m_folderId;
    params.TemplateID = templateId;
    params.FormItemID = form;
    // The form learns what the main tree shows, so that a document made in a binder's view is
    // filed in that binder.
    CMainFrame* frame = extGetMainFrame();
    // Each step of this chain gives null when the frame, view or page is missing or of another
    // class, so the form still opens, just without an element from the tree.
    auto* view = frame ? dynamic_cast<CDefaultView*>(frame->GetActiveView()) : nullptr;
    auto* page = view ? dynamic_cast<CWorkViewPage*>(view->WorkPage()) : nullptr;
    // The tree of the work page comes before the view's own tree. If neither has a current item,
    // ElemType and ElemRef keep their initial values.
    if (CComTreeView* tree = page ? page->Tree() : nullptr; tree && tree->currentItem()) {
        params.ElemType = ElementCommandToType(frame->GetCurrentView());
        params.ElemRef = tree->ItemId(tree->currentItem());
    } else if (view && view->Tree() && view->Tree()->currentItem()) {
        params.ElemType = ElementCommandToType(frame->GetCurrentView());
        params.ElemRef = view->SelectedElement();
    }
    openItem(item, params);
}

// Serves both wizard pages, whose lists share one control id.
QTreeWidget* listOf(const CWnd* page)
{
    return qobject_cast<QTreeWidget*>(page->GetDlgItemWidget(IDC_DOC_WIZARD_LIST));
}

void prepareList(QTreeWidget* list, UINT captions)
{
    list->setFont(extGetAppData()->GetUIFont());
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    // One resource string holds both captions: "Form|Memo" gives two headers. If the separator is
    // missing, value(1) yields an empty header.
    const QStringList texts = CResources::LoadString(captions).split(QLatin1Char('|'));
    list->setHeaderLabels({texts.value(0), texts.value(1)});
    list->header()->setStretchLastSection(true);
}

QAbstractButton* button(const CWnd* page, int id)
{
    return qobject_cast<QAbstractButton*>(page->GetDlgItemWidget(id));
}

} // namespace

bool CanCreateDocument(const CDocListCtrl* list)
{
    CWorkArea* area = extGetWorkArea();
    // These conditions come before the view is looked at, so no view allows a new document in
    // read-only mode or without an open database.
    if (extIsReadOnly() || !area || !area->IsDatabaseOpen())
        return false;
    switch (list->m_view) {
    case ID_VIEW_UNTEMPLATED:
    case ID_VIEW_TRASH:
    case ID_VIEW_INCOMPLETE:
    case ID_VIEW_ALL_DOCUMENTS: return false;
    case ID_VIEW_FOLDERS: return grants(etFolder, list->m_element, kRightCreate);
    case ID_VIEW_TEMPLATES: {
        // Unlike a folder, a template must be chosen and known to the registry: there is no
        // fallback to the right on the type. It must also have type 1.
        CNode* node = list->m_element ? CElementRegistry::GetTemplateNode(list->m_element) : nullptr;
        return node && node->m_type == 1 && node->m_rights.IsEnabled(ACL_COMMON_FLAGS(kRightCreate), false);
    }
    // The remaining views set no condition of their own.
    default: return true;
    }
}

void OpenFormForNewDocument(long folder, long form)
{
    openForm(folder, form, 0);
}

void EditNewOperation(long folder, long templateId)
{
    // The editor of the book's documents saves on OK; a script's ShowTrans would only edit the
    // operation in memory, and the user's new document would be lost.
    EditOperationProperties(0, folder, templateId, false);
}

void RunTemplateForNewDocument(long folder, long templateId)
{
    FULL_TEMPLATE_INFO info;
    info.ID = templateId;
    // Template 0 is turned away before the database is asked, and a template that fails to load
    // ends the request without opening anything.
    if (!templateId || info.DB_Load() != LoadResultLoaded)
        return;
    // A template bound to a form is opened through that form, which receives the template's id;
    // one without a form goes straight to the operation editor.
    if (!info.FormID)
        EditNewOperation(folder, templateId);
    else
        openForm(folder, info.FormID, templateId);
}

// ---- the wizard --------------------------------------------------------------------------------

QTreeWidget* CDocWizardPP1::list() const
{
    return listOf(this);
}

BOOL CDocWizardPP1::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    QTreeWidget* forms = list();
    prepareList(forms, IDS_WIZARD_COLUMNS);
    std::vector<long> ids;
    // Collects items of type 0, the type that openItem runs as a form, so user dialogs are not
    // offered here.
    CollectFormItemsByType(0, ids);
    for (long id : ids)
        if (CFormItem* item = GetFormItem(id)) {
            auto* row = new QTreeWidgetItem(forms, {item->m_name, item->m_memo});
            row->setData(0, Qt::UserRole, qlonglong(id));
            row->setIcon(0, extGetAppData()->GetScriptImageList().ExtractIcon(item->GetImage()));
        }
    forms->resizeColumnToContents(0);
    // The first form is made current so that Next works at once; with an empty list OnWizardNext
    // shows its message instead.
    if (forms->topLevelItemCount())
        forms->setCurrentItem(forms->topLevelItem(0));
    // Pressing the button, rather than changing the page directly, sends a double click through
    // OnWizardNext, where the chosen form is recorded.
    QObject::connect(forms, &QTreeWidget::itemDoubleClicked, forms, [this] { m_pSheet->PressButton(ID_WIZNEXT); });
    return TRUE;
}

BOOL CDocWizardPP1::OnSetActive()
{
    m_pSheet->SetWizardButtons(PSWIZB_NEXT);
    return CPropertyPage::OnSetActive();
}

LRESULT CDocWizardPP1::OnWizardNext()
{
    QTreeWidgetItem* item = list()->currentItem();
    if (!item) {
        AfxMessageBox(IDS_CHOOSE_FORM, MB_OK | MB_ICONINFORMATION);
        // In a property sheet wizard -1 keeps the present page, while 0 moves on to the next one.
        return -1;
    }
    m_form = long(item->data(0, Qt::UserRole).toLongLong());
    // The second page needs the form before its OnSetActive queries the templates. The cast relies
    // on RunNewDocumentWizard adding that page second, at index 1; a change of page order must be
    // made here too.
    static_cast<CDocWizardPP2*>(m_pSheet->GetPage(1))->m_form = m_form;
    return 0;
}

BEGIN_MESSAGE_MAP(CDocWizardPP2, CPropertyPage)
ON_BN_CLICKED(IDC_DOC_WIZARD_WITHOUT, OnWithout)
ON_BN_CLICKED(IDC_DOC_WIZARD_WITH, OnWith)
END_MESSAGE_MAP()

QTreeWidget* CDocWizardPP2::list() const
{
    return listOf(this);
}

BOOL CDocWizardPP2::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Only the columns are prepared here. The rows depend on the form, which the user may change
    // by going back, so OnSetActive loads them.
    prepareList(list(), IDS_WIZARD_TEMPLATE_COLUMNS);
    QObject::connect(list(), &QTreeWidget::itemDoubleClicked, list(), [this] { m_pSheet->PressButton(ID_WIZFINISH); });
    return TRUE;
}

BOOL CDocWizardPP2::OnSetActive()
{
    m_pSheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    QTreeWidget* templates = list();
    // The page can become active several times, and rows from an earlier form must not remain.
    templates->clear();
    struct Rows : DBC_TEMPLATE_QUERY {
        QTreeWidget* list = nullptr;
        long form = 0;
        void OnRow(const SHORT_TEMPLATE_INFO& row) override
        {
            // The registry's template takes what the row says of it.
            CNode* node = CElementRegistry::GetNodeNoLoad(etTemplate, row.ID);
            if (node) {
                node->m_name = row.Name.toQString();
                node->m_tag = row.Tag.toQString();
                node->m_memo = row.Memo.toQString();
                node->m_type = row.Type;
                node->UpdateLabel();
            }
            auto* item = new QTreeWidgetItem(list, {row.Name.toQString(), row.Memo.toQString()});
            item->setData(0, Qt::UserRole, qlonglong(row.ID));
            // The row is listed even when the registry holds no node for the template; it then
            // gets a fixed picture.
            item->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(node ? node->GetImage() : 45));
        }
    } rows;
    rows.list = templates;
    rows.form = m_form;
    rows.QueryForm(m_form);
    templates->resizeColumnToContents(0);
    // Each activation starts from the choice of a template, and ApplyChoice turns this back when
    // the query brought no rows. It must therefore run after the list is filled.
    m_withTemplate = true;
    ApplyChoice();
    return CPropertyPage::OnSetActive();
}

// Brings both buttons and the list into line with m_withTemplate. With an empty list the flag is
// forced to false and the choice of a template is disabled.
void CDocWizardPP2::ApplyChoice()
{
    QTreeWidget* templates = list();
    const bool any = templates->topLevelItemCount() > 0;
    if (!any)
        m_withTemplate = false;
    button(this, IDC_DOC_WIZARD_WITH)->setEnabled(any);
    button(this, IDC_DOC_WIZARD_WITHOUT)->setChecked(!m_withTemplate);
    button(this, IDC_DOC_WIZARD_WITH)->setChecked(m_withTemplate);
    templates->setEnabled(m_withTemplate);
    if (m_withTemplate) {
        // The first row is selected each time, so there is a current template for Finish even if
        // the user picks none.
        templates->setCurrentItem(templates->topLevelItem(0));
    } else {
        templates->clearSelection();
        // Clearing the current item as well as the selection leaves no row marked while the list
        // is disabled.
        templates->setCurrentItem(nullptr);
    }
}

void CDocWizardPP2::OnWithout()
{
    m_withTemplate = false;
    ApplyChoice();
}

void CDocWizardPP2::OnWith()
{
    m_withTemplate = true;
    ApplyChoice();
}

BOOL CDocWizardPP2::OnWizardFinish()
{
    QTreeWidgetItem* item = m_withTemplate ? list()->currentItem() : nullptr;
    // A result of 0 means no template, which openForm passes on as it is.
    m_template = item ? long(item->data(0, Qt::UserRole).toLongLong()) : 0;
    return TRUE;
}

void RunNewDocumentWizard(long folder)
{
    CHCPropertySheet sheet(QString(), nullptr, 0, QPixmap(), CResources::LoadBitmap(6510));
    sheet.SetWizardMode();
    CDocWizardPP1 forms;
    CDocWizardPP2 templates;
    // The order of these two calls fixes the page indexes that OnWizardNext depends on.
    sheet.AddPage(&forms);
    sheet.AddPage(&templates);
    // A wizard reports Finish as ID_WIZFINISH, not IDOK; with another result nothing is opened.
    if (sheet.DoModal() != ID_WIZFINISH)
        return;
    // The ids are members of the page objects, so they can still be read after the sheet has
    // closed. Form 7 with template 3 passes 7 and 3; without a template it passes 7 and 0.
    openForm(folder, forms.m_form, templates.m_template);
}
