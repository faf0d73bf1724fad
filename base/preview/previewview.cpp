/*
 * Shows pages drawn by a callback in a preview window with a toolbar. Both StartPreview overloads
 * store where page texts and the print request go, a view's frame or a pair of callbacks, and then
 * call Build, which creates the widgets and ties this object's life to the window. Toolbar buttons
 * arrive as WM_COMMAND in WindowProc, the same route other code can use. Page changes run through
 * ShowPageNumbers to OnDisplayPageNumber, which writes the text.
 */
#include "base/preview/previewview.h"

#include "platform/ui/docview.h"
#include "platform/ui/resources.h"
#include "platform/ui/wintypes.h"

#include <QAction>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

CPreviewViewEx2* CPreviewViewEx2::StartPreview(CView* view, PaintPages paint)
{
    if (!view || !paint)
        return nullptr;
    auto* preview = new CPreviewViewEx2;
    // Set before Build, because the first rendering there can already report page numbers to the
    // view's frame.
    preview->m_pPrintView = view;
    CFrameWnd* frame = view->GetParentFrame();
    preview->Build(frame ? frame->widget() : nullptr, frame ? frame->GetWindowText() : QString(), std::move(paint));
    return preview;
}

// Leaves m_pPrintView null, which is what makes OnDisplayPageNumber and OnPreviewPrint use the
// callbacks. Either callback may be empty: its step is then skipped. A null owner or an empty
// paint gives null.
CPreviewViewEx2* CPreviewViewEx2::StartPreview(QWidget* owner, PaintPages paint,
                                               std::function<void(const QString&)> status, std::function<void()> print)
{
    if (!owner || !paint)
        return nullptr;
    auto* preview = new CPreviewViewEx2;
    preview->m_status = std::move(status);
    preview->m_print = std::move(print);
    preview->Build(owner, owner->windowTitle(), std::move(paint));
    return preview;
}

CPreviewViewEx2::~CPreviewViewEx2()
{
    // QPrinter is not a QObject, so the window's parent-child cleanup does not cover it.
    delete m_printer;
}

void CPreviewViewEx2::Build(QWidget* owner, const QString& title, PaintPages paint)
{
    auto* window = new QWidget(owner, Qt::Window);
    // Makes close() delete the window, which in turn ends this object; ClosePreview relies on it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(window);
    const std::pair<UINT, QString> commands[] = {{AFX_ID_PREVIEW_PRINT, AfxLoadString(IDS_PREVIEW_PRINT)},
                                                 {AFX_ID_PREVIEW_NEXT, AfxLoadString(IDS_PREVIEW_NEXT)},
                                                 {AFX_ID_PREVIEW_PREV, AfxLoadString(IDS_PREVIEW_PREV)},
                                                 {AFX_ID_PREVIEW_NUMPAGE, AfxLoadString(IDS_PREVIEW_TWO_PAGES)},
                                                 {AFX_ID_PREVIEW_ZOOMIN, AfxLoadString(IDS_PREVIEW_ZOOM_IN)},
                                                 {AFX_ID_PREVIEW_ZOOMOUT, AfxLoadString(IDS_PREVIEW_ZOOM_OUT)},
                                                 {AFX_ID_PREVIEW_CLOSE, AfxLoadString(IDS_PREVIEW_CLOSE)}};
    for (const auto& [id, text] : commands) {
        QAction* a = bar->addAction(text);
        // The name carries the command number, so Print is "preview58116" and can be found without
        // its translated text.
        a->setObjectName(QStringLiteral("preview%1").arg(id));
        // The id is copied into the capture by name because a structured binding cannot be
        // captured directly before C++20. With window as context, the connection ends when the
        // window goes.
        QObject::connect(a, &QAction::triggered, window, [this, id = id] { SendMessage(WM_COMMAND, id, 0); });
    }
    layout->addWidget(bar);
    m_printer = new QPrinter(QPrinter::ScreenResolution);
    m_preview = new QPrintPreviewWidget(m_printer, window);
    // The callback is captured by value, since the widget asks for pages again after Build has
    // returned.
    QObject::connect(m_preview, &QPrintPreviewWidget::paintRequested, window, [paint](QPrinter* p) { paint(p); });
    QObject::connect(m_preview, &QPrintPreviewWidget::previewChanged, window, [this] { ShowPageNumbers(); });
    layout->addWidget(m_preview);
    window->resize(640, 720);
    Attach(window);
    DeleteWithWidget(); // the window owns the preview: closing it ends both
    // Comes last: it requests the pages, so the signals must be connected and the window attached
    // by then.
    m_preview->updatePreview();
}

