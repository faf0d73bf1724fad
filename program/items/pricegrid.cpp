/*
 * Shows and edits the prices that the items of one group have in one price list on one day, and
 * the dated history behind each price. The pane's toolbar holds the list and the day, and the grid
 * reads them through callbacks. Rows are item ids, columns are price kinds, and the prices lie in
 * a hash keyed by both. A new selection reloads the rows, a new list the columns, and both end in
 * LoadPrices, which a new day calls alone. Cell edits and the history dialog write to the database
 * at once, after asking for the right to edit the list's prices.
 */
#include "program/items/pricegrid.h"

#include "base/controls/datecombo.h"
#include "base/foundation/commandids.h"
#include "base/foundation/datetext.h"
#include "base/foundation/messages.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "data/reference/entities.h"
#include "data/values/prices.h"
#include "outside/reports/reportmanager.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/currency.h"
#include "program/items/changerights.h"
#include "program/items/itemsupport.h"
#include "program/items/pricecache.h"
#include "program/items/units.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/reportstart.h"
#include "program/workview/findbar.h"
#include "program/workview/updatehint.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTreeWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace pricegrid {

enum : UINT {
    IDS_EMPTY_GRID = 22044,
    IDS_PRICE_HISTORY_COLUMNS = 23111,
    IDS_DELETE_PRICE = 28077,
    IDS_DATE_LISTED = 28078,
    IDS_TOOLBAR_DATE = 31006,
    IDS_TOOLBAR_LIST = 31007,
    IDS_BUILD_PRICE_HERE = 47201,
};
constexpr int kHistoryImage = 12;
constexpr COLORREF kForeignPriceBack = RGB(210, 255, 210);
constexpr COLORREF kDatedTodayText = RGB(0, 0, 255);

// LoadRows leaves entities of these two types out of the grid. IsGroupShown tests the same two
// values on a node, so the two places must change together.
bool isGroup(short type)
{
    return type == 0 || type == 1;
}

// Cuts off the time of day: 45000.75 becomes 45000. The grid and the history compare dates with
// ==, which works only between whole days. A date that is not valid is returned unchanged.
COleDateTime dayOf(const COleDateTime& date)
{
    return date.GetStatus() == COleDateTime::valid ? COleDateTime(double(qint64(date.m_dt))) : date;
}

} // namespace pricegrid

// ---- the grid -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPriceGridCtrl, CGridControl)
ON_MESSAGE(WM_ZEM_ELEMCHANGED, OnElementChanged)
ON_COMMAND(ID_REFRESH, OnReload)
ON_COMMAND(ID_FIT_COLUMNS, OnFit)
ON_COMMAND(ID_EDIT_FIND, OnFind)
ON_COMMAND(ID_PRICE_LIST_REPORT, OnPriceListReport)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, OnUpdateFind)
ON_UPDATE_COMMAND_UI(ID_PRICE_LIST_REPORT, OnUpdateReport)
ON_COMMAND(ID_BUILD_PRICE, OnBuildPrice)
ON_UPDATE_COMMAND_UI(ID_BUILD_PRICE, OnUpdateBuildPrice)
END_MESSAGE_MAP()

CPriceGridCtrl::CPriceGridCtrl() : m_paneColor(extGetBackColor())
{
    // Columns 0 and 1 are the item's name and unit; the price kinds start at 2. The same 2 is
    // built into columnAt, reshape, IsCellDisabled and GetCellTextForEditor.
    m_nFixedColumns = 2;
    m_nGridStyle |= GS_NOROWNUMBERS | GS_NOLEFTHEADER;
    m_strEmptyText = AfxLoadString(pricegrid::IDS_EMPTY_GRID);
    m_clrCaption = extGetCaptionColor();
    m_sizeGrid = {2, 0};
    // There is no day until the first LoadPrices; OnPriceListReport checks for this.
    m_date.SetStatus(COleDateTime::invalid);
}

const CPriceGridCtrl::Column* CPriceGridCtrl::columnAt(QPoint pt) const
{
    // With three kinds, x = 2 gives the first, x = 4 the last, and x = 1 or 5 gives null. The row
    // is not looked at, so the header can ask with row 0.
    const int k = pt.x() - 2;
    return k >= 0 && size_t(k) < m_columns.size() ? &m_columns[size_t(k)] : nullptr;
}

