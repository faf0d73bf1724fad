/*
 * Runs a document's dialog modally. DoModal turns the document into a template and stays in the
 * base class's modal loop; OnInitDialog makes the item windows and then starts the script, and
 * OnDestroy gives the document back. Keys pass through a filter that turns Escape, Alt+F4 and
 * function keys into commands. OnClose and CloseWithResult commit the focused item and ask the
 * script before EndDialog, while OnCancel ends the dialog directly. Script code can close the
 * window, so m_hWnd is tested again after a step that may have run some.
 */
#include "dialogs/dialogrunner.h"

#include "base/ui/appdata.h"
#include "dialogs/dialogdoc.h"
#include "platform/ui/focuschain.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>

BEGIN_MESSAGE_MAP(CDialogRunner, CHCDialog)
ON_COMMAND(ID_DLG_PRESS_CANCEL, PressCancelButton)
ON_COMMAND(ID_DLG_FIRE_FNKEY, OnFireFnKey)
ON_COMMAND_RANGE(ID_DLG_POPUP_FIRST, ID_DLG_POPUP_LAST, OnPopupCommand)
ON_MESSAGE(WM_DLG_COMMIT_ITEM, OnCommitItem)
ON_COMMAND(ID_DLG_COMMIT_ITEM, OnFocusFirstGrid)
ON_MESSAGE(WM_HELP, OnHelpInfo)
ON_MESSAGE(WM_BMENU_TRACKING, OnMenuTracking)
END_MESSAGE_MAP()

CDialogRunner::CDialogRunner()
{
    if (CAppData* app = extGetAppData())
        m_pParentWnd = app->m_pActiveWnd;
}

CDialogRunner::~CDialogRunner()
{
    delete m_keyFilter;
}

int CDialogRunner::DoModal()
{
    // Without a document nothing is opened, and -1 is the result.
    if (!m_pDoc)
        return -1;
    DialogTemplate t = DocumentTemplate(*m_pDoc);
    t.styles = {QStringLiteral("POPUP"), QStringLiteral("CAPTION"), QStringLiteral("SYSMENU")};
    if (m_pDoc->GetResizable())
        t.styles << QStringLiteral("THICKFRAME");
    else
        t.styles << QStringLiteral("MODALFRAME");
    InitModalIndirect(t);
    if (m_pDoc->GetResizable())
        EnableSnap(m_pDoc->m_strSnapName, QSize(100, 100));
    // The filter lives just as long as the modal loop. A key is offered to PreTranslateKey if its
    // target lies in this dialog's window; a key not taken there goes on to HelpKeyInPopup,
    // whatever window it was meant for.
    m_keyFilter = MakeDialogKeyFilter([this](QWidget* target, QKeyEvent* e) {
        return m_hWnd && ((target->window() == m_hWnd && PreTranslateKey(e)) || HelpKeyInPopup(target, e));
    });
    const int result = CHCDialog::DoModal();
    delete m_keyFilter;
    // Cleared because the destructor deletes the filter too.
    m_keyFilter = nullptr;
    return result;
}

BOOL CDialogRunner::OnInitDialog()
{
    m_nDefaultId = 0;
    // The saved size is applied once the items are there.
    const bool snap = m_bSnap;
    m_bSnap = false;
    CHCDialog::OnInitDialog();
    m_bSnap = snap;
    CAppData* app = extGetAppData();
    if (app)
        app->AddToWindowList(m_hWnd);
    SetWindowText(m_pDoc->m_strCaption);
    SetupUnitMapping(m_hWnd->font());
    // The size limits are lifted first, since they would clamp the resize to the document's size.
    m_hWnd->setMinimumSize(0, 0);
    m_hWnd->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_hWnd->resize(DialogUnitsToPixels(m_pDoc->m_size));
    QWidget* first = CreateItemWindows(m_pDoc, m_hWnd, m_nDefaultId);
    for (CDialogItem* item : m_pDoc->m_items)
        if (m_pDoc->GetResizable() && item->m_hWnd && item->GetSnap() != 0)
            AddSnap(UINT(item->m_nCtrlId), UINT(item->GetSnap()));
    const QSize initial = m_pDoc->m_size;
    m_minSizeDlu = initial;
    SetupSnap();
    // Equal minimum and maximum sizes pin the window; ResizeClient recognises a fixed dialog by
    // just that.
    if (!m_bSnap)
        m_hWnd->setFixedSize(m_hWnd->size());
    // Centre on the parent, or on the screen.
    if (QWidget* parent = m_hWnd->parentWidget())
        m_hWnd->move(parent->window()->geometry().center() - QPoint(m_hWnd->width() / 2, m_hWnd->height() / 2));
    if (StartScript(m_pDoc)) {
        m_bStarted = true;
        // Set before the event is fired, so that an OnSize with the same size does not report it a
        // second time.
        m_lastResize = initial;
        if (m_hWnd)
            m_pDoc->FireEvent(dlgOnResize, {COleVariant(LONG(initial.width())), COleVariant(LONG(initial.height()))});
        if (m_hWnd)
            m_pDoc->DoRecalc();
    }
    if (first && m_hWnd)
        first->setFocus(Qt::OtherFocusReason);
    if (app)
        app->m_pActiveWnd = this;
    // A grid first takes the focus once the command arrives.
    PostFocusFirstGrid();
    // FALSE says that the focus has already been set here.
    return FALSE;
}