int CPreviewViewEx2::PageCount() const
{
    return m_preview ? m_preview->pageCount() : 0;
}

void CPreviewViewEx2::ShowPageNumbers()
{
    if (!m_preview)
        return;
    const bool two = m_preview->viewMode() == QPrintPreviewWidget::FacingPagesView;
    // In two-page mode the last page can stand alone. With 3 pages, current page 2 gives min(2, 2)
    // = 2 and page 3 gives min(2, 1) = 1. The inner max keeps the count at 1 or more even for an
    // empty document.
    const int shown = std::min(two ? 2 : 1, std::max(1, m_preview->pageCount() - m_preview->currentPage() + 1));
    OnDisplayPageNumber(UINT(m_preview->currentPage()), UINT(shown));
}

void CPreviewViewEx2::OnDisplayPageNumber(UINT nPage, UINT nPagesDisplayed)
{
    CFrameWnd* frame = m_pPrintView ? m_pPrintView->GetParentFrame() : nullptr;
    const QStringList parts = m_strPageDesc.split(u'\n');
    // Part 0 is the text for one page, part 1 the text for several. A missing or empty part means
    // no message is sent, and the previous text stays.
    const int part = nPagesDisplayed == 1 ? 0 : 1;
    if ((!frame && !m_status) || part >= parts.size() || parts[part].isEmpty())
        return;
    // For page 2 with two pages shown, the second number is 2 + 2 - 1 = 3.
    QString text = part == 0 ? parts[0].arg(nPage) : parts[1].arg(nPage).arg(nPage + nPagesDisplayed - 1);
    text.truncate(79);
    // The message carries a pointer to a local string, so it must be sent, not posted, and a
    // receiver that keeps the text has to copy it.
    if (frame)
        frame->SendMessage(WM_SETMESSAGESTRING, 0, LPARAM(&text));
    else
        m_status(text);
}

void CPreviewViewEx2::OnPreviewPrint()
{
    // Fetched before the close as well, so that no member is read once the preview is closing.
    CFrameWnd* frame = m_pPrintView ? m_pPrintView->GetParentFrame() : nullptr;
    // Kept before the close: the preview goes with its window.
    const std::function<void()> print = m_print;
    ClosePreview();
    if (frame)
        frame->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    else if (print)
        print();
}

void CPreviewViewEx2::ClosePreview()
{
    // The window deletes itself on close and this object with it (later, from the event loop):
    // detaching first would leave this object and its printer to nobody.
    if (QWidget* w = widget())
        w->close();
}

LRESULT CPreviewViewEx2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND)
        return CWnd::WindowProc(message, wParam, lParam);
    switch (LOWORD(wParam)) {
    // Print and Close end the preview, so nothing after them may touch its members.
    case AFX_ID_PREVIEW_PRINT: OnPreviewPrint(); return 0;
    case AFX_ID_PREVIEW_CLOSE: ClosePreview(); return 0;
    case AFX_ID_PREVIEW_NEXT:
        // Next and Previous ask for a step of one page even when two are shown.
        m_preview->setCurrentPage(m_preview->currentPage() + 1);
        ShowPageNumbers();
        return 0;
    case AFX_ID_PREVIEW_PREV:
        m_preview->setCurrentPage(m_preview->currentPage() - 1);
        ShowPageNumbers();
        return 0;
    case AFX_ID_PREVIEW_NUMPAGE:
        // A view mode other than facing pages switches to facing pages.
        m_preview->setViewMode(m_preview->viewMode() == QPrintPreviewWidget::FacingPagesView
                                   ? QPrintPreviewWidget::SinglePageView
                                   : QPrintPreviewWidget::FacingPagesView);
        ShowPageNumbers();
        return 0;
    case AFX_ID_PREVIEW_ZOOMIN: m_preview->zoomIn(); return 0;
    case AFX_ID_PREVIEW_ZOOMOUT: m_preview->zoomOut(); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
