#include "sheets/sheetframe.h"

#include "base/ui/lockkeys.h"
#include "base/controls/bmenu.h"
#include "base/controls/colorpicker.h"
#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "base/web/webpane.h"
#include "outside/cmlib/cmlib.h"
#include "base/foundation/optionalargs.h"
#include "base/ui/lookfeel.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "sheets/formulabar.h"
#include "sheets/page.h"
#include "sheets/sheetdialog.h"
#include "sheets/sheethelpbar.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetsplitter.h"
#include "sheets/sheetview.h"
#include "sheets/userbuttons.h"
#include "base/foundation/commandids.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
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
constexpr UINT IDR_SHEET_RUN = 8009; // the run-only menu and strings of the sheet windows
constexpr UINT IDR_SHEET_RUN_DESIGN = 8000; // the run menu of a program with the designer
constexpr UINT IDR_SHEET_EDIT = 8001; // the designer's menu
constexpr UINT IDR_SHEET_TABS = 8100; // the tab row's popup menu
constexpr UINT IDR_RUN_BAR = 17044;
constexpr UINT IDR_EDIT_ZOOM_BAR = 17038;
constexpr UINT IDR_EDIT_BAR = 17032;
constexpr UINT ID_PAGE_HIDE = 34030;
constexpr UINT ID_PAGE_ADD = 34031;
constexpr UINT ID_PAGE_REMOVE = 34032;
constexpr UINT ID_PAGE_RENAME = 34057;
constexpr UINT IDR_SHEET_BARS = 8101; // the bars' popup menu
constexpr UINT ID_BAR_RUN = 59416;
constexpr UINT ID_BAR_EDIT = 59405;
constexpr UINT ID_BAR_EDIT_ZOOM = 59417;
constexpr UINT ID_POPUP_FIRST = 3000;
constexpr UINT ID_POPUP_LAST = 3999;
constexpr UINT IDR_FORMAT_BAR = 17040;
constexpr UINT ID_BAR_FORMAT = 59418;
constexpr UINT ID_BAR_USER = 59404;
constexpr UINT ID_BAR_HELP = 59407;
constexpr UINT ID_PAGES = 34033;
constexpr UINT ID_BUTTON_ADD = 34070;
constexpr UINT ID_BUTTON_PROPERTIES = 34071;
constexpr UINT ID_BUTTON_DELETE = 34072;
constexpr UINT IDS_NEW_BUTTON = 34070;
constexpr UINT ID_INDICATOR_SUM = 52205;

// The period pane of the status bar: a left or right click goes to the book.
class PeriodPane : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void(int)> clicked;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const int buttons = event->button() == Qt::LeftButton ? 1 : event->button() == Qt::RightButton ? 2 : 0;
        if (buttons && clicked)
            clicked(buttons);
    }
};

} // namespace

CSheetFrame::CSheetFrame() = default;

CSheetFrame::~CSheetFrame()
{
    if (extGetAppData()->m_pActiveWnd == this)
        extGetAppData()->m_pActiveWnd = nullptr;
    m_view.reset();
}

void CSheetFrame::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    if (nState != WA_INACTIVE)
        extGetAppData()->m_pActiveWnd = this;
    CFrameWnd::OnActivate(nState, pWndOther, bMinimized);
    if (!m_doc)
        return;
    // A running book's script hears of its window coming and going.
    if (!m_doc->m_bEditMode)
        m_doc->FireEvent(kEvOnActivate);
    // Back from the script editor: a script changed there is taken over, and the user told.
    if (nState != WA_INACTIVE)
        m_doc->RestartIfScriptChanged(true);
}

