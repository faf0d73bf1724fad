#pragma once
// CTabSplitter: a view's frame client with a row of page tabs at the left end of its horizontal
// scroll bar, as a workbook shows its sheets. It knows nothing of what the tabs stand for: it asks
// its virtual tab source for them and tells it of the user's changes. The base source has no tabs.
// The width of the tab area is dragged at its divider; the tabs scroll with two buttons.

#include "base/controls/customctrl.h"

#include <QFont>
#include <QString>

class QScrollBar;
class CTabStrip;

class CTabSplitter : public CWnd {
public:
    CTabSplitter();
    ~CTabSplitter() override;

    // The tab source.
    virtual int GetActiveTab() { return 0; }
    virtual void SetActiveTab(int tab) {}
    virtual bool IsTabVisible(int tab) { return true; }
    virtual void SetTabVisible(int tab, bool visible) {}
    virtual int GetTabCount() { return 0; }
    virtual QString GetTabText(int tab) { return QStringLiteral("TabText"); }
    virtual bool SetTabText(int tab, const QString& text) { return false; }
    virtual QRect GetTabRect(int tab) { return {}; }
    virtual void SetTabRect(int tab, int left, int right) {}
    virtual bool DeleteTab(int tab) { return false; }
    virtual void AddTab(const QString& name, bool flag) {}
    virtual void InsertTab(int before, const QString& name, bool flag) {}
    virtual bool MoveTab(int tab, int to, bool down) { return false; }
    virtual bool CanShowTab(int tab) { return true; }
    virtual bool CanHideTab(int tab) { return true; }
    virtual void OnTabChanged() {}
    virtual void OnTabChanging() {}
    virtual bool GetTabColor(COLORREF& colour) { return false; }
    virtual bool OnTabContextMenu(QPoint screen) { return false; }
    virtual bool OnTabDblClick(QPoint client) { return false; }
    virtual bool CanAddTab(int tab, const QString& name) { return true; }
    virtual QString GetTabPrefix();
    virtual QString GetTabToolTip(int tab) { return {}; }

    bool m_bSheetWording = false;

    // Makes the window in the parent with its content (the view) and a tab-area width (-1: a
    // third of the first width).
    BOOL Create(QWidget* parent, QWidget* content, int tabAreaWidth = -1);
    void Update();
    int GetVisibleCount();
    bool ShowTab(int tab, bool show);
    bool RemoveTab(int tab, bool update);
    void SetTabAreaSize(int width);
    int TabAreaSize() const { return m_nTabArea; }
    int MinAreaWidth() const { return m_nMinArea; }
    void SetupPages();

    bool NewTab(int before, const QString& name, bool flag, bool activate, bool validate);
    bool RenameTab(int tab, const QString& name);
    QString GetTabName(int tab);
    bool MoveTabBy(int tab, bool down);

    // Layout of the tab row and scrolling.
    void CalcTabs();
    void EnsureTabVisible(int tab);
    bool ScrollTabs(int button); // 12 left, 13 right; false when there is nothing to scroll
    int ScrollOffset() const { return m_nOffset; }
    int TabsStart() const { return m_nTabsStart; }
    int TabsEnd() const { return m_nTabsEnd; }
    // In tab-strip coordinates: 2 the divider, 12 and 13 the scroll buttons, 0 the tabs.
    int HitTest(QPoint point) const;
    // The visible tab under a strip point, -1 for none.
    int TabAt(QPoint point);
    void ClickTab(QPoint point);
    CTabStrip* Strip() const { return m_strip; }
    QScrollBar* HorizontalBar() const { return m_hbar; }

    static constexpr int kSlant = 4;
    static constexpr int kExtra = 4;
    static constexpr int kGap = 5;

protected:
    friend class CTabStrip;
    void SelectVisibleTab();
    void ChangeActive(int tab);
    void Layout();

    QFont m_font;
    int m_nTabArea = -1;
    int m_nOffset = 0;
    int m_nTabsStart = 0;
    int m_nTabsEnd = 0;
    int m_nMinArea = 40;
    int m_nButton = 0;
    QWidget* m_content = nullptr;
    CTabStrip* m_strip = nullptr;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
};

// The painted tab row with its two scroll buttons and the divider.
class CTabStrip : public CCustomCtrl {
public:
    explicit CTabStrip(CTabSplitter* owner) : m_owner(owner) {}
    int m_nPressed = 0;

    void OnPaint(QPainter& dc) override;
    void OnLButtonDown(QPoint point) override;
    void OnLButtonUp(QPoint point) override;
    void OnMouseMove(QPoint point, Qt::MouseButtons buttons) override;
    void OnLButtonDblClk(QPoint point) override;
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    // The right button cancels a divider drag, as Escape does.
    void OnRButtonDown(QPoint point) override;
    // The tip of the tab under the point (at most 80 characters).
    QString ToolTipAt(QPoint point) override;

private:
    void DrawTab(QPainter& dc, QRect rect, const QString& text, bool active);
    void CancelDrag();
    CTabSplitter* m_owner;
    bool m_bDragging = false;
    int m_nDragFrom = 0;
    class QTimer* m_timer = nullptr;
};
