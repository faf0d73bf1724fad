/*
 * Shows and edits the links of a template in two lists, one for each direction. Most methods take
 * an `incoming` flag that picks the list and the matching call on the template's node, so both
 * directions run through the same code. A change is made on the node first and shown in the list
 * only when the node accepted it. Each list item carries the id of its template, which is how a
 * selected line finds its way back to a link.
 */
#include "program/templates/templatelinks.h"

#include "base/ui/appdata.h"
#include "platform/ui/modal.h"
#include "platform/ui/propsheet.h"
#include "program/shell/objecthooks.h"
#include "program/templates/templateelement.h"
#include "program/shell/ids.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace templatelinks {

enum : UINT { IDS_LINK_COLUMNS = 22222 };
// Held on column 0 of an item: the linked template's id, set in appendItem and read by
// FindListItemByParam and remove.
constexpr int kIdRole = Qt::UserRole;

} // namespace templatelinks

int FindListItemByParam(QTreeWidget* list, long value)
{
    // A null list ends the loop at once and gives -1. Only top-level items are looked at, as the
    // lists are flat.
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, templatelinks::kIdRole).toLongLong() == value)
            return i;
    return -1;
}

// The bar for incoming links uses the general list commands, the other bar has commands of its
// own. The two must stay distinct, since the id alone tells which list is meant.
BEGIN_MESSAGE_MAP(CTemplateLinksPP, CHCPropertyPage)
ON_COMMAND(ID_LIST_ADD, OnAddFrom)
ON_COMMAND(ID_LIST_DELETE, OnRemoveFrom)
ON_COMMAND(ID_TMLLINK_ADD_TO, OnAddTo)
ON_COMMAND(ID_TMLLINK_REMOVE_TO, OnRemoveTo)
ON_UPDATE_COMMAND_UI(ID_LIST_DELETE, OnUpdateRemoveFrom)
ON_UPDATE_COMMAND_UI(ID_TMLLINK_REMOVE_TO, OnUpdateRemoveTo)
END_MESSAGE_MAP()

CTemplateLinksPP::CTemplateLinksPP(long templateId, const QString& name)
    : CHCPropertyPage(IDD_TEMPLATE_LINKS), m_strName(name), m_nTemplateID(templateId)
{}

QTreeWidget* CTemplateLinksPP::listOf(bool incoming) const
{
    return (incoming ? m_listFrom : m_listTo).list();
}

BOOL CTemplateLinksPP::OnInitDialog()
{
    m_barFrom.SubclassDlgItem(IDC_TMLLINK_BAR_FROM, this);
    m_barTo.SubclassDlgItem(IDC_TMLLINK_BAR_TO, this);
    m_listTo.Attach(GetDlgItemWidget(IDC_TMLLINK_TO));
    m_listFrom.Attach(GetDlgItemWidget(IDC_TMLLINK_FROM));
    CHCPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, m_strName);
    CAppData* app = extGetAppData();
    // Option bit 0x1 turns mouse tracking off; it is on while the bit is clear.
    const bool hot = !(app->m_dwOptions & 0x1);
    for (CListCtrlWithArrows* l : {&m_listFrom, &m_listTo}) {
        QTreeWidget* list = l->list();
        if (!list)
            continue;
        list->setFont(app->GetUIFont());
        list->setAllColumnsShowFocus(true);
        list->header()->setSectionsMovable(true);
        list->setMouseTracking(hot);
        l->SetCaptions(templatelinks::IDS_LINK_COLUMNS);
        // The list is the context object, so the connection ends with it. Any change of the
        // current line refreshes the remove buttons.
        QObject::connect(list, &QTreeWidget::currentItemChanged, list, [this] { UpdateBars(); });
    }
    // When the node or its links can't be had, the page still opens, with empty lists.
    if (CTemplate* node = TemplateNode(m_nTemplateID); node && node->LoadLinks()) {
        // Copies: appending may reach the cache and change the arrays.
        const std::vector<long> from = node->m_linkedFrom, to = node->m_linkedTo;
        for (long id : from)
            appendItem(listOf(true), id, false);
        for (long id : to)
            appendItem(listOf(false), id, false);
    }
    for (CListCtrlWithArrows* l : {&m_listFrom, &m_listTo})
        if (QTreeWidget* list = l->list()) {
            // Splits the width two to one. Taking w - w / 3 leaves no rounding gap: 100 gives 67
            // and 33. A viewport of 50 or less is taken as not laid out yet, and the width of the
            // whole list is used instead.
            const int w = list->viewport()->width() > 50 ? list->viewport()->width() : list->width();
            list->setColumnWidth(0, w - w / 3);
            list->setColumnWidth(1, w / 3);
        }
    // The lists and their buttons stay usable: the links ask for no right of their own.
    if (!m_rights.IsEnabled(acl0004, false))
        DisableControls();
    UpdateBars();
    return TRUE;
}