bool CSheetFrame::Create(CSheetDoc* doc, QWidget* parent, const CRuntimeClass* viewClass)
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

    CObject* made = viewClass ? viewClass->CreateObject() : nullptr;
    m_view.reset(made ? dynamic_cast<CSheetView*>(made) : nullptr);
    if (!m_view) {
        delete made;
        m_view = std::make_unique<CSheetView>();
    }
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
        // The typing in progress goes to the page it was typed on, the page that comes is
        // recalculated, then its script hears of it.
        CSheetSplitter pages(m_doc);
        pages.SetActiveTab(m_tabPages[tab]);
        pages.OnTabChanged();
    });

    // Run mode: the run tool bar with the zoom (its save button shows only when a script asks).
    m_toolBar = CreateZoomBar(m_runZoom, ID_BAR_RUN, IDR_RUN_BAR);
    if (!m_toolBar)
        return false;
    for (QAction* a : m_toolBar->actions())
        if (a->data().toUInt() == ID_FILE_SAVE)
            a->setVisible(false);

    // Edit mode: the zoom bar, the formula bar below it and the edit tool bar at the right.
    m_editZoomBar = CreateZoomBar(m_editZoom, ID_BAR_EDIT_ZOOM, IDR_EDIT_ZOOM_BAR);
    m_editBar = LoadToolBar(IDR_EDIT_BAR);
    if (!m_editZoomBar || !m_editBar)
        return false;
    window->addToolBarBreak();
    m_formulaBar = new CFormulaBar(window);
    window->addToolBar(m_formulaBar);
    m_formulaBar->notify = [this](FormulaBarNotify& n) { return m_view && m_view->OnFormulaBarNotify(n); };
    // Its cancel and commit buttons are the frame's commands, enabled while the formula is typed.
    RegisterToolBar(m_formulaBar);
    for (QAction* a : m_formulaBar->actions())
        if (const UINT id = AfxActionId(a))
            QObject::connect(a, &QAction::triggered, window, [this, id] {
                if (IsCommandEnabled(id))
                    SendMessage(WM_COMMAND, id, 0);
            });
    window->addToolBar(Qt::RightToolBarArea, m_editBar);
    m_editBar->setOrientation(Qt::Vertical);
    m_editBar->setMovable(false);
    m_editZoomBar->hide();
    m_formulaBar->hide();
    m_editBar->hide();
    CreateFormatBar();
    CreateUserBar();
    if (!m_formatBar.bar())
        return false;

    // In the designer a right click on a bar opens the bars' menu.
    for (QToolBar* bar : {m_toolBar, m_editZoomBar, m_editBar, static_cast<QToolBar*>(m_formulaBar), m_formatBar.bar()}) {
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
    // The sum of the selected money cells, then the book's period, which takes clicks.
    m_sumLabel = new QLabel(window);
    m_sumLabel->setObjectName(QStringLiteral("indicator%1").arg(ID_INDICATOR_SUM));
    window->statusBar()->addPermanentWidget(m_sumLabel);
    m_lockKeys = new CLockKeyPanes(window->statusBar());
    auto* period = new PeriodPane(window);
    period->setObjectName(QStringLiteral("indicator%1").arg(ID_INDICATOR_PERIOD));
    period->clicked = [this](int buttons) { OnPeriodPaneClick(buttons); };
    m_periodLabel = period;
    window->statusBar()->addPermanentWidget(m_periodLabel);
    UpdateTitle();
    // The book's window is one of the program's windows: the Windows menu and the window list
    // show it while it lives.
    extGetAppData()->AddToWindowList(window);
    QObject::connect(window, &QObject::destroyed, [window] { extGetAppData()->RemoveFromWindowList(window); });
    return true;
}

void CSheetFrame::CreateFormatBar()
{
    QMainWindow* window = mainWindow();
    m_formatBar.m_pOwner = this;
    if (!m_formatBar.Create(window, ID_BAR_FORMAT) || !m_formatBar.LoadToolBar2(IDR_FORMAT_BAR)) {
        m_formatBar.DestroyWindow();
        return;
    }
    m_formatBar.PositionCombos();
    // Above the formula bar, a row of its own.
    window->insertToolBar(m_formulaBar, m_formatBar.bar());
    window->insertToolBarBreak(m_formulaBar);
    // The colour buttons apply their colour; their arrows open the picker.
    for (UINT cmd : {ID_FILL_COLOUR, ID_TEXT_COLOUR, ID_BORDER_COLOUR})
        if (extToolbarSetDropDownByID(m_formatBar, cmd, true)) {
            QMenu* menu = m_formatBar.FindButton(cmd)->menu();
            QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu, cmd] {
                QTimer::singleShot(0, menu, [this, menu, cmd] {
                    menu->close();
                    OnColourDropDown(cmd);
                });
            });
        }
    m_formatBar.bar()->hide();
}

