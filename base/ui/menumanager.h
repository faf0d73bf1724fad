#pragma once
// CMenuManager: gives the popup menus of one window the images of its tool bars' commands and,
// as an option, the keys of the window's accelerators after the command text. CStatusMessage
// shows a text in the status bar of the active frame while it lives.

#include "platform/ui/imagelist.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"

#include <map>
#include <vector>

class QMenu;

class CMenuManager {
public:
    CMenuManager() = default;
    virtual ~CMenuManager();
    CMenuManager(const CMenuManager&) = delete;
    CMenuManager& operator=(const CMenuManager&) = delete;

    // Fails when already installed or the window is null.
    BOOL Install(CWnd* pWnd);
    CWnd* UnInstall();
    CWnd* Installed() const { return m_pWnd; }
    // The manager installed on a window, or null.
    static CMenuManager* FromWindow(HWND hWnd);

    BOOL LoadToolbar(UINT nID);
    // Tool bars whose images only pop-up menus show: they are loaded when a menu or a caller
    // first asks for an image, not at the window's start.
    BOOL LoadToolbars(const UINT* ids, int count);
    void Destroy();

    bool m_bAccelText = false;
    QSize ImageSize() const { return loadPending(), m_imageSize; }
    QSize CellSize() const { return loadPending(), m_cellSize; }
    // Index of a command's image, -1 for none.
    int ImageOf(UINT nID) const;
    const CImageList& Images() const { return loadPending(), m_images; }
    const CImageList& DisabledImages() const { return loadPending(), m_disabled; }

    // Gives the popup's items their images (and key texts) before it opens.
    void PrepareMenu(QMenu* menu);

private:
    void Hook(QMenu* menu);
    // Loads the tool bars put off by LoadToolbars, in their order.
    void loadPending() const;
    BOOL load(UINT nID) const;
    CWnd* m_pWnd = nullptr;
    // The images are a cache of the tool bars' resources, filled on first use.
    mutable CImageList m_images;
    mutable CImageList m_disabled;
    mutable QSize m_imageSize{16, 16};
    mutable QSize m_cellSize{20, 20};
    mutable std::map<WORD, int> m_imageMap;
    mutable std::vector<UINT> m_toolbars;
    mutable std::vector<UINT> m_pending;
};

class CStatusMessage {
public:
    explicit CStatusMessage(UINT nID);
    ~CStatusMessage();
    CStatusMessage(const CStatusMessage&) = delete;
    CStatusMessage& operator=(const CStatusMessage&) = delete;

private:
    class CFrameWnd* m_pFrame = nullptr;
};
