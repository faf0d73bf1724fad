/*
 * Builds the main window's client area as a stack of three pages and fills it for the chosen
 * layout and element kind. When a factory supplies a work page, that page provides the web and
 * work panes, and layouts, views, hints and broadcasts are handed to it; otherwise a simple view
 * bar and element tree are made here. A click in the view bar posts a command to the main frame,
 * while ShowElementView switches the tree to a command's kind. The tree is queried one level at a
 * time, as its items are expanded. CreateViewWidget has to run before the layouts and views are
 * shown, since it makes the widgets they use.
 */
#include "program/shell/defaultview.h"

#include "base/ui/appdata.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "platform/core/contexthook.h"
#include "platform/core/profilestore.h"
#include "platform/ui/resources.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Data kept on the items: tree items carry the element's id and whether their children were read,
// view bar items carry their view command.
constexpr int kIdRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;
constexpr int kCommandRole = Qt::UserRole + 2;

// Reads one level of a kind's tree: the rows under the path (top first).
template <class Query, class Row>
void queryLevel(QUERY_TREE& path, const std::function<void(const Row&)>& add)
{
    // The query hands its rows to the virtual OnRow, so a local subclass passes each one on to the
    // callback.
    struct Q : Query {
        std::function<void(const Row&)> add;
        void OnRow(Row& row) override { add(row); }
    } q;
    q.add = add;
    q.Query(path);
}

} // namespace

BEGIN_MESSAGE_MAP(CDefaultView, CView)
ON_MESSAGE(WM_ZEM_DOCSCHANGED, OnDocumentsChanged)
ON_MESSAGE(WM_ZEM_SETTINGCHANGE, OnSettingChange)
ON_MESSAGE(WM_ZEM_ELEMCHANGED, OnElementChanged)
END_MESSAGE_MAP()

BOOL CDefaultView::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // CWorkPage answers FALSE by default, so a page without its own routing leaves the commands to
    // CView.
    if (m_page && m_page->OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra);
}

LRESULT CDefaultView::OnDocumentsChanged(WPARAM wParam, LPARAM lParam)
{
    if (m_page)
        m_page->OnBroadcast(WM_ZEM_DOCSCHANGED, wParam, lParam);
    return 0;
}

LRESULT CDefaultView::OnSettingChange(WPARAM wParam, LPARAM lParam)
{
    if (m_page)
        m_page->OnBroadcast(WM_ZEM_SETTINGCHANGE, wParam, lParam);
    return 0;
}

LRESULT CDefaultView::OnElementChanged(WPARAM wParam, LPARAM lParam)
{
    if (m_page)
        m_page->OnBroadcast(WM_ZEM_ELEMCHANGED, wParam, lParam);
    return 0;
}

QWidget* CDefaultView::CreateViewWidget(QWidget* parent)
{
    m_pages = new QStackedWidget(parent);

    m_emptyHint = new QLabel(CResources::LoadString(IDS_OPEN_HINT), m_pages);
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    // The order of adding matters: ShowLayout uses the layout's number as the page index, so the
    // hint must be 0, the web page 1 and the work page 2.
    m_pages->addWidget(m_emptyHint);

    // With no factory, or one that returns null, the simple pages below are built. With a page,
    // the simple widgets stay null, which is why the other methods test m_page first.
    if (const WorkPageFactory& make = WorkPageFactoryHook())
        m_page = make(m_pages);
    if (m_page) {
        m_pages->addWidget(m_page->WebWidget());
        m_pages->addWidget(m_page->WorkWidget());
        return m_pages;
    }
    auto* web = new QLabel(m_pages); // the start page takes this place
    m_pages->addWidget(web);

    m_split = new QSplitter(Qt::Horizontal, m_pages);
    m_viewBar = new QListWidget(m_split);
    m_viewBar->setObjectName(QStringLiteral("viewBar"));
    auto* right = new QWidget(m_split);
    auto* layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_caption = new QLabel(right);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setMinimumHeight(26);
    m_caption->setContentsMargins(8, 2, 8, 2);
    QFont bold = m_caption->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_caption->setFont(bold);
    m_caption->setAutoFillBackground(true);
    m_caption->setBackgroundRole(QPalette::Mid);
    m_tree = new QTreeWidget(right);
    m_tree->setObjectName(QStringLiteral("elementTree"));
    m_tree->setHeaderHidden(true);
    layout->addWidget(m_caption);
    layout->addWidget(m_tree);
    m_split->addWidget(m_viewBar);
    m_split->addWidget(right);
    m_split->setStretchFactor(1, 1);
    m_pages->addWidget(m_split);

    QObject::connect(m_viewBar, &QListWidget::itemClicked, [](QListWidgetItem* item) {
        // Posted rather than sent, so the command runs after the list has finished handling the
        // click.
        if (CMainFrame* frame = extGetMainFrame())
            frame->PostMessage(WM_COMMAND, item->data(kCommandRole).toUInt());
    });
    // Expanding an item from code emits this signal too, so the single root opened by
    // ShowElementView is filled in the same way.
    QObject::connect(m_tree, &QTreeWidget::itemExpanded, [this](QTreeWidgetItem* item) { fillLevel(item); });
    return m_pages;
}

void CDefaultView::OnUpdate(CView*, LPARAM lHint)
{
    if (m_page) {
        m_page->OnUpdate(lHint);
        return;
    }
    if (lHint == HINT_DATABASE_CLOSED && m_tree) {
        m_tree->clear();
        m_viewBar->clear();
        // Forgetting the command makes the next ShowElementView read the tree again, even for the
        // kind shown before.
        m_command = 0;
    }
}

