/*
 * Puts a combo box and a property list in one dock widget and carries messages between them and
 * the active view. An idle pass asks the view to refill both controls, opening the combo asks it
 * for the objects, and a pick sends the chosen object back. m_bComboOpen is raised while the popup
 * is open, so that an idle pass does not rewrite the combo under the user. With no active view, or
 * a zero reply to a fill request, old content is cleared.
 */
#include "base/properties/propertypane.h"

#include "base/ui/appdata.h"
#include "platform/ui/docview.h"
#include "platform/ui/resources.h"
#include "platform/ui/wintypes.h"
#include "platform/ui/wnd.h"

#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

// The objects combo: its opening asks the view for the objects, closing clears the flag.
class CPaneCombo : public QComboBox {
public:
    CPaneCombo(CPropertyPane* pane, QWidget* parent) : QComboBox(parent), m_pane(pane) {}
    void showPopup() override
    {
        // Runs before the base call so that the popup opens on the fresh objects.
        m_pane->OnDropDown();
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        m_pane->m_bComboOpen = false;
    }

private:
    CPropertyPane* m_pane;
};

namespace {

enum : UINT { IDS_PROPERTY_PANE_TITLE = 41052 };

// F1 on the list opens the help of the selected row.
class HelpKey : public QObject {
public:
    HelpKey(QObject* parent, std::function<void()> help) : QObject(parent), m_help(std::move(help)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Other events pass on to the list; F1 is consumed here.
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1)
            return false;
        m_help();
        return true;
    }

private:
    std::function<void()> m_help;
};

} // namespace

// On failure Create has not reached Attach, so deleting the pane skips the widget cleanup in the
// destructor.
CPropertyPane* CPropertyPane::StaticCreate(CWnd* pParent)
{
    auto* pane = new CPropertyPane;
    if (!pane->Create(pParent ? pParent->widget() : nullptr)) {
        delete pane;
        return nullptr;
    }
    return pane;
}

CPropertyPane::~CPropertyPane()
{
    if (QWidget* w = widget()) {
        // Emptying comes first, because both controls are children of the dock and go with it.
        Empty();
        Detach();
        delete w;
    }
}

BOOL CPropertyPane::Create(QWidget* parent)
{
    auto* dock = new QDockWidget(AfxLoadString(IDS_PROPERTY_PANE_TITLE), parent);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setFloating(true);
    auto* body = new QWidget(dock);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_objects = new CPaneCombo(this, body);
    m_objects->setMaxVisibleItems(12);
    // activated fires on a user's pick and not on changes made by code, so refilling the combo
    // selects nothing.
    QObject::connect(m_objects, qOverload<int>(&QComboBox::activated), m_objects, [this](int) { OnSelEndOk(); });
    layout->addWidget(m_objects);
    if (!m_list.Create(body, IDC_PROPPANE_LIST)) {
        delete dock;
        return FALSE;
    }
    AfxInstallEventFilter(m_list.widget(), new HelpKey(m_list.widget(), [this] { OnHelp(); }));
    layout->addWidget(m_list.widget());
    dock->setWidget(body);
    // At the bottom right of the work area.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        // For a work area of 1920 by 1040 at the origin, right() is 1919 and bottom() 1039, which
        // puts the pane at 1669, 769.
        dock->setGeometry(work.right() - 250, work.bottom() - 270, 250, 270);
    }
    dock->hide();
    Attach(dock);
    return TRUE;
}

void CPropertyPane::ShowMe(bool show)
{
    if (!widget())
        return;
    if (show) {
        widget()->setAttribute(Qt::WA_ShowWithoutActivating);
        widget()->show();
    } else {
        widget()->hide();
    }
}

void CPropertyPane::Empty()
{
    if (m_list.GetCount())
        m_list.ResetContent();
    if (m_objects && m_objects->count())
        m_objects->clear();
}

void CPropertyPane::Refresh()
{
    // A hidden pane asks the view for nothing.
    if (!widget() || !widget()->isVisible() || m_bComboOpen)
        return;
    CView* view = extGetActivePropertyView();
    if (!view || !view->SendMessage(WM_PROPPANE_REFRESH, WPARAM(m_objects), LPARAM(&m_list)))
        Empty();
}

void CPropertyPane::OnDropDown()
{
    // Raised before the view is asked, so Refresh already stands back during the fill.
    m_bComboOpen = true;
    m_objects->setUpdatesEnabled(false);
    CView* view = extGetActivePropertyView();
    if (!view || !view->SendMessage(WM_PROPPANE_FILLOBJECTS, WPARAM(m_objects), 0))
        m_objects->clear();
    m_objects->setUpdatesEnabled(true);
    m_objects->update();
}

void CPropertyPane::OnSelEndOk()
{
    if (m_objects->currentIndex() < 0)
        return;
    // The item data carries the object as an integer wide enough for a pointer; the list goes
    // along in lParam.
    const LPARAM object = LPARAM(m_objects->currentData().toULongLong());
    if (CView* view = extGetActivePropertyView())
        view->SendMessage(WM_PROPPANE_SELECTOBJECT, WPARAM(object), LPARAM(&m_list));
    else
        m_objects->clear();
}

void CPropertyPane::OnHelp()
{
    const CSingleProperty* row = m_list.GetProperty(m_list.GetCurSel());
    const QString file = extGetAppData()->m_strScriptHelpPath;
    // A row without a help context, or an empty help path, makes F1 do nothing.
    if (row && row->m_dwHelpContext && !file.isEmpty() && AfxGetApp())
        AfxGetApp()->HtmlHelpOrWinHelp(file, HELP_CONTEXT, row->m_dwHelpContext);
}

LRESULT CPropertyPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_IDLEUPDATECMDUI: Refresh(); return 0;
    case WM_CLOSE: ShowMe(false); return 0; // the window stays
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
