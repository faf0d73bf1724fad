/*
 * Puts tool bar images and accelerator keys on popup items just before a menu opens. Install
 * records the manager under its window's handle and connects to the window's menus; each opening
 * then runs PrepareMenu, which looks commands up in a map of image indexes. Tool bar resources
 * fill that map and the two image lists at once or, when queued, on the first request for an
 * image. The status message class sends its text to a frame and restores the idle text when it
 * ends.
 */
#include "base/ui/menumanager.h"

#include "base/ui/appdata.h"
#include "platform/core/context.h"
#include "platform/ui/docview.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <utility>

namespace {

// The managers installed in the context's windows.
struct InstalledMenuManagers {
    // The pointers are not owned; UnInstall, which the destructor runs, takes them out.
    std::map<HWND, CMenuManager*> byWindow;
};

std::map<HWND, CMenuManager*>& installed()
{
    return zemState<InstalledMenuManagers>().byWindow;
}

} // namespace

CMenuManager::~CMenuManager()
{
    Destroy();
    UnInstall();
}

BOOL CMenuManager::Install(CWnd* pWnd)
{
    if (m_pWnd || !pWnd || !pWnd->m_hWnd)
        return FALSE;
    m_pWnd = pWnd;
    installed()[pWnd->m_hWnd] = this;
    // Only menus that exist now are hooked; for one created later, call PrepareMenu directly.
    for (QMenu* m : pWnd->m_hWnd->findChildren<QMenu*>())
        Hook(m);
    return TRUE;
}

void CMenuManager::Hook(QMenu* menu)
{
    QPointer<QMenu> guard(menu);
    // The menu is also the receiver, so the connection ends with it. The lambda holds this, so
    // UnInstall must cut it before the manager goes.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, guard] {
        if (guard && m_pWnd)
            PrepareMenu(guard);
    });
}

CWnd* CMenuManager::UnInstall()
{
    CWnd* w = m_pWnd;
    if (!w)
        return nullptr;
    // Searched by manager, not by handle, because the window's handle may already be null here.
    for (auto it = installed().begin(); it != installed().end();)
        it = it->second == this ? installed().erase(it) : std::next(it);
    if (w->m_hWnd)
        for (QMenu* m : w->m_hWnd->findChildren<QMenu*>())
            QObject::disconnect(m, &QMenu::aboutToShow, m, nullptr);
    m_pWnd = nullptr;
    return w;
}

CMenuManager* CMenuManager::FromWindow(HWND hWnd)
{
    auto it = installed().find(hWnd);
    return it == installed().end() ? nullptr : it->second;
}

BOOL CMenuManager::LoadToolbar(UINT nID)
{
    // Queued bars go first, so a command they share with this bar keeps their image.
    loadPending();
    return load(nID);
}

void CMenuManager::loadPending() const
{
    // The queue is emptied before loading, so a bar that fails to load is not tried again.
    const std::vector<UINT> pending = std::exchange(m_pending, {});
    for (UINT id : pending)
        load(id);
}

BOOL CMenuManager::load(UINT nID) const
{
    QPixmap strip = CResources::LoadBitmap(nID);
    auto tb = CResources::LoadToolBar(nID);
    if (strip.isNull() || !tb)
        return FALSE;
    const QSize size(tb->cx, tb->cy);
    if (m_images.IsCreated() && size != m_imageSize)
        return FALSE; // all tool bars of one manager share one image size
    if (!m_images.IsCreated()) {
        m_imageSize = size;
        m_cellSize = size + QSize(4, 4);
        m_images.Create(size.width(), size.height());
    }
    if (!m_disabled.IsCreated())
        m_disabled.Create(size.width(), size.height());
    // New images start at the old count. With 10 images present, commands 100, 0, 101 give 100
    // index 10 and 101 index 11; the 0 takes up no image.
    int index = m_images.GetImageCount();
    m_images.Add(strip, RGB(255, 0, 255));
    QPixmap disabled = CResources::LoadBitmap(nID + 1);
    if (!disabled.isNull())
        m_disabled.Add(disabled, RGB(255, 0, 255));
    for (UINT cmd : tb->commands) {
        if (cmd == 0)
            continue;
        // A command keeps the image of the first tool bar that shows it.
        auto it = m_imageMap.find(WORD(cmd));
        if (it == m_imageMap.end())
            m_imageMap[WORD(cmd)] = index;
        // Advances for a repeated command too, since the strip holds a picture for it.
        ++index;
    }
    m_toolbars.push_back(nID);
    return TRUE;
}

BOOL CMenuManager::LoadToolbars(const UINT* ids, int count)
{
    m_pending.insert(m_pending.end(), ids, ids + count);
    return TRUE;
}

void CMenuManager::Destroy()
{
    m_images.DeleteImageList();
    m_disabled.DeleteImageList();
    m_imageSize = QSize(16, 16);
    m_cellSize = QSize(20, 20);
    m_imageMap.clear();
    m_toolbars.clear();
    m_pending.clear();
}

int CMenuManager::ImageOf(UINT nID) const
{
    loadPending();
    auto it = m_imageMap.find(WORD(nID));
    return it == m_imageMap.end() ? -1 : it->second;
}

void CMenuManager::PrepareMenu(QMenu* menu)
{
    loadPending();
    const std::vector<ACCEL>* accel = nullptr;
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pWnd))
        accel = frame->GetDefaultAccelerator();
    for (QAction* a : menu->actions()) {
        UINT id = AfxActionId(a);
        if (id == 0 || a->isSeparator())
            continue;
        int image = ImageOf(id);
        if (image >= 0) {
            QIcon icon(m_images.GetImage(image));
            // Without a disabled picture, Qt derives the greyed look from the normal one.
            if (image < m_disabled.GetImageCount())
                icon.addPixmap(m_disabled.GetImage(image), QIcon::Disabled);
            a->setIcon(icon);
        }
        if (m_bAccelText && accel) {
            QList<QKeySequence> keys;
            for (const ACCEL& e : *accel)
                if (e.cmd == id)
                    keys << e.key;
            if (!keys.isEmpty())
                a->setShortcuts(keys);
        }
    }
}

CStatusMessage::CStatusMessage(UINT nID)
{
    QString text = AfxLoadString(nID);
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(extGetActiveWnd());
    if (!frame)
        frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    // Leaving m_pFrame null makes the destructor send nothing.
    if (!frame || !frame->HasStatusBar())
        return;
    m_pFrame = frame;
    // The handler gets the address of a local string, valid only during this call.
    frame->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(&text));
}

CStatusMessage::~CStatusMessage()
{
    if (m_pFrame && m_pFrame->m_hWnd)
        m_pFrame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
}
