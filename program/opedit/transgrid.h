#pragma once
// CTransactionGrid: the operation editor's grid of transactions. Each transaction is one record
// of two lines: date and accounts, sum and currency, agents, item and quantity. Cells take typed
// codes and names or open the selectors; every change runs the template's OnRecalc on the
// working copy.

#include "base/grids/gridcontrol.h"
#include "program/opedit/transcells.h"

#include <vector>

class COperation;

class CTransactionGrid : public CGridControl {
public:
    explicit CTransactionGrid(COperation* op) : m_op(op) {}

    COperation* m_op;
    bool m_bReadOnly = false;
    int m_labelTo = 0, m_labelDb = 0, m_labelWhat = 0; // label widths in the fixed font

    // The widths all transaction grids share: read once from the profile, written back by each
    // grid that closes.
    static std::vector<int>& ColumnWidths();
    static void ResetColumnWidths();

    // The number of records (transactions) changed: the grid follows.
    void SyncSize();
    void SetOperation(COperation* op);

    QString GetTopHeaderText(int column) override;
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
    void OnCellClick(QPoint pt) override;
    void PostCreate() override;
    void PreDestroy() override;
    bool PreProcessKeyDown(UINT key) override;

private:
    long transOf(QPoint pt) const { return pt.y() / 2; }
    // The text and colour of a cell: line 0 of a record the date, debit, sum, receiving agent and
    // item; line 1 the credit, currency, giving agent and quantity.
    TransCells::Cell cell(QPoint pt);
    bool locked(long n, unsigned long mask) const;
    bool severalRows(long n) const;
    void changed();
};
