/*
 * Runs a dialog whose pages are chosen in a tree. Pages are registered with AddPage before the
 * dialog starts; OnInitDialog then builds one tree item for each, and the item carries the page's
 * index in m_pages. A selection leads to PageChanged, which makes the page's window on first use
 * and swaps it with the current one. Closing with OK validates and saves only the pages whose
 * windows were made.
 */
#include "base/ui/treedialog.h"

#include "base/ui/appdata.h"

#include <QTreeWidget>

BEGIN_MESSAGE_MAP(CTreeDialog, CHCDialog)
ON_NOTIFY(TVN_SELCHANGED, IDC_PAGE_TREE, OnSelChanged)
END_MESSAGE_MAP()

CTreeDialog::CTreeDialog(UINT nIDTemplate, CWnd* pParentWnd) : CHCDialog(nIDTemplate, pParentWnd) {}

void CTreeDialog::AddPage(CHCDialog* page, UINT nIDCaption, CHCDialog* parent)
{
    AddPage(page, AfxLoadString(nIDCaption), parent);
}

// Only records the page. Tree items are built in OnInitDialog, so a page added later gets none and
// cannot be selected.
void CTreeDialog::AddPage(CHCDialog* page, const QString& caption, CHCDialog* parent)
{
    m_pages.push_back({page, parent, caption, nullptr});
}

BOOL CTreeDialog::OnInitDialog()
{
    m_tree = qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_PAGE_TREE));
    CHCDialog::OnInitDialog();
    if (!m_tree)
        return TRUE;
    m_tree->setFont(extGetAppData()->GetUIFont());
    // Keeps selection signals from arriving while items still lack their index.
    m_tree->blockSignals(true);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        PageDescr& d = m_pages[i];
        QTreeWidgetItem* parentItem = nullptr;
        if (d.parent)
            for (const PageDescr& other : m_pages)
                if (other.page == d.parent) {
                    parentItem = other.item; // null when the parent was added later: the root
                    break;
                }
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
        item->setText(0, d.caption);
        // The index stays valid only while m_pages is neither reordered nor shortened.
        item->setData(0, Qt::UserRole, qulonglong(i));
        d.item = item;
    }
    m_tree->expandAll();
    m_tree->blockSignals(false);
    if (!m_pages.empty() && m_pages.front().item) {
        m_tree->setCurrentItem(m_pages.front().item); // shows the page through the notification
        // Shows the first page even if no notification came. A repeat does no harm, as the window
        // is made once.
        PageChanged();
    }
    return TRUE;
}

void CTreeDialog::PageChanged()
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    if (!item)
        return;
    const qulonglong index = item->data(0, Qt::UserRole).toULongLong();
    if (index >= m_pages.size())
        return;
    CHCDialog* page = m_pages[index].page;
    CreatePage(page);
    if (m_pCurrentPage && m_pCurrentPage != page) {
        m_pCurrentPage->ShowWindow(0);
        m_pCurrentPage->EnableWindow(FALSE);
    }
    page->ShowWindow(1);
    page->EnableWindow(TRUE);
    m_pCurrentPage = page;
}

void CTreeDialog::CreatePage(CHCDialog* page)
{
    if (page->m_hWnd)
        return;
    if (!page->Create(page->m_nIDTemplate, this))
        return;
    page->m_hWnd->setFocusPolicy(Qt::TabFocus);
    if (QWidget* place = GetDlgItemWidget(IDC_PAGE_PLACE)) {
        page->m_hWnd->setGeometry(place->geometry());
        page->m_hWnd->raise();
    }
}

// Stops at the first page that fails and selects it in the tree. Pages before it have already
// copied their controls into their members.
bool CTreeDialog::ValidatePages()
{
    for (PageDescr& d : m_pages) {
        if (!d.page->m_hWnd)
            continue;
        if (!d.page->UpdateData(TRUE)) {
            if (m_tree && d.item)
                m_tree->setCurrentItem(d.item);
            return false;
        }
    }
    return true;
}

void CTreeDialog::ShowPage(CHCDialog* page)
{
    for (PageDescr& d : m_pages)
        if (d.page == page && m_tree && d.item)
            m_tree->setCurrentItem(d.item);
}

void CTreeDialog::OnOK()
{
    // Every made page saves what passed its data exchange; a page whose validation failed keeps
    // its old data (its OnOK is not called), and the dialog stays open on that page.
    if (!ValidatePages())
        return;
    // Runs after all made pages have passed: if the third of three fails, no page's OnOK is
    // called.
    for (PageDescr& d : m_pages)
        if (d.page->m_hWnd)
            d.page->OnOK();
    EndDialog(IDOK);
}

void CTreeDialog::OnCancel()
{
    // With m_bCommit set, cancelling saves like OK, so a failed validation keeps the dialog open.
    if (m_bCommit)
        OnOK();
    else
        EndDialog(IDCANCEL);
}
