/*
 * Shows a splitter's tabs as a list of checkable rows, where a row's index is the tab's index.
 * Commands and in-place edits go straight to the splitter, and the list is then refilled or
 * corrected from what the splitter reports, so a refused change disappears from the row. Qt
 * reports the dialog's own changes to rows as well as the user's, so m_bRefilling mutes the
 * handler while the code writes to them. Button states are worked out again after a refill, a
 * selection change or a change of visibility.
 */
#include "base/controls/tabpages.h"

#include "base/controls/tabsplitter.h"
#include "base/ui/appdata.h"
#include "platform/ui/resources.h"
#include "base/foundation/commandids.h"

#include <QDialog>
#include <QHeaderView>
#include <QShortcut>
#include <QTreeWidget>

namespace {
constexpr UINT IDS_PAGES_TITLE = 41050; // 41051 with sheet wording
constexpr UINT IDS_PAGES_LIST = 41053; // 41054 with sheet wording
} // namespace

BEGIN_MESSAGE_MAP(CTabPagesDialog, CHCDialog)
ON_COMMAND(ID_TAB_ADD, OnAdd)
ON_COMMAND(ID_TAB_RENAME, OnRename)
ON_COMMAND(ID_TAB_DELETE, OnDelete)
ON_COMMAND(ID_LIST_UP, OnUp)
ON_COMMAND(ID_LIST_DOWN, OnDown)
ON_UPDATE_COMMAND_UI(ID_TAB_ADD, OnUpdateSelected)
ON_UPDATE_COMMAND_UI(ID_TAB_RENAME, OnUpdateSelected)
ON_UPDATE_COMMAND_UI(ID_TAB_DELETE, OnUpdateDelete)
ON_UPDATE_COMMAND_UI(ID_LIST_UP, OnUpdateUp)
ON_UPDATE_COMMAND_UI(ID_LIST_DOWN, OnUpdateDown)
END_MESSAGE_MAP()

CTabPagesDialog::CTabPagesDialog(CTabSplitter* splitter)
    : CHCDialog(IDD_TAB_PAGES), m_pSplitter(splitter), m_bSheetWording(splitter && splitter->m_bSheetWording)
{}

QTreeWidget* CTabPagesDialog::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_TAB_PAGES_LIST));
}

BOOL CTabPagesDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    const UINT wording = m_bSheetWording ? 1 : 0;
    SetWindowText(AfxLoadString(IDS_PAGES_TITLE + wording));
    m_buttons.SubclassDlgItem(IDC_TAB_PAGES_BUTTONS, this);
    m_buttons.SetWindowText2(AfxLoadString(IDS_PAGES_LIST + wording));
    QTreeWidget* l = list();
    if (CAppData* app = extGetAppData())
        l->setFont(app->GetUIFont());
    l->header()->setStretchLastSection(true);
    // The list starts no editor by itself; OnRename opens it through editItem.
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt sends this one signal for a new text and for a new tick alike, and OnItemChanged has to
    // tell them apart.
    QObject::connect(l, &QTreeWidget::itemChanged, l, [this](QTreeWidgetItem* item, int) { OnItemChanged(item); });
    QObject::connect(l, &QTreeWidget::itemSelectionChanged, l, [this] { UpdateButtons(); });
    const std::pair<QKeySequence, UINT> keys[] = {{QKeySequence(Qt::Key_Insert), ID_TAB_ADD},
                                                  {QKeySequence(Qt::Key_F2), ID_TAB_RENAME},
                                                  {QKeySequence(Qt::Key_Delete), ID_TAB_DELETE},
                                                  {QKeySequence(Qt::ALT | Qt::Key_Up), ID_LIST_UP},
                                                  {QKeySequence(Qt::ALT | Qt::Key_Down), ID_LIST_DOWN}};
    for (const auto& [key, cmd] : keys) {
        // With WidgetShortcut the keys act only while the list itself has the focus, so Delete
        // typed in an open name editor edits the text and does not remove the tab.
        auto* shortcut = new QShortcut(key, l, nullptr, nullptr, Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, l, [this, cmd = cmd] {
            // Only an enabled command runs, as from its button.
            if (QAction* a = m_buttons.ToolBar().FindAction(cmd); a && a->isEnabled())
                SendMessage(WM_COMMAND, WPARAM(cmd), 0);
        });
    }
    Fill(0);
    return TRUE;
}

