#pragma once
// CSheetPage: one page (tab) of a sheet book: its rows of cells, column widths and row heights,
// size, fixed rows and columns, scroll position, current cell and selection, display flags, row
// grouping, page breaks and print titles; the geometry that turns rows and columns into sheet
// units; the operations that change the grid; and the page's automation object (ISheet) that the
// book's script sees under the page's name.

#include "base/script/scriptitem.h"
#include "sheets/cell.h"
#include "sheets/sheetpicture.h"

#include <QPoint>
#include <QRect>

#include <map>
#include <memory>
#include <set>
#include <vector>

class CSheetDoc;
class QPainter;

// A row: its cells by column (null: none), its grouping entries and its hidden flag.
class CRow : public CObject {
    DECLARE_SERIAL(CRow)
public:
    CRow() = default;
    ~CRow() override;
    CRow(const CRow&) = delete;
    CRow& operator=(const CRow&) = delete;

    std::vector<CCell6*> m_cells;
    quint64 m_groups = 0; // 16 entries of 4 bits, one per grouping level
    DWORD m_dwFlags = 0; // bit 0: hidden
    std::array<int, 16> m_groupRest{};

    CCell6* Find(int column) const;
    CCell6* Grow(int column);
    void InsertSlot(int column);
    void RemoveSlot(int column);
    void DeleteCell(int column);
    void Truncate(int columns);
    bool HasNoCell() const;
    bool IsHidden() const { return m_dwFlags & 1; }

    void Serialize(CArchive& ar) override;
};

// Update hints the page and the book send to the views.
enum SheetHint : LPARAM {
    kHintRedraw = 0,
    kHintInitial = 1,
    kHintLayout = 2,
    kHintRecalc = 3,
    kHintSizes = 4,
    kHintRunMode = 5,
    kHintEditMode = 6,
    kHintEndBarDesign = 7,
    kHintBarDesign = 8,
    kHintRowsColumns = 9,
    kHintColumnCount = 10,
    kHintRowCount = 11,
    kHintCloseFind = 12,
    kHintScroll = 13,
    kHintEndEdit = 14,
};

class CSheetPage : public CScriptItem {
    DECLARE_SERIAL(CSheetPage)
public:
    CSheetPage();

    enum : int {
        kFlagGrid = 0x01,
        kFlagHeadings = 0x02,
        kFlagVisible = 0x08,
        kFlagUserDataRow = 0x10,
        kFlagNoStdMenu = 0x20,
        kFlagBand = 0x40,
        kDefaultFlags = 11,
    };
    static constexpr int kDefColumnWidth = 72;
    static constexpr int kDefRowHeight = 22;
    static constexpr int kRowHeaderWidth = 44;
    static constexpr int kColumnHeaderHeight = 20;
    static constexpr int kMinVisible = 5;
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxRows = 65535;
    // The widest column and highest row: the most rows of this height still add up within an int.
    static constexpr int kMaxSize = 32767;
    enum SelType { selCell = 0, selRows = 1, selColumns = 2, selAll = 3, selBlock = 4 };

    int m_nFlags = kDefaultFlags;
    std::vector<CRow*> m_rows;
    int m_nUsedColumns = 0;
    QString m_strName;
    QString m_strCaption;
    int m_nColumns = 100;
    int m_nRows = 100;
    int m_nFixedColumns = 0;
    int m_nFixedRows = 0;
    int m_xFixedEnd = 0;
    int m_yFixedEnd = 0;
    int m_nCurColumn = 0;
    int m_nCurRow = 0;
    QRect m_rcPrintTitles; // left/top inclusive, right/bottom exclusive (stored as four ints)
    int m_nLeftColumn = 0;
    int m_nTopRow = 0;
    CSheetDoc* m_pDoc = nullptr;
    int m_nLeftBandWidth = 0;
    int m_nTopBandHeight = 0;
    int m_nTotalWidth = 0;
    int m_nTotalHeight = 0;
    std::vector<int> m_columnWidths;
    std::vector<int> m_rowHeights;
    int m_nGroupLevels = 0;
    std::set<int> m_setHandSized;
    int m_nSelType = selCell;
    QRect m_rcSel; // exclusive right and bottom, in cells
    std::set<long> m_rowBreaks;
    std::set<long> m_columnBreaks;
    std::shared_ptr<struct CSheetPageSetup> m_pPageSetup; // made on first use (sheetprint.h)
    // Pictures by their anchor cell (key row << 16 | column).
    std::map<DWORD, CPagePicture> m_pictures;

