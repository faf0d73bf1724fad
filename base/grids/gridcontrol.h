#pragma once
// CGridControl: the owner-drawn table window. It keeps no cell contents: every text, value, colour,
// alignment and kind of a cell comes from virtual operations that a derived grid overrides, and
// every edit goes back through virtual operations. The base class owns the layout (column widths,
// row height, headers, fixed columns, scrolling), the painting, the current cell with the one
// in-place editor lying over it, and a record selection.
//
// The window is a QAbstractScrollArea whose viewport is the client area; the grid talks to its
// editor and its parent with the window-message protocol (WM_COMMAND notifications, key-downs,
// scroll requests), so derived grids take part through their own message tables as well as
// through the virtual operations.

#include "base/foundation/messages.h"
#include "base/grids/griddraw.h"
#include "base/grids/gridedit.h"
#include "platform/core/olevariant.h"
#include "platform/ui/wnd.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QAbstractScrollArea;
class CGridView;

enum GridAlignType { gaLeft = 0, gaRight = 1, gaCenter = 2 };

enum GridCellType {
    gctLabel = 0, // text only, never current
    gctEditor = 1, // typed text
    gctSelector = 2, // text and a button that clicks the cell
    gctDate = 3, // date text with a drop-down calendar
    gctButton = 4, // the whole editor is a button
    gctCheck = 5,
    gctRadio = 6,
    gctCombo = 7, // drop-down list, no typing
};

// Style bits of m_nGridStyle.
constexpr int GS_NOLEFTHEADER = 0x0001;
constexpr int GS_NOCOLUMNSIZING = 0x0002;
constexpr int GS_NOROWSELECT = 0x0004;
constexpr int GS_NOROWNUMBERS = 0x0008;
constexpr int GS_BLANKZEROS = 0x0010;
constexpr int GS_ENTERMOVESRIGHT = 0x0020;
constexpr int GS_SHOWEDITORALWAYS = 0x0040;
constexpr int GS_NOTOPHEADER = 0x0080;
constexpr int GS_NOGRIDLINES = 0x0100;
constexpr int GS_NOHSCROLL = 0x0200;

// A scroll bar as the grid sets it up: range, page and position in the bar's units.
struct GridScrollInfo {
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
};

// The size pair of the grid: cx columns, cy rows.
struct CGridSize {
    int cx = 0;
    int cy = 0;
};

class CGridControl : public CWnd {
    friend class CGridView;
    friend class CGridControlEdit;

public:
    enum FitDireciton { fdLeft = 0, fdUp = 1, fdRight = 2, fdDown = 3, fdNearest = 4 };

    CGridControl();
    ~CGridControl() override;

    // Makes the window as a child of `parent` with the control id; the steps of window creation
    // (PreCreate, the editor, sizes, scroll bars, PostCreate) run here.
    BOOL Create(QWidget* parent, UINT nID, const QRect& rect = QRect());

    // --- virtual operations (derived grids override them) ---------------------------------------
    virtual QFont GetGridFont();
    virtual GridCellType GetCellType(QPoint pt) const;
    virtual QString GetCellText(QPoint pt);
    virtual QString GetCellTextForEditor(QPoint pt);
    virtual QString GetCellFixedText(QPoint pt);
    virtual int GetCellFixedSize(QPoint pt);
    virtual GridAlignType GetCellAlign(QPoint pt);
    virtual void SetCellText(QPoint pt, const QString& text);
    virtual void SetCellData(QPoint pt, const COleVariant& value);
    virtual void GetCellData(QPoint pt, COleVariant& value);
    virtual COLORREF GetCellBkColor(QPoint pt);
    virtual COLORREF GetCellForeColor(QPoint pt);
    virtual void SetupComboBox(QPoint pt, CGridListBox& list);
    virtual int GetComboBoxWidth(QPoint pt);
    virtual void DrawLeftHeader(QPainter* dc, const QRect& clip, QPoint origin);
    virtual void DrawLeftHeaderCell(QPainter* dc, const QRect& cell, int record);
    // Null text: every character may be typed.
    virtual const char16_t* GetEditorEnabledChars(QPoint pt);
    virtual QString GetTopHeaderText(int column);
    virtual bool IsColumnResizable(int column);
    virtual void OnColumnsChanged();
    virtual void OnPosChanged();
    virtual void OnCellClick(QPoint pt);
    virtual void OnDblClickHeaderDivider(int column);
    virtual void FitColumnWidth(int column);
    virtual void FitColumnWidthByHeader(int column);
    virtual void FitColumnWidthByHeaderOrContents(int column);
    virtual void FitAllColumnsWidthByHeaderOrContents();
    virtual void PreCreate();
    virtual void PostCreate();
    virtual void PreDestroy();
    virtual void OnFontChanged();
    virtual GridAlignType DefaultEditorAlign();
    virtual bool IsEnabled() const;
    virtual UINT GetTopHeaderFormat(int column);
    virtual void OnRightClick();
    virtual void OnDoubleClick();
    virtual bool IsCellDisabled(QPoint pt) const;
    virtual bool IsCellChecked(QPoint pt);
    virtual void OnKeyPress(UINT key, UINT flags);
    virtual void OnScrollV(int topRow);
    virtual void OnScrollH(int firstColumn);
    virtual bool PreProcessKeyDown(UINT key);