long CPriceGridCtrl::itemAt(QPoint pt) const
{
    // 0 stands for a point outside the rows, and callers treat it as no item.
    return pt.y() >= 0 && size_t(pt.y()) < m_rows.size() ? m_rows[size_t(pt.y())] : 0;
}

const CPriceGridCtrl::Price* CPriceGridCtrl::PriceAt(QPoint pt) const
{
    const Column* column = columnAt(pt);
    const long item = itemAt(pt);
    if (!column || !item)
        return nullptr;
    // The pointer leads into m_prices, so it must not be kept across a change to the hash or a
    // reload.
    const auto it = m_prices.constFind(key(item, column->kindId));
    return it == m_prices.constEnd() ? nullptr : &it.value();
}

bool CPriceGridCtrl::CanEditPrices() const
{
    // Governs the look and type of the cells. The writing methods ask HasPriceListRight themselves
    // and do not rely on this answer.
    return m_listId && !extIsReadOnly()
           && extAclIsItemFlagRoot(AccessListKey(alPriceList), m_listId, kPriceListEditPrices);
}

void CPriceGridCtrl::LoadRows(const CTreePath& path)
{
    m_path = path;
    m_rows.clear();
    // The first element of the path is the shown group. An empty path gives 0, which leaves the
    // grid without rows and makes LoadPrices skip its query.
    m_groupId = path.GetSize() ? long(path.GetAt(0)) : 0;
    if (m_groupId) {
        struct Rows : DBC_ENTITY_QUERY {
            std::vector<long>* ids;
            void OnRow(SHORT_ENTITY_INFO& row) override
            {
                if (!pricegrid::isGroup(row.Type))
                    ids->push_back(row.ID);
            }
        } rows;
        rows.ids = &m_rows;
        QUERY_TREE query;
        // The whole path goes into the query, not just the group that m_groupId keeps.
        for (qsizetype k = 0; k < path.GetSize(); ++k)
            query.Add(path.GetAt(k));
        rows.Query(query);
    }
    // The order matters: reshape needs the final number of rows and columns, and LoadPrices needs
    // the list id that LoadColumns sets.
    LoadColumns();
    reshape();
    LoadPrices();
}

void CPriceGridCtrl::LoadColumns()
{
    if (m_columnsLoaded)
        return;
    m_columns.clear();
    // Without a list the flag stays false, so the next call asks the toolbar again. Once a list is
    // read the flag is set even if it has no kinds, and the query is not repeated.
    m_listId = toolBarList ? toolBarList() : 0;
    if (m_listId == 0)
        return;
    struct Kinds : DBC_PRICENAME {
        std::vector<Column>* columns;
        void OnRow(PRICE_ITEM_INFO& row) override
        {
            columns->push_back({row.ID, row.CurrencyID, row.Name.toQString()});
        }
    } kinds;
    kinds.columns = &m_columns;
    kinds.QueryPrice(m_listId);
    m_columnsLoaded = true;
}

void CPriceGridCtrl::reshape()
{
    // Ten items and three kinds make a grid of 5 by 10, counting the two fixed columns.
    SetNewSize({int(m_columns.size()) + 2, int(m_rows.size())});
    SetEditPos(QPoint(0, 0));
    FitColumns();
}

void CPriceGridCtrl::LoadPrices()
{
    CWaitCursor wait;
    if (m_hWnd)
        ClearRowSelection(false);
    // The day is taken from the toolbar at each load and cut to a whole day, so that it can be
    // compared with the dates of the entries.
    m_date = pricegrid::dayOf(toolBarDate ? toolBarDate() : COleDateTime::GetCurrentTime());
    m_prices.clear();
    // Without a list or a group the hash just stays empty. The repaint and the callback below
    // still run, so old prices disappear and the toolbar buttons follow the new state.
    if (m_listId && m_groupId) {
        struct Prices : DBC_PRICEBODY {
            QHash<quint64, Price>* prices;
            void OnRow(PRICE_BODY_INFO& row) override
            {
                // A later row of the same item and kind replaces the earlier one.
                prices->insert(key(row.EntityID, row.PriceKindID),
                               {row.ID, COleCurrency(row.Price), ItemsDateOf(row.Date)});
            }
        } prices;
        prices.prices = &m_prices;
        prices.Query({m_listId, m_groupId, m_date});
    }
    if (m_hWnd)
        InvalidateGrid();
    if (pricesLoaded)
        pricesLoaded();
}

