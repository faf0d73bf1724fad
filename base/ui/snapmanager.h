#pragma once
// CSnapManager: keeps the child controls of a dialog, page, sheet or view at chosen distances from
// the container's client edges when it is resized.

#include "platform/ui/wnd.h"

#include <QSize>

#include <memory>
#include <vector>

constexpr UINT SNAP_LEFT = 1;
constexpr UINT SNAP_TOP = 2;
constexpr UINT SNAP_RIGHT = 4;
constexpr UINT SNAP_BOTTOM = 8;

class CSnapItem {
public:
    virtual ~CSnapItem() = default;
    UINT m_nID = 0;
    UINT m_nFlags = 0;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
};

class CSnapManager {
public:
    virtual ~CSnapManager() = default;

    CWnd* m_pOwner = nullptr;

    // Registers a control of the owner with its margins against the owner's client area now, or
    // against a client area of the given size.
    void Add(UINT nID, UINT nFlags);
    void Add(UINT nID, UINT nFlags, QSize clientSize);
    // Moves every registered control for the new client size, all in one step.
    void OnSize(int cx, int cy);

    const std::vector<std::unique_ptr<CSnapItem>>& Items() const { return m_items; }
    int BatchesRun() const { return m_batches; }

private:
    void AddItem(UINT nID, UINT nFlags, const QRect& client);
    std::vector<std::unique_ptr<CSnapItem>> m_items;
    int m_batches = 0;
};