    // ---- cells and rows ----
    CCell6* GetCell(int column, int row) const;
    CCell6* GetCellGrow(QPoint cell);
    CCell6* GetMasterCell(QPoint& cell) const;
    CRow* GetRowGrow(int row);
    int GetRowCellCount(int row) const;
    COleVariant GetCellValue(int row, int column) const;
    void DeleteCell(int column, int row);
    // For undo: hands back a copy of the cell there (null for none), then puts a copy of `cell`
    // in its place, or removes the cell (merges untouched) for null.
    std::unique_ptr<CCell6> ReplaceCell(int column, int row, const CCell6* cell);
    void Clear();
    void UpdateUsedColumns();
    void SetActualSize();

    // ---- sizes and geometry (sheet units) ----
    int ColWidth(int column) const;
    int RowHeight(int row) const;
    void SetColWidth(int column, int width, bool redraw);
    void SetRowHeight(int row, int height, bool redraw);
    int CellWidth(QPoint cell) const;
    int CellHeight(QPoint cell) const;
    int LeftAreaWidth() const;
    int TopAreaHeight() const;
    void RecalcFixedEnds();
    void RecalcTotals();
    int ColumnX(int column) const; // -32767 when scrolled away
    int RowY(int row) const;
    QRect CellRect(QPoint cell) const; // on the screen (sheet units), merges included
    int RowAtY(int y) const;
    int ColumnAtX(int x) const;

    // ---- grid operations ----
    // A page holds at most kMaxRows rows (the stored form and the undo keys have room for no
    // more): a full page inserts and appends none (-1).
    bool IsFull() const;
    int InsertRow(int row);
    int AppendRow();
    int InsertColumn(int column);
    int AppendColumn();
    void DeleteRow(int row);
    void DeleteColumn(int column);
    void UnmergeRow(int row);
    void UnmergeColumn(int column);
    void MergeCells(int column, int row, int columns, int rows);
    void UnmergeCells(int column, int row);
    // With `undo` the block's cells are recorded first, as one step of the book's history.
    void SetBkColor(const QRect& block, COLORREF colour, bool undo = false);
    void Stripe(const QRect& block, COLORREF first, COLORREF second);
    void SetBorder(const QRect& block, const CELL_SET_BORDER& request, bool undo = false);
    void SetMultiline(const QRect& block, bool on);
    void SetAlign(const QRect& block, int kind);
    int GetAlign(int column, int row) const;
    // Every cell of the block (made where missing) gets exactly one format word: horizontal
    // 1 centred, 2 right; vertical 1 centred, 2 bottom; wrapping when asked. Marks modified.
    void SetFormat(const QRect& block, int horizontal, int vertical, bool wrap);
    void ClearCells(const QRect& block);
    // One undo step holding every cell of the block, column by column.
    void RecordForUndo(const QRect& block);

    // ---- pictures (at the selection's top-left cell) ----
    // A picture file with a size (-1: the picture's own) and flags (bit 0: behind the cells).
    bool InsertPicture(const QString& file, int width = -1, int height = -1, int flags = 0);
    bool AddPicture(const CPagePicture& picture, int width, int height, bool behind);
    bool HasPicture() const;
    // The picture dialog for the picture there; true when its values were taken.
    bool EditPicture(CWnd* parent);
    bool DeletePicture();
    const CPagePicture* PictureAt(int column, int row) const;
    // For undo: hands back the picture at the cell (null for none) and puts a copy of `picture`
    // there, or none for null.
    std::unique_ptr<CPagePicture> ReplacePicture(int column, int row, const CPagePicture* picture);
    // Where the cell's top-left corner is shown (also when scrolled away).
    QPoint PictureOrigin(int column, int row) const;
    // The pictures behind the cells or over them; with a block only those anchored in it.
    void PaintPictures(QPainter& dc, bool behind, const QRect* block = nullptr) const;

    // ---- find and replace over the data extent ----
    bool FindInCell(int column, int row, const QString& text, bool matchCase) const;
    bool ReplaceInCell(int column, int row, const QString& text, const QString& replacement, bool matchCase);
    void ReplaceAll(const QString& text, const QString& replacement, bool matchCase);
    void AutoFit(const QRect& block, int type);
    void Equalize(const QRect& block, int type);
    void HideColumn(int column);
    void ShowColumn(int column);
    // A row inside the page gets the height 0; shown again it gets `height` (0: the default)
    // when it is below 5.
    void HideRow(int row);
    void ShowRow(int row, int height);
    void GroupRows(int first, int count, int level);
    // Outline bits for modules that draw their own grouping (levels 1..16); in memory only.
    void LeftGroup(int first, int count, int level);
    std::vector<unsigned> m_leftGroups;
    // The cell (made where missing) owns the object from now on.
    void SetCellUserData(QPoint cell, CObject* data);
    // Of the current cell, or of the first cell of its row with the flag below; null for none.
    CObject* GetCurrentCellUserData() const;
    // False when a cell of the block is merged already.
    bool CanMerge(int column, int row, int columns, int rows) const;
    // Every cell (made) gets the value type and the number pattern; marks modified.
    void SetDataType(const QRect& block, VARTYPE type, DWORD pattern);
    // Selects the block with the kind it is: the whole page, whole rows, whole columns, one
    // cell or a block.
    void Select(const QRect& block);
    void SelectBlock(const QRect& block) { Select(block); }
    QRect GetSelRect() const;
    void ClampSelection();
    // Evaluates every formula cell once, row by row (nothing in edit mode).
    void Recalc();