void CPriceGridCtrl::FitColumns()
{
    if (!m_hWnd)
        return;
    FitColumnWidthByHeaderOrContents(0);
    // The name column may take at most half of the window: at a width of 600, a name column of 450
    // is cut to 300. A width of 0 sets no limit, since the column would vanish.
    const int half = GetClientRect().width() / 2;
    if (half > 0 && GetColumnWidth(0) > half)
        SetColumnWidth(0, half);
    for (int c = 1; c < m_sizeGrid.cx; ++c)
        FitColumnWidthByHeaderOrContents(c);
}

void CPriceGridCtrl::OnPriceListChanged()
{
    const long list = toolBarList ? toolBarList() : 0;
    // Choosing the same list again costs nothing. The rows are kept in any case, because they
    // depend on the group and not on the list.
    if (list == m_listId && m_columnsLoaded)
        return;
    m_columnsLoaded = false;
    LoadColumns();
    reshape();
    LoadPrices();
}

void CPriceGridCtrl::OnPriceDataChanged()
{
    // Clearing the flag gets the reload past the early returns of OnPriceListChanged and
    // LoadColumns even if the toolbar still shows the same list. If the grid is hidden or has no
    // path, nothing is read now, and the next LoadColumns fetches the kinds.
    m_columnsLoaded = false;
    m_listId = 0;
    m_date.SetStatus(COleDateTime::invalid);
    if (m_hWnd && m_hWnd->isVisible() && m_path.GetSize() > 0)
        OnPriceListChanged();
}

void CPriceGridCtrl::OnDatabaseClosing()
{
    // The ids and prices belong to the book that is closing, so all of them go. This path does not
    // run pricesLoaded; the pane updates its buttons itself.
    m_columns.clear();
    m_columnsLoaded = false;
    m_prices.clear();
    m_rows.clear();
    m_path.RemoveAll();
    m_listId = m_groupId = 0;
    if (m_hWnd)
        SetNewSize({2, 0});
}

LRESULT CPriceGridCtrl::OnElementChanged(WPARAM kind, LPARAM)
{
    if (long(kind) == ELEMCHANGED_PRICE_LISTS)
        OnPriceDataChanged();
    return 0;
}

void CPriceGridCtrl::OnReload()
{
    LoadPrices();
}

void CPriceGridCtrl::OnFit()
{
    if (m_hWnd)
        m_hWnd->setFocus();
    FitColumns();
}

QString CPriceGridCtrl::GetCellText(QPoint pt)
{
    const long item = itemAt(pt);
    if (!item)
        return {};
    switch (pt.x()) {
    case 0: {
        CNode* node = CElementRegistry::FindNode(etEntity, item);
        if (!node)
            node = CElementRegistry::GetEntityNode(item);
        return node ? node->GetLabel() : QString();
    }
    case 1: {
        CNode* node = CElementRegistry::GetEntityNode(item);
        return node ? UnitShortName(EntityEffectiveUnitID(node)) : QString();
    }
    default: {
        const Price* price = PriceAt(pt);
        // An item without a price shows an empty cell, not a zero. columnAt needs no test here,
        // because PriceAt returns a price only for an existing column.
        return price ? CCurrencyHash::FormatPrice(columnAt(pt)->currencyId, price->price, false) : QString();
    }
    }
}

QString CPriceGridCtrl::GetCellTextForEditor(QPoint pt)
{
    if (pt.x() < 2)
        return GetCellText(pt);
    const Price* price = PriceAt(pt);
    return price ? CCurrencyHash::FormatPrice(columnAt(pt)->currencyId, price->price, true) : QString();
}

