#include "sheets/sheetframe.h"

#include "base/controls/bmenu.h"
#include "base/foundation/optionalargs.h"
#include "base/ui/lookfeel.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "sheets/formulabar.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetview.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
constexpr UINT IDR_SHEET_RUN = 8009;    // the run-only menu and strings of the sheet windows
constexpr UINT IDR_SHEET_EDIT = 8001;   // the designer's menu
constexpr UINT IDR_SHEET_TABS = 8100;   // the tab row's popup menu
constexpr UINT IDR_RUN_BAR = 17044;
constexpr UINT IDR_EDIT_ZOOM_BAR = 17038;
constexpr UINT IDR_EDIT_BAR = 17032;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_PAGE_HIDE = 34030;
constexpr UINT ID_PAGE_ADD = 34031;
constexpr UINT ID_PAGE_REMOVE = 34032;
constexpr UINT ID_PAGE_RENAME = 34057;
constexpr UINT ID_GO_BACK = 33290;
constexpr UINT ID_GO_FORWARD = 33291;
constexpr UINT WM_MAIN_NAVIGATE = 1190;
constexpr UINT IDR_SHEET_BARS = 8101;   // the bars' popup menu
constexpr UINT ID_BAR_RUN = 59416;
constexpr UINT ID_BAR_EDIT = 59405;
constexpr UINT ID_BAR_EDIT_ZOOM = 59417;
constexpr UINT ID_BAR_FORMULA = 59403;
constexpr UINT ID_POPUP_FIRST = 3000;
constexpr UINT ID_POPUP_LAST = 3999;
} // namespace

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

    // Run mode: the run tool bar with the zoom (its save button shows only when a script asks).
    m_toolBar = LoadToolBar(IDR_RUN_BAR);
    if (!m_toolBar)
        return false;
    m_toolBar->setMovable(false);
    m_zoom = AddZoom(m_toolBar);
    for (QAction* a : m_toolBar->actions())
        if (a->data().toUInt() == ID_FILE_SAVE)
            a->setVisible(false);

    // Edit mode: the zoom bar, the formula bar below it and the edit tool bar at the right.
    m_editZoomBar = LoadToolBar(IDR_EDIT_ZOOM_BAR);
    m_editBar = LoadToolBar(IDR_EDIT_BAR);
    if (!m_editZoomBar || !m_editBar)
        return false;
    m_editZoomBar->setMovable(false);
    m_editZoom = AddZoom(m_editZoomBar);
    window->addToolBarBreak();
    m_formulaBar = new CFormulaBar(window);
    window->addToolBar(m_formulaBar);
    m_formulaBar->notify = [this](FormulaBarNotify& n) { return m_view && m_view->OnFormulaBarNotify(n); };
    window->addToolBar(Qt::RightToolBarArea, m_editBar);
    m_editBar->setOrientation(Qt::Vertical);
    m_editBar->setMovable(false);
    m_editZoomBar->hide();
    m_formulaBar->hide();
    m_editBar->hide();

    // In the designer a right click on a bar opens the bars' menu.
    for (QToolBar* bar : {m_toolBar, m_editZoomBar, m_editBar, static_cast<QToolBar*>(m_formulaBar)}) {
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(bar, &QToolBar::customContextMenuRequested, window, [this, bar](QPoint at) {
            if (m_doc && m_doc->m_bEditMode)
                extTrackPopupMenu(IDR_SHEET_BARS, 0, this, bar->mapToGlobal(at), 0, false);
        });
    }
    window->setContextMenuPolicy(Qt::PreventContextMenu);

    // The tab row's menu and renaming by a double click belong to the designer.
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_tabs, &QTabBar::customContextMenuRequested, window, [this](QPoint at) {
        if (m_doc && m_doc->m_bEditMode)
            extTrackPopupMenu(IDR_SHEET_TABS, 0, this, m_tabs->mapToGlobal(at), 0, false);
    });
    QObject::connect(m_tabs, &QTabBar::tabBarDoubleClicked, window, [this](int) {
        if (m_doc && m_doc->m_bEditMode)
            PostMessage(WM_COMMAND, ID_PAGE_RENAME, 0);
    });

    CreateStatusBar();
    m_cellLabel = new QLabel(window);
    window->statusBar()->addPermanentWidget(m_cellLabel);
    UpdateTitle();
    return true;
}

