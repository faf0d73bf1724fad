#pragma once
// The table window of the dialog grid: a sparse store of typed cells keyed by position, the
// answers the base grid asks of every cell, and the row and column operations that move cells
// with their rows and columns. Columns and rows count from 0 here; scripts count from 1.

#include "base/grids/gridcontrol.h"
#include "platform/core/olevariant.h"

#include <QPointer>
#include <QTreeWidget>

#include <map>
#include <memory>
#include <unordered_map>

class CDlgGrid;

// Events of the grid item.
enum : DISPID {
    gridOnCellClick = 1,
    gridOnCellChanged,
    gridOnPosChanged,
    gridOnRClick,
    gridOnBound,
    gridOnDblClick,
    gridOnScroll,
    gridOnCustomBind,
};

// Limits of the grid's size.
constexpr int kGridMaxColumns = 256;
constexpr int kGridMaxRows = 32767;

class CDlgGridCell {
public:
    virtual ~CDlgGridCell() = default;

    int m_nType = gctLabel;
    COLORREF m_clrBack = COLORREF(-1);
    COLORREF m_clrFore = COLORREF(-1);
    COleVariant m_varValue{QString()};
    short m_nAlign = gaLeft;
    LONG m_nParam = 0;
    QString m_strComboContents;
    QString m_strFormat;
    QString m_strDataSource;
    QString m_strDataSourceCheck;
    bool m_bCustomBind = false;

    // A new type resets the value to the type's default; the same type keeps it.
    void SetType(int type);
    // Clears the value, then gives it the default of `vt`; 10609 when the type refuses `vt`.
    void SetDataType(VARTYPE vt);
    // A value from a script or a data source, converted by the cell type (10609, 10000).
    void SetValue(const VARIANT& value);
    // Combo cells only (10610); the choice goes back to none.
    void SetComboContents(const QString& text);
    QString GetText() const;
    // Red for a negative number whose format asks for it, else the stored text colour.
    COLORREF GetShownForeColor() const;
    // Type, data type, format, data sources, combo items, colours and alignment of `source`.
    void CopyAttributes(const CDlgGridCell& source);
    // The number of combo items ("|"-separated, so an empty text is one item).
    int ComboItemCount() const { return int(m_strComboContents.count(u'|')) + 1; }
};

class CDlgGridControl : public CGridControl {
public:
    CDlgGridControl();
    ~CDlgGridControl() override;

    CDlgGrid* m_pItem = nullptr;
    DWORD m_dwGridFlags = 1; // bit 0: a new row takes the attributes of the row above
    int m_nDeferCol = -1;
    int m_nDeferRow = -1;
    std::map<int, QString> m_mapCaptions;
    std::unordered_map<DWORD, std::unique_ptr<CDlgGridCell>> m_mapCells;

    bool GetInherit() const { return (m_dwGridFlags & 1) != 0; }
    // The designer's picture of the grid: its header sizes measured, then the grid as the base
    // grid draws it without a window, at `rect` of the painter.
    void DrawDesignPicture(QPainter* dc, const QRect& rect);
    static DWORD CellKey(int col, int row) { return (DWORD(row) << 16) | (DWORD(col) & 0xFFFF); }

    // ---- the base grid's questions ----
    GridCellType GetCellType(QPoint pt) const override;
    QString GetCellText(QPoint pt) override;
    GridAlignType GetCellAlign(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    void SetCellData(QPoint pt, const COleVariant& value) override;
    void GetCellData(QPoint pt, COleVariant& value) override;
    COLORREF GetCellBkColor(QPoint pt) override;
    COLORREF GetCellForeColor(QPoint pt) override;
    void SetupComboBox(QPoint pt, CGridListBox& list) override;
    const char16_t* GetEditorEnabledChars(QPoint pt) override;
    QString GetTopHeaderText(int column) override;
    void OnPosChanged() override;
    void OnCellClick(QPoint pt) override;
    bool IsEnabled() const override;
    void OnRightClick() override;
    void OnDoubleClick() override;
    void OnScrollV(int topRow) override;
    void OnScrollH(int firstColumn) override;
    bool PreProcessKeyDown(UINT key) override;

    // ---- cells ----
    CDlgGridCell* FindCell(int col, int row) const;
    CDlgGridCell* GetCell(int col, int row);
    // Stores `cell` (null removes the key); a cell already there is deleted unless keepOld, in
    // which case the caller has taken it over.
    void PutCell(int col, int row, CDlgGridCell* cell, bool keepOld);
    void ClearCells();
    // The editor's text or value goes into its cell now.
    void FlushEdit();
    void FixFocus();
    void InheritRow(int row);
    int InsertRow(int row);
    int InsertColumn(int col);
    void DeleteRow(int row);
    void DeleteColumn(int col);
    void MoveToCell(int row, int col);
    void ResetRowValues(int row);
    // Moves the current cell once the messages already queued have been handled.
    void DeferSetPos(int row, int col);
    // A value the user committed: stored as it is; edited kinds tell the script.
    void SetEditedValue(CDlgGridCell& cell, const COleVariant& value, int col, int row);
    void SetEditedText(CDlgGridCell& cell, const QString& text, int col, int row);
    void NotifyChanged(const CDlgGridCell& cell, int col, int row);
    void Repaint();

    // ---- the drop-down list of custom-bound cells, filled by the script on request ----
    void ShowDropList();
    void FillDropList(const QString& text);
    void OnDropSelChanged();
    bool MoveDropSelection(UINT key);
    void CloseDropList();
    // The list while it is shown, or null.
    QTreeWidget* DropList() const;

protected:
    void OnEditTextChanged() { ShowDropList(); }
    DECLARE_MESSAGE_MAP()

private:
    // Asks the script through OnCustomBind; the answer comes back in the by-reference value.
    COleVariant requestCustomBind(const QString& command, const COleVariant& param);
    // Owned by the grid's window, so gone with it.
    QPointer<QWidget> m_pDropHolder;
    QPointer<QTreeWidget> m_pDropList;
    void moveCell(int fromCol, int fromRow, int toCol, int toRow);
    // Set while a script's FlushEdit commits the editor: a refused write-back is raised to it.
    bool m_bScriptCommit = false;
    // Runs the write-back that a commit or click of the cell (col, row) started (`voidValue`: the
    // selector's empty value). Committed by the user, a refusal of it (an unnamed grid, a value
    // the cell refuses) is shown in the error box, as a failing window message is, instead of
    // leaving the window's event.
    void bindCell(int col, int row, bool voidValue = false);
};
