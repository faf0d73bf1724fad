#pragma once
// The grid item: a table of typed cells that the dialog's script sizes, fills and reads, and
// that the user edits in place. The design settings (sizes, fixed columns, rows per record,
// empty text, Inherit and the display flags) are stored; cells exist only while the dialog runs.
// Scripts reach cells through range objects (CDlgGridRange).

#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"
#include "dialogs/items/gridcells.h"

#include <memory>

class CDlgGrid : public CDialogItem {
    DECLARE_SERIAL(CDlgGrid)
public:
    CDlgGrid();
    static const DialogKindInfo& kindInfo();

    CDlgGridControl m_grid;
    int m_nBindCol = -1;
    int m_nBindRow = -1;
    COleVariant m_varBound;
    int m_nSavedCols = 0, m_nSavedRows = 0, m_nSavedFixed = 0, m_nSavedSubrows = 0;
    QString m_strSavedEmpty;
    int m_nSavedHeaderWidth = 0;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CDialogItem& source) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    void OnDetachWindow() override;
    void DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const override;
    QString GetTypeName() const override { return QStringLiteral("DlgGrid"); }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    void OnBeforeTestRun() override;
    void OnAfterTestRun() override;
    bool Recalc() override;
    // The runner settles the focus of a grid with the commit command.
    void OnCommit() override { m_grid.FixFocus(); }

    // ---- cell binding ----
    // The value of a cell's DataSource into the cell; false without one or on a script error.
    bool RecalcCell(int col, int row);
    // The user's value of a bound cell back to its data.
    void BindBackCell(int col, int row);
    // A selector click on a bound cell: the data source is given the empty value.
    void BindVoidCell(int col, int row);
    void FireBound();

    // ---- members ----
    LONG GetRows() { return m_grid.m_sizeGrid.cy; }
    void SetRows(LONG rows);
    LONG GetColumns() { return m_grid.m_sizeGrid.cx; }
    void SetColumns(LONG columns);
    LONG GetSubrows() { return m_grid.m_nRowsPerRecord; }
    void SetSubrows(LONG subrows);
    QString GetEmptyString() { return m_grid.m_strEmptyText; }
    void SetEmptyString(const QString& text);
    LONG GetFixColumns() { return m_grid.m_nFixedColumns; }
    void SetFixColumns(LONG fixed);
    LONG GetRow() { return m_grid.m_ptEdit.y() + 1; }
    LONG GetCol() { return m_grid.m_ptEdit.x() + 1; }
    IDispatch* GetEntireGrid();
    bool GetInherit() { return m_grid.GetInherit(); }
    void SetInherit(bool on);
    LONG GetBindRow() { return m_nBindRow + 1; }
    LONG GetBindCol() { return m_nBindCol + 1; }
    COleVariant GetInternalBoundValue() { return m_varBound; }
    bool GetDisplayRowNo() { return !(m_grid.m_nGridStyle & GS_NOROWNUMBERS); }
    void SetDisplayRowNo(bool on) { setDisplay(GS_NOROWNUMBERS, on); }
    bool GetDisplayGrid() { return !(m_grid.m_nGridStyle & GS_NOGRIDLINES); }
    void SetDisplayGrid(bool on) { setDisplay(GS_NOGRIDLINES, on); }
    bool GetDisplayLeftHeader() { return !(m_grid.m_nGridStyle & GS_NOLEFTHEADER); }
    void SetDisplayLeftHeader(bool on) { setDisplay(GS_NOLEFTHEADER, on); }
    bool GetDisplayTopHeader() { return !(m_grid.m_nGridStyle & GS_NOTOPHEADER); }
    void SetDisplayTopHeader(bool on) { setDisplay(GS_NOTOPHEADER, on); }
    LONG GetRowHeight() { return m_grid.m_nRowHeight; }
    void SetRowHeight(LONG height);
    LONG InsertRow(const COleVariant& row);
    LONG InsertColumn(const COleVariant& column);
    void DeleteRow(LONG row);
    void DeleteColumn(LONG column);
    void SetPos(LONG row, LONG column);
    void RecalcGrid() { Recalc(); }
    void FlushEdit() { m_grid.FlushEdit(); }
    QString GetColumnCaption(LONG column);
    void SetColumnCaption(LONG column, const QString& caption);
    IDispatch* GetCellRange(LONG row, LONG column);
    IDispatch* GetRange(LONG left, LONG top, LONG right, LONG bottom);
    IDispatch* GetEntireRow(LONG row);
    IDispatch* GetEntireColumn(LONG column);
    LONG GetColumnWidth(LONG column);
    void SetColumnWidth(LONG column, LONG width);
    void DeferSetPos(LONG row, LONG column);

    // Raises 10000 unless 1 <= value <= limit.
    static void CheckIndex(LONG value, int limit);

protected:
    ~CDlgGrid() override;

private:
    void setDisplay(int bit, bool on);
    void documentModified();
    IDispatch* makeRange(int left, int top, int right, int bottom);
    // What the grid's ranges hold of it: this grid, null once the grid is gone (a script may
    // keep a range after its dialog was released).
    std::shared_ptr<CDlgGrid*> m_self = std::make_shared<CDlgGrid*>(this);
    // The bound cell's context text for the script host.
    QString cellContext(const QString& context, int col, int row) const;
};

// {8B647F9D-31F1-11D3-A03F-0080480180F7}
inline constexpr CLSID CLSID_DlgGridRange{0x8b647f9d, 0x31f1, 0x11d3, {0xa0, 0x3f, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// A rectangle of a grid's cells for scripts: getters read the first cell, setters write every
// cell. Columns and rows from 0, right and bottom exclusive.
class CDlgGridRange : public CAutomationObject {
public:
    CDlgGridRange(std::shared_ptr<CDlgGrid*> grid, int left, int top, int right, int bottom);
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    HRESULT GetTypeLib(LCID lcid, ITypeLib** lib) override;

    int m_nLeft, m_nTop, m_nRight, m_nBottom;

    LONG GetBackColor();
    void SetBackColor(LONG color);
    LONG GetForeColor();
    void SetForeColor(LONG color);
    SHORT GetAlignment();
    void SetAlignment(SHORT align);
    SHORT GetCellType();
    void SetCellType(SHORT type);
    IDispatch* GetParent();
    COleVariant GetValue();
    void SetValue(const COleVariant& value);
    SHORT GetCellDataType();
    void SetCellDataType(SHORT vt);
    QString GetComboContents();
    void SetComboContents(const QString& text);
    QString GetFormat();
    void SetFormat(const QString& text);
    QString GetTypeName() { return QStringLiteral("DlgGridRange"); }
    QString GetDataSource();
    void SetDataSource(const QString& text);
    LONG GetCellParam();
    void SetCellParam(LONG value);
    void SetAttr(const COleVariant& type, const COleVariant& dataType, const COleVariant& align,
                 const COleVariant& back, const COleVariant& fore);
    bool GetCustomBind();
    void SetCustomBind(bool on);
    QString GetDataSourceCheck();
    void SetDataSourceCheck(const QString& text);

private:
    std::shared_ptr<CDlgGrid*> m_grid;
    // The grid; a range whose grid is gone raises 10616.
    CDlgGrid& grid() const;
    const CDlgGridCell* first() const;
    // Applies `set` to every cell of the range, creating the cells.
    template <class F>
    void forEach(F set, bool repaint = true);
};
