#include "sheets/sheetframe.h"

#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetview.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
constexpr UINT IDR_SHEET_RUN = 8009;   // the run-only menu and strings of the sheet windows
}

CSheetFrame::CSheetFrame() = default;

CSheetFrame::~CSheetFrame()
{
    m_view.reset();
}

bool CSheetFrame::Create(CSheetDoc* doc, QWidget* parent)
{
    m_doc = doc;
    if (!LoadFrame(IDR_SHEET_RUN))
        return false;
    QMainWindow* window = mainWindow();
    if (parent) {
        window->setParent(parent);
        window->setWindowFlags(Qt::Window);
    }
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(760, 520);

    m_view = std::make_unique<CSheetView>();
    m_view->Create(this, doc);
    // The view above the tab row of the pages.
    QWidget* viewWidget = window->takeCentralWidget();
    auto* body = new QWidget(window);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(viewWidget, 1);
    m_tabs = new QTabBar(body);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    layout->addWidget(m_tabs, 0, Qt::AlignLeft);
    window->setCentralWidget(body);
    QObject::connect(m_tabs, &QTabBar::currentChanged, window, [this](int tab) {
        if (m_refreshing || tab < 0 || tab >= static_cast<int>(m_tabPages.size()))
            return;
        m_doc->SetCurrentPage(m_tabPages[tab]);
        if (!m_doc->m_bEditMode)
            if (CSheetPage* page = m_doc->GetCurrentPage())
                page->FireEvent(2);
    });

    m_toolBar = window->addToolBar(QString());
    m_toolBar->setMovable(false);
    m_zoom = new QComboBox(m_toolBar);
    for (const char* text : {"25%", "50%", "75%", "100%", "150%", "200%", "300%"})
        m_zoom->addItem(QString::fromLatin1(text));
    m_zoom->setCurrentIndex(3);
    m_toolBar->addWidget(m_zoom);
    QObject::connect(m_zoom, &QComboBox::activated, window, [this](int step) {
        m_view->SetZoom(step);
        if (QWidget* w = m_view->m_hWnd)
            w->setFocus();
    });

    CreateStatusBar();
    m_cellLabel = new QLabel(window);
    window->statusBar()->addPermanentWidget(m_cellLabel);
    UpdateTitle();
    return true;
}

void CSheetFrame::RefreshTabs()
{
    if (!m_tabs || !m_doc)
        return;
    m_refreshing = true;
    while (m_tabs->count())
        m_tabs->removeTab(0);
    m_tabPages.clear();
    int current = -1;
    for (int i = 0; i < static_cast<int>(m_doc->m_pages.size()); ++i) {
        const CSheetPage* page = m_doc->m_pages[i];
        if (!(page->m_nFlags & CSheetPage::kFlagVisible) && !m_doc->m_bEditMode)
            continue;
        m_tabs->addTab(page->m_strCaption.isEmpty() ? page->m_strName : page->m_strCaption);
        m_tabPages.push_back(i);
        if (i == m_doc->m_nCurrentPage)
            current = m_tabs->count() - 1;
    }
    if (current >= 0)
        m_tabs->setCurrentIndex(current);
    m_refreshing = false;
}

void CSheetFrame::UpdateLayout()
{
    RefreshTabs();
    UpdateTitle();
    if (m_view)
        m_view->OnUpdate(nullptr, kHintLayout);
}

void CSheetFrame::UpdateTitle()
{
    if (!mainWindow() || !m_doc)
        return;
    QString title = m_doc->GetTitle();
    if (title.isEmpty())
        title = QStringLiteral("Таблица без имени");
    mainWindow()->setWindowTitle(title);
}

void CSheetFrame::UpdateStatus()
{
    if (!m_cellLabel || !m_doc)
        return;
    const CSheetPage* page = m_doc->GetCurrentPage();
    if (!page)
        return;
    QString column;
    for (int n = page->m_nCurColumn + 1; n > 0; n = (n - 1) / 26)
        column.prepend(QChar(u'A' + (n - 1) % 26));
    m_cellLabel->setText(column + QString::number(page->m_nCurRow + 1));
    if (const CCell6* cell = page->GetCell(page->m_nCurColumn, page->m_nCurRow); cell && !cell->m_strTip.isEmpty())
        SetMessageText(cell->m_strTip);
    else
        SetMessageText(QString());
}

bool CSheetFrame::IsToolbarVisible() const
{
    return m_toolBar && !m_toolBar->isHidden();
}

void CSheetFrame::ShowToolbar(bool on)
{
    if (m_toolBar)
        m_toolBar->setVisible(on);
}

bool CSheetFrame::IsStatusBarVisible() const
{
    return mainWindow() && !mainWindow()->statusBar()->isHidden();
}

void CSheetFrame::ShowStatusBar(bool on)
{
    if (mainWindow())
        mainWindow()->statusBar()->setVisible(on);
}

void CSheetFrame::SetTopmost(bool on)
{
    QMainWindow* window = mainWindow();
    if (!window)
        return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        window->show();
}

void CSheetFrame::SetTabAreaWidth(int width)
{
    if (!m_tabs || !mainWindow() || width < 0)
        return;
    const int most = std::max(40, mainWindow()->width() - 40);
    m_tabs->setMaximumWidth(std::clamp(width, 40, most));
}

bool CSheetFrame::PreQtEvent(QEvent* event)
{
    if (event->type() != QEvent::Close || !m_doc)
        return false;
    if (!m_doc->CanCloseFrame()) {
        event->ignore();
        return true;
    }
    event->accept();
    if (onClosed) {
        // The book and this frame go once the close event has been handled.
        CSheetDoc* doc = m_doc;
        auto closed = onClosed;
        QTimer::singleShot(0, [closed, doc] { closed(doc); });
    }
    return false;
}
