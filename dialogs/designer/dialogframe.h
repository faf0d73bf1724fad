#pragma once
// CDialogFrame: the window of a user dialog open in the designer, around its designer view: the
// main tool bar at the top, the control palette on the left (one button per item kind and the
// select tool), the layout bar at the bottom, and a status bar with the selection's position and
// size. A right click on any bar offers to show or hide the bars.

#include "base/controls/flatbars.h"
#include "base/ui/singleframe.h"

class QLabel;
class QToolBar;
class CDialogDoc;

class CDialogFrame : public CSingleFrameWnd {
public:
    CDialogFrame() = default;

    BOOL LoadFrame(UINT nIDResource, CWnd* pParentWnd = nullptr) override;
    // Shows the frame: maximised when the program's option asks for it and it is not yet shown,
    // restored when minimised.
    void ActivateFrame();
    void UpdatePanes(const QString& position, const QString& size);
    QToolBar* MainBar() const { return m_mainBar; }
    QToolBar* Palette() const { return m_palette; }
    QToolBar* LayoutBar() const { return m_layoutBar; }
    QLabel* PositionPane() const { return m_status.Pane(ID_INDICATOR_DESIGN_POS); }
    QLabel* SizePane() const { return m_status.Pane(ID_INDICATOR_DESIGN_SIZE); }
    CDialogDoc* GetDialogDocument() const;
    // The bars' context menu at a screen point.
    void ShowBarsMenu(QPoint global);

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreQtEvent(QEvent* event) override;
    void OnTogglePalette() { toggleBar(m_palette); }
    void OnToggleLayoutBar() { toggleBar(m_layoutBar); }
    void OnUpdatePalette(CCmdUI* ui);
    void OnUpdateLayoutBar(CCmdUI* ui);

private:
    void toggleBar(QToolBar* bar);
    QToolBar* m_mainBar = nullptr;
    QToolBar* m_palette = nullptr;
    QToolBar* m_layoutBar = nullptr;
    CStatusBarEx m_status; // the message pane, then the position and size panes with their icons
};
