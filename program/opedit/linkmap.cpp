/*
 * Shows an operation's links as a tree and lets the user change them. Rebuild draws the whole tree
 * from m_id: the parent comes from the centre's m_link, the rows below from addChildren, which
 * asks for the linked ids level by level. Each row carries its operation's id, and the commands
 * work on the id of the current row. Going to, linking or unlinking an operation first changes
 * m_id or the stored link and then calls Rebuild, so the tree is not patched in place.
 */
#include "program/opedit/linkmap.h"

#include "base/controls/flatbars.h"
#include "data/journal/doclist.h"
#include "platform/core/contexthook.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/opedit/documenticons.h"
#include "program/opedit/opeditids.h"
#include "program/opedit/operationeditor.h"
#include "program/operations/formitems.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/operations.h"
#include "program/shell/workarea.h"
#include "program/shell/ids.h"
#include "platform/ui/userwait.h"

#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Rows deeper than this are not followed: a book cannot link that deep in practice, and a
// damaged chain must not hang the dialog.
constexpr int kMaxDepth = 64;

enum : int { kIdRole = Qt::UserRole };
// The row's pictures: its kind (1 form, 2 user dialog, 3 no form, 4 the missing parent) and its
// state (10 the first row, 9 an operation with operations linked below it).
enum : int { kMissingParent = 4, kHasChildren = 9, kFirstRow = 10 };
enum : UINT { IDS_UNNAMED_OPERATION = 49436, IDS_NO_PARENT_DOCUMENT = 49437 };

void setImages(QTreeWidgetItem* row, int kind, int state)
{
    row->setIcon(0, DocumentIcon(kind, state));
}

} // namespace

// The bar and the context menu both end in these entries; the update handlers ask the same Can...
// methods that the menu asks.
BEGIN_MESSAGE_MAP(CLinkMapDialog, CHCDialog)
ON_COMMAND(ID_DOC_EDIT, OnOpen)
ON_COMMAND(ID_LINK_GO, OnGo)
ON_COMMAND(ID_LINK_ADD, OnLink)
ON_COMMAND(ID_LINK_REMOVE, OnUnlink)
ON_COMMAND(ID_REFRESH, OnRebuild)
ON_UPDATE_COMMAND_UI(ID_DOC_EDIT, OnUpdateOpen)
ON_UPDATE_COMMAND_UI(ID_LINK_GO, OnUpdateGo)
ON_UPDATE_COMMAND_UI(ID_LINK_ADD, OnUpdateLink)
ON_UPDATE_COMMAND_UI(ID_LINK_REMOVE, OnUpdateUnlink)
END_MESSAGE_MAP()

CLinkMapDialog::DocumentChooser& CLinkMapDialog::SelectDocumentHook()
{
    return zemHook<CLinkMapDialog, DocumentChooser>();
}

CLinkMapDialog::CLinkMapDialog(long id)
    : CHCDialog(IDD_LINK_MAP), m_id(id), m_bar(std::make_unique<CButtonsCtrl>(IDR_LINK_MAP_BAR))
{
    EnableSnap(QStringLiteral("LinkMap"), QSize(150, 120));
}

CLinkMapDialog::~CLinkMapDialog() = default;

void CLinkMapDialog::ShowForOperation(long id)
{
    CWorkArea* area = extGetWorkArea();
    if (!area || !area->FireOnDocLinks(id))
        return;
    CLinkMapDialog dialog(id);
    dialog.DoModal();
}

void CLinkMapDialog::OnAddSnapControls()
{
    AddSnap(IDOK, 12);
    AddSnap(IDC_LINK_MAP_BUTTONS, 7);
    AddSnap(IDC_LINK_MAP_TREE, 15);
}

QTreeWidget* CLinkMapDialog::List() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_LINK_MAP_TREE));
}

BOOL CLinkMapDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    QString caption = GetWindowText();
    SetWindowText(caption.replace(QLatin1String("%1"), QString::number(m_id)));
    m_bar->SubclassDlgItem(IDC_LINK_MAP_BUTTONS, this);
    QTreeWidget* list = List();
    list->setHeaderLabels(CResources::LoadString(IDS_DOCUMENT_COLUMNS).split(QLatin1Char('|')));
    list->headerItem()->setTextAlignment(3, Qt::AlignRight);
    list->setRootIsDecorated(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The window is the context object of these connections, so they end with it.
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, m_hWnd, [this] {
        if (CanOpen())
            OpenSelected();
    });
    QObject::connect(list, &QTreeWidget::currentItemChanged, m_hWnd, [this] { UpdateBar(); });
    QObject::connect(list, &QWidget::customContextMenuRequested, m_hWnd, [this](const QPoint& at) { contextMenu(at); });
    // Comes after the header texts and the bar: Rebuild measures the first for the column widths
    // and refreshes the second.
    Rebuild();
    return TRUE;
}