void CTemplateLinksPP::appendItem(QTreeWidget* list, long id, bool select)
{
    // A link whose template can't be found or is missing gets no line; the stored link itself is
    // not touched. A new item belongs to the list it is created in.
    CNode* node = CElementRegistry::GetTemplateNode(id);
    if (!list || !node || node->IsMissing())
        return;
    auto* item = new QTreeWidgetItem(list, {node->GetLabel(), node->m_tag});
    item->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(node->GetImage()));
    item->setData(0, templatelinks::kIdRole, qlonglong(id));
    if (select) {
        list->setCurrentItem(item);
        list->scrollToItem(item);
    }
}

void CTemplateLinksPP::add(bool incoming)
{
    CTemplate* node = TemplateNode(m_nTemplateID);
    const auto& select = extAreaHook(&CDocumentFactories::selectElement);
    if (!node || !select)
        return;
    SELECTOR_PARAMS request;
    if (!select(request, etTemplate) || !request.SelectedID)
        return;
    const long chosen = request.SelectedID;
    QTreeWidget* list = listOf(incoming);
    // A template already in this list is left alone, without a message. The other list isn't
    // searched, so two templates can link to each other.
    if (FindListItemByParam(list, chosen) >= 0)
        return;
    if (!(incoming ? node->AddLinkFrom(chosen) : node->AddLinkTo(chosen)))
        return;
    // The link is already stored and Cancel can't take it back, so the button becomes Close.
    CancelToClose();
    appendItem(list, chosen, true);
    UpdateBars();
}

void CTemplateLinksPP::remove(bool incoming)
{
    QTreeWidget* list = listOf(incoming);
    QTreeWidgetItem* item = list ? list->currentItem() : nullptr;
    // Id 0 stands for no current line, and the method then ends before the question is asked.
    const long id = item ? long(item->data(0, templatelinks::kIdRole).toLongLong()) : 0;
    CTemplate* node = TemplateNode(m_nTemplateID);
    if (!id || !node)
        return;
    if (AfxMessageBox(IDS_CONFIRM_UNLINK_ITEMS, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    if (!(incoming ? node->RemoveLinkFrom(id) : node->RemoveLinkTo(id)))
        return;
    // Deleting the item also takes it out of the list. This comes only after the node has dropped
    // the link, so a refusal leaves the line in view.
    delete item;
    CancelToClose();
    UpdateBars();
}

// Each bar asks this page's update handlers about its buttons, which is how a change of selection
// reaches them.
void CTemplateLinksPP::UpdateBars()
{
    m_barFrom.OnUpdateCommandUI(this);
    m_barTo.OnUpdateCommandUI(this);
}

void CTemplateLinksPP::OnUpdateRemoveFrom(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(listOf(true) && listOf(true)->currentItem() != nullptr);
}

void CTemplateLinksPP::OnUpdateRemoveTo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(listOf(false) && listOf(false)->currentItem() != nullptr);
}
