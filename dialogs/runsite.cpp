#include "dialogs/runsite.h"

#include "dialogs/dialogdoc.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace {

int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    // Rounded half away from zero, as the platform's MulDiv.
    return int((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

class CDialogKeyFilter final : public QObject {
public:
    explicit CDialogKeyFilter(std::function<bool(QWidget*, QKeyEvent*)> handler) : m_handler(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        return m_handler(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(e));
    }

private:
    std::function<bool(QWidget*, QKeyEvent*)> m_handler;
};

} // namespace

QObject* MakeDialogKeyFilter(std::function<bool(QWidget* target, QKeyEvent* event)> handler)
{
    auto* filter = new CDialogKeyFilter(std::move(handler));
    AfxInstallEventFilter(qApp, filter);
    return filter;
}

SHORT DialogKeyModifiers(Qt::KeyboardModifiers m)
{
    SHORT bits = 0;
    if (m & Qt::ShiftModifier)
        bits |= 1;
    if (m & Qt::ControlModifier)
        bits |= 2;
    if (m & Qt::AltModifier)
        bits |= 4;
    if (m & Qt::MetaModifier)
        bits |= 8;
    return bits;
}

void CDialogRunSite::SetupUnitMapping(const QFont& font)
{
    // The same base units as every dialog of the program, so the window made from the
    // document's size and the items placed in it agree.
    m_font = font;
    const DialogBaseUnits units = AfxDialogBaseUnits(font);
    m_nBaseUnitX = std::max(1, units.x);
    m_nBaseUnitY = std::max(1, units.y);
}

QSize CDialogRunSite::DialogUnitsToPixels(QSize dlu) const
{
    return {mulDiv(dlu.width(), m_nBaseUnitX, 4), mulDiv(dlu.height(), m_nBaseUnitY, 8)};
}

QSize CDialogRunSite::PixelsToDialogUnits(QSize px) const
{
    return {mulDiv(px.width(), 4, m_nBaseUnitX), mulDiv(px.height(), 8, m_nBaseUnitY)};
}

QRect CDialogRunSite::DialogToPixels(const DlgRect& r) const
{
    const int left = mulDiv(r.left, m_nBaseUnitX, 4), right = mulDiv(r.right, m_nBaseUnitX, 4);
    const int top = mulDiv(r.top, m_nBaseUnitY, 8), bottom = mulDiv(r.bottom, m_nBaseUnitY, 8);
    return QRect(left, top, right - left, bottom - top);
}

DlgRect CDialogRunSite::PixelsToDialog(const QRect& r) const
{
    return {mulDiv(r.left(), 4, m_nBaseUnitX), mulDiv(r.top(), 8, m_nBaseUnitY),
            mulDiv(r.left() + r.width(), 4, m_nBaseUnitX), mulDiv(r.top() + r.height(), 8, m_nBaseUnitY)};
}

void CDialogRunSite::UpdateItemToolTip(CDialogItem* item, const QString& text)
{
    if (item && item->m_hWnd)
        item->m_hWnd->setToolTip(text);
}

QWidget* CDialogRunSite::CreateItemWindows(CDialogDoc* doc, QWidget* parent, int& defaultId)
{
    QWidget* first = nullptr;
    defaultId = 0;
    int id = 100;
    // Every tab strip starts on its first page: the items of the other pages are made hidden and
    // disabled, whether the dialog runs alone or as a page of a sheet.
    doc->InitTabPages();
    for (CDialogItem* item : doc->m_items) {
        item->m_nCtrlId = id++;
        if (item->GetDesignFlags() & DF_DEFAULT_BUTTON)
            defaultId = item->m_nCtrlId;
        QWidget* w = item->CreateControl(parent);
        if (!w)
            continue;
        // The focus starts on the first item the user could tab to, as a dialog's does: never
        // on a label.
        if (!first && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden())
            first = w;
        item->SetControlFont(m_font);
        if (!item->m_strToolTip.isEmpty())
            w->setToolTip(item->m_strToolTip);
    }
    // The document's list order is the tab order.
    QWidget* previous = nullptr;
    for (CDialogItem* item : doc->m_items) {
        if (!item->m_hWnd || !(item->m_hWnd->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, item->m_hWnd);
        previous = item->m_hWnd;
    }
    return first;
}

void CDialogRunSite::CommitFocusedItem(CDialogDoc* doc)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    // Taking the focus away lets the control finish its own editing first.
    focus->clearFocus();
    CDialogItem* item = CDialogItem::FromWidget(focus);
    if (item && std::find(doc->m_items.begin(), doc->m_items.end(), item) != doc->m_items.end())
        item->OnCommit();
}

bool CDialogRunSite::RouteItemCommand(WPARAM wParam, LPARAM lParam)
{
    auto* widget = reinterpret_cast<QWidget*>(lParam);
    if (!widget || !IsWindow(widget))
        return false;
    CDialogItem* item = CDialogItem::FromWidget(widget);
    return item && item->m_hWnd && item->OnControlCommand(HIWORD(wParam));
}

bool CDialogRunSite::AskCanClose(CDialogDoc* doc)
{
    // A script the user stopped has no say any more: asking it again would fail again, and the
    // answer Stop would close again, round and round.
    if (doc->m_bScriptStopped)
        return true;
    COleVariant cancel;
    cancel.vt = VT_BOOL;
    cancel.boolVal = VARIANT_FALSE;
    doc->FireEvent(dlgCanClose, {DispRef(&cancel)});
    // A value that is no Boolean keeps the dialog open, as a refusal would.
    if (FAILED(VariantChangeType(&cancel, &cancel, 0, VT_BOOL)))
        return false;
    return cancel.boolVal == VARIANT_FALSE;
}

bool CDialogRunSite::StartScript(CDialogDoc* doc)
{
    doc->m_bScriptStopped = false;
    if (FAILED(doc->CreateEngine()))
        return false;
    const QString name = doc->GetPathName().isEmpty() ? DialogString(IDS_DLG_UNTITLED) : doc->GetPathName();
    if (FAILED(doc->RunScript(doc->m_strScript, name)))
        return false;
    doc->FireEvent(dlgOnLoad);
    return true;
}

void CDialogRunSite::FirePendingFnKey(CDialogDoc* doc, DWORD& pending)
{
    const DWORD key = pending;
    if (!key)
        return;
    pending = 0;
    VARIANT code, shift;
    code.vt = shift.vt = VT_I2;
    code.iVal = SHORT(key & 0xFFFF);
    shift.iVal = SHORT(key >> 16);
    doc->FireEvent(dlgOnFnKey, {code, shift});
}

void CDialogRunSite::FirePopupCommand(CDialogDoc* doc, UINT id)
{
    doc->FireEvent(dlgOnPopup, {COleVariant(LONG(id - ID_DLG_POPUP_FIRST))});
}

void CDialogRunSite::CommitItem(CDialogDoc* doc, LPARAM lParam)
{
    auto* item = reinterpret_cast<CDialogItem*>(lParam);
    if (item && std::find(doc->m_items.begin(), doc->m_items.end(), item) != doc->m_items.end())
        item->OnCommit();
}

DialogTemplate CDialogRunSite::DocumentTemplate(const CDialogDoc& doc)
{
    DialogTemplate t;
    t.cx = doc.m_size.width();
    t.cy = doc.m_size.height();
    t.fontFace = doc.m_strFontName.left(31);
    t.pointSize = doc.m_nFontSize;
    return t;
}

DWORD CDialogRunSite::FnKeyOf(const QKeyEvent* e)
{
    const int key = e->key();
    if (key < Qt::Key_F1 || key > Qt::Key_F12)
        return 0;
    return (DWORD(DialogKeyModifiers(e->modifiers())) << 16) | DWORD(112 + (key - Qt::Key_F1));
}

void CDialogRunSite::PostFnKey(DWORD key)
{
    m_dwPendingFnKey = key;
    RunWindow()->PostMessage(WM_COMMAND, ID_DLG_FIRE_FNKEY, 0);
}

void CDialogRunSite::OnFireFnKey()
{
    FirePendingFnKey(m_pDoc, m_dwPendingFnKey);
}

void CDialogRunSite::OnPopupCommand(UINT id)
{
    FirePopupCommand(m_pDoc, id);
}

LRESULT CDialogRunSite::OnCommitItem(WPARAM, LPARAM lParam)
{
    CommitItem(m_pDoc, lParam);
    return 0;
}

CDialogItem* CDialogRunSite::FirstGrid() const
{
    if (!m_pDoc || m_pDoc->m_items.empty() || m_pDoc->m_items.front()->m_nKind != kindGrid)
        return nullptr;
    return m_pDoc->m_items.front();
}

void CDialogRunSite::OnFocusFirstGrid()
{
    // The dialog may have closed while the command waited.
    if (CDialogItem* grid = FirstGrid(); grid && grid->m_hWnd)
        grid->OnCommit();
}

void CDialogRunSite::PostFocusFirstGrid()
{
    CWnd* run = RunWindow();
    if (FirstGrid() && run && run->m_hWnd)
        run->PostMessage(WM_COMMAND, ID_DLG_COMMIT_ITEM, 0);
}

LRESULT CDialogRunSite::OnHelpInfo(WPARAM, LPARAM lParam)
{
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (!info || !m_pDoc)
        return TRUE;
    if (info->iContextType == HELPINFO_MENUITEM) {
        m_pDoc->FireEvent(dlgOnHelp, {COleVariant(SHORT(3)), COleVariant(LONG(info->iCtrlId - int(ID_DLG_POPUP_FIRST))),
                                      COleVariant(QString())});
        return TRUE;
    }
    CWnd* run = RunWindow();
    QWidget* window = run && info->iCtrlId ? run->GetDlgItemWidget(info->iCtrlId) : nullptr;
    if (!window && info->hItemHandle && IsWindow(info->hItemHandle))
        window = info->hItemHandle->parentWidget();
    QString control;
    if (window) {
        // A window that is no item (a part of one, the dialog itself) asks for nothing.
        CDialogItem* item = CDialogItem::FromWidget(window);
        if (!item)
            return TRUE;
        control = item->m_strName;
    }
    m_pDoc->FireEvent(dlgOnHelp, {COleVariant(SHORT(1)), COleVariant(LONG(0)), COleVariant(control)});
    return TRUE;
}

LRESULT CDialogRunSite::OnMenuTracking(WPARAM wParam, LPARAM lParam)
{
    m_pMenuState = wParam == 12 ? reinterpret_cast<const void*>(lParam) : nullptr;
    return 0;
}

bool CDialogRunSite::HelpKeyInPopup(QWidget* target, QKeyEvent* e)
{
    auto* menu = qobject_cast<QMenu*>(target);
    CWnd* run = RunWindow();
    if (!menu || e->key() != Qt::Key_F1 || !run || !run->m_hWnd)
        return false;
    HELPINFO info;
    // The item whose own menu this is (a text box's editing menu): the dialog's child that holds
    // the menu's owner.
    QWidget* control = menu->parentWidget();
    while (control && control->parentWidget() != run->m_hWnd)
        control = control->parentWidget();
    if (control) {
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = control->property("zemCtrlId").toInt();
        info.hItemHandle = control;
    } else if (m_pMenuState) {
        QAction* entry = menu->activeAction();
        if (!entry || !entry->data().isValid())
            return true;
        info.iContextType = HELPINFO_MENUITEM;
        info.iCtrlId = int(entry->data().toUInt());
    } else {
        return false;
    }
    // The menus close first, so that what the script shows is not hidden behind them.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    run->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return true;
}

void CDialogRunSite::ReleaseDocument()
{
    if (!m_pDoc)
        return;
    m_pDoc->ReleaseEngine();
    m_pDoc->ReleaseTypeInfo();
    m_pDoc->OnDetachWindows();
}

CDialogItem* CDialogRunSite::FindFlaggedItem(CDialogDoc* doc, DWORD flag)
{
    for (CDialogItem* item : doc->m_items)
        if (item->m_hWnd && (item->GetDesignFlags() & flag))
            return item;
    return nullptr;
}