QComboBox* CSheetFrame::AddZoom(QToolBar* bar)
{
    auto* zoom = new QComboBox(bar);
    for (const char* text : {"25%", "50%", "75%", "100%", "150%", "200%", "300%"})
        zoom->addItem(QString::fromLatin1(text));
    zoom->setCurrentIndex(3);
    bar->addWidget(zoom);
    QObject::connect(zoom, &QComboBox::activated, mainWindow(), [this](int step) {
        m_view->SetZoom(step);
        m_zoom->setCurrentIndex(step);
        m_editZoom->setCurrentIndex(step);
        if (QWidget* w = m_view->m_hWnd)
            w->setFocus();
    });
    return zoom;
}

void CSheetFrame::LoadModeMenu(UINT id)
{
    QMainWindow* window = mainWindow();
    if (!window || id == m_menuId)
        return;
    const auto menu = CResources::LoadMenu(id);
    if (!menu)
        return;
    m_menuId = id;
    QMenuBar* bar = window->menuBar();
    bar->clear();
    AfxBuildMenu(bar, *menu);
    for (QMenu* m : bar->findChildren<QMenu*>()) {
        QObject::connect(m, &QMenu::aboutToShow, window, [this, m] { UpdateMenu(m); });
        for (QAction* a : m->actions())
            if (const UINT cmd = AfxActionId(a); cmd && !a->menu())
                QObject::connect(a, &QAction::triggered, window, [this, cmd] { SendMessage(WM_COMMAND, cmd, 0); });
    }
}

void CSheetFrame::SetModeLayout(bool edit)
{
    if (!mainWindow())
        return;
    m_toolBar->setVisible(!edit);
    m_editZoomBar->setVisible(edit);
    m_formulaBar->setVisible(edit);
    m_editBar->setVisible(edit);
    // Books of a program without the designer have only the run menu.
    LoadModeMenu(edit ? IDR_SHEET_EDIT : IDR_SHEET_RUN);
    if (edit)
        m_formulaBar->OnIdleUpdate();
}

int CSheetFrame::VisibleTabCount() const
{
    if (!m_doc)
        return 0;
    return static_cast<int>(std::count_if(m_doc->m_pages.begin(), m_doc->m_pages.end(),
                                          [](const CSheetPage* p) { return p->m_nFlags & CSheetPage::kFlagVisible; }));
}

void CSheetFrame::AddPage()
{
    if (!m_doc)
        return;
    const int count = static_cast<int>(m_doc->m_pages.size());
    m_doc->AddPage(count, m_doc->PageCaption(count + 1));
    m_doc->SetModifiedFlag(TRUE);
    RefreshTabs();
}

void CSheetFrame::RemoveCurrentPage()
{
    // The last visible page stays.
    if (!m_doc || VisibleTabCount() <= 1)
        return;
    m_doc->RemovePage(m_doc->m_nCurrentPage, true);
    RefreshTabs();
}

void CSheetFrame::HideCurrentPage()
{
    CSheetPage* page = m_doc ? m_doc->GetCurrentPage() : nullptr;
    if (!page || VisibleTabCount() <= 1)
        return;
    page->m_nFlags &= ~CSheetPage::kFlagVisible;
    m_doc->SetModifiedFlag(TRUE);
    // The next visible page becomes current.
    for (int i = 0; i < static_cast<int>(m_doc->m_pages.size()); ++i)
        if (m_doc->m_pages[i]->m_nFlags & CSheetPage::kFlagVisible) {
            m_doc->SetCurrentPage(i);
            break;
        }
    RefreshTabs();
}

void CSheetFrame::RenameCurrentPage()
{
    CSheetPage* page = m_doc ? m_doc->GetCurrentPage() : nullptr;
    if (!page)
        return;
    bool ok = false;
    const QString caption = QInputDialog::getText(mainWindow(), AfxLoadString(ID_PAGE_RENAME).section(u'\n', 1, 1), QString(),
                                                  QLineEdit::Normal, page->m_strCaption, &ok);
    if (ok && !caption.isEmpty() && caption != page->m_strCaption) {
        page->m_strCaption = caption;
        m_doc->SetModifiedFlag(TRUE);
        RefreshTabs();
    }
}

QToolBar* CSheetFrame::BarOf(UINT id) const
{
    switch (id) {
    case ID_BAR_RUN: return m_toolBar;
    case ID_BAR_EDIT: return m_editBar;
    case ID_BAR_EDIT_ZOOM: return m_editZoomBar;
    case ID_BAR_FORMULA: return m_formulaBar;
    default: return nullptr;
    }
}