// Rebuilds the rows from the splitter. An index outside the rows leaves nothing selected.
void CTabPagesDialog::Fill(int selected)
{
    QTreeWidget* l = list();
    // Setting flags and ticks raises itemChanged. Unmuted, a row that is not ticked yet would look
    // like a request to hide its visible tab.
    m_bRefilling = true;
    l->clear();
    for (int tab = 0, n = m_pSplitter->GetTabCount(); tab < n; ++tab) {
        auto* item = new QTreeWidgetItem(l, QStringList{m_pSplitter->GetTabName(tab)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(0, m_pSplitter->IsTabVisible(tab) ? Qt::Checked : Qt::Unchecked);
    }
    if (selected >= 0 && selected < l->topLevelItemCount()) {
        l->setCurrentItem(l->topLevelItem(selected));
        l->scrollToItem(l->currentItem());
    }
    m_bRefilling = false;
    UpdateButtons();
}

// Returns -1 for no selection, for several selected rows and for a missing list.
int CTabPagesDialog::Selected() const
{
    QTreeWidget* l = list();
    const QList<QTreeWidgetItem*> items = l ? l->selectedItems() : QList<QTreeWidgetItem*>();
    return items.size() == 1 ? l->indexOfTopLevelItem(items.first()) : -1;
}

void CTabPagesDialog::UpdateButtons()
{
    m_buttons.OnUpdateCommandUI(this);
}

// The signal does not say what changed. If the tick still agrees with the splitter, the text must
// have been edited; otherwise the user clicked the check box.
void CTabPagesDialog::OnItemChanged(QTreeWidgetItem* item)
{
    if (m_bRefilling)
        return;
    const int tab = list()->indexOfTopLevelItem(item);
    if (item->checkState(0) == (m_pSplitter->IsTabVisible(tab) ? Qt::Checked : Qt::Unchecked)) {
        // A rename ends here: the splitter decides whether the name is taken.
        if (item->text(0) != m_pSplitter->GetTabName(tab)) {
            const bool renamed = !item->text(0).isEmpty() && m_pSplitter->RenameTab(tab, item->text(0));
            m_bRefilling = true;
            // Writes back the name the splitter holds, which restores the old one after an empty
            // or refused name.
            item->setText(0, m_pSplitter->GetTabName(tab));
            m_bRefilling = false;
            if (!renamed)
                return;
        }
        return;
    }
    // ShowTab refuses, for example, to hide the last visible tab; the tick then returns to the
    // real state.
    if (!m_pSplitter->ShowTab(tab, item->checkState(0) == Qt::Checked)) {
        m_bRefilling = true;
        item->setCheckState(0, m_pSplitter->IsTabVisible(tab) ? Qt::Checked : Qt::Unchecked);
        m_bRefilling = false;
    }
    UpdateButtons();
}

void CTabPagesDialog::OnAdd()
{
    // With no position and no name the splitter appends the tab and numbers it itself, hence the
    // last row is selected.
    if (m_pSplitter->NewTab(-1, QString(), true, true, true))
        Fill(m_pSplitter->GetTabCount() - 1);
}

void CTabPagesDialog::OnRename()
{
    const int tab = Selected();
    if (tab >= 0)
        list()->editItem(list()->topLevelItem(tab), 0);
}

void CTabPagesDialog::OnDelete()
{
    const int tab = Selected();
    // Selects the tab that moved into the gap, or the new last one: deleting index 2 of 3 tabs
    // gives min(2, 1) = 1.
    if (tab >= 0 && m_pSplitter->RemoveTab(tab, true))
        Fill(std::min(tab, m_pSplitter->GetTabCount() - 1));
}

void CTabPagesDialog::Move(bool down)
{
    const int tab = Selected();
    if (tab >= 0 && m_pSplitter->MoveTabBy(tab, down))
        Fill(down ? tab + 1 : tab - 1);
    // A click on a button may have taken the focus, and the list's shortcuts need it back.
    list()->setFocus();
}

void CTabPagesDialog::OnUpdateSelected(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(pCmdUI->m_nID == ID_TAB_ADD || Selected() >= 0);
}

void CTabPagesDialog::OnUpdateDelete(CCmdUI* pCmdUI)
{
    // Mirrors the conditions in RemoveTab: with three tabs of which one is visible, even a hidden
    // one cannot be deleted.
    pCmdUI->Enable(Selected() >= 0 && list()->topLevelItemCount() >= 2 && m_pSplitter->GetVisibleCount() >= 2);
}

void CTabPagesDialog::OnUpdateUp(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Selected() > 0);
}

void CTabPagesDialog::OnUpdateDown(CCmdUI* pCmdUI)
{
    const int tab = Selected();
    pCmdUI->Enable(tab >= 0 && tab < list()->topLevelItemCount() - 1);
}
