/*
 * Implements the tab strip in its two states: the design, kept in m_pages and m_nCurPage, and the
 * running QTabWidget, which CreateControl builds from them. Most script members ask tabs() first
 * and fall back to the design data, or do nothing, when there is no widget. The strip and its
 * items are tied only by the text of PageKey, so code that renumbers pages has to rewrite the keys
 * in the document's items as well. Designer changes end in invalidateLayout, MarkModified or
 * redrawViews as needed, while running changes go through the widget's currentChanged signal.
 */
#include "dialogs/items/tabitem.h"

#include "dialogs/dialogdoc.h"
#include "dialogs/items/imagestream.h"
#include "platform/core/archive.h"
#include "platform/ui/cmdtarget.h"

#include <QTabBar>
#include <QTabWidget>

IMPLEMENT_SERIAL(CDlgTab, CDialogItem, 6)

namespace tabitem {

// {1AA488D5-CBB7-11D4-A30C-0080480180F7}, events ...D6, DlgTabStrip ...D7
constexpr IID IID_IDlgTab{0x1aa488d5, 0xcbb7, 0x11d4, {0xa3, 0x0c, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr IID IID_IDlgTabEvents{0x1aa488d6, 0xcbb7, 0x11d4, {0xa3, 0x0c, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgTabStrip{0x1aa488d7, 0xcbb7, 0x11d4, {0xa3, 0x0c, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

enum : DISPID { evOnSelChanged = 1 };

// No dialog has this many pages: a larger count in a file is damage.
constexpr LONG kMaxPages = 1000;

const DispatchMap* tabEvents()
{
    // Built on the first call and kept for the life of the program, so the returned pointer can be
    // held freely.
    static const DispatchMap* m = [] {
        auto* e = new DispatchMap(QStringLiteral("IDlgTabEvents"), IID_IDlgTabEvents);
        e->addEvent(QStringLiteral("OnSelChanged"), evOnSelChanged);
        return e;
    }();
    return m;
}

} // namespace tabitem

CDlgTab::CDlgTab()
{
    // A new strip starts with two pages; loading a record or copying another strip replaces them.
    m_pages.resize(2);
    m_pages[0].m_strText = QStringLiteral("Tab 1");
    m_pages[1].m_strText = QStringLiteral("Tab 2");
    AddConnectionPoint(tabitem::IID_IDlgTabEvents);
}

const DialogKindInfo& CDlgTab::kindInfo()
{
    static const DialogKindInfo info{u"DlgTabStrip", tabitem::CLSID_DlgTabStrip, &CDlgTab::dispatchMap,
                                     &tabitem::tabEvents};
    return info;
}

const DispatchMap& CDlgTab::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgTab"), tabitem::IID_IDlgTab, &DialogControlMap());
        using I = CDlgTab;
        DispatchMapBuilder<I>(m)
            .property(u"SelectedItem", 1, &I::GetSelectedItem, &I::SetSelectedItem)
            .readOnly(u"Count", 2, &I::GetCount)
            .property(u"ItemText", 3, &I::GetItemText, &I::SetItemText, {u"Item"});
        return m;
    }();
    return map;
}

void CDlgTab::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, tabitem::IID_IDlgTab, tabitem::CLSID_DlgTabStrip, tabitem::IID_IDlgTabEvents);
}

// Writes and reads the fields in one fixed order: mask, images, page count, the pages with five
// reserved values each, current page, four reserved values. Both branches have to change together,
// because a field missing from one shifts everything read after it.
void CDlgTab::Serialize(CArchive& ar)
{
    CDialogItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << LONG(m_clrImageMask);
        SerializeMarkedImageList(ar, m_imageList);
        ar << LONG(m_pages.size());
        for (const CDlgTabPage& page : m_pages) {
            ar << page.m_strText << page.m_strText2 << LONG(page.m_nImage);
            SerializeReserved(ar, 5);
        }
        ar << LONG(m_nCurPage);
        SerializeReserved(ar, 4);
        return;
    }
    LONG mask = 0, count = 0;
    ar >> mask;
    m_clrImageMask = COLORREF(mask);
    SerializeMarkedImageList(ar, m_imageList);
    // The 26 bytes are 2 x 1 for the empty strings and 6 x 4 for the image and the five reserved
    // ints, so 10 pages need at least 260 bytes. The limit on the count is tested before the
    // product is formed, which keeps it at 26000 or less and clear of overflow.
    ar >> count;
    // Each page takes at least two empty strings and six ints: a count the rest of the record
    // cannot hold is refused before anything is allocated.
    if (count < 0 || count > tabitem::kMaxPages || count * 26 > ar.BytesRemaining())
        throw CArchiveException(CArchiveException::badIndex, QStringLiteral("tab pages"));
    m_pages.clear();
    for (LONG i = 0; i < count; ++i) {
        CDlgTabPage page;
        LONG image = -1;
        ar >> page.m_strText >> page.m_strText2 >> image;
        page.m_nImage = int(image);
        SerializeReserved(ar, 5);
        m_pages.push_back(page);
    }
    LONG current = 0;
    ar >> current;
    m_nCurPage = int(current);
    SerializeReserved(ar, 4);
    // A strip has a page; a damaged current index points at the first.
    if (m_pages.empty())
        m_pages.push_back(CDlgTabPage{QStringLiteral("Tab 1"), QString(), -1, {}, {}});
    if (m_nCurPage < 0 || m_nCurPage >= int(m_pages.size()))
        m_nCurPage = 0;
    // The scroll position is not part of the record, so the headers start again from the first
    // page.
    m_nFirstTab = 0;
    invalidateLayout();
}

void CDlgTab::CopyFrom(const CDialogItem& source)
{
    CDialogItem::CopyFrom(source);
    // A source of another class gives only the common part copied above; the pages here stay as
    // they are.
    auto* s = dynamic_cast<const CDlgTab*>(&source);
    if (!s)
        return;
    m_nCurPage = s->m_nCurPage;
    m_nFirstTab = s->m_nFirstTab;
    m_clrImageMask = s->m_clrImageMask;
    CopyImageList(m_imageList, s->m_imageList);
    m_pages.clear();
    for (const CDlgTabPage& page : s->m_pages)
        m_pages.push_back(CDlgTabPage{page.m_strText, page.m_strText2, -1, {}, {}});
    m_bScrollArrows = s->m_bScrollArrows;
    invalidateLayout();
}

CDialogItem* CDlgTab::Clone() const
{
    return CloneItem(*this);
}

// Null while the strip has no window. The members below use this to tell the running strip from
// the designed one.
QTabWidget* CDlgTab::tabs() const
{
    return qobject_cast<QTabWidget*>(m_hWnd);
}

QWidget* CDlgTab::CreateControl(QWidget* parent)
{
    auto* widget = new QTabWidget(parent);
    for (const CDlgTabPage& page : m_pages)
        widget->addTab(new QWidget, page.m_strText);
    // The first addTab already changes the current index. Index and m_nShownTab are therefore
    // settled before the signal is connected, and creating the control fires no OnSelChanged. The
    // start page is the first one, whatever page was current in the designer.
    widget->setCurrentIndex(0);
    m_nShownTab = 0;
    // The signal carries only the new index, so m_nShownTab remembers which page to hide. The
    // event comes last: a script handler already sees the items of the new page. With the widget
    // as context, the connection ends together with it.
    QObject::connect(widget, &QTabWidget::currentChanged, widget, [this](int index) {
        if (m_nShownTab == index)
            return;
        showRunPage(m_nShownTab, false);
        showRunPage(index, true);
        m_nShownTab = index;
        FireEvent(tabitem::evOnSelChanged);
    });
    PlaceControl(widget);
    // The pages' items lie over the strip's body.
    widget->lower();
    return widget;
}

// An unnamed strip has no usable keys, and a negative page means that no tab was shown; both do
// nothing. Items without a window are passed over.
void CDlgTab::showRunPage(int page, bool shown)
{
    if (m_strName.isEmpty() || !m_pDoc || page < 0)
        return;
    const QString key = PageKey(page);
    for (CDialogItem* item : m_pDoc->m_items) {
        if (item->m_strParentTab != key || !item->m_hWnd)
            continue;
        item->m_hWnd->setVisible(shown);
        item->m_hWnd->setEnabled(shown);
    }
}

void CDlgTab::ApplyInitialPages()
{
    if (!m_pDoc || m_strName.isEmpty())
        return;
    // The first page is the one shown, in step with the index that CreateControl selects.
    for (int i = 0; i < int(m_pages.size()); ++i)
        m_pDoc->ShowTabPage(PageKey(i), i == 0);
}

// The key for the designer's current page: a strip named "Tabs" with m_nCurPage 1 gives "Tabs:2".
// Without a name there is no key.
QString CDlgTab::GetPageKey() const
{
    return m_strName.isEmpty() ? QString() : PageKey(m_nCurPage);
}

// ---- designer ----

void CDlgTab::setDesignPageHidden(bool hidden)
{
    if (!m_pDoc)
        return;
    // Works on whatever page m_nCurPage names at the moment of the call, so callers hide before
    // they change it and show afterwards.
    const QString key = PageKey(m_nCurPage);
    for (CDialogItem* item : m_pDoc->m_items)
        if (item->m_strParentTab == key)
            item->m_dwItemFlags =
                hidden ? (item->m_dwItemFlags | IF_PAGE_HIDDEN) : (item->m_dwItemFlags & ~IF_PAGE_HIDDEN);
}

void CDlgTab::redrawViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(nullptr, CDialogDoc::HintRedrawAll);
}