// Writes the texts and the id and sets state 0, so a caller that wants the picture of the first
// row or of a row with children must set it afterwards.
void CLinkMapDialog::fillRow(QTreeWidgetItem* row, long id)
{
    COperation* op = COperationHash::GetLoadedOperation(id);
    op->UpdateDisplayTexts();
    row->setText(0, op->m_name.isEmpty() ? CResources::LoadString(IDS_UNNAMED_OPERATION) : op->m_name);
    row->setText(1, op->m_dateText);
    CFormItemInfo form;
    const bool hasForm = FindFormItem(op->m_formId, form);
    // A form id that is not found still shows the number, as " № 12"; without a form id the column
    // stays empty.
    row->setText(2, op->m_formId ? QStringLiteral("%1 № %2").arg(hasForm ? form.shortName : QString(), op->m_docNo)
                                 : QString());
    row->setText(3, op->m_sumText);
    row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    row->setData(0, kIdRole, QVariant::fromValue<qlonglong>(id));
    setImages(row, DocumentFormKind(op), 0);
}

// The id is noted as listed before its children are visited, which is what ends a circular chain.
QTreeWidgetItem* CLinkMapDialog::addRow(QTreeWidgetItem* parent, long id)
{
    auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(List());
    fillRow(row, id);
    m_listed.insert(id);
    return row;
}

// Walks depth first; depth is the level of the given row, counting the first row as 1. The call at
// level 64 still adds rows, at level 65, and these are not followed.
void CLinkMapDialog::addChildren(QTreeWidgetItem* row, long id, int depth)
{
    if (depth > kMaxDepth)
        return;
    std::vector<long> children;
    LoadDocIds(15, id, children);
    // Set before the loop, so an operation whose children are all listed elsewhere gets the
    // picture too.
    if (!children.empty())
        setImages(row, DocumentFormKind(COperationHash::GetLoadedOperation(id)), kHasChildren);
    for (long child : children) {
        // With parent 3 above centre 5, and 3 itself linked to 5, the walk from 5 meets 3 again:
        // no second row is made, and Rebuild paints the first one red.
        if (m_listed.count(child)) {
            m_repeated.insert(child);
            continue;
        }
        addChildren(addRow(row, child), child, depth + 1);
    }
}

void CLinkMapDialog::Rebuild()
{
    QTreeWidget* list = List();
    m_repeated.clear();
    m_listed.clear();
    list->setUpdatesEnabled(false);
    list->clear();
    COperation* centre = COperationHash::GetLoadedOperation(m_id);
    QTreeWidgetItem* top = nullptr;
    if (centre->m_link) {
        top = addRow(nullptr, centre->m_link);
    } else {
        top = new QTreeWidgetItem(list);
        top->setText(0, CResources::LoadString(IDS_NO_PARENT_DOCUMENT));
        top->setData(0, kIdRole, QVariant::fromValue<qlonglong>(0));
        setImages(top, kMissingParent, kFirstRow);
    }
    // The centre is the one row placed under the parent; other operations linked to that parent
    // are not looked up.
    QTreeWidgetItem* own = addRow(top, m_id);
    // Replaces the state 0 picture that addRow gave the parent.
    if (centre->m_link)
        setImages(top, DocumentFormKind(COperationHash::GetLoadedOperation(centre->m_link)), kFirstRow);
    QFont bold = list->font();
    bold.setBold(true);
    for (int c = 0; c < 4; ++c) {
        own->setFont(c, bold);
        own->setForeground(c, QColor(0, 0, 255));
    }
    // Runs after the parent and the centre are listed, so a link back to either counts as a
    // repeat. The centre keeps its blue even then.
    addChildren(own, m_id, 2);
    // Rows of operations reached twice are drawn in red.
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        if (m_repeated.count(long((*it)->data(0, kIdRole).toLongLong())) && *it != own)
            for (int c = 0; c < 4; ++c)
                (*it)->setForeground(c, QColor(255, 0, 0));
    list->expandAll();
    list->setUpdatesEnabled(true);
    for (int c = 0; c < 4; ++c) {
        list->resizeColumnToContents(c);
        // A fifth is added to the content width: content of 100 pixels gives 120, but a header
        // text of 130 needs 146 and wins.
        const int content = list->columnWidth(c) * 6 / 5;
        const int header = list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(c)) + 16;
        list->setColumnWidth(c, std::max(content, header));
    }
    list->setCurrentItem(own);
    UpdateBar();
}

