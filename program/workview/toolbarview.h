#pragma once
// CToolbarView: the view bar under the tree, one full-width button per element view the user may
// see; the current view's button is checked.

#include "platform/core/types.h"

#include <QWidget>

#include <functional>
#include <vector>

class QToolButton;
class QVBoxLayout;

class CToolbarView : public QWidget {
public:
    explicit CToolbarView(QWidget* parent = nullptr);
    // One button per allowed view (bits 0-7 of the Items mask for 30815-30822).
    void Fill(DWORD items);
    void SetCurrent(UINT command);
    UINT Current() const { return m_current; }
    int ButtonCount() const { return int(m_buttons.size()); }
    std::function<void(UINT command)> onView;

private:
    QVBoxLayout* m_layout = nullptr;
    std::vector<std::pair<UINT, QToolButton*>> m_buttons;
    UINT m_current = 0;
};
