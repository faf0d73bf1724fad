#pragma once
// CSheetView: the view of a book's current page. It paints the page at its zoom step (cells,
// then the selection, the headers and the grouping band), finds what lies under the mouse,
// selects cells, whole rows and columns by dragging, resizes columns and rows by their header
// borders, moves the current cell from the keys and keeps it in view, drives the scroll bars,
// edits a cell in place and answers the formula bar.

#include "platform/ui/docview.h"

#include <QPoint>
#include <QRect>

#include <memory>

class CCharFormat;
class CSheetDoc;
class CSheetPage;
class QPainter;
class QTimer;

class CSheetView : public CView {
    DECLARE_DYNCREATE(CSheetView)
public:
    CSheetView();
    ~CSheetView() override;

    // Scale of each zoom step as numerator / denominator; step 3 is 100 %.
    static constexpr int kZoomSteps = 7;
    static constexpr int kZoom[kZoomSteps][2] = {{1, 4}, {1, 2}, {2, 3}, {1, 1}, {3, 2}, {2, 1}, {3, 1}};

    CSheetDoc* GetDocument() const;
    CSheetPage* GetPage() const;

    static constexpr int kNaturalZoom = 3; // the zoom step of 100 %
    int m_nZoom = kNaturalZoom;
    void SetZoom(int step);

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint) override;

    // ---- painting (logical units; the painter is scaled to the zoom step) ----
    void PaintPage(QPainter& dc, const QRect& clip);
    void PaintSelection(QPainter& dc);
    void PaintHeaders(QPainter& dc, const QRect& clip);
    void PaintGroupingBands(QPainter& dc, const QRect& clip);
    // Header and grouping cells: derived views draw their own.
    virtual void TopHeaderCellDraw(QPainter& dc, QRect rect, int column);
    virtual void LeftHeaderCellDraw(QPainter& dc, QRect rect, int row);
    virtual void TopGroupingCellDraw(QPainter& dc, QRect rect, int column);
    virtual void LeftGroupingCellDraw(QPainter& dc, QRect rect, int row);
    // A raised header button; a plain rectangle when printing.
    void DrawHeaderButton(QPainter& dc, const QRect& rect);
    bool m_bPrinting = false;
    // Prints the cells of `block` (no headers, grid or selection) with its top-left corner at
    // `origin`; backgrounds only when asked.
    void PrintCellBlock(QPainter& dc, const QRect& block, QPoint origin, bool backgrounds);
    // Print, print preview and the page commands of the current page.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    // The designer's cell commands (font effects, alignment, colours, borders, pictures, the
    // button design mode); FALSE for another id.
    BOOL OnCellCommand(UINT nID, int nCode, void* pExtra);
    // Select all, edit the cell, freeze panes and the decimals; FALSE for another id.
    BOOL OnViewCommand(UINT nID, int nCode, void* pExtra);
    // The designer's menu for the selection's kind; in run mode the run menu, or the page's
    // OnContextMenu event when the page has no standard menu.
    void OnContextMenu(QPoint screen);
    // "Сумма: " and the total of the selected money cells, at the largest of their precisions.
    QString SelectionSumText() const;
    // The tool tip at a window point and the area it holds for: the selection's sum over a
    // selection, else the current cell's tip; empty for none.
    QString ToolTipAt(QPoint pixel, QRect& area) const;
    // The format bar's face or size for the selection (one undo step).
    void ApplyFormatBarFont(const CCharFormat& format);
    // The cell-format sheet (number, alignment, border and font pages) or the font sheet alone,
    // loaded from the selection's top-left cell; nothing for an empty selection.
    void OnFormatCells(bool fontOnly);
    // One undo step holding every cell of the selection before a format change.
    void SnapshotSelection();
    // A format page applied (message WM_FORMAT_PAGE_APPLY).
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPictureCommand(UINT id);
    // The user button bar's design mode (edit mode only): the frame shows the bar in place of
    // the format bar and a click selects a button instead of pressing it.
    void SetButtonDesign(bool on);
    bool IsButtonDesign() const { return m_bButtonDesign; }

    // ---- the main window's property pane ----
    // The object the pane shows: the book when it was chosen there, else, while the user buttons
    // are designed, the selected button, else the current page.
    CCmdTarget* PaneSubject() const;
    // The pane's messages (refresh, a changed property, the object list, a chosen object);
    // false for another message.
    bool OnPaneMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Command 33257 and its state: the main window shows or hides the pane.
    BOOL OnPropertyPaneCommand(UINT nID, int nCode, void* pExtra);
    bool m_bBookInPane = false;

    // ---- units ----
    double Scale() const { return double(kZoom[m_nZoom][0]) / kZoom[m_nZoom][1]; }
    QPoint DeviceToLogical(QPoint pixel) const;
    QPoint LogicalToDevice(QPoint logical) const;
    QRect LogicalToDeviceRect(const QRect& rect) const;
    QRect DeviceToLogicalRect(const QRect& rect) const;
    QPoint ToSheet(QPoint pixel) const { return DeviceToLogical(pixel); }
    // The client area in window pixels (the scroll area's viewport).
    QRect ClientRect() const;

    // ---- hit test, mouse and keys ----
    enum HitKind : int {
        hitColumnBorder = 0,
        hitRowBorder = 1,
        hitColumnHeader = 2,
        hitRowHeader = 3,
        hitCells = 4,
        hitCorner = 5,
        hitBand = 6,
        hitGroupButton = 7,
        hitBandCorner = 9,
        hitLevelButton = 10,
        hitNothing = 255,
    };
    int HitTest(QPoint pixel);
    int m_nHitKind = hitNothing;
    int m_nHitIndex = 0;
    int m_nHitIndex2 = -1;
    // The cursor for a point (the hit kinds with a cursor of their own, a hovered hyperlink).
    void OnSetCursor(QPoint pixel);
    QPoint m_hoverCell{-1, -1};

    void OnLButtonDown(QPoint pixel);
    void OnLButtonDblClk(QPoint pixel);
    void OnMouseMove(QPoint pixel);
    void OnLButtonUp(QPoint pixel);
    // Ends a selection drag (Esc or a right button); a resize drag ends only with the button.
    void CancelTracking();
    bool IsTracking() const { return m_track != TrackNone; }
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers = {});
    void MoveCurrentCell(int column, int row, bool byMouse = false);

    // ---- selection ----
    void SetSelection(int anchorColumn, int anchorRow, int column, int row, bool force, int kind);
    QRect GetSelectionRect() const;
    void ClearSelection();
    void InvalidateCurrentCell();
    int m_nAnchorColumn = 0;
    int m_nAnchorRow = 0;
    bool m_bExtending = false;

    // ---- scrolling ----
    enum ScrollCode : int {
        SB_LINELEFT = 0,
        SB_LINERIGHT = 1,
        SB_PAGELEFT = 2,
        SB_PAGERIGHT = 3,
        SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5,
        SB_LINEUP = 0,
        SB_LINEDOWN = 1,
        SB_PAGEUP = 2,
        SB_PAGEDOWN = 3
    };
    void OnHScroll(int code, int position = 0);
    void OnVScroll(int code, int position = 0);
    void OnMouseWheel(int delta);
    void UpdateScrollBars();
    void UpdateHScrollPos();
    void UpdateVScrollPos();
    int VisibleColumnCount() const;
    int VisibleRowCount() const;
    void LimitLeftColumn(int& column);
    void LimitTopRow(int& row);
    // Total extents past which the bars count columns and rows instead of pixels.
    static constexpr int kPixelModeLimit = 32000;

    // ---- in-place editing ----
    // Opened with a typed character (0: the cell's own text), committed as user input when it
    // closes, discarded with Esc.
    bool IsEditingAllowed() const;
    void BeginEdit(QChar character);
    // Widens the editor's rectangle (window pixels) by whole columns until its text fits, to the
    // right, to the left or both ways by the cell's alignment; true when it grew.
    bool FitToText(QRect& pixels) const;
    void EndEdit();
    bool IsEditing() const { return m_editActive; }
    class QLineEdit* Editor() const { return m_edit; }

    // ---- the formula bar's questions and answers ----
    QString CurrentCellName() const;
    QString CurrentCellEditText() const;
    // Writes a text into the current cell as user input (an empty one clears an existing cell).
    void CommitCellText(const QString& text);
    // Makes the named cell current; false (and the message) for a name that is not a cell.
    bool GoToCellName(const QString& name);
    // The cell a name like "B12" stands for (one or two letters, then digits; what follows the
    // digits is ignored); false for a text that names no cell of the page's size.
    static bool ParseCellName(const QString& name, int columns, int rows, QPoint& cell);
    // The formula bar's notifications: the texts it shows, what the user confirmed.
    bool OnFormulaBarNotify(struct FormulaBarNotify& notify);

    QWidget* Widget() const;

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;