void CDialogRunner::OnSize(UINT nType, int cx, int cy)
{
    CHCDialog::OnSize(nType, cx, cy);
    if (!m_bStarted || !m_pDoc)
        return;
    // The window shown at the size the script was just told of is no change of size.
    const QSize dlu = PixelsToDialogUnits(QSize(cx, cy));
    // The comparison is in dialog units: a change of a pixel or so that gives the same units fires
    // no event.
    if (dlu == m_lastResize)
        return;
    m_lastResize = dlu;
    m_pDoc->FireEvent(dlgOnResize, {COleVariant(LONG(dlu.width())), COleVariant(LONG(dlu.height()))});
}

void CDialogRunner::ResizeClient(QSize size)
{
    if (!m_hWnd || size == m_hWnd->size())
        return;
    // A plain resize would be held back by the equal limits, so a fixed dialog has its limits
    // moved along with its size.
    if (m_hWnd->minimumSize() == m_hWnd->maximumSize())
        m_hWnd->setFixedSize(size);
    else
        m_hWnd->resize(size);
}

bool CDialogRunner::PreQtEvent(QEvent* event)
{
    // The close box asks the script first (WM_CLOSE); the dialog widget would just reject.
    if (event->type() == QEvent::Close && m_hWnd && m_hWnd->isVisible()) {
        event->ignore();
        SendMessage(WM_CLOSE);
        return true;
    }
    return CHCDialog::PreQtEvent(event);
}

bool CDialogRunner::PreTranslateKey(QKeyEvent* e)
{
    // Alt+F4 never closes the dialog by itself: it is Escape.
    constexpr DWORD kAltF4 = (4u << 16) | 115;
    const DWORD fnKey = FnKeyOf(e);
    if (e->key() == Qt::Key_Escape || fnKey == kAltF4) {
        SendMessage(WM_COMMAND, ID_DLG_PRESS_CANCEL, 0);
        return true;
    }
    if (fnKey) {
        PostFnKey(fnKey);
        return true;
    }
    return false;
}

BOOL CDialogRunner::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A nonzero lParam names the control that sent the notification; other commands, and those no
    // item takes, go to the message map.
    if (lParam && RouteItemCommand(wParam, lParam))
        return TRUE;
    return CHCDialog::OnCommand(wParam, lParam);
}

void CDialogRunner::OnOK()
{
    // Enter: an item that moves on with Enter takes the focus on; else the default button is
    // clicked. Enter never ends the dialog by itself.
    QWidget* focus = QApplication::focusWidget();
    if (CDialogItem* item = CDialogItem::FromWidget(focus); item && (item->m_dwItemFlags & IF_ENTER_AS_TAB)) {
        AfxFocusNextTabStop(focus, false);
        return;
    }
    if (CDialogItem* button = FindFlaggedItem(m_pDoc, DF_DEFAULT_BUTTON))
        button->DoClick();
}

void CDialogRunner::OnCancel()
{
    // Neither commits nor asks the script. Escape and Alt+F4 do not come here, as PreTranslateKey
    // takes them first.
    EndDialog(IDCANCEL);
}

void CDialogRunner::PressCancelButton()
{
    // Without a cancel button the key does nothing. The focus moves before the click, so the item
    // being edited has lost it when the button's code runs.
    if (CDialogItem* button = FindFlaggedItem(m_pDoc, DF_CANCEL_BUTTON)) {
        button->m_hWnd->setFocus(Qt::OtherFocusReason);
        button->DoClick();
    }
}

void CDialogRunner::OnClose()
{
    // The commit comes first, so that the script answers the close question with the last input
    // already in place.
    CommitFocusedItem(m_pDoc);
    if (AskCanClose(m_pDoc))
        EndDialog(IDCANCEL);
}

void CDialogRunner::CloseWithResult(int result)
{
    // Pumping the pending messages can destroy the window. The guarded pointer then turns null,
    // and there is nothing left to end.
    QPointer<QWidget> window = m_hWnd;
    AfxPumpPostedMessages();
    if (!window)
        return;
    CommitFocusedItem(m_pDoc);
    if (AskCanClose(m_pDoc))
        EndDialog(result);
}

void CDialogRunner::OnDestroy()
{
    // Cleared first, so that a size message during the teardown fires no script event.
    m_bStarted = false;
    if (CAppData* app = extGetAppData()) {
        app->RemoveFromWindowList(m_hWnd);
        if (app->m_pActiveWnd == this)
            app->m_pActiveWnd = nullptr;
    }
    ReleaseDocument();
    CHCDialog::OnDestroy();
}