void CSheetFrame::CreateUserBar()
{
    QMainWindow* window = mainWindow();
    m_userBar = new QToolBar(window);
    m_userBar->setObjectName(QStringLiteral("toolbar%1").arg(ID_BAR_USER));
    m_userBar->setMovable(false);
    m_userBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    window->addToolBarBreak();
    window->addToolBar(m_userBar);
    m_userBar->hide();
    // In the designer a right click on the bar selects the button under it and opens the
    // button menu, also where no button is, so that the first one can be added.
    m_userBar->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_userBar, &QToolBar::customContextMenuRequested, window, [this](QPoint at) {
        if (!m_doc || !m_doc->m_bEditMode)
            return;
        if (QAction* a = m_userBar->actionAt(at))
            if (const CUserButton* b = m_doc->m_buttonBar.FindByCommand(a->data().toUInt()))
                m_doc->m_buttonBar.Select(b->id);
        RefreshUserBar();
        extTrackPopupMenu(IDR_SHEET_BARS, 1, this, m_userBar->mapToGlobal(at), 0, false);
    });
    // Through the book: the bar outlives this window.
    if (m_doc)
        m_doc->m_buttonBar.changed = [doc = m_doc] {
            if (CSheetFrame* frame = doc->GetSheetFrame())
                frame->RefreshUserBar();
        };
    RefreshUserBar();
}

void CSheetFrame::RefreshUserBar()
{
    if (!m_userBar || !m_doc)
        return;
    const CUserButtonBar& buttons = m_doc->m_buttonBar;
    m_userBar->clear();
    const CUserButton* selected = buttons.GetSelectedButton();
    // Run mode shows the buttons as the script left them; the designer shows the design.
    const bool run = !m_doc->m_bEditMode;
    for (const CUserButton& design : buttons.Buttons()) {
        const CUserButton& b = run ? buttons.Shown(design) : design;
        QAction* a = m_userBar->addAction(b.caption.isEmpty() ? QStringLiteral("...") : b.caption);
        a->setData(b.command);
        a->setToolTip(b.toolTip);
        a->setEnabled(b.enabled);
        a->setVisible(b.visible);
        // While the bar is designed a click selects the button instead of pressing it.
        a->setCheckable(buttons.IsDesignMode());
        a->setChecked(selected && selected->id == b.id);
        const UINT command = b.command;
        const DWORD id = b.id;
        QObject::connect(a, &QAction::triggered, m_userBar, [this, command, id] {
            if (m_doc->m_buttonBar.IsDesignMode()) {
                m_doc->m_buttonBar.Select(id);
                RefreshUserBar();
            } else {
                SendMessage(WM_COMMAND, command, 0);
            }
        });
        if (b.dropDown)
            if (auto* button = qobject_cast<QToolButton*>(m_userBar->widgetForAction(a))) {
                button->setPopupMode(QToolButton::MenuButtonPopup);
                auto* menu = new QMenu(button);
                button->setMenu(menu);
                QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu, command] {
                    QTimer::singleShot(0, menu, [this, menu, command] {
                        menu->close();
                        OnUserButtonDropDown(command);
                    });
                });
            }
    }
    if (run)
        m_userBar->setVisible(RunUserBarShown());
}

bool CSheetFrame::RunUserBarShown() const
{
    // Only a bar with buttons shows, and not when the script hid it.
    return m_doc && !m_doc->m_buttonBar.IsEmpty() && !m_doc->m_buttonBar.IsRunHidden();
}

