// The preview of a three-page document of a view in a frame of its own: the page numbers go to
// that frame's status bar, and Print closes the preview and asks that frame to print.
#include "base/preview/previewview.h"
#include "base/ui/tests/uitest.h"
#include "platform/ui/docview.h"
#include "platform/ui/wintypes.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

class SheetFrame : public CFrameWnd {
public:
    std::vector<QString> m_messages;
    std::vector<UINT> m_commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SETMESSAGESTRING && lParam)
            m_messages.push_back(*reinterpret_cast<const QString*>(lParam));
        if (message == WM_COMMAND)
            m_commands.push_back(LOWORD(wParam));
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};

class SheetView : public CView {};

// Three pages, each with its number and a table of lines.
void paintThreePages(QPrinter* printer)
{
    QPainter p(printer);
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    for (int n = 1; n <= 3; ++n) {
        if (n > 1)
            printer->newPage();
        QFont f = p.font();
        f.setPointSize(16);
        p.setFont(f);
        p.drawText(QRect(0, 0, page.width(), 60), Qt::AlignCenter, QStringLiteral("Оборотная ведомость, лист %1").arg(n));
        f.setPointSize(10);
        p.setFont(f);
        for (int row = 0; row < 30; ++row) {
            const int y = 80 + row * 22;
            p.drawRect(0, y, page.width() - 1, 22);
            p.drawText(QRect(6, y, page.width() - 12, 22), Qt::AlignVCenter,
                       QStringLiteral("%1. Счёт %2").arg((n - 1) * 30 + row + 1).arg(50 + row % 9));
        }
    }
}

class PreviewTest : public UiTest {};

TEST_F(PreviewTest, PagesGoToTheSheetsOwnFrame)
{
    CDocTemplate tmpl(
        17000, [] { return new CDocument; }, [] { return new SheetFrame; }, [] { return new SheetView; });
    CDocument* doc = tmpl.OpenDocumentFile(QString());
    ASSERT_NE(doc, nullptr);
    CView* view = doc->GetFirstView();
    auto* frame = static_cast<SheetFrame*>(view->GetParentFrame());
    ASSERT_NE(frame, nullptr);

    QPointer<QWidget> window;
    CPreviewViewEx2* preview = CPreviewViewEx2::StartPreview(view, paintThreePages);
    ASSERT_NE(preview, nullptr);
    window = preview->widget();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(preview->PageCount(), 3);
    ASSERT_FALSE(frame->m_messages.empty());
    EXPECT_EQ(frame->m_messages.back(), QStringLiteral("Страница 1"));

    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
    EXPECT_EQ(frame->m_messages.back(), QStringLiteral("Страница 2"));
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE); // two pages at a time
    QApplication::processEvents();
    EXPECT_TRUE(frame->m_messages.back().startsWith(QStringLiteral("Страницы 2-")))
        << frame->m_messages.back().toStdString();
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE);
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PREV);
    SavePicture(window, QStringLiteral("preview"));

    // A description without the text for several pages shows nothing for them.
    preview->m_strPageDesc = QStringLiteral("Лист %1");
    const size_t before = frame->m_messages.size();
    preview->OnDisplayPageNumber(1, 2);
    EXPECT_EQ(frame->m_messages.size(), before);

    // Print closes the preview and sends the print command to the sheet's frame.
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PRINT);
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(frame->m_commands.back(), ID_FILE_PRINT);
    tmpl.CloseAllDocuments();
}

TEST_F(PreviewTest, PageTexts)
{
    CDocTemplate tmpl(
        17000, [] { return new CDocument; }, [] { return new SheetFrame; }, [] { return new SheetView; });
    CView* view = tmpl.OpenDocumentFile(QString())->GetFirstView();
    auto* frame = static_cast<SheetFrame*>(view->GetParentFrame());
    CPreviewViewEx2* preview = CPreviewViewEx2::StartPreview(view, paintThreePages);
    frame->m_messages.clear();
    preview->OnDisplayPageNumber(2, 2);
    preview->m_strPageDesc = QStringLiteral("Страница %1 — ") + QString(100, u'x') + QStringLiteral("\n");
    preview->OnDisplayPageNumber(3, 1);
    preview->OnDisplayPageNumber(3, 2); // an empty text for several pages: nothing
    ASSERT_EQ(frame->m_messages.size(), 2u);
    EXPECT_EQ(frame->m_messages[0], QStringLiteral("Страницы 2-3"));
    EXPECT_EQ(frame->m_messages[1].size(), 79); // cut to what the status text holds
    preview->ClosePreview();
    QApplication::processEvents();
    tmpl.CloseAllDocuments();
}

// However a preview ends (its Close or Print button, or its window closed by the user), the
// preview object and its printer go with the window: nothing of it stays alive.
TEST_F(PreviewTest, APreviewGoesWithItsWindow)
{
    CDocTemplate tmpl(
        17000, [] { return new CDocument; }, [] { return new SheetFrame; }, [] { return new SheetView; });
    CView* view = tmpl.OpenDocumentFile(QString())->GetFirstView();
    const std::pair<const char*, std::function<void(CPreviewViewEx2*)>> endings[] = {
        {"Close", [](CPreviewViewEx2* p) { p->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE); }},
        {"Print", [](CPreviewViewEx2* p) { p->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PRINT); }},
        {"window closed", [](CPreviewViewEx2* p) { p->widget()->close(); }},
    };
    for (const auto& [what, end] : endings) {
        const long live = AfxLiveWindowObjects();
        CPreviewViewEx2* preview = CPreviewViewEx2::StartPreview(view, paintThreePages);
        ASSERT_NE(preview, nullptr);
        QPointer<QWidget> window = preview->widget();
        window->show();
        QApplication::processEvents();
        EXPECT_EQ(AfxLiveWindowObjects(), live + 1) << what;
        end(preview);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << what;
        EXPECT_EQ(AfxLiveWindowObjects(), live) << what;
    }
    tmpl.CloseAllDocuments();
}

} // namespace
