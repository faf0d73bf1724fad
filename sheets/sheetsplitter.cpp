/*
 * Maps tab operations onto the book's page list, a tab's index being the page's index in m_pages.
 * Captions, visibility and the active page are read from and written to the document, so nothing
 * has to be synchronised here. The only state of its own is the horizontal extent of each tab,
 * stored by SetTabRect and read back by GetTabRect; it belongs to an index, not to a page.
 */
#include "sheets/sheetsplitter.h"

#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "platform/ui/resources.h"

namespace {

// An index outside the pages is a caller's fault.
void checkIndex(const CSheetDoc* doc, int tab)
{
    if (tab < 0 || tab >= static_cast<int>(doc->m_pages.size()))
        throw std::out_of_range("no page of that index");
}

} // namespace

// The document is held by plain pointer and must outlive the splitter.
CSheetSplitter::CSheetSplitter(CSheetDoc* doc) : m_pDoc(doc)
{
    m_bSheetWording = true;
}

int CSheetSplitter::GetActiveTab()
{
    return m_pDoc->m_nCurrentPage;
}

void CSheetSplitter::SetActiveTab(int tab)
{
    // Editing is ended while the old page is still current, before the switch.
    m_pDoc->UpdateAllViews(nullptr, kHintEndEdit);
    m_pDoc->SetCurrentPage(tab);
}

bool CSheetSplitter::IsTabVisible(int tab)
{
    checkIndex(m_pDoc, tab);
    return m_pDoc->m_pages[size_t(tab)]->m_nFlags & CSheetPage::kFlagVisible;
}

void CSheetSplitter::SetTabVisible(int tab, bool visible)
{
    checkIndex(m_pDoc, tab);
    int& flags = m_pDoc->m_pages[size_t(tab)]->m_nFlags;
    flags = visible ? flags | CSheetPage::kFlagVisible : flags & ~CSheetPage::kFlagVisible;
    m_pDoc->SetModifiedFlag(TRUE);
}

int CSheetSplitter::GetTabCount()
{
    return static_cast<int>(m_pDoc->m_pages.size());
}

QString CSheetSplitter::GetTabText(int tab)
{
    checkIndex(m_pDoc, tab);
    return m_pDoc->m_pages[size_t(tab)]->m_strCaption;
}

bool CSheetSplitter::SetTabText(int tab, const QString& text)
{
    checkIndex(m_pDoc, tab);
    m_pDoc->m_pages[size_t(tab)]->m_strCaption = text;
    m_pDoc->SetModifiedFlag(TRUE);
    return true;
}

// A tab without a stored extent gives a null rectangle. QRect's edges are inclusive, so the extent
// 10 to 60 gives right 59 and width 50; bottom -1 against top 0 makes the height zero.
QRect CSheetSplitter::GetTabRect(int tab)
{
    checkIndex(m_pDoc, tab);
    if (size_t(tab) >= m_extents.size())
        return {};
    return QRect(QPoint(m_extents[size_t(tab)].first, 0), QPoint(m_extents[size_t(tab)].second - 1, -1));
}

void CSheetSplitter::SetTabRect(int tab, int left, int right)
{
    checkIndex(m_pDoc, tab);
    // Tabs may be set in any order; entries skipped by the growth hold 0, 0 until their own call.
    if (size_t(tab) >= m_extents.size())
        m_extents.resize(size_t(tab) + 1);
    m_extents[size_t(tab)] = {left, right};
}

bool CSheetSplitter::DeleteTab(int tab)
{
    return m_pDoc->RemovePage(tab, true);
}

void CSheetSplitter::AddTab(const QString& name, bool)
{
    m_pDoc->AddPage(GetTabCount(), name);
}

QString CSheetSplitter::GetTabPrefix()
{
    return AfxLoadString(IDS_SHEET_TAB_PREFIX);
}

// Moves by one place only, and the target argument is ignored. With three tabs, moving tab 2 down
// gives 3, which is refused.
bool CSheetSplitter::MoveTab(int tab, int, bool down)
{
    const int to = down ? tab + 1 : tab - 1;
    if (to < 0 || to >= GetTabCount())
        return false;
    m_pDoc->MovePage(tab, to);
    return true;
}

void CSheetSplitter::OnTabChanged()
{
    m_pDoc->UpdateAllViews(nullptr, kHintRecalc);
    // The page's event fires only outside edit mode, after the views were told to recalculate.
    if (!m_pDoc->m_bEditMode)
        if (CSheetPage* page = m_pDoc->GetCurrentPage())
            page->FireEvent(2);
}