    // The book's views learn of a change; `modified` also marks the book modified.
    void Changed(LPARAM hint, bool modified = false);

    // ---- script item ----
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    HRESULT GetTypeLib(LCID lcid, ITypeLib** pp) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    static DispatchMap& eventMap();

    void Serialize(CArchive& ar) override;

    // ---- ISheet ----
    bool GetDisplayGrid();
    void SetDisplayGrid(bool on);
    bool GetDisplayHeadings();
    void SetDisplayHeadings(bool on);
    LONG GetColumns() { return m_nColumns; }
    void SetColumns(LONG count);
    LONG GetRows() { return m_nRows; }
    void SetRows(LONG count);
    IDispatch* GetApplication();
    IDispatch* GetParent();
    QString GetCaption() { return m_strCaption; }
    void SetCaption(const QString& caption);
    LONG GetIndex();
    void SetIndex(LONG index);
    IDispatch* GetPageSetup();
    IDispatch* GetSelection();
    LONG GetFixRows() { return m_nFixedRows; }
    void SetFixRows(LONG rows);
    LONG GetFixColumns() { return m_nFixedColumns; }
    void SetFixColumns(LONG columns);
    bool GetVisible() { return m_nFlags & kFlagVisible; }
    void SetVisible(bool on);
    LONG GetHScroll() { return m_nLeftColumn + 1; }
    void SetHScroll(LONG value);
    LONG GetVScroll() { return m_nTopRow + 1; }
    void SetVScroll(LONG value);
    QString GetName() { return m_strName; }
    void SetName(const QString& name);
    bool GetStdContextMenu() { return !(m_nFlags & kFlagNoStdMenu); }
    void SetStdContextMenu(bool on);
    void Activate();
    LONG AutoInsertRow(const COleVariant& row, int base);
    LONG AutoInsertColumn(const COleVariant& column, int base);
    LONG InsertRow0(const COleVariant& row) { return AutoInsertRow(row, 0); }
    LONG InsertRow1(const COleVariant& row) { return AutoInsertRow(row, 1); }
    LONG InsertColumn0(const COleVariant& column) { return AutoInsertColumn(column, 0); }
    LONG InsertColumn1(const COleVariant& column) { return AutoInsertColumn(column, 1); }
    void DeleteRowAuto(LONG row);
    void DeleteColumnAuto(LONG column);
    void AutoFitAuto(const COleVariant& flags);
    void PageBreak(LONG row);
    IDispatch* CellAt(LONG x, LONG y);
    void HideColumnAuto(LONG column);
    void ShowColumnAuto(LONG column);
    IDispatch* Cell(LONG row, LONG column);
    IDispatch* Range(LONG left, LONG top, LONG right, LONG bottom);
    IDispatch* EntireRow(LONG row);
    IDispatch* EntireColumn(LONG column);
    void SetPrintTitleRows(LONG top, LONG bottom);
    void SetPrintTitleColumns(LONG left, LONG right);
    void SetRealSize() { SetActualSize(); }
    void GroupRowsAuto(LONG row, LONG count, LONG level);
    void MakeHeader(LONG row, LONG column, const QString& text, const COleVariant& flags);
    bool SaveAsHTML(const QString& fileName, const COleVariant& flags);
    bool InsertPictureAuto(const QString& fileName, const COleVariant& width, const COleVariant& height,
                           const COleVariant& flags);

    // The result of the view's last hit test, for CellAt: a cell was hit.
    bool m_bLastHitCell = false;

protected:
    ~CSheetPage() override;
    void OnFinalRelease() override;

private:
    IDispatch* MakeRange(QRect block);
    void RecordPicture(int column, int row);
};

// Raises an automation error of the sheet objects: the number with its string resource (one
// insert for those that take one).
[[noreturn]] void ThrowSheetError(UINT id, const QString& insert = QString());
