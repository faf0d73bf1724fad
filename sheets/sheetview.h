#pragma once
// CSheetView: the view of a book's current page. It paints the page through an off-screen
// picture at its zoom step (headings, grid, cell backgrounds, borders and texts, merged blocks,
// the current cell), scrolls it, and lets the user pick a cell with the mouse or the keys.

#include "platform/ui/docview.h"

#include <QPoint>
#include <QRect>

class CSheetDoc;
class CSheetPage;
class QPainter;

class CSheetView : public CView {
public:
    // Scale of each zoom step as numerator / denominator; step 3 is 100 %.
    static constexpr int kZoomSteps = 7;
    static constexpr int kZoom[kZoomSteps][2] = {{1, 4}, {1, 2}, {2, 3}, {1, 1}, {3, 2}, {2, 1}, {3, 1}};

    CSheetDoc* GetDocument() const;
    CSheetPage* GetPage() const;

    int m_nZoom = 3;
    void SetZoom(int step);

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint) override;

    // Paints the part `clip` (sheet units) of the current page.
    void PaintPage(QPainter& dc, const QRect& clip);
    // Sheet units from widget pixels and back.
    QPoint ToSheet(QPoint pixel) const;
    double Scale() const { return double(kZoom[m_nZoom][0]) / kZoom[m_nZoom][1]; }

    // The mouse and the keys (run by the view's widget).
    void OnLButtonDown(QPoint pixel);
    bool OnKeyDown(int key);
    void MoveCurrentCell(int column, int row);
    // In-place editing of the current cell: opened with a typed character (0: the cell's own
    // text), committed as user input when it closes, discarded with Esc.
    bool IsEditingAllowed() const;
    void BeginEdit(QChar character);
    void EndEdit();
    bool IsEditing() const { return m_editActive; }
    class QLineEdit* Editor() const { return m_edit; }
    void UpdateScrollBars();
    void OnScroll(bool horizontal, int value);

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;

private:
    void DrawHeadings(QPainter& dc, const CSheetPage& page, const QRect& clip);
    void DrawCells(QPainter& dc, const CSheetPage& page, const QRect& clip);
    class SheetWidget* m_widget = nullptr;
    class QLineEdit* m_edit = nullptr;
    QPoint m_editCell{-1, -1};
    bool m_editActive = false;
};