// Does no range check of its own; SetSelectedItem tests the index before it calls this.
void CDlgTab::SelectDesignPage(int page)
{
    setDesignPageHidden(true);
    m_nCurPage = page;
    setDesignPageHidden(false);
    redrawViews();
}

void CDlgTab::AddPage()
{
    // The title counts from the present number of pages: with two pages the new one is "Tab 3".
    // The page goes to the end, so existing keys keep their numbers, and the current page stays
    // current.
    m_pages.push_back(CDlgTabPage{QStringLiteral("Tab %1").arg(m_pages.size() + 1), QString(), -1, {}, {}});
    invalidateLayout();
    MarkModified();
    redrawViews();
}

void CDlgTab::DeleteCurrentPage()
{
    // The last page cannot be deleted, since the rest of the code counts on at least one.
    if (m_pages.size() <= 1)
        return;
    // The key of the deleted page is cleared before the renumbering below uses it again. With
    // three pages and the second deleted, items on "Tabs:2" are released first, then those on
    // "Tabs:3" become "Tabs:2". Done the other way round, the moved items would be released too.
    // The loop goes upwards so that each target number is vacated before it is filled.
    const int gone = m_nCurPage;
    if (const QString key = GetPageKey(); !key.isEmpty() && m_pDoc)
        m_pDoc->ClearParentTab(&key);
    // The items of the pages after the deleted one move up with their pages, so that no item
    // stays bound to a page number the strip no longer has.
    if (!m_strName.isEmpty() && m_pDoc)
        for (int page = gone + 1; page < int(m_pages.size()); ++page) {
            const QString from = PageKey(page), to = PageKey(page - 1);
            for (CDialogItem* item : m_pDoc->m_items)
                if (item->m_strParentTab == from)
                    item->m_strParentTab = to;
        }
    m_pages.erase(m_pages.begin() + gone);
    // Changes the index only when the last page was deleted: of three pages with index 2 current,
    // index 1 becomes current.
    while (m_nCurPage >= int(m_pages.size()))
        --m_nCurPage;
    // The page now current shows its items, which were hidden on a page behind.
    setDesignPageHidden(false);
    m_nFirstTab = 0;
    invalidateLayout();
    MarkModified();
    redrawViews();
}