void CDefaultView::ShowLayout(int layout)
{
    m_pages->setCurrentIndex(layout);
    if (m_page) {
        m_page->ShowLayout(layout);
        return;
    }
    if (layout == 2) {
        fillViewBar();
        int width = GetUserProfile().GetProfileInt(QStringLiteral("Settings"), QStringLiteral("TreePaneWidth"), 220);
        // The tree column gets at least 50 and the rest at least 200: a stored 220 in a splitter
        // 1000 wide gives 220 and 780.
        width = std::max(width, 50);
        m_split->setSizes({width, std::max(m_split->width() - width, 200)});
        CWorkArea* area = extGetWorkArea();
        // The view bar is hidden only when a work area exists and its m_panels is 0.
        m_viewBar->setVisible(!area || area->m_panels != 0);
    }
}

void CDefaultView::fillViewBar()
{
    m_viewBar->clear();
    const QStringList labels = CResources::LoadString(IDS_VIEW_LABELS).split(QLatin1Char('|'));
    CWorkArea* area = extGetWorkArea();
    const DWORD items = area ? area->m_items : 0;
    for (int k = 0; k < 8; ++k) {
        // Bit k of the mask stands for label k and command ID_VIEW_FIRST + k. A mask of 5 lists
        // labels 0 and 2 in rows 0 and 1, so a row number is not k, and ShowElementView finds the
        // row by its command. Without a work area nothing is listed.
        if (!(items & (1u << k)))
            continue;
        auto* item = new QListWidgetItem(labels.value(k), m_viewBar);
        item->setData(kCommandRole, ID_VIEW_FIRST + UINT(k));
    }
}

int CDefaultView::TreeWidth() const
{
    if (m_page)
        return m_page->TreeWidth();
    // The bar is also not visible while another page of the stack is on top, so the width is 0
    // then.
    return m_viewBar && m_viewBar->isVisible() ? m_split->sizes().value(0) : 0;
}

long CDefaultView::SelectedElement() const
{
    const QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    return item ? item->data(0, kIdRole).toLongLong() : 0;
}

void CDefaultView::ShowElementView(UINT command, const QString& caption)
{
    if (m_page) {
        m_page->ShowElementView(command, caption);
        return;
    }
    m_caption->setText(caption);
    for (int k = 0; k < m_viewBar->count(); ++k)
        if (m_viewBar->item(k)->data(kCommandRole).toUInt() == command)
            m_viewBar->setCurrentRow(k);
    // The same kind again keeps the tree as it is, with its open levels and its selection.
    if (command == m_command)
        return;
    // Set before fillLevel, which takes the kind to query from it.
    m_command = command;
    m_tree->clear();
    fillLevel(nullptr);
    if (m_tree->topLevelItemCount() == 1)
        m_tree->topLevelItem(0)->setExpanded(true);
}

void CDefaultView::fillLevel(QTreeWidgetItem* parent)
{
    // An item that was collapsed and is opened again already has its children; a second query
    // would double them.
    if (parent && parent->data(0, kFilledRole).toBool())
        return;
    QUERY_TREE path;
    std::vector<DWORD> chain;
    // Walks up from the item and puts each id in front: item 9 under 4 under 1 gives the path 1,
    // 4, 9. A null parent leaves the path empty, which asks for the top level.
    for (QTreeWidgetItem* i = parent; i; i = i->parent())
        chain.insert(chain.begin(), DWORD(i->data(0, kIdRole).toLongLong()));
    for (DWORD id : chain)
        path.Add(id);
    const auto add = [&](long id, bool children, const QString& text) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setText(0, text);
        item->setData(0, kIdRole, qlonglong(id));
        if (children)
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    };
    switch (ElementCommandToType(m_command)) {
    case etAccount:
        queryLevel<DBC_ACCOUNT_QUERY, SHORT_ACCOUNT_INFO>(path, [&](const SHORT_ACCOUNT_INFO& r) {
            const QString code = r.Code;
            // A code "10" and the name "Cash" show as "10  Cash"; without a code the name stands
            // alone.
            add(r.ID, r.HasChildren, code.isEmpty() ? QString(r.Name) : code + QStringLiteral("  ") + QString(r.Name));
        });
        break;
    case etAgent:
        queryLevel<DBC_AGENT_QUERY, SHORT_AGENT_INFO>(path, [&](const SHORT_AGENT_INFO& r) {
            add(r.ID, r.HasChildren, r.Name);
        });
        break;
    case etEntity:
        queryLevel<DBC_ENTITY_QUERY, SHORT_ENTITY_INFO>(path, [&](const SHORT_ENTITY_INFO& r) {
            add(r.ID, r.HasChildren, r.Name);
        });
        break;
    default: break;
    }
    if (parent) {
        // Marked even when no row came, so the query is not repeated; the indicator then goes, as
        // there is nothing to open.
        parent->setData(0, kFilledRole, true);
        if (parent->childCount() == 0)
            parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    }
}

CDefaultView::WorkPageFactory& CDefaultView::WorkPageFactoryHook()
{
    // Returned by reference, so that the installing area can assign its factory. CreateViewWidget
    // reads it when it builds the pages, so a factory set later does not change a view already
    // made.
    return zemHook<CDefaultView, WorkPageFactory>();
}