BOOL CSheetFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // A bar's id shows and hides it; its menu item is checked while it shows.
    if (QToolBar* bar = BarOf(nID)) {
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
            static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
            static_cast<CCmdUI*>(pExtra)->SetCheck(bar->isHidden() ? 0 : 1);
            return TRUE;
        }
        if (nCode == CN_COMMAND && !pExtra) {
            bar->setVisible(bar->isHidden());
            return TRUE;
        }
    }
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        switch (nID) {
        case ID_PAGE_HIDE:
        case ID_PAGE_REMOVE:
            ui->Enable(VisibleTabCount() > 1);
            return TRUE;
        case ID_PAGE_ADD:
        case ID_PAGE_RENAME:
            ui->Enable(m_doc != nullptr);
            return TRUE;
        case ID_FORMULA_COMMIT:
        case ID_FORMULA_CANCEL:
            ui->Enable(m_formulaBar && m_formulaBar->HasFormulaFocus());
            return TRUE;
        default:
            if (nID >= ID_POPUP_FIRST && nID <= ID_POPUP_LAST) {
                ui->Enable(!m_popupDisabled || !m_popupDisabled->count(long(nID)));
                return TRUE;
            }
            break;
        }
    } else if (nCode == CN_COMMAND && !pExtra) {
        switch (nID) {
        case ID_PAGE_ADD: AddPage(); return TRUE;
        case ID_PAGE_REMOVE: RemoveCurrentPage(); return TRUE;
        case ID_PAGE_HIDE: HideCurrentPage(); return TRUE;
        case ID_PAGE_RENAME: RenameCurrentPage(); return TRUE;
        case ID_FORMULA_COMMIT: m_formulaBar->Commit(); return TRUE;
        case ID_FORMULA_CANCEL: m_formulaBar->Cancel(); return TRUE;
        case ID_GO_BACK:
        case ID_GO_FORWARD:
            // Navigation belongs to the main window.
            if (CWnd* main = AfxGetMainWnd())
                main->PostMessage(WM_MAIN_NAVIGATE, nID == ID_GO_BACK ? 1 : 2, 0);
            return TRUE;
        default:
            // A script's popup menu: its item n tells the book.
            if (nID >= ID_POPUP_FIRST && nID <= ID_POPUP_LAST && m_doc) {
                m_doc->FireEvent(kEvOnPopup, {COleVariant(LONG(nID - ID_POPUP_FIRST))});
                return TRUE;
            }
            break;
        }
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra);
}

LRESULT CSheetFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_BMENU_TRACKING) {
        // While a popup is tracked its items' states come from the popup's own list.
        m_popupDisabled = wParam == 12 ? reinterpret_cast<const std::map<long, int>*>(lParam) : nullptr;
        return 0;
    }
    if (message == WM_MAIN_NAVIGATE)
        return 0;
    return CFrameWnd::WindowProc(message, wParam, lParam);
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
    if (m_doc)
        SetModeLayout(m_doc->m_bEditMode);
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
    m_cellLabel->setText(m_doc->TopHeaderText(page->m_nCurColumn) + m_doc->LeftHeaderText(page->m_nCurRow));
    if (m_formulaBar && m_formulaBar->isVisible())
        m_formulaBar->OnIdleUpdate();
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

void CSheetDoc::ShowPopup(const QString& menu, const COleVariant& x, const COleVariant& y)
{
    LONG px = -1, py = -1;
    const bool hasX = extCheckOptionalLong(SheetDeref(x), px), hasY = extCheckOptionalLong(SheetDeref(y), py);
    CSheetFrame* frame = GetSheetFrame();
    QPoint at(-1, -1);
    if ((hasX || hasY) && frame && frame->View() && frame->View()->Widget()) {
        const QPoint screen = frame->View()->Widget()->mapToGlobal(QPoint(px, py));
        if (hasX)
            at.setX(screen.x());
        if (hasY)
            at.setY(screen.y());
    }
    // The chosen item n comes back as command 3000 + n, which fires OnPopup.
    CBMenu popup(menu, ID_POPUP_FIRST);
    try {
        popup.Create();
        popup.Track(frame, at);
    } catch (const CBMenu::Error& error) {
        ThrowSheetError(error.code == 3 ? IDS_SHEET_MENU_SYNTAX : IDS_SHEET_MENU);
    }
}
