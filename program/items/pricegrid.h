#pragma once
// The prices of a group of items: the grid of the work view's price tab (one row per item of the
// group chosen in the items tree, one column per price kind of the chosen price list, the prices
// in effect on the chosen date), and the history of one price with its dated entries.

#include "base/foundation/commandids.h"
#include "base/grids/gridcontrol.h"
#include "data/session/conventions.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "program/accounts/reflist.h"
#include "program/workview/tabview.h"
#include "program/shell/ids.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QDateEdit;
class CDateCombo;
class CFindFlatDialog;
struct FIND_BAR_PARAMS;

enum : UINT {
    IDD_PRICE_ITEM = 466,
    IDC_PRICE_ITEM_DATE = 1031, // the price item dialog's date and price
    IDC_PRICE_ITEM_PRICE = 11003,
    IDD_PRICE_HISTORY = 595,
    IDC_PRICE_HISTORY_LIST = 11000,
    IDC_PRICE_GRID = 53453,
    IDC_PRICE_BAR_DATE = 31006, // the price window's bar: its date and its price list
    IDC_PRICE_BAR_LIST = 31007,
    ID_BUILD_PRICE = 31088,
    ID_PRICE_LIST_REPORT = 31071,
    IDS_PRICE_LIST_REPORT_TITLE = 23195,
};

class CPriceGridCtrl : public CGridControl {
public:
    struct Column {
        long kindId = 0;
        long currencyId = 0;
        QString name;
    };
    struct Price {
        long entryId = 0;
        COleCurrency price;
        COleDateTime date; // the date the entry holds from
    };

    CPriceGridCtrl();
    ~CPriceGridCtrl() override;

    // Where the grid reads the price tool bar's list and date.
    std::function<long()> toolBarList;
    std::function<COleDateTime()> toolBarDate;
    // Told after each load of the prices (the rows, the list or the date changed), so that the
    // bar's buttons follow what the grid shows.
    std::function<void()> pricesLoaded;

    // The items of the group at the path's first id become the rows (groups are not rows).
    void LoadRows(const CTreePath& path);
    void LoadColumns();
    void LoadPrices();
    void FitColumns();
    // The tool bar shows another price list: columns and prices follow it.
    void OnPriceListChanged();
    // Price lists or kinds were changed by their dialogs: everything is read again.
    void OnPriceDataChanged();
    void OnDatabaseClosing();
    // The history of the price cell; true when it reported a change (the prices are read again).
    bool OpenHistory(QPoint cell);

    long GroupId() const { return m_groupId; }
    long ListId() const { return m_listId; }
    const std::vector<Column>& Columns() const { return m_columns; }
    const std::vector<long>& Rows() const { return m_rows; }
    // The price in effect for the cell; null for a cell without one.
    const Price* PriceAt(QPoint pt) const;
    // Whether the user may type prices into this list (its access flag 2).
    bool CanEditPrices() const;

    QString GetCellText(QPoint pt) override;
    QString GetCellTextForEditor(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    GridCellType GetCellType(QPoint pt) const override;
    GridAlignType GetCellAlign(QPoint pt) override;
    COLORREF GetCellBkColor(QPoint pt) override;
    COLORREF GetCellForeColor(QPoint pt) override;
    QString GetTopHeaderText(int column) override;
    bool IsCellDisabled(QPoint pt) const override;
    void OnCellClick(QPoint pt) override;

    // Command 57636: opens the find bar, or brings the open one to the top; the search starts
    // at the current cell.
    void OnFind();
    CFindFlatDialog* FindBar() const { return m_findBar; }
    // One request of the find bar: item names by text, prices by amount. False (after the
    // message) when no cell matches; the next search then starts at the first cell.
    bool OnFindNext(const FIND_BAR_PARAMS& request);
    // The price tab is left: no row stays selected and the find bar goes.
    void OnTabUpdate();
    // Command 31071: the price-list report of the group and list on the grid's date.
    void OnPriceListReport();
    QPoint m_findPos{0, 0};

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnElementChanged(WPARAM kind, LPARAM);
    void OnReload();
    void OnFit();
    void OnUpdateReport(CCmdUI* ui);
    void OnUpdateFind(CCmdUI* ui);
    // Building the group's prices (31088) is only announced.
    bool IsGroupShown() const;
    void OnBuildPrice();
    void OnUpdateBuildPrice(CCmdUI* ui);

private:
    static quint64 key(long item, long kind) { return (quint64(quint32(item)) << 32) | quint32(kind); }
    void reshape();
    const Column* columnAt(QPoint pt) const;
    long itemAt(QPoint pt) const;

    std::vector<Column> m_columns;
    bool m_columnsLoaded = false;
    QHash<quint64, Price> m_prices;
    std::vector<long> m_rows;
    CTreePath m_path;
    long m_groupId = 0;
    long m_listId = 0;
    COleDateTime m_date;
    COLORREF m_paneColor;
    CFindFlatDialog* m_findBar = nullptr;
};

// The price tab's pane: the tool bar with the date and the price list above the grid. It follows
// the work view's hints: the items tree's selection gives the rows.
class CPricePane : public QWidget, public CTabViewPane {
public:
    explicit CPricePane(QWidget* parent = nullptr);
    ~CPricePane() override;

    CPriceGridCtrl& Grid() { return m_grid; }
    QComboBox* ListBox() const { return m_lists; }
    QDateEdit* DateBox() const { return m_date; }
    void FillLists();
    void OnViewUpdate(long hint, const CUpdateHint* data) override;
    CCmdTarget* CommandTarget() override { return &m_grid; }
    // The status bar's count pane: the grid's rows.
    QString CountText() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The bar's command buttons take their state from the grid's update handlers.
    void updateButtons();

    CPriceGridCtrl m_grid;
    std::vector<QAction*> m_commands;
    QComboBox* m_lists = nullptr;
    QDateEdit* m_date = nullptr;
    CTreePath m_pending;
    bool m_stale = false;
};

class CPriceHistoryItemDlg : public CHCDialog {
public:
    CPriceHistoryItemDlg();
    ~CPriceHistoryItemDlg() override;
    COleDateTime m_date;
    COleCurrency m_price;
    bool m_bEdit = false; // an existing entry: its date stays

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<CDateCombo> m_dateBox;
};

class CPriceHistoryDlg : public CRefListDialog {
public:
    CPriceHistoryDlg() : CRefListDialog(IDD_PRICE_HISTORY) { m_bSelect = false; }
    long m_nListID = 0, m_nKindID = 0, m_nItemID = 0;
    bool m_bChanged = false;

    BOOL OnInitDialog() override;
    void UpdateControls() override;
    void OnNew();
    void OnEdit();
    void OnDelete();

protected:
    DECLARE_MESSAGE_MAP()

private:
    struct Entry {
        COleDateTime date;
        COleCurrency price;
    };
    void changed();
    QHash<long, Entry> m_entries;
};

// Makes the price tab's pane of the work view (set at start-up).
void RegisterPricePane();
