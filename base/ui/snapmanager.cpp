#include "base/ui/snapmanager.h"

#include <QWidget>

void CSnapManager::AddItem(UINT nID, UINT nFlags, const QRect& client)
{
    auto item = std::make_unique<CSnapItem>();
    item->m_nID = nID;
    item->m_nFlags = nFlags;
    // An id that names no control is registered with zero margins and never moved.
    if (QWidget* c = m_pOwner ? m_pOwner->GetDlgItemWidget(int(nID)) : nullptr) {
        QRect r = c->geometry();
        item->m_left = r.left() - client.left();
        item->m_top = r.top() - client.top();
        item->m_right = client.left() + client.width() - (r.left() + r.width());
        item->m_bottom = client.top() + client.height() - (r.top() + r.height());
    }
    m_items.push_back(std::move(item));
}

void CSnapManager::Add(UINT nID, UINT nFlags)
{
    QRect client;
    if (m_pOwner)
        m_pOwner->GetClientRect(client);
    AddItem(nID, nFlags, client);
}

void CSnapManager::Add(UINT nID, UINT nFlags, QSize clientSize)
{
    AddItem(nID, nFlags, QRect(QPoint(0, 0), clientSize));
}

void CSnapManager::OnSize(int cx, int cy)
{
    if (m_items.empty() || !m_pOwner || !m_pOwner->m_hWnd)
        return;
    ++m_batches;
    // Compute every new rectangle first, then move them all, so no control is seen half way.
    std::vector<std::pair<QWidget*, QRect>> batch;
    for (const auto& item : m_items) {
        QWidget* c = m_pOwner->GetDlgItemWidget(int(item->m_nID));
        if (!c || item->m_nFlags == 0)
            continue;
        QRect r = c->geometry();
        const UINT f = item->m_nFlags;
        int x = (f & SNAP_LEFT) ? item->m_left : r.left();
        int y = (f & SNAP_TOP) ? item->m_top : r.top();
        int w = r.width(), h = r.height();
        if (f & SNAP_RIGHT) {
            if (f & SNAP_LEFT)
                w = cx - item->m_left - item->m_right;
            else
                x = cx - item->m_right - w;
        }
        if (f & SNAP_BOTTOM) {
            if (f & SNAP_TOP)
                h = cy - item->m_top - item->m_bottom;
            else
                y = cy - item->m_bottom - h;
        }
        // The owners keep the client large enough; a smaller one gives an empty control, never a
        // negative size.
        batch.emplace_back(c, QRect(x, y, std::max(0, w), std::max(0, h)));
    }
    m_pOwner->m_hWnd->setUpdatesEnabled(false);
    for (auto& [c, r] : batch) {
        c->setGeometry(r);
        c->update();
    }
    m_pOwner->m_hWnd->setUpdatesEnabled(true);
}
