#pragma once
// CSizingControlBar: a bar that docks on any side of a frame, floats, and is resized by dragging
// its inner edge (a dock widget); CResultBar: such a bar with one list of result lines, each
// carrying a 32-bit value of the caller's.

#include "platform/ui/wnd.h"

#include <QSize>

class QDockWidget;
class QListWidget;
class QMainWindow;

class CSizingControlBar : public CWnd {
public:
    CSizingControlBar() = default;
    ~CSizingControlBar() override;

    bool m_bMovable = true;
    int m_nMinWidth = 32;
    int m_nMinHeight = 32;
    QSize m_szHorz{200, 200}; // docked at the top or bottom: its height counts
    QSize m_szVert{200, 200}; // docked left or right: its width counts
    QSize m_szFloat{200, 200};

    // Makes the bar for the frame's window with the size, id and title; the frame docks it with
    // DockTo.
    virtual BOOL Create(QMainWindow* frame, QSize size, UINT id, const QString& title = QString());
    void DockTo(Qt::DockWidgetArea area);
    QDockWidget* dock() const;
    BOOL IsHorz() const;
    // The docked length after an edge drag to `length`: at least the minimum, at most the current
    // length plus the frame's client extent in that direction.
    int ClampLength(int length) const;

protected:
    // The widget the bar holds.
    virtual QWidget* CreateContent(QWidget* parent) { return nullptr; }
    void StoreSize();
};

class CResultBar : public CSizingControlBar {
public:
    static constexpr int kListId = 100;
    UINT m_nGotoCmd = 0; // posted to the frame on a double click; 0 = none

    // Adds and selects a line; the horizontal scroll range follows the widest line.
    void WriteLog(const QString& text, long data);
    void Clear();
    bool CanGoto() const;
    DWORD GetData() const;
    QListWidget* list() const { return m_list; }
    // The horizontal scroll range: the widest line written since the last Clear.
    int HorizontalExtent() const { return m_nExtent; }

protected:
    QWidget* CreateContent(QWidget* parent) override;
    QListWidget* m_list = nullptr;
    int m_nExtent = 0;
};
