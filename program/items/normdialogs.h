#pragma once
// Norms in dialogs: the table of one norm, its cells edited in a grid and written at once, with
// the row axis captioned vertically beside it; and the list of norms to pick one.

#include "base/grids/gridcontrol.h"
#include "program/accounts/reflist.h"

class CNorm;
class QTreeWidget;

enum : UINT {
    IDD_NORM_VALUES = 492,
    IDD_NORM_LIST = 493,
    IDC_NORM_GRID = 53452,
    IDC_NORM_NAME = 1045, // the norm's name, code and memo, the captions of its axes beside the
    IDC_NORM_CODE = 1037, // grid, and the frame the grid takes the place of
    IDC_NORM_MEMO = 3008,
    IDC_NORM_MEMO_LABEL = 1084,
    IDC_NORM_COLUMNS = 11065,
    IDC_NORM_ROWS = 1083,
    IDC_NORM_GRID_PLACE = 1001,
    IDC_NORM_LIST = 11000, // the choice of a norm
};

class CNormGrid : public CGridControl {
public:
    explicit CNormGrid(CNorm* norm);
    bool m_bReadOnly = false;

    QString GetTopHeaderText(int column) override;
    UINT GetTopHeaderFormat(int column) override;
    void DrawLeftHeaderCell(QPainter* dc, const QRect& cell, int record) override;
    QString GetCellText(QPoint pt) override;
    GridCellType GetCellType(QPoint pt) const override;
    GridAlignType GetCellAlign(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;

private:
    CNorm* m_norm;
};

class CNormValuesDialog : public CHCDialog {
public:
    explicit CNormValuesDialog(CNorm* norm);
    ~CNormValuesDialog() override;

    bool m_bReadOnly = false;
    CNormGrid& Grid() { return m_grid; }

    BOOL OnInitDialog() override;
    void OnAddSnapControls() override;

private:
    CNorm* m_norm;
    CNormGrid m_grid;
};

class CNormListDialog : public CRefListDialog {
public:
    CNormListDialog() : CRefListDialog(IDD_NORM_LIST) {}
    long m_nNormID = 0; // in: the norm to select; out: the norm picked

    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls() override;
};

// One row per cached norm (code, name; the id as the row's id), the current one selected.
void FillNormList(QTreeWidget* list, long currentId);
// The list of norms; true and the chosen norm after OK.
bool SelectNorm(long& normId);