long CLinkMapDialog::SelectedId() const
{
    QTreeWidgetItem* row = List() ? List()->currentItem() : nullptr;
    return row ? long(row->data(0, kIdRole).toLongLong()) : 0;
}

// The row is tested first, because an empty tree has no first item whose child could be asked for.
bool CLinkMapDialog::CanGo() const
{
    QTreeWidget* list = List();
    QTreeWidgetItem* row = list->currentItem();
    // The centre's own row is the second one.
    return row && SelectedId() != 0 && row != list->topLevelItem(0)->child(0);
}

// The first row cannot be unlinked, as its own parent is not shown. The row above has id 0 just
// when the centre stands under the missing parent's row, where there is no link to remove; below
// the centre it is the parent, a sibling or a sibling's descendant.
bool CLinkMapDialog::CanUnlink() const
{
    QTreeWidget* list = List();
    QTreeWidgetItem* row = list->currentItem();
    if (!row || row == list->topLevelItem(0) || SelectedId() == 0)
        return false;
    QTreeWidgetItem* above = list->itemAbove(row);
    return above && above->data(0, kIdRole).toLongLong() != 0;
}

void CLinkMapDialog::OpenSelected()
{
    const long id = SelectedId();
    if (!id)
        return;
    // This row's texts are read anew, but not the shape of the tree; links changed meanwhile
    // appear at the next Rebuild.
    if (EditOperationProperties(id, 0, 0, false))
        if (QTreeWidgetItem* row = List()->currentItem())
            fillRow(row, id);
}

void CLinkMapDialog::GoToSelected()
{
    if (!CanGo())
        return;
    m_id = SelectedId();
    Rebuild();
}

void CLinkMapDialog::LinkToSelected()
{
    const long target = SelectedId();
    long chosen = 0;
    const DocumentChooser& select = SelectDocumentHook();
    // The hook is tested before it is called, since calling an empty std::function throws. A
    // chosen id of 0 counts as no choice.
    if (!target || !select || !select(chosen) || !chosen)
        return;
    if (!DB_Operation_LinkTo(chosen, target))
        return;
    // The loaded operation follows once the database has accepted the link, because Rebuild reads
    // the centre's parent from m_link. An operation has one m_link, so a former parent is
    // replaced.
    COperationHash::GetOperation(chosen)->m_link = target;
    Rebuild();
}

void CLinkMapDialog::UnlinkSelected()
{
    if (!CanUnlink())
        return;
    if (AfxMessageBox(IDS_UNLINK_CONFIRM, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    const long id = SelectedId();
    if (!DB_Operation_LinkTo(id, 0))
        return;
    // Unlinking centre 5 from parent 3 sets its m_link to 0, and Rebuild then puts the missing
    // parent's row above it.
    COperationHash::GetOperation(id)->m_link = 0;
    Rebuild();
}

void CLinkMapDialog::contextMenu(const QPoint& at)
{
    QMenu menu;
    const std::pair<UINT, bool> items[] = {{ID_DOC_EDIT, CanOpen()},
                                           {ID_LINK_GO, CanGo()},
                                           {ID_LINK_ADD, CanLink()},
                                           {ID_LINK_REMOVE, CanUnlink()},
                                           {ID_REFRESH, true}};
    for (auto [id, enabled] : items) {
        // The menu shows the part of the command's string before the first line break.
        QAction* action = menu.addAction(CResources::LoadString(id).section(QLatin1Char('\n'), 0, 0));
        action->setEnabled(enabled);
        action->setData(int(id));
        if (id == ID_DOC_EDIT) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
    }
    if (QAction* chosen = AfxExecPopupMenu(menu, List()->viewport()->mapToGlobal(at)))
        SendMessage(WM_COMMAND, WPARAM(chosen->data().toInt()), 0);
}

void CLinkMapDialog::OnUpdateOpen(CCmdUI* cmdUI)
{
    cmdUI->Enable(CanOpen());
}
void CLinkMapDialog::OnUpdateGo(CCmdUI* cmdUI)
{
    cmdUI->Enable(CanGo());
}
void CLinkMapDialog::OnUpdateLink(CCmdUI* cmdUI)
{
    cmdUI->Enable(CanLink());
}
void CLinkMapDialog::OnUpdateUnlink(CCmdUI* cmdUI)
{
    cmdUI->Enable(CanUnlink());
}

void CLinkMapDialog::UpdateBar()
{
    m_bar->OnUpdateCommandUI(this);
}
