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
    BOOL LoadToolbars(const UINT* ids, int count);
    void Destroy();

    bool m_bAccelText = false;
    QSize ImageSize() const { return m_imageSize; }
    QSize CellSize() const { return m_cellSize; }
    // Index of a command's image, -1 for none.
    int ImageOf(UINT nID) const;
    const CImageList& Images() const { return m_images; }
    const CImageList& DisabledImages() const { return m_disabled; }

    // Gives the popup's items their images (and key texts) before it opens.
    void PrepareMenu(QMenu* menu);

private:
    void Hook(QMenu* menu);
    CWnd* m_pWnd = nullptr;
    CImageList m_images;
    CImageList m_disabled;
    QSize m_imageSize{16, 16};
    QSize m_cellSize{20, 20};
    std::map<WORD, int> m_imageMap;
    std::vector<UINT> m_toolbars;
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
