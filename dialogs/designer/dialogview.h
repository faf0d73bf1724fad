#pragma once
// CDialogView: the designer of a user dialog. It shows the dialog as it will look when it runs
// (frame, caption bar, every item drawn as its control), with an optional dot grid, selection
// handles and tab-order numbers, and lets the user create, select, move, resize, align, order,
// caption-edit, delete, copy and paste items. Item rectangles and the dialog's size are in dialog
// units; everything on screen (the frame, trackers, hit tests, the caption editor) in pixels of
// the view's canvas. Mouse work goes to the current tool (dialogtools.h); changes are recorded in
// the document's undo history. The view also answers the property pane: it shows the single
// selected item, the dialog when nothing is selected, and nothing for several.

#include "dialogs/designer/dialogtools.h"
#include "dialogs/items/dialogitem.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/docview.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <vector>

class CDialogDoc;
class CCaptionEdit;
class CDesignCanvas;
class CPropertyList;
class QComboBox;

class CDialogView : public CView {
public:
    CDialogView();
    ~CDialogView() override;

    CDialogDoc* GetDocument() const;
    QWidget* Canvas() const;

    // ---- selection ----
    // With `add` the item joins the selection, else it is selected alone (null clears); in
    // tab-order mode the item takes the next tab position instead.
    void SelectItem(CDialogItem* item, bool add);
    void DeselectItem(CDialogItem* item);
    // Selects the items lying wholly inside the rectangle (dialog units).
    void SelectItemsInRect(const DlgRect& rect, bool add);
    void ClearSelection();
    int GetSelectionCount() const { return int(m_selection.size()); }
    CDialogItem* GetFirstSelected() const { return m_selection.empty() ? nullptr : m_selection.front(); }
    const std::vector<CDialogItem*>& Selection() const { return m_selection; }
    std::vector<CDialogItem*>& SelectionList() { return m_selection; }
    static DlgRect GetSelectionBounds(const std::vector<CDialogItem*>& items);
    DlgRect GetSelectionUnion() const { return GetSelectionBounds(m_selection); }
    // Moves the selection by (dx, dy) dialog units, one change step, snapping by `hit` (-1: none).
    void MoveSelection(int dx, int dy, int hit);

    // ---- coordinates ----
    QPoint ClientToDialog(QPoint point) const;
    QRect DialogToClient(const DlgRect& rect) const;
    DlgRect ClientToDialogRect(const QRect& rect) const;
    QSize DialogSizeToPixels(QSize size) const;
    const DialogBaseUnits& BaseUnits() const { return m_units; }

    void UpdateFontMetrics();
    void UpdateScrollSizes();
    void SetDefaultScrollSizes();
    void LayoutDialogFrame();
    QRect FrameRect() const { return m_frameRect; }
    QPoint ClientOrigin() const { return m_clientOrigin; }

    // ---- modes ----
    bool IsCaptionEditing() const { return m_bCaptionEditing; }
    bool IsTabOrderMode() const { return m_bTabOrder; }
    bool IsLocked() const;
    void StartCaptionEdit(QPoint point);
    // Hides the editor; a modified text goes to the primary item.
    void EndCaptionEdit();
    void CancelCaptionEdit();
    CCaptionEdit* CaptionEditor() const { return m_captionEdit.get(); }

    // ---- tracking (used by the tools) ----
    using TrackDone = std::function<void(const QRect& rect)>;
    // Starts tracking; `done` gets the tracked rectangle when the user releases after moving.
    void BeginTrack(const CRectTrackerEx& tracker, int hit, QPoint point, bool allowInvert, TrackDone done);
    bool IsTracking() const { return m_tracker != nullptr; }
    void CancelTrack();
    // The dialog frame's tracker, in canvas pixels.
    CRectTrackerEx FrameTracker() const;
    // A tracker around an item, in canvas pixels.
    CRectTrackerEx ItemTracker(const CDialogItem* item) const;