void CPriceGridCtrl::SetCellText(QPoint pt, const QString& text)
{
    const Column* column = columnAt(pt);
    const long item = itemAt(pt);
    if (!column || !item)
        return;
    // Text that is not an amount is dropped without a message, and the cell keeps its former
    // price.
    const COleCurrency amount = CCrcPattern::ParseCurrency(text);
    if (amount.GetStatus() != COleCurrency::valid)
        return;
    const quint64 k = key(item, column->kindId);
    // The stored integers are compared, not the texts, so "5" and "5.00" are the same price. This
    // comes before the right is asked for, so leaving the editor without a change neither asks nor
    // writes.
    const auto found = m_prices.constFind(k);
    if (found != m_prices.constEnd() && found->price.m_cur.int64 == amount.m_cur.int64)
        return; // the same price: nothing to write
    if (!HasPriceListRight(m_listId, kPriceListEditPrices))
        return;
    PRICE_BODY_INFO record;
    record.EntityID = item;
    record.PriceKindID = column->kindId;
    record.Price = COleVariant(amount);
    // With the grid on 10 March, a price dated 1 March leads to a new entry with ID 0 for 10
    // March, and the old one remains in the history. A price already dated 10 March is overwritten
    // through its own id.
    record.Date = COleVariant(m_date);
    // A price that holds from an earlier day gets a new entry for the grid's day.
    record.ID = found != m_prices.constEnd() && found->date.m_dt == m_date.m_dt ? found->entryId : 0;
    if (!record.DB_Update(m_listId))
        return;
    // The hash takes over the new price and its id directly, which saves a query. The id matters:
    // a second edit on the same day must find this entry.
    if (amount.m_cur.int64 != 0) {
        m_prices.insert(k, {record.ID, amount, m_date});
        InvalidateGrid();
        return;
    }
    // A zero price ends the entry: what holds now comes from the book.
    m_prices.remove(k);
    // Posted rather than called, so the reload starts after this method has returned. The cell may
    // then show a price again, from another entry.
    PostMessage(WM_COMMAND, ID_REFRESH);
}

GridCellType CPriceGridCtrl::GetCellType(QPoint pt) const
{
    // The cell's button opens the price's history; without the right to the list's prices the
    // whole cell is that button.
    if (!columnAt(pt))
        return gctLabel;
    return CanEditPrices() ? gctSelector : gctButton;
}

GridAlignType CPriceGridCtrl::GetCellAlign(QPoint pt)
{
    switch (pt.x()) {
    case 0: return gaLeft;
    case 1: return gaCenter;
    default: return gaRight;
    }
}

COLORREF CPriceGridCtrl::GetCellBkColor(QPoint pt)
{
    const Column* column = columnAt(pt);
    // The name and unit columns, and all cells when prices cannot be edited, take the pane's
    // colour. The tint for a foreign currency therefore appears just in editable prices.
    if (!column || !CanEditPrices())
        return m_paneColor;
    return column->currencyId != kBaseCurrency ? pricegrid::kForeignPriceBack : m_clrBack;
}

COLORREF CPriceGridCtrl::GetCellForeColor(QPoint pt)
{
    const Price* price = PriceAt(pt);
    // Marks prices whose entry is dated on the grid's own day, the ones a cell edit overwrites.
    // The others keep the normal text colour.
    return price && price->date.m_dt == m_date.m_dt ? pricegrid::kDatedTodayText : m_clrText;
}

QString CPriceGridCtrl::GetTopHeaderText(int column)
{
    if (column == 0)
        return AfxLoadString(IDS_COL_NAME);
    if (column == 1)
        return AfxLoadString(IDS_COL_UNIT);
    const Column* c = columnAt(QPoint(column, 0));
    return c ? c->name : QString();
}

bool CPriceGridCtrl::IsCellDisabled(QPoint pt) const
{
    return pt.x() < 2;
}

void CPriceGridCtrl::OnCellClick(QPoint pt)
{
    OpenHistory(pt);
}

bool CPriceGridCtrl::OpenHistory(QPoint cell)
{
    const Column* column = columnAt(cell);
    const long item = itemAt(cell);
    if (!column || !item)
        return false;
    CPriceHistoryDlg dlg;
    dlg.m_nListID = m_listId;
    dlg.m_nKindID = column->kindId;
    dlg.m_nItemID = item;
    dlg.DoModal();
    // The dialog writes each change at once, so m_bChanged decides and not the way it was closed.
    // Without a change the reload is saved.
    if (!dlg.m_bChanged)
        return false;
    LoadPrices();
    return true;
}

CPriceGridCtrl::~CPriceGridCtrl()
{
    // The callback given to the find bar holds this grid's pointer, so the bar must be closed
    // before the grid is gone.
    CFindFlatDialog::Close(m_findBar);
}