void CSheetFrame::OnUserButtonDropDown(UINT command)
{
    const CUserButton* button = m_doc ? m_doc->m_buttonBar.FindByCommand(command) : nullptr;
    if (!button)
        return;
    if (button->menu.isEmpty()) {
        m_doc->FireEvent(kEvOnBarDropDown, {COleVariant(LONG(command - kUserButtonFirst))});
        return;
    }
    QPoint at(-1, -1);
    if (m_userBar)
        for (QAction* each : m_userBar->actions())
            if (each->data().toUInt() == command)
                if (QWidget* w = m_userBar->widgetForAction(each))
                    at = w->mapToGlobal(QPoint(0, w->height()));
    // The menu's items come back as commands 3000 + n, which fire OnPopup; a bad menu is ignored.
    CBMenu popup(button->menu, ID_POPUP_FIRST);
    try {
        popup.Create();
        popup.Track(this, at);
    } catch (const CBMenu::Error&) {
    }
}

void CSheetFrame::OnUserButtonProperties()
{
    const CUserButton* selected = m_doc ? m_doc->m_buttonBar.GetSelectedButton() : nullptr;
    if (!selected)
        return;
    CUserButton values = *selected;
    QDialog dialog(mainWindow());
    dialog.setObjectName(QStringLiteral("UserButtonDialog"));
    dialog.setWindowTitle(AfxLoadString(ID_BUTTON_PROPERTIES).section(u'\n', 1, 1));
    auto* form = new QFormLayout(&dialog);
    const auto edit = [&](const QString& text, const char* name) {
        auto* e = new QLineEdit(text, &dialog);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    QLineEdit* caption = edit(values.caption, "caption");
    QLineEdit* tip = edit(values.toolTip, "tip");
    QLineEdit* tag = edit(values.tag, "tag");
    QLineEdit* menu = edit(values.menu, "menu");
    auto* dropDown = new QCheckBox(AfxLoadString(IDS_SHEET_BUTTON_DROPDOWN), &dialog);
    dropDown->setObjectName(QStringLiteral("dropDown"));
    dropDown->setChecked(values.dropDown);
    form->addRow(AfxLoadString(IDS_SHEET_BUTTON_CAPTION), caption);
    form->addRow(AfxLoadString(IDS_SHEET_BUTTON_TIP), tip);
    form->addRow(AfxLoadString(IDS_SHEET_BUTTON_TAG), tag);
    form->addRow(dropDown);
    form->addRow(AfxLoadString(IDS_SHEET_BUTTON_MENU), menu);
    form->addRow(
        new QLabel(AfxLoadString(IDS_SHEET_BUTTON_COMMAND).arg(values.command).arg(values.command - kUserButtonFirst),
                   &dialog));
    if (!RunSheetDialog(dialog, form))
        return;
    values.caption = caption->text();
    values.toolTip = tip->text();
    values.tag = tag->text();
    values.menu = menu->text();
    values.dropDown = dropDown->isChecked();
    m_doc->m_buttonBar.ChangeButton(values);
}

void CSheetFrame::OnColourDropDown(UINT cmd)
{
    QToolButton* button = m_formatBar.FindButton(cmd);
    if (!button)
        return;
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    CAppData* app = extGetAppData();
    CColorPicker picker(40, 5, DWORD(-1));
    DWORD style = 0;
    if (cmd == ID_FILL_COLOUR)
        picker.SetDefault(AfxLoadString(IDS_SHEET_NO_FILL), AfxLoadString(IDS_SHEET_NO_FILL_TIP), DWORD(-1));
    else
        style = CPickerCtrl::kNoDefault;
    picker.Create(&m_formatBar, style);
    picker.m_dwValue = cmd == ID_FILL_COLOUR ? app->m_crFill : cmd == ID_TEXT_COLOUR ? app->m_crText : app->m_crBorder;
    if (picker.Pick(&anchor, CPickerCtrl::kBelow, QSize(0, 0)))
        OnColourPicked(cmd, COLORREF(picker.m_dwValue));
}

void CSheetFrame::OnColourPicked(UINT cmd, COLORREF colour)
{
    CAppData* app = extGetAppData();
    (cmd == ID_FILL_COLOUR ? app->m_crFill : cmd == ID_TEXT_COLOUR ? app->m_crText : app->m_crBorder) = colour;
    m_formatBar.UpdateColourStrips();
    // The border colour is used by the border commands; the other two colour the selection now.
    if (cmd != ID_BORDER_COLOUR)
        PostMessage(WM_COMMAND, cmd, 0);
}

void CSheetFrame::SetupPages()
{
    if (!m_doc)
        return;
    CSheetSplitter pages(m_doc);
    pages.SetupPages();
    RefreshTabs();
    if (m_view)
        m_view->OnUpdate(nullptr, kHintLayout);
}

bool CSheetFrame::IsHelpBarVisible() const
{
    return m_helpBar && m_helpBar->dock() && !m_helpBar->dock()->isHidden();
}

void CSheetFrame::ShowHelpBar(bool show)
{
    if (!show) {
        if (m_helpBar && m_helpBar->dock())
            m_helpBar->dock()->hide();
        return;
    }
    if (CSheetHelpBar* bar = HelpBar())
        bar->dock()->show();
}

CSheetHelpBar* CSheetFrame::HelpBar()
{
    // The browser of the help bar is made when the bar is first needed, hidden.
    if (!m_helpBar && mainWindow()) {
        auto bar = std::make_unique<CSheetHelpBar>();
        bar->m_pDoc = m_doc;
        if (!bar->Create(mainWindow(), QSize(200, 100), ID_BAR_HELP))
            return nullptr;
        bar->DockTo(Qt::RightDockWidgetArea);
        bar->dock()->hide();
        m_helpBar = std::move(bar);
    }
    return m_helpBar.get();
}

IDispatch* CSheetFrame::GetAssistant()
{
    return mcmGetAssistant(HelpBar(), this);
}

QToolBar* CSheetFrame::CreateZoomBar(CZoomBar& bar, UINT id, UINT resource)
{
    bar.m_pOwner = this;
    if (!bar.Create(mainWindow(), id) || !bar.LoadToolBar2(resource))
        return nullptr;
    bar.PositionCombos();
    mainWindow()->addToolBar(bar.bar());
    RegisterToolBar(bar.bar());
    return bar.bar();
}

LRESULT CSheetFrame::OnZoomNotify(NMZOOM& nm)
{
    if (nm.hdr.code == ZN_GETZOOM) {
        nm.index = m_view->m_nZoom;
        return 1;
    }
    if (nm.hdr.code != NM_RETURN)
        return 0;
    if (QWidget* w = m_view->m_hWnd)
        w->setFocus();
    m_view->SetZoom(nm.index);
    return 1;
}

void CSheetFrame::LoadModeMenu(UINT id)
{
    QMainWindow* window = mainWindow();
    if (!window || id == m_menuId)
        return;
    // The designer's keys (its edit commands) are its own; run mode has none.
    LoadAccelTable(id);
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
    m_bDesignLayout = false;
    m_formatBar.bar()->setVisible(edit);
    // Run mode shows the user buttons when there are any; the designer shows them only while
    // they are designed.
    m_userBar->setVisible(!edit && RunUserBarShown());
    if (edit)
        HideHelpBar();
    // Books of a program without the designer have only the File menu; with it, the run menu
    // also offers the book's requery, what-this and the way into the designer.
    LoadModeMenu(edit ? IDR_SHEET_EDIT : extGetAppData()->m_bDesignMode ? IDR_SHEET_RUN_DESIGN : IDR_SHEET_RUN);
    if (edit)
        m_formulaBar->OnIdleUpdate();
}

void CSheetFrame::SetButtonDesignLayout(bool design)
{
    if (!mainWindow())
        return;
    m_bDesignLayout = design;
    mainWindow()->setUpdatesEnabled(false);
    m_formatBar.bar()->setVisible(!design);
    m_userBar->setVisible(design);
    RefreshUserBar();
    mainWindow()->setUpdatesEnabled(true);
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

namespace {
// The page name dialog: a name of more than 50 characters is refused and the dialog stays open.
class PageNameDialog : public QInputDialog {
public:
    using QInputDialog::QInputDialog;
    void done(int result) override
    {
        constexpr int kMaxName = 50;
        if (result == Accepted && textValue().size() > kMaxName) {
            AfxMessageBox(AfxLoadString(AFX_IDP_PARSE_STRING_SIZE).arg(kMaxName), MB_OK | MB_ICONWARNING,
                          AFX_IDP_PARSE_STRING_SIZE);
            return;
        }
        QInputDialog::done(result);
    }
};
} // namespace

void CSheetFrame::RenameCurrentPage()
{
    CSheetPage* page = m_doc ? m_doc->GetCurrentPage() : nullptr;
    if (!page)
        return;
    PageNameDialog dialog(mainWindow());
    dialog.setWindowTitle(AfxLoadString(ID_PAGE_RENAME).section(u'\n', 1, 1));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(page->m_strCaption);
    const bool ok = AfxExecModal(dialog) == QDialog::Accepted;
    const QString caption = dialog.textValue();
    // An empty caption is a choice too: the tab then shows the page's name.
    if (ok && caption != page->m_strCaption) {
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
    case ID_FORMULA_BAR: return m_formulaBar;
    case ID_BAR_FORMAT: return m_formatBar.bar();
    case ID_BAR_USER: return m_userBar;
    default: return nullptr;
    }
}

BOOL CSheetFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // The help bar's own commands (its history, its hiding) come first.
    if (m_helpBar && m_helpBar->OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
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
    if (nID == ID_BAR_HELP) {
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
            static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
            static_cast<CCmdUI*>(pExtra)->SetCheck(IsHelpBarVisible() ? 1 : 0);
            return TRUE;
        }
        if (nCode == CN_COMMAND && !pExtra) {
            ShowHelpBar(!IsHelpBarVisible());
            return TRUE;
        }
    }
    const bool designing = m_view && m_view->IsButtonDesign();
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        switch (nID) {
        case ID_PAGES: ui->Enable(m_doc != nullptr); return TRUE;
        case ID_FILL_COLOUR:
        case ID_TEXT_COLOUR:
        case ID_BORDER_COLOUR: ui->Enable(TRUE); return TRUE;
        case ID_BUTTON_ADD: ui->Enable(designing); return TRUE;
        case ID_BUTTON_PROPERTIES:
        case ID_BUTTON_DELETE: ui->Enable(designing && m_doc->m_buttonBar.GetSelectedButton()); return TRUE;
        case ID_PAGE_HIDE:
        case ID_PAGE_REMOVE: ui->Enable(VisibleTabCount() > 1); return TRUE;
        case ID_PAGE_ADD:
        case ID_PAGE_RENAME: ui->Enable(m_doc != nullptr); return TRUE;
        case ID_FORMULA_COMMIT:
        case ID_FORMULA_CANCEL: ui->Enable(m_formulaBar && m_formulaBar->HasFormulaFocus()); return TRUE;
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
        case ID_PAGES: SetupPages(); return TRUE;
        case ID_BUTTON_ADD:
            if (designing)
                m_doc->m_buttonBar.AddButton(AfxLoadString(IDS_NEW_BUTTON).section(u'\n', 1, 1));
            return TRUE;
        case ID_BUTTON_PROPERTIES:
            if (designing)
                OnUserButtonProperties();
            return TRUE;
        case ID_BUTTON_DELETE:
            if (designing)
                if (const CUserButton* b = m_doc->m_buttonBar.GetSelectedButton())
                    m_doc->m_buttonBar.RemoveButton(b->id);
            return TRUE;
        case ID_PAGE_REMOVE: RemoveCurrentPage(); return TRUE;
        case ID_PAGE_HIDE: HideCurrentPage(); return TRUE;
        case ID_PAGE_RENAME: RenameCurrentPage(); return TRUE;
        case ID_FORMULA_COMMIT: m_formulaBar->Commit(); return TRUE;
        case ID_FORMULA_CANCEL: m_formulaBar->Cancel(); return TRUE;
        case ID_PANE_BACK:
        case ID_PANE_FORWARD:
            // Navigation belongs to the main window.
            if (CWnd* main = AfxGetMainWnd())
                main->PostMessage(WM_ZEM_HYPERLINK, nID == ID_PANE_BACK ? HYPERLINK_BACK : HYPERLINK_FORWARD, 0);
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
    if (message == WM_ZEM_HYPERLINK)
        return 0;
    if (message == WM_NOTIFY && (wParam == ID_BAR_RUN || wParam == ID_BAR_EDIT_ZOOM) && m_view)
        return OnZoomNotify(*reinterpret_cast<NMZOOM*>(lParam));
    // The format bar asks for the current cell's font and applies a face or a size.
    if (message == WM_NOTIFY && wParam == ID_BAR_FORMAT && m_view && m_doc) {
        auto* nm = reinterpret_cast<NMCHARFORMAT*>(lParam);
        const CSheetPage* page = m_doc->GetCurrentPage();
        if (nm->hdr.code == FN_GETFORMAT && page) {
            m_barFormat = m_doc->GetCellFont(page->m_nCurColumn, page->m_nCurRow);
            nm->format = &m_barFormat;
            return 1;
        }
        if (nm->hdr.code == FN_SETFORMAT && nm->format) {
            m_view->ApplyFormatBarFont(*nm->format);
            return 1;
        }
        if (nm->hdr.code == NM_RETURN)
            if (QWidget* w = m_view->m_hWnd)
                w->setFocus();
        return 0;
    }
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

void CSheetFrame::ShowSaveButton()
{
    if (!m_toolBar)
        return;
    // The tool bar lays out its zoom field again by itself once the button takes its place.
    for (QAction* a : m_toolBar->actions())
        if (a->data().toUInt() == ID_FILE_SAVE)
            a->setVisible(true);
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
        title = AfxLoadString(IDS_SHEET_UNTITLED);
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
    if (m_view)
        m_sumLabel->setText(m_view->SelectionSumText());
    m_periodLabel->setText(m_doc->m_strPeriodText);
    if (m_formulaBar && m_formulaBar->isVisible())
        m_formulaBar->OnIdleUpdate();
    for (CZoomBar* bar : {&m_runZoom, &m_editZoom})
        if (bar->bar() && bar->bar()->isVisible())
            bar->OnUpdateCmdUI();
    if (m_formatBar.bar() && m_formatBar.bar()->isVisible()) {
        m_formatBar.SyncFromOwner();
        m_formatBar.OnUpdateCommandUI(this);
    }
    if (const CCell6* cell = page->GetCell(page->m_nCurColumn, page->m_nCurRow); cell && !cell->m_strTip.isEmpty())
        SetMessageText(cell->m_strTip);
    else
        SetMessageText(QString());
}

void CSheetFrame::OnPeriodPaneClick(int buttons)
{
    if (!m_doc || !m_periodLabel)
        return;
    // A derived book may take the click itself, told where the pane ends on the screen.
    const QPoint corner = m_periodLabel->mapToGlobal(QPoint(m_periodLabel->width(), m_periodLabel->height()));
    if (!m_doc->OnPeriodClickPrevious(buttons, corner))
        m_doc->OnPeriodClick(buttons);
}

QString CSheetFrame::PaneText(UINT indicator) const
{
    const QLabel* pane = indicator == ID_INDICATOR_SUM      ? m_sumLabel
                         : indicator == ID_INDICATOR_PERIOD ? m_periodLabel
                         : indicator == ID_INDICATOR_CAPS   ? m_lockKeys->Caps()
                         : indicator == ID_INDICATOR_NUM    ? m_lockKeys->Num()
                                                            : nullptr;
    return pane ? pane->text() : QString();
}

const std::vector<ACCEL>* CSheetFrame::GetDefaultAccelerator()
{
    // Keys typed into the bars' fields (the formula, a zoom or a font) stay theirs; the cell's
    // own editor takes the designer's edit keys through the book.
    if (QWidget* focus = QApplication::focusWidget();
        focus && (qobject_cast<QLineEdit*>(focus) || qobject_cast<QComboBox*>(focus)))
        if (!m_view || focus != static_cast<QWidget*>(m_view->Editor()))
            return nullptr;
    return CFrameWnd::GetDefaultAccelerator();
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

IDispatch* CSheetDoc::GetAssistant()
{
    CSheetFrame* frame = GetSheetFrame();
    return frame ? frame->GetAssistant() : nullptr;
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