    // ---- input (from the canvas; points in canvas pixels) ----
    void OnLButtonDown(unsigned flags, QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp(QPoint point);
    void OnLButtonDblClk(unsigned flags, QPoint point);
    void OnRButtonDown();
    void OnContextMenu(QPoint point, QPoint global);
    // Arrow keys; true when handled.
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Tab, Shift+Tab and Escape.
    bool OnChar(int key, Qt::KeyboardModifiers modifiers);
    // The cursor shape at a point, or -1 for the default.
    int CursorAt(QPoint point) const;

    // ---- drawing ----
    void Paint(QPainter& painter, const QRect& clip);
    void Redraw();
    // The texts of the status panes: position and size.
    QString PositionText() const;
    QString SizeText() const;

    // ---- commands ----
    void OnCommandRange(UINT id);
    void DoAlign(UINT id);
    void DoCenter(bool horizontal);
    void DoSpaceEvenly(bool horizontal);
    void DoButtons(bool bottom);
    void DoFrontBack(bool front);
    void DoSizeToContent();
    void ToggleTabOrder();
    void DoDelete();
    void DoCopy(bool cut);
    void DoPaste();
    void DoSelectAll();
    void DoSelectPageItems();
    void DoUndo();
    void DoRedo();

    // The designer view of the document being written to the clipboard, or null.
    static CDialogView* SerializingView();
    static void SetSerializingView(CDialogView* view);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint) override;

protected:
    DECLARE_MESSAGE_MAP()
    QWidget* CreateViewWidget(QWidget* parent) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnAlign(UINT id) { DoAlign(id); }
    void OnCenterHorz() { DoCenter(true); }
    void OnCenterVert() { DoCenter(false); }
    void OnSpaceHorz() { DoSpaceEvenly(true); }
    void OnSpaceVert() { DoSpaceEvenly(false); }
    void OnButtonsRight() { DoButtons(false); }
    void OnButtonsBottom() { DoButtons(true); }
    void OnToFront() { DoFrontBack(true); }
    void OnToBack() { DoFrontBack(false); }
    void OnSizeToContent() { DoSizeToContent(); }
    void OnTabOrder() { ToggleTabOrder(); }
    void OnTool(UINT id);
    void OnPropertyPane();
    void OnClear() { DoDelete(); }
    void OnCopy() { DoCopy(false); }
    void OnCut() { DoCopy(true); }
    void OnPaste() { DoPaste(); }
    void OnSelectAll() { DoSelectAll(); }
    void OnSelectPageItems() { DoSelectPageItems(); }
    void OnUndo() { DoUndo(); }
    void OnRedo() { DoRedo(); }
    void OnUpdateAlign(CCmdUI* ui);
    void OnUpdateCenter(CCmdUI* ui);
    void OnUpdateSpace(CCmdUI* ui);
    void OnUpdateButtons(CCmdUI* ui);
    void OnUpdateTabOrder(CCmdUI* ui);
    void OnUpdateToFront(CCmdUI* ui);
    void OnUpdateToBack(CCmdUI* ui);
    void OnUpdateSizeToContent(CCmdUI* ui);
    void OnUpdateTool(CCmdUI* ui);
    void OnUpdatePropertyPane(CCmdUI* ui);
    void OnUpdateEditSelection(CCmdUI* ui);
    void OnUpdatePaste(CCmdUI* ui);
    void OnUpdateSelectAll(CCmdUI* ui);
    void OnUpdateUndo(CCmdUI* ui);
    void OnUpdateRedo(CCmdUI* ui);
    void OnUpdatePosition(CCmdUI* ui);
    void OnUpdateSize(CCmdUI* ui);
    void OnCaptionCommit() { EndCaptionEdit(); }
    void OnCaptionCancel() { CancelCaptionEdit(); }

private:
    friend class CDesignCanvas;
    // ---- the property pane ----
    CCmdTarget* PaneObject() const;
    LRESULT OnPaneRefresh(QComboBox* combo, CPropertyList* list);
    void OnPaneChanged(class CSingleProperty* row);
    LRESULT OnPaneFill(QComboBox* combo, bool scriptNames);
    void OnPaneSelect(CCmdTarget* object);

    void ResizeDialogTo(QSize size);
    void drawItem(QPainter& painter, CDialogItem* item, const QRect& pixels);
    void drawFrame(QPainter& painter);
    std::vector<CDialogItem*>& items() const;

    std::vector<CDialogItem*> m_selection;
    std::unique_ptr<CCaptionEdit> m_captionEdit;
    bool m_bCaptionEditing = false;
    QRect m_frameRect;
    QPoint m_clientOrigin;
    int m_frameExtraWidth = 0;
    int m_frameExtraHeight = 0;
    DialogBaseUnits m_units;
    bool m_bTabOrder = false;
    int m_nNextTab = 0;

    QPointer<QScrollArea> m_scroll;
    QPointer<QWidget> m_canvas;
    std::unique_ptr<CRectTrackerEx> m_tracker;
    TrackDone m_trackDone;
    struct Picture {
        QByteArray key;
        QPixmap pixmap;
    };
    QHash<const CDialogItem*, Picture> m_pictures;
};