void CPriceGridCtrl::OnFind()
{
    // A new search starts at the edited cell. If the bar is already open, the search keeps its own
    // position.
    if (!m_findBar)
        m_findPos = m_ptEdit;
    CFindFlatDialog::Open(m_findBar, Viewport(), true, [this](const FIND_BAR_PARAMS& request) { OnFindNext(request); });
}

bool CPriceGridCtrl::OnFindNext(const FIND_BAR_PARAMS& request)
{
    const bool bySum = request.bySum != 0;
    // A search by text looks at the name column alone and respects case; a search by sum looks at
    // the price cells and wants the exact amount. Both use the loaded values and do not query the
    // database.
    return FindAndShow(m_findPos, bySum, request.upward, m_findBar ? m_findBar->widget() : nullptr, [&](QPoint pt) {
        if (!bySum)
            return pt.x() == 0 && GetCellText(pt).contains(request.text, Qt::CaseSensitive);
        const Price* price = PriceAt(pt);
        return price && price->price == request.sum;
    });
}

void CPriceGridCtrl::OnTabUpdate()
{
    if (m_hWnd)
        ClearRowSelection(false);
    CFindFlatDialog::Close(m_findBar);
}

void CPriceGridCtrl::OnPriceListReport()
{
    StdRepDescriptor descriptor;
    descriptor.ReportKind = 12;
    descriptor.ElementKind = etEntity;
    descriptor.ElementId = m_groupId;
    descriptor.PriceListId = m_listId;
    // Before the first load, or after the price data changed, the day may be invalid; the report
    // then takes today.
    descriptor.Period.SetDay(m_date.GetStatus() == COleDateTime::valid ? m_date : COleDateTime::GetCurrentTime());
    descriptor.Title = AfxLoadString(IDS_PRICE_LIST_REPORT_TITLE) + QStringLiteral(" \"") + GetPriceListName(m_listId)
                       + QLatin1Char('"');
    // A script may take the report over (Lock); without an open book there is no script to ask.
    if (FireReportStartLocked(etEntity + 1, m_groupId, 12, m_listId))
        return;
    extGetReportManager()->OpenStandardReport(descriptor, 1, 1);
}

void CPriceGridCtrl::OnUpdateReport(CCmdUI* ui)
{
    ui->Enable(m_listId != 0);
}

bool CPriceGridCtrl::IsGroupShown() const
{
    // The shown id may belong to an entity that is not a group, or have no node at all; both give
    // false and disable the build command.
    const CNode* group = m_groupId ? CElementRegistry::GetEntityNode(m_groupId) : nullptr;
    return group && (group->m_type == 0 || group->m_type == 1);
}

void CPriceGridCtrl::OnBuildPrice()
{
    if (IsGroupShown())
        AfxMessageBox(pricegrid::IDS_BUILD_PRICE_HERE, MB_OK);
}

void CPriceGridCtrl::OnUpdateBuildPrice(CCmdUI* ui)
{
    ui->Enable(IsGroupShown());
}

void CPriceGridCtrl::OnUpdateFind(CCmdUI* ui)
{
    ui->Enable(TRUE);
}

// ---- the pane -----------------------------------------------------------------------------------

