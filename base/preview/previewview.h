#pragma once
// CPreviewViewEx2: the print preview of a view that lives in a frame of its own (the sheets). The
// page numbers go to the status bar of that frame, not the main window's, and Print closes the
// preview and sends the print command to that frame.

#include "base/foundation/commandids.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"

#include <functional>

class CFrameWnd;
class CView;
class QPrinter;
class QPrintPreviewWidget;

constexpr UINT AFX_ID_PREVIEW_CLOSE = 58115;
constexpr UINT AFX_ID_PREVIEW_PRINT = 58116;
constexpr UINT AFX_ID_PREVIEW_NEXT = 58117;
constexpr UINT AFX_ID_PREVIEW_PREV = 58118;
constexpr UINT AFX_ID_PREVIEW_NUMPAGE = 58119;
constexpr UINT AFX_ID_PREVIEW_ZOOMIN = 58120;
constexpr UINT AFX_ID_PREVIEW_ZOOMOUT = 58121;

class CPreviewViewEx2 : public CWnd {
public:
    using PaintPages = std::function<void(QPrinter*)>;

    // Opens the preview of `view`'s pages, drawn by `paint` on the printer as the view prints
    // them, in a window of its own. The preview deletes itself when it is closed.
    static CPreviewViewEx2* StartPreview(CView* view, PaintPages paint);
    // The same for pages of a window that is not a view (a report's window): the page texts go to
    // `status`, and Print closes the preview and calls `print`.
    static CPreviewViewEx2* StartPreview(QWidget* owner, PaintPages paint, std::function<void(const QString&)> status,
                                         std::function<void()> print);

    // The texts of the page numbers: one page "\n" several pages.
    QString m_strPageDesc = AfxLoadString(IDS_PREVIEW_PAGES);

    // Shows the page numbers in the status bar of the previewed view's frame.
    virtual void OnDisplayPageNumber(UINT nPage, UINT nPagesDisplayed);
    // Closes the preview and asks the previewed view's frame to print.
    void OnPreviewPrint();
    void ClosePreview();

    QPrintPreviewWidget* Preview() const { return m_preview; }
    int PageCount() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    ~CPreviewViewEx2() override;

private:
    CPreviewViewEx2() = default;
    void Build(QWidget* owner, const QString& title, PaintPages paint);
    void ShowPageNumbers();

    CView* m_pPrintView = nullptr;
    std::function<void(const QString&)> m_status; // without a view
    std::function<void()> m_print;
    QPrintPreviewWidget* m_preview = nullptr;
    QPrinter* m_printer = nullptr;
};