    // --- non-virtual operations -------------------------------------------------------------------
    // Throw COleException (E_INVALIDARG) for a column outside the grid.
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    void SetNewSize(CGridSize size);
    void SetNewSize2(CGridSize size);
    short AppendRow();
    short AppendColumn();
    void SetRowHeight(int height);
    void SetEditPos(QPoint pt);
    void SetRowSelection(int record);
    void ClearRowSelection(bool reposition);
    void InvalidateRow(int row);
    QFont GetFixedFont();
    void FitAllColumnsWidth();
    void CreateWindowlessInfo();
    // A static picture of the grid's shape, drawn without a window (the dialog designer's preview).
    void DrawWindowlessControl(QPainter* dc, const QRect& rect);
    void DrawWindowlessScrollBars(QPainter* dc, const QRect& rect);

    // What the scroll bars were last set to (vertical or horizontal).
    const GridScrollInfo& GetScrollInfo(bool vertical) const { return vertical ? m_siVert : m_siHorz; }
    CGridControlEdit& Editor() { return m_wndEdit; }
    QAbstractScrollArea* ScrollArea() const;
    // The client area: the viewport the grid paints in.
    QWidget* Viewport() const;
    QRect GetClientRect() const;

    // Geometry of the current layout (client coordinates of the viewport).
    int GetHeaderHeight() const;
    int GetRowTop(int row) const;
    int GetColumnLeft(int column) const;
    QRect GetCellRect(const QPoint& pt) const;
    QPoint CellFromPoint(QPoint point) const; // (-1, -1) when no cell

    // The search of a find bar: from the cell `from` (kept inside the grid) it steps cell by
    // cell (forward along the row, then to column 0 of the next row and after the last row to
    // row 0; upward the other way round) to the first cell that matches, the start cell itself
    // tested last. None when no cell matches.
    std::optional<QPoint> FindCell(QPoint from, bool upward, const std::function<bool(QPoint)>& matches) const;
    // Moves a find bar that covers the cell above it, or below it when there is no room above.
    void MoveBarOffCell(QWidget* bar, QPoint cell) const;
    // One request of a find bar from `findPos`: the found cell becomes the current one (with the
    // focus for a sum), a text's row is selected, the bar moves off the cell and `findPos` keeps
    // it. Nothing found: message 28086 (sum) or 28087 (text), the next search starts at (0, 0)
    // and the grid takes the focus; false.
    bool FindAndShow(QPoint& findPos, bool bySum, bool upward, QWidget* bar, const std::function<bool(QPoint)>& matches);
    int RecordFromPoint(QPoint point) const;