CPricePane::CPricePane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pricePane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    // The resource text can have several parts separated by line breaks. Section -1 takes the last
    // one as the label, or the whole text if there is no break; the actions below use the first
    // part as their tooltip.
    bar->addWidget(
        new QLabel(AfxLoadString(pricegrid::IDS_TOOLBAR_DATE).section(QLatin1Char('\n'), -1) + QLatin1Char(' '), bar));
    m_date = new QDateEdit(QDate::currentDate(), bar);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_date->setProperty("zemCtrlId", IDC_PRICE_BAR_DATE);
    bar->addWidget(m_date);
    bar->addSeparator();
    bar->addWidget(
        new QLabel(AfxLoadString(pricegrid::IDS_TOOLBAR_LIST).section(QLatin1Char('\n'), -1) + QLatin1Char(' '), bar));
    m_lists = new QComboBox(bar);
    m_lists->setMinimumContentsLength(20);
    m_lists->setProperty("zemCtrlId", IDC_PRICE_BAR_LIST);
    bar->addWidget(m_lists);
    bar->addSeparator();
    QAction* reload = bar->addAction(AfxLoadString(ID_REFRESH).section(QLatin1Char('\n'), -1));
    for (UINT command : {UINT(ID_PRICE_LIST_REPORT), UINT(ID_BUILD_PRICE)}) {
        const QString text = AfxLoadString(command);
        QAction* action = bar->addAction(text.section(QLatin1Char('\n'), -1));
        action->setToolTip(text.section(QLatin1Char('\n'), 0, 0));
        action->setData(command);
        // The command goes through the grid's message map, the same way as from elsewhere. The
        // buttons are updated afterwards, since the command may have changed what is enabled.
        QObject::connect(action, &QAction::triggered, this, [this, command] {
            m_grid.SendMessage(WM_COMMAND, command, 0);
            updateButtons();
        });
        m_commands.push_back(action);
    }
    layout->addWidget(bar);
    auto* place = new QWidget(this);
    auto* placeLayout = new QVBoxLayout(place);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(place, 1);
    // An empty combo box has the index -1 and gives 0, which LoadColumns takes as no list.
    m_grid.toolBarList = [this] { return m_lists->currentIndex() >= 0 ? long(m_lists->currentData().toLongLong()) : 0L; };
    m_grid.toolBarDate = [this] {
        const QDate d = m_date->date();
        return COleDateTime(d.year(), d.month(), d.day(), 0, 0, 0);
    };
    m_grid.pricesLoaded = [this] { updateButtons(); };
    // Must come before the next line, because the layout needs the window that Create makes.
    m_grid.Create(place, IDC_PRICE_GRID);
    placeLayout->addWidget(m_grid.GetSafeHwnd());
    QObject::connect(m_date, &QDateEdit::dateChanged, this, [this] { m_grid.LoadPrices(); });
    // The activated signal comes from a user's choice alone, so FillLists can clear and refill the
    // box without starting a reload. dateChanged also reports changes made by code.
    QObject::connect(m_lists, &QComboBox::activated, this, [this] { m_grid.OnPriceListChanged(); });
    QObject::connect(reload, &QAction::triggered, this, [this] { m_grid.LoadPrices(); });
}

CPricePane::~CPricePane() = default;

void CPricePane::updateButtons()
{
    // Each action is sent to the grid as an update request, and the grid's OnUpdate handlers
    // enable or disable it through the CCmdUI.
    for (QAction* action : m_commands) {
        CCmdUI ui;
        ui.m_nID = AfxActionId(action);
        ui.m_pAction = action;
        m_grid.OnCmdMsg(ui.m_nID, CN_UPDATE_COMMAND_UI, &ui);
    }
}

QString CPricePane::CountText() const
{
    return CResources::LoadString(IDS_COUNT_TOTAL).arg(m_grid.Rows().size());
}

void CPricePane::FillLists()
{
    // Read before clear(), which would lose the choice. The same list is selected again if it
    // still exists, the default list if none was chosen, and otherwise the first one; with no
    // lists the index stays -1.
    const long current = m_grid.toolBarList();
    m_lists->clear();
    CPriceHash& cache = extPriceLists();
    cache.Load();
    for (const CPriceList* list : cache.Objects())
        m_lists->addItem(list->GetDisplayName(), QVariant::fromValue<qlonglong>(list->m_id));
    int index = m_lists->findData(QVariant::fromValue<qlonglong>(current ? current : cache.m_defaultId));
    if (index < 0 && m_lists->count())
        index = 0;
    m_lists->setCurrentIndex(index);
}

void CPricePane::OnViewUpdate(long hint, const CUpdateHint* data)
{
    switch (hint) {
    case HINT_SELECTION:
        if (!data || data->command != ID_VIEW_ENTITIES)
            return;
        // A hidden pane just remembers the path, and showEvent loads it later. Several selections
        // made meanwhile therefore cost one load, of the last path.
        m_pending = data->path;
        m_stale = true;
        if (isVisible()) {
            m_stale = false;
            if (m_lists->count() == 0)
                FillLists();
            m_grid.LoadRows(m_pending);
        }
        break;
    case HINT_PANE_HIDING: m_grid.OnTabUpdate(); break;
    case HINT_DATABASE_CLOSED:
        // The empty box also makes the next visible selection call FillLists. Clearing m_stale
        // keeps showEvent from loading a path of the closed book.
        m_lists->clear();
        m_grid.OnDatabaseClosing();
        m_stale = false;
        updateButtons();
        break;
    default: break;
    }
}