bool CDlgTab::OnDesignCommand(UINT id)
{
    if (id == ID_TAB_ADD_PAGE) {
        AddPage();
        return true;
    }
    if (id == ID_TAB_DELETE_PAGE) {
        DeleteCurrentPage();
        return true;
    }
    return false;
}

bool CDlgTab::IsDesignCommandEnabled(UINT id) const
{
    return id == ID_TAB_ADD_PAGE || (id == ID_TAB_DELETE_PAGE && m_pages.size() > 1);
}

// For the two page commands TRUE ends the routing, even when the command is disabled and nothing
// is done. The enabled state is tested again before running, because a command can arrive without
// a preceding update.
BOOL CDlgTab::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // The designer offers every command to a single selected item first: the page commands are
    // the strip's own.
    if (nID != ID_TAB_ADD_PAGE && nID != ID_TAB_DELETE_PAGE)
        return CDialogItem::OnCmdMsg(nID, nCode, pExtra);
    if (nCode == CN_UPDATE_COMMAND_UI) {
        if (pExtra)
            static_cast<CCmdUI*>(pExtra)->Enable(IsDesignCommandEnabled(nID));
        return TRUE;
    }
    if (nCode != CN_COMMAND)
        return FALSE;
    if (pExtra)
        return TRUE; // asked whether the command has a handler
    if (IsDesignCommandEnabled(nID))
        OnDesignCommand(nID);
    return TRUE;
}