    // --- members (derived grids set them directly) ------------------------------------------------
    int m_nGridStyle = 0;
    COLORREF m_clrEditBack = COLORREF(-1);
    COLORREF m_clrBack;
    COLORREF m_clrLines;
    COLORREF m_clrText;
    COLORREF m_clrCaption;
    CGridSize m_sizeGrid{10, 10};
    int m_nRowsPerRecord = 1;
    int m_nFirstColumn = 0;
    int m_nTopRow = 0;
    QString m_strEmptyText;
    int m_nRowHeight = -1;
    int m_nTopHeaderHeight = -1;
    int m_nLeftHeaderWidth = -1;
    int m_nFixedColumns = 0;
    QPoint m_ptEdit{0, 0};
    // top and bottom are the first and last selected record; all -1 when none.
    struct {
        int left = -1, top = -1, right = -1, bottom = -1;
    } m_rcRowSelection;
    CGridControlEdit m_wndEdit;
    std::optional<QFont> m_fontFixed;
    std::vector<int> m_arrColumnWidths;
    bool m_bInScrollSetup = false;
    bool m_bKeepEditor = false;
    int m_nDividerColumn = -1;
    int m_nDividerX = 0;
    CGridSize m_sizeWindowless;
    int m_nWlFixedColumns = 0;
    int m_nWlRowsPerRecord = 1;
    int m_nWlLeftHeaderWidth = 0;
    int m_nWlGridStyle = 0;

protected:
    bool FitPos(QPoint& pt, FitDireciton direction) const;
    void SetupFocus();
    void MoveEditTo(QPoint pt, bool focus);
    void CommitEdit();
    void PositionEditor(QPoint pt, bool show);
    void SetupSizes();
    void CalcHeaderWidth();
    void SetupVerticalScroll();
    void SetupHorizontalScroll();
    bool ScrollCellIntoView(QPoint pt);
    void DrawControl(QPainter* dc, const QRect& clip);
    void OnEnKillFocus();
    // A typed date that cannot be read: the cell keeps its value, the editor shows it again
    // and the user is told.
    void RefuseDateText(const QString& kept);
    // The editor takes the cell's text and background colours.
    void ApplyEditorColours(QPoint pt);
    bool HasRowSelection() const { return m_rcRowSelection.top >= 0 && m_rcRowSelection.bottom >= 0; }
    // Repaints the whole client area (later, or at once).
    void InvalidateGrid();
    void RepaintGrid();

    // Window messages.
    LRESULT OnKeyDown(WPARAM key, LPARAM flags);
    LRESULT OnVScroll(WPARAM code, LPARAM position);
    LRESULT OnHScroll(WPARAM code, LPARAM position);
    LRESULT OnEnsureVisible(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM keys, LPARAM point);
    LRESULT OnLButtonDblClk(WPARAM keys, LPARAM point);
    LRESULT OnRButtonDown(WPARAM keys, LPARAM point);
    LRESULT OnSetCursor(WPARAM, LPARAM point);
    LRESULT OnGridSetFocus(WPARAM, LPARAM);
    LRESULT OnGridSize(WPARAM, LPARAM);
    LRESULT OnSetRedraw(WPARAM redraw, LPARAM);
    LRESULT OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }
    LRESULT OnGridDestroy(WPARAM, LPARAM)
    {
        PreDestroy();
        return 0;
    }
    void OnEditClick();
    void OnEditSetFocus();

    DECLARE_MESSAGE_MAP()

private:
    // Painting parts.
    void DrawHeadersAndLines(QPainter* dc, const QRect& clip);
    void DrawCells(QPainter* dc, const QRect& clip);
    void DrawCell(QPainter* dc, int row, int column, const QRect& interior);
    void DrawTopHeaderCell(QPainter* dc, const QRect& rect, int column);
    void DrawRecordNumber(QPainter* dc, const QRect& cell, int record, bool grayIfDisabled);
    void DrawRowSelection(QPainter* dc);
    void DrawTrackingBar(QPainter* dc);

    // Scrolling and keys.
    void ClampCurrentCell();
    void ClampNewSize(CGridSize& size);
    // Widest text of a column's cells with their fixed parts and 4 pixels, -1 when all are empty.
    int WidestCellText(int column);
    int LowerTopRow(int proposed) const;
    int LowerFirstColumn(int proposed) const;
    int PageColumnCount() const;
    int FixedWidth() const;
    void MoveByKey(UINT key);
    void PageByKey(UINT key);
    void FocusNextControl(bool previous);

    // Mouse tracking (column resizing, record selection): both hold the mouse until the button
    // goes up.
    void TrackColumnResize(int x0);
    void TrackRowSelection(int record);
    void OnTrackMove(QPoint point);
    void OnTrackEnd(bool apply);
    enum class Tracking { None, Column, Rows };
    Tracking m_tracking = Tracking::None;
    int m_nTrackX0 = 0;
    int m_nTrackX = 0;
    int m_nTrackColumn = -1;
    int m_nTrackRecord = -1;

    int MeasureText(const QString& text);

    CGridView* m_view = nullptr;
    GridScrollInfo m_siVert;
    GridScrollInfo m_siHorz;
};