void CPricePane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_stale)
        return;
    m_stale = false;
    // The lists are refreshed first, because LoadRows asks the toolbar which list is chosen.
    FillLists();
    m_grid.LoadRows(m_pending);
}

void RegisterPricePane()
{
    if (!FirstRegistration(&RegisterPricePane))
        return;
    extPricePaneFactory() = [](QWidget* parent) -> QWidget* { return new CPricePane(parent); };
}

// ---- one dated price ----------------------------------------------------------------------------

CPriceHistoryItemDlg::CPriceHistoryItemDlg() : CHCDialog(IDD_PRICE_ITEM), m_dateBox(std::make_unique<CDateCombo>()) {}
CPriceHistoryItemDlg::~CPriceHistoryItemDlg() = default;

BOOL CPriceHistoryItemDlg::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    m_dateBox->SubclassDlgItem(IDC_PRICE_ITEM_DATE, this);
    m_dateBox->SetDate(m_date);
    // An existing entry keeps its date: DB_Edit takes a price alone, and OnOK skips the date in
    // this mode.
    if (m_bEdit)
        m_dateBox->EnableWindow(FALSE);
    SetDlgItemText(IDC_PRICE_ITEM_PRICE,
                   m_price.GetStatus() == COleCurrency::valid ? CCrcPattern::FormatForEditor(m_price) : QString());
    return TRUE;
}

void CPriceHistoryItemDlg::OnOK()
{
    if (!m_bEdit) {
        // Each failed check returns before the base class's OnOK, so the dialog stays open with
        // what was typed. A date value of 0 counts as no date.
        if (!m_dateBox->KillFocusDate())
            return; // the combo said why
        const COleDateTime date = m_dateBox->GetDate();
        if (date.GetStatus() != COleDateTime::valid || date.m_dt == 0) {
            AfxMessageBox(IDS_ENTER_DATE, MB_OK | MB_ICONINFORMATION);
            GotoDlgCtrl(GetDlgItem(IDC_PRICE_ITEM_DATE));
            return;
        }
        // OnNew compares this date with the listed ones by ==, so the time must go.
        m_date = pricegrid::dayOf(date);
    }
    const QString text = GetDlgItemText(IDC_PRICE_ITEM_PRICE).trimmed();
    const COleCurrency price = text.isEmpty() ? COleCurrency() : CCrcPattern::ParseCurrency(text);
    // The empty text is tested on its own, so the outcome does not depend on the status of a
    // default COleCurrency. Zero is accepted as a price.
    if (text.isEmpty() || price.GetStatus() != COleCurrency::valid) {
        AfxMessageBox(IDS_ENTER_PRICE, MB_OK | MB_ICONINFORMATION);
        GotoDlgCtrl(GetDlgItem(IDC_PRICE_ITEM_PRICE));
        return;
    }
    m_price = price;
    CHCDialog::OnOK();
}

// ---- the history --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPriceHistoryDlg, CRefListDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(ID_LIST_CHANGE, OnEdit)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
END_MESSAGE_MAP()

BOOL CPriceHistoryDlg::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    CNode* item = CElementRegistry::GetEntityNode(m_nItemID);
    SetDlgItemText(IDC_BOLD_CAPTION, item ? item->m_name : QString());
    QTreeWidget* l = reflist::Setup(this, IDC_PRICE_HISTORY_LIST, pricegrid::IDS_PRICE_HISTORY_COLUMNS);
    reflist::PostListKeys(l, this);
    l->setColumnWidth(0, l->width() / 2);
    l->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    struct Rows : DBC_PRICEBODY {
        CPriceHistoryDlg* dlg;
        void OnRow(PRICE_BODY_INFO& row) override
        {
            const COleDateTime date = ItemsDateOf(row.Date);
            const COleCurrency price(row.Price);
            QTreeWidgetItem* added = reflist::Append(dlg->list(), {extFormatDateTime(date), extFormatPrice(price, false)},
                                                     row.ID, pricegrid::kHistoryImage);
            added->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            // The list shows formatted texts, so the real date and price are kept here under the
            // entry's id. Whoever adds or removes a row must do the same in m_entries.
            dlg->m_entries.insert(row.ID, {date, price});
        }
    } rows;
    rows.dlg = this;
    rows.QueryHistory(m_nListID, m_nKindID, m_nItemID);
    // The selection must follow the filling, and UpdateControls the selection, because the buttons
    // depend on the selected row.
    reflist::Select(l, 0);
    UpdateControls();
    return TRUE;
}