void CDlgTab::OnDelete()
{
    // Items of the strip's pages lose their page and show on the whole dialog.
    if (m_pDoc)
        m_pDoc->ClearParentTab(nullptr);
}

// ---- members ----

LONG CDlgTab::GetSelectedItem()
{
    if (QTabWidget* t = tabs())
        return LONG(t->currentIndex() + 1);
    return LONG(m_nCurPage + 1);
}

// Scripts count pages from 1, so item 1 is index 0 and item 0 becomes -1, which is refused.
// Choosing the page that is already current returns early and fires no event. Without a window the
// designer's page changes instead.
void CDlgTab::SetSelectedItem(LONG item)
{
    const int index = int(item - 1);
    if (QTabWidget* t = tabs()) {
        if (index == t->currentIndex())
            return;
        if (index < 0 || index >= t->count())
            ThrowDialogError(DLG_E_INVALID_VALUE);
        t->setCurrentIndex(index); // the change handler swaps the pages and fires OnSelChanged
        return;
    }
    if (index == m_nCurPage)
        return;
    if (index < 0 || index >= int(m_pages.size()))
        ThrowDialogError(DLG_E_INVALID_VALUE);
    SelectDesignPage(index);
}

LONG CDlgTab::GetCount()
{
    if (QTabWidget* t = tabs())
        return LONG(t->count());
    return LONG(m_pages.size());
}

// Only the running strip answers: without a window the text is empty and no error is raised. The
// result is cut to 511 characters.
QString CDlgTab::GetItemText(LONG item)
{
    QTabWidget* t = tabs();
    if (!t)
        return QString();
    if (item < 1 || item > t->count())
        ThrowDialogError(DLG_E_INVALID_VALUE);
    return t->tabText(int(item - 1)).left(511);
}

// Changes the header of the running widget only; the title in m_pages stays, and the next control
// created starts from it again.
void CDlgTab::SetItemText(LONG item, const QString& text)
{
    QTabWidget* t = tabs();
    if (!t)
        return;
    if (item < 1 || item > t->count())
        ThrowDialogError(DLG_E_INVALID_VALUE);
    t->setTabText(int(item - 1), text);
}
