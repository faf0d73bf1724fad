#pragma once
// The grids that show and edit the transactions of one operation outside the journal's own
// painting: every field of one transaction list (two grid rows per transaction), its items with
// quantity, price and sum, and the currency parts of one transaction. They keep no cells: each
// answers the grid's questions from the operation and writes edits back through its setters.

#include "base/foundation/commandids.h"
#include "base/grids/gridcontrol.h"
#include "platform/core/currency.h"
#include "program/shell/ids.h"

#include <QPointer>

#include <functional>

class COperation;
class CTransaction;
class CTransactionList;
class CTransCurrencies;

// What the transaction grids share: the operation, the list shown and the read-only flag.
class CJournalGridBase : public CGridControl {
public:
    explicit CJournalGridBase(COperation* op) : m_op(op) {}

    COperation* m_op;
    int m_list = 0;
    bool m_readOnly = false;

    CTransactionList* List() const;
    // The transaction of a grid row, null when out of range.
    CTransaction* TransOfRow(int row) const;
    unsigned long Locks() const;
    // The background of a transaction's row: with a currency part, read-only or ordinary.
    COLORREF RowBackground(CTransaction* t) const;
    // The grid is re-sized to the list's transactions.
    virtual void Resize() = 0;
    // Delete with rows selected asks the dialog to delete them.
    void OnKeyPress(UINT key, UINT flags) override;

protected:
    // Opens the currency parts of a transaction (the parts dialog; the simple mode's editor is the
    // transaction's own) and refreshes the row's currency flag.
    void editCurrencies(CTransaction* t);
    // OnRecalc of the operation's template script, when one runs on it.
    void fireRecalc();
};

class CJournalListGrid : public CJournalGridBase {
public:
    explicit CJournalListGrid(COperation* op);

    void Resize() override;
    GridCellType GetCellType(QPoint pt) const override;
    QString GetCellText(QPoint pt) override;
    QString GetCellTextForEditor(QPoint pt) override;
    QString GetCellFixedText(QPoint pt) override;
    int GetCellFixedSize(QPoint pt) override;
    GridAlignType GetCellAlign(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    void SetCellData(QPoint pt, const COleVariant& value) override;
    void GetCellData(QPoint pt, COleVariant& value) override;
    COLORREF GetCellBkColor(QPoint pt) override;
    COLORREF GetCellForeColor(QPoint pt) override;
    QString GetTopHeaderText(int column) override;
    void OnCellClick(QPoint pt) override;
    void PostCreate() override;
    void PreDestroy() override;

private:
    QString text(QPoint pt, bool forEditor);
    int m_labelTo = 0, m_labelDb = 0, m_labelWhat = 0;
};

class CJournalEntGrid : public CJournalGridBase {
public:
    explicit CJournalEntGrid(COperation* op);

    void Resize() override;
    GridCellType GetCellType(QPoint pt) const override;
    QString GetCellText(QPoint pt) override;
    QString GetCellTextForEditor(QPoint pt) override;
    GridAlignType GetCellAlign(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    COLORREF GetCellBkColor(QPoint pt) override;
    COLORREF GetCellForeColor(QPoint pt) override;
    QString GetTopHeaderText(int column) override;
    void OnCellClick(QPoint pt) override;
    void PostCreate() override;
    void PreDestroy() override;

    // The find bar of lists, made by the area that builds it: a modeless bar over this grid that
    // allows sums and hands each request to FindNext; kept in the context. Unset, opening it says
    // it is missing.
    using FindBarMaker = std::function<QWidget*(CJournalEntGrid* owner)>;
    static FindBarMaker& FindBarHook();
    // Brings the open bar to the top, or opens one; the search starts at the current cell.
    void OpenFindBar();
    QWidget* FindBar() const { return m_findBar; }
    // One search of the bar from the find position, cell by cell in the direction asked and
    // round the grid: a text in the item, unit and currency columns (case counts), or an amount
    // equal to the quantity, price or sum. The found cell becomes current; none found says so
    // and starts the next search at the first cell. True when a cell matched.
    bool FindNext(const QString& text, const COleCurrency& sum, bool bySum, bool upward);
    QPoint m_findPos{0, 0};

private:
    QString text(QPoint pt, bool forEditor);
    // Tells the dialog that a total may have changed (command 53453, code 6).
    void amountsChanged();
    bool matches(QPoint pt, const QString& text, const COleCurrency& sum, bool bySum);
    QPointer<QWidget> m_findBar;
};

class CJournalCurrencyGrid : public CGridControl {
public:
    CJournalCurrencyGrid(CTransCurrencies* parts, bool readOnly);

    CTransCurrencies* m_parts;
    bool m_readOnly;

    void Resize();
    GridCellType GetCellType(QPoint pt) const override;
    QString GetCellText(QPoint pt) override;
    QString GetCellTextForEditor(QPoint pt) override;
    GridAlignType GetCellAlign(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    COLORREF GetCellBkColor(QPoint pt) override;
    QString GetTopHeaderText(int column) override;
    void OnCellClick(QPoint pt) override;
    void PostCreate() override;

private:
    QString text(QPoint pt, bool forEditor);
};

enum : UINT {
    IDC_JRN_LIST_GRID = 53452,
    IDC_JRN_ENT_GRID = 53453,
    ID_JRN_DELETE_ROWS = 31037,
    ID_JRN_INSERT_ROW = 31036,
    IDS_COL_PRICE = 23165,
    IDS_COL_CURRENCY = 23188,
    IDS_COL_QTY = 23193,
    IDS_COL_RATE = 23201,
    IDS_COL_ITEM = 23224,
};