void CPriceHistoryDlg::UpdateControls()
{
    const bool selected = reflist::SelectedRow(list()) >= 0;
    // The button for a new entry is not among these, since it needs no selection.
    EnableControls({ID_LIST_CHANGE, ID_LIST_DELETE}, selected);
}

void CPriceHistoryDlg::changed()
{
    // OpenHistory reads this flag after the dialog has closed and reloads the grid if it is set.
    m_bChanged = true;
    ChangedToClose();
}

void CPriceHistoryDlg::OnNew()
{
    CPriceHistoryItemDlg dlg;
    dlg.m_date = pricegrid::dayOf(COleDateTime::GetCurrentTime());
    dlg.m_price = COleCurrency();
    if (dlg.DoModal() != IDOK)
        return;
    // A day holds one entry per item and kind. A second one for the same day is refused with a
    // message, and its price must be changed through OnEdit.
    for (const Entry& entry : std::as_const(m_entries))
        if (entry.date.m_dt == dlg.m_date.m_dt) {
            AfxMessageBox(pricegrid::IDS_DATE_LISTED, MB_OK | MB_ICONINFORMATION);
            return;
        }
    if (!HasPriceListRight(m_nListID, kPriceListEditPrices))
        return;
    PRICE_BODY_INFO record;
    record.EntityID = m_nItemID;
    record.PriceKindID = m_nKindID;
    record.Date = COleVariant(dlg.m_date);
    record.Price = COleVariant(dlg.m_price);
    // The id is the key of the row and of m_entries, so an entry without one is not shown. The new
    // row goes to the end of the list, whatever its date.
    if (!record.DB_Update(m_nListID) || record.ID == 0)
        return;
    QTreeWidgetItem* added = reflist::Append(list(), {extFormatDateTime(dlg.m_date), extFormatPrice(dlg.m_price, false)},
                                             record.ID, pricegrid::kHistoryImage);
    added->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    m_entries.insert(record.ID, {dlg.m_date, dlg.m_price});
    reflist::SelectId(list(), record.ID);
    changed();
    UpdateControls();
}

void CPriceHistoryDlg::OnEdit()
{
    const int row = reflist::SelectedRow(list());
    const long id = reflist::SelectedId(list());
    // The iterator is used again after the dialog, so m_entries must not gain or lose entries in
    // between.
    const auto found = m_entries.find(id);
    if (row < 0 || found == m_entries.end())
        return;
    CPriceHistoryItemDlg dlg;
    dlg.m_bEdit = true;
    dlg.m_date = found->date;
    dlg.m_price = found->price;
    if (dlg.DoModal() != IDOK || !HasPriceListRight(m_nListID, kPriceListEditPrices))
        return;
    if (!PRICE_BODY_INFO::DB_Edit(id, dlg.m_price))
        return;
    // The stored price and the visible text change after the database accepted the edit; a failed
    // write leaves both as they were.
    found->price = dlg.m_price;
    list()->topLevelItem(row)->setText(1, extFormatPrice(dlg.m_price, false));
    changed();
}

void CPriceHistoryDlg::OnDelete()
{
    const int row = reflist::SelectedRow(list());
    const long id = reflist::SelectedId(list());
    // The right is asked for before the confirmation, so a user without it does not see the
    // question.
    if (row < 0 || id == 0 || !HasPriceListRight(m_nListID, kPriceListEditPrices))
        return;
    if (AfxMessageBox(pricegrid::IDS_DELETE_PRICE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    if (!PRICE_BODY_INFO::DB_Delete(id))
        return;
    // The entry leaves m_entries and the list together. Its date becomes free again for OnNew, and
    // the buttons are updated because the selection may be gone.
    m_entries.remove(id);
    reflist::RemoveRow(list(), row);
    changed();
    UpdateControls();
}