private:
    friend class SheetWidget;
    enum Track { TrackNone, TrackColumnSize, TrackRowSize, TrackColumns, TrackRows, TrackCells };
    void DrawCells(QPainter& dc, const CSheetPage& page, const QRect& clip);
    void PaintFrozenDividers(QPainter& dc, const CSheetPage& page, int scrolledX) const;
    void DrawSelectionFrame(QPainter& dc, const QRect& rect, int sides);
    void PaintGroupLevelButtons(QPainter& dc, const QRect& rect);
    void DrawGroupMark(QPainter& dc, const QRect& rect, int image, bool line);
    void StartTracking(Track kind, QPoint pixel);
    void TrackTo(QPoint pixel);
    void EndResize(QPoint pixel);
    void StopTracking();
    QRect TrackBounds() const;
    void ScrollLeftColumn(int newLeft);
    void ScrollTopRow(int newTop);
    int ScrollOffsetX(const CSheetPage& page) const;
    int ScrollOffsetY(const CSheetPage& page) const;
    void InvalidateAll();
    void InvalidateCell(QPoint cell);
    // Applies a format page that reports a change to the selection; false when it reports none.
    bool ApplyFormatPage(WPARAM which, class CPropertyPage* page);
    void ApplyFontToSelection(const CCharFormat& format);
    QString PaneObjectName(CCmdTarget* object, bool scriptNames) const;
    void FillPaneList(CCmdTarget* object, class CPropertyList* list) const;
    LRESULT OnPaneRefresh(class QComboBox* combo, class CPropertyList* list);
    void OnPaneChanged(class CSingleProperty* row);
    LRESULT OnPaneFill(class QComboBox* combo, bool scriptNames);
    LRESULT OnPaneSelect(CCmdTarget* object, class CPropertyList* list);

    class SheetWidget* m_widget = nullptr;
    class QLineEdit* m_edit = nullptr;
    QPoint m_editCell{-1, -1};
    bool m_editActive = false;

    Track m_track = TrackNone;
    QPoint m_trackStart; // window pixels
    QPoint m_trackPoint; // the split line's place, window pixels
    int m_trackIndex = 0; // the column or row resized, or the first one selected
    QPoint m_trackFirst; // the cell the drag started from
    QPoint m_trackLast{-1, -1};
    QTimer* m_autoScroll = nullptr;
    QPoint m_lastMouse;
    bool m_updatingBars = false;
    bool m_bPrintBackgrounds = true;
    bool m_bButtonDesign = false;
    // The selected user button as the pane shows it, made again when another one is selected.
    mutable std::unique_ptr<class CBarButton> m_pPaneButton;
    // The pages applied by one press of OK or Apply share one undo step.
    bool m_bFormatStep = false;
    QRect m_printBlock; // the cells being printed
};

// Row groups of a page: a click on a group's mark opens or closes it; a level button shows the
// groups up to that level.
void ToggleRowGroup(CSheetPage& page, int row, int level);
void ShowRowGroupLevel(CSheetPage& page, int level);
