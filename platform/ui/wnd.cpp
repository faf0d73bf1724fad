/*
 * Gives Qt widgets the window objects and messages of the platform's class library. A process-wide
 * registry maps a widget to its CWnd: a permanent object joined by Attach, or a temporary wrapper
 * that FromHandle makes on demand. Qt events reach an attached object through CWndHook, sent
 * messages call WindowProc directly, and posted ones wait in Qt's queue for the dispatcher.
 * WindowProc tries the message map, then the virtual handlers, then DefWindowProc. The widget's
 * destroyed signal clears the registry and the object's handle, so methods that touch the widget
 * check m_hWnd first.
 */
#include "platform/ui/wnd.h"

#include "platform/core/context.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWindow>

#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Both values are kept as dynamic properties of the widget, so they outlive a temporary wrapper
// and are found by whichever object wraps the widget next.
constexpr const char* kCtrlIdProperty = "zemCtrlId";
constexpr const char* kClassProperty = "zemClass";

// A message posted through the Qt event queue. It names its window by a guarded pointer and
// is resolved to the window's object only when it is delivered: the object may have changed
// (a temporary wrapper gives way to a permanent one) or the window may be gone meanwhile.
class PostedMessageEvent : public QEvent {
public:
    static QEvent::Type eventType()
    {
        // Registered once for the process: registerEventType hands out a new number at each call,
        // and the dispatcher recognises its events by this one.
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    PostedMessageEvent(QWidget* w, UINT m, WPARAM wp, LPARAM lp)
        : QEvent(eventType()), target(w), message(m), wParam(wp), lParam(lp)
    {}
    QPointer<QWidget> target;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Receives every posted message, in posting order, and hands it to the window's object of the
// moment. Nothing is hooked into the target for the purpose.
class PostedMessageDispatcher : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent* e) override
    {
        if (e->type() != PostedMessageEvent::eventType())
            return QObject::event(e);
        auto* pm = static_cast<PostedMessageEvent*>(e);
        // The target is null if the widget has died since the posting, and the message is then
        // dropped. The result of WindowProc is dropped too, as the poster has already returned.
        if (QWidget* w = pm->target.data())
            if (CWnd* wnd = CWnd::FromHandle(w))
                wnd->WindowProc(pm->message, pm->wParam, pm->lParam);
        return true;
    }
};

// One per application object: it goes with the application, and a later application gets its own.
PostedMessageDispatcher* dispatcher()
{
    static QPointer<PostedMessageDispatcher> d;
    if (!d)
        d = new PostedMessageDispatcher(QCoreApplication::instance());
    return d.data();
}

// live holds the known widgets, permanent the objects the registry does not own, temporary the
// wrappers it does own. A widget has an entry in at most one of the two maps: FromHandle looks for
// a permanent object before it makes a wrapper, and Attach drops the wrapper before it adds
// itself. After Detach a widget is in neither map but still in live.
struct WindowRegistry {
    std::unordered_set<QWidget*> live;
    std::unordered_map<QWidget*, CWnd*> permanent;
    std::unordered_map<QWidget*, std::unique_ptr<CWnd>> temporary;
};

WindowRegistry& registry()
{
    static WindowRegistry r;
    return r;
}

// The context's count of live window objects. Each object keeps the count it joined, so that it
// leaves the same one whatever context is current when it goes.
struct WindowObjectTally {
    std::shared_ptr<std::atomic<long>> live = std::make_shared<std::atomic<long>>(0);
};

// The event filters installed in the context and still in place, as (watched, filter).
struct EventFilterTally {
    // Declared before receiver and so destroyed after it: the destroyed handlers refer to this
    // set, and their connections must be gone first.
    std::set<std::pair<QObject*, QObject*>> installed;
    // The receiver of the objects' destroyed signals: the connections go with the tally.
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
};

void forgetWidget(QWidget* w)
{
    auto& r = registry();
    r.live.erase(w);
    r.permanent.erase(w);
    auto it = r.temporary.find(w);
    if (it != r.temporary.end()) {
        std::unique_ptr<CWnd> wrapper = std::move(it->second);
        r.temporary.erase(it);
        wrapper->m_hWnd = nullptr;
    }
}

} // namespace

void AfxRegisterWindow(QWidget* w)
{
    if (!w || registry().live.count(w))
        return;
    registry().live.insert(w);
    // The handler uses the pointer as a key and does not call through it: destroyed comes from the
    // QObject destructor, when the widget part is already gone.
    QObject::connect(w, &QObject::destroyed, [w] { forgetWidget(w); });
}

CWndTally::CWndTally() : m_live(zemState<WindowObjectTally>().live)
{
    ++*m_live;
}

// A copy is one more object, so it joins the current context's count by itself: an object and its
// copy add 2, and both are taken off again as they go.
CWndTally::CWndTally(const CWndTally&) : CWndTally() {}

CWndTally::~CWndTally()
{
    --*m_live;
}

long AfxLiveWindowObjects()
{
    return zemState<WindowObjectTally>().live->load();
}

void AfxInstallEventFilter(QObject* watched, QObject* filter)
{
    if (!watched || !filter)
        return;
    watched->installEventFilter(filter);
    EventFilterTally& tally = zemState<EventFilterTally>();
    // Qt has been told already, even for a known pair, which moves the filter to the front of the
    // object's filters. Returning here keeps the destroyed handlers from being connected twice.
    if (!tally.installed.insert({watched, filter}).second)
        return; // Qt keeps one entry for a filter installed twice
    auto& installed = tally.installed;
    // Either object may die first, so both signals clear the pairs. A pair left behind would keep
    // the count too high, and a new object at the same address would look already installed.
    QObject::connect(watched, &QObject::destroyed, tally.receiver.get(), [&installed, watched] {
        std::erase_if(installed, [watched](const auto& entry) { return entry.first == watched; });
    });
    QObject::connect(filter, &QObject::destroyed, tally.receiver.get(), [&installed, filter] {
        std::erase_if(installed, [filter](const auto& entry) { return entry.second == filter; });
    });
}

void AfxRemoveEventFilter(QObject* watched, QObject* filter)
{
    if (!watched || !filter)
        return;
    watched->removeEventFilter(filter);
    // The pair is looked up in the current context, so a filter must be removed in the context
    // that installed it for that count to fall.
    zemState<EventFilterTally>().installed.erase({watched, filter});
}

size_t AfxInstalledEventFilters()
{
    return zemState<EventFilterTally>().installed.size();
}

// Turns Qt events of the attached widget into window messages.
class CWndHook : public QObject {
public:
    // The hook is a child of the widget, so a widget that dies first takes it along; otherwise
    // Detach deletes it.
    CWndHook(CWnd* wnd, QWidget* w) : QObject(w), m_wnd(wnd) { AfxInstallEventFilter(w, this); }
    CWnd* m_wnd;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_wnd->m_hWnd)
            return false;
        // PreQtEvent sees the event before it becomes a message. If it answers true the event ends
        // here: no message is sent and the widget does not handle it either.
        if (m_wnd->PreQtEvent(event))
            return true;
        switch (event->type()) {
        case QEvent::Resize: {
            QSize s = static_cast<QResizeEvent*>(event)->size();
            WPARAM type = m_wnd->m_hWnd->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
            // The width goes into the low word and the height into the high one: 800 by 600
            // becomes 0x02580320, which WindowProc splits again for OnSize.
            m_wnd->WindowProc(WM_SIZE, type, LPARAM((s.width() & 0xFFFF) | ((s.height() & 0xFFFF) << 16)));
            break;
        }
        case QEvent::WindowStateChange:
            // Only minimizing is reported here, with a size of 0; the maximized and restored
            // states travel with the Resize event above.
            if (m_wnd->m_hWnd->isMinimized())
                m_wnd->WindowProc(WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case QEvent::WindowActivate: m_wnd->WindowProc(WM_ACTIVATE, WA_ACTIVE, 0); break;
        case QEvent::WindowDeactivate: m_wnd->WindowProc(WM_ACTIVATE, WA_INACTIVE, 0); break;
        case QEvent::FocusIn: m_wnd->WindowProc(WM_SETFOCUS, 0, 0); break;
        default: break;
        }
        // The widget handles the event itself after this, so a message handler runs before the
        // widget's own resizeEvent or focusInEvent.
        return false;
    }
};

CWnd::~CWnd()
{
    // A temporary wrapper is skipped because it has no hook, connection or permanent entry to
    // undo.
    if (m_hWnd && !m_temporary) {
        // The object goes first: the widget stays (it may belong to a parent), unhooked.
        Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    auto& r = registry();
    auto it = r.permanent.find(hWnd);
    return it == r.permanent.end() ? nullptr : it->second;
}

// Gives the permanent object if there is one, otherwise a wrapper kept in the registry, so
// repeated calls return the same pointer. The wrapper ends when the widget is destroyed or a
// permanent object attaches to it: use the pointer on the spot and do not store it.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd))
        return p;
    auto& r = registry();
    auto it = r.temporary.find(hWnd);
    if (it != r.temporary.end())
        return it->second.get();
    AfxRegisterWindow(hWnd);
    auto wrapper = std::make_unique<CWnd>();
    wrapper->m_hWnd = hWnd;
    wrapper->m_temporary = true;
    CWnd* raw = wrapper.get();
    r.temporary.emplace(hWnd, std::move(wrapper));
    return raw;
}

BOOL CWnd::Attach(HWND hWnd)
{
    // An object holds one widget at a time: a second Attach fails until Detach or the widget's end
    // has cleared the handle.
    if (m_hWnd || !hWnd)
        return FALSE;
    auto& r = registry();
    // A temporary wrapper gives way to the permanent object.
    auto it = r.temporary.find(hWnd);
    if (it != r.temporary.end()) {
        it->second->m_hWnd = nullptr;
        r.temporary.erase(it);
    }
    AfxRegisterWindow(hWnd);
    m_hWnd = hWnd;
    r.permanent[hWnd] = this;
    m_hook = new CWndHook(this, hWnd);
    // AfxRegisterWindow connected its handler earlier and Qt calls handlers in connection order,
    // so the registry has forgotten the widget before this one runs. The hook is not deleted here,
    // since it goes as the widget's child. Deleting the object comes last because no member may be
    // used after it.
    m_destroyConnection = QObject::connect(hWnd, &QObject::destroyed, [this, hWnd] {
        if (m_hWnd == hWnd) {
            m_hWnd = nullptr;
            m_hook = nullptr;
        }
        if (m_deleteWithWidget)
            delete this;
    });
    return TRUE;
}

void CWnd::DeleteWithWidget()
{
    // The object must have been made with new, since the destroyed handler deletes it. Without a
    // widget the flag stays false: no signal would come to free the object.
    m_deleteWithWidget = m_hWnd != nullptr;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (!h)
        return nullptr;
    // Undoes Attach while the widget is still alive. The connection has to be cut, or the widget's
    // later end would call into an object that may be gone. The widget stays in live, so
    // FromHandle can wrap it again.
    registry().permanent.erase(h);
    if (m_hook) {
        AfxRemoveEventFilter(h, m_hook);
        delete m_hook;
        m_hook = nullptr;
    }
    QObject::disconnect(m_destroyConnection);
    m_hWnd = nullptr;
    m_deleteWithWidget = false; // a detached object is its maker's again
    return h;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd ? WindowProc(message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return;
    const auto children = m_hWnd->findChildren<QWidget*>(Qt::FindChildrenRecursively);
    // Reaches widgets at any depth, including those without an object of their own, for which the
    // free SendMessage obtains a temporary wrapper.
    for (QWidget* child : children)
        ::SendMessage(child, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // An entry in the message map wins and its result is final; the virtual handlers below get the
    // messages the map lacks.
    if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message))
        return e->pfn(this, wParam, lParam, nullptr);
    switch (message) {
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_SIZE: OnSize(UINT(wParam), LOWORD(WPARAM(lParam)), HIWORD(WPARAM(lParam))); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    // The hook sends lParam 0, so OnActivate then gets a null other window. The low word of wParam
    // is the activation state.
    case WM_ACTIVATE: OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam)); return 0;
    case WM_SETFOCUS: OnSetFocus(nullptr); return 0;
    case WM_CLOSE: OnClose(); return 0;
    default: return DefWindowProc(message, wParam, lParam);
    }
}

void CWnd::OnClose()
{
    if (m_hWnd)
        m_hWnd->close();
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return 0;
    switch (message) {
    // lParam is the address of a QString, not of a character buffer, and null means an empty text.
    // It is read during the call, as is the QFont of WM_SETFONT, so the object must live until the
    // message is handled.
    case WM_SETTEXT: SetWindowText(lParam ? *reinterpret_cast<const QString*>(lParam) : QString()); return TRUE;
    case WM_GETTEXTLENGTH: return GetWindowText().size();
    case WM_SETFONT:
        if (wParam)
            m_hWnd->setFont(*reinterpret_cast<const QFont*>(wParam));
        return 0;
    case WM_ENABLE: m_hWnd->setEnabled(wParam != 0); return 0;
    case EM_SETREADONLY:
        if (auto* e = qobject_cast<QLineEdit*>(m_hWnd))
            e->setReadOnly(wParam != 0);
        else if (auto* t = qobject_cast<QTextEdit*>(m_hWnd))
            t->setReadOnly(wParam != 0);
        else if (auto* p = qobject_cast<QPlainTextEdit*>(m_hWnd))
            p->setReadOnly(wParam != 0);
        return TRUE;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command: 0xF062 & 0xFFF0 gives 0xF060, which is
        // SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            m_hWnd->close();
        else if ((wParam & 0xFFF0) == SC_RESTORE)
            m_hWnd->showNormal();
        else if ((wParam & 0xFFF0) == SC_MINIMIZE)
            m_hWnd->showMinimized();
        return 0;
    case DM_SETDEFID: {
        const auto buttons = m_hWnd->findChildren<QPushButton*>();
        // The other push buttons lose both flags, because an auto-default button takes over the
        // Enter key when it gets the focus.
        for (QPushButton* b : buttons) {
            bool isDefault = b->property(kCtrlIdProperty).toInt() == int(wParam);
            b->setDefault(isDefault);
            b->setAutoDefault(isDefault);
        }
        return TRUE;
    }
    default: return 0;
    }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Menus (code 0) and accelerators (code 1) send plain commands; controls send their
    // notification codes with their handle.
    int code = short(HIWORD(wParam));
    // An accelerator's high word of 1 thus becomes CN_COMMAND, while EN_CHANGE (0x0300) sent with
    // a handle stays 768.
    if (lParam == 0)
        code = CN_COMMAND;
    return OnCmdMsg(LOWORD(wParam), code, nullptr);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    QWidget* w = m_hWnd;
    WindowProc(WM_DESTROY, 0, 0);
    // Every child window hears of its end too, after its parent and while it is still whole, as
    // on the platform: a grid writes its layout back, a page lets go of what it holds. A child
    // that an earlier handler has destroyed is passed over.
    if (m_hWnd == w) {
        // The list is complete before the first handler runs, as handlers may change the widget
        // tree. The second lookup below also skips a child whose object has detached meanwhile.
        std::vector<QPointer<QWidget>> children;
        for (QWidget* c : w->findChildren<QWidget*>())
            if (FromHandlePermanent(c))
                children.emplace_back(c);
        for (const QPointer<QWidget>& c : children)
            if (CWnd* child = c ? FromHandlePermanent(c) : nullptr)
                child->WindowProc(WM_DESTROY, 0, 0);
    }
    // An object its widget owns goes with the widget; any other stays with its owner, detached.
    if (m_hWnd == w && !m_deleteWithWidget)
        Detach();
    // For an object marked by DeleteWithWidget this deletes the object too, through the destroyed
    // handler, so no member may be used after it.
    delete w;
    return TRUE;
}

int CWnd::GetDlgCtrlID() const
{
    if (!m_hWnd)
        return 0;
    QVariant v = m_hWnd->property(kCtrlIdProperty);
    // 0 stands for a widget without an id as well as for no window.
    return v.isValid() ? v.toInt() : 0;
}

void CWnd::SetDlgCtrlID(int id)
{
    if (m_hWnd)
        m_hWnd->setProperty(kCtrlIdProperty, id);
}

QWidget* CWnd::GetDlgItemWidget(int nID) const
{
    if (!m_hWnd)
        return nullptr;
    const auto children = m_hWnd->findChildren<QWidget*>(Qt::FindChildrenRecursively);
    // A control counts if its parent is this window or has no id of its own. One inside a plain
    // container is found, while one directly inside a numbered control is passed over as that
    // control's own part. The first match is returned, so ids should be unique within a window.
    for (QWidget* c : children) {
        QVariant v = c->property(kCtrlIdProperty);
        if (v.isValid() && v.toInt() == nID && c->parentWidget()
            && (c->parentWidget() == m_hWnd || !c->parentWidget()->property(kCtrlIdProperty).isValid()))
            return c;
    }
    return nullptr;
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(GetDlgItemWidget(nID));
}

CWnd* CWnd::GetParent() const
{
    return m_hWnd ? FromHandle(m_hWnd->parentWidget()) : nullptr;
}

QString CWnd::GetClassName() const
{
    if (!m_hWnd)
        return {};
    // A name stored on the widget wins over its Qt type. Without one a QPushButton gives BUTTON,
    // and a plain QWidget falls through to its Qt class name, QWidget.
    QVariant v = m_hWnd->property(kClassProperty);
    if (v.isValid())
        return v.toString();
    if (qobject_cast<QLineEdit*>(m_hWnd) || qobject_cast<QTextEdit*>(m_hWnd) || qobject_cast<QPlainTextEdit*>(m_hWnd))
        return QStringLiteral("EDIT");
    if (qobject_cast<QAbstractButton*>(m_hWnd) || qobject_cast<QGroupBox*>(m_hWnd))
        return QStringLiteral("BUTTON");
    if (qobject_cast<QComboBox*>(m_hWnd))
        return QStringLiteral("COMBOBOX");
    if (qobject_cast<QListWidget*>(m_hWnd))
        return QStringLiteral("LISTBOX");
    if (qobject_cast<QTreeWidget*>(m_hWnd))
        return QStringLiteral("SysTreeView32");
    if (qobject_cast<QTabWidget*>(m_hWnd))
        return QStringLiteral("SysTabControl32");
    if (qobject_cast<QDialog*>(m_hWnd))
        return QStringLiteral("#32770");
    if (qobject_cast<QLabel*>(m_hWnd))
        return QStringLiteral("STATIC");
    return QString::fromLatin1(m_hWnd->metaObject()->className());
}

// The text goes where the widget type shows it. A combo box that is not editable falls through to
// the window title, so GetWindowText still reads its current item.
void CWnd::SetWindowText(const QString& text)
{
    if (!m_hWnd)
        return;
    if (auto* b = qobject_cast<QAbstractButton*>(m_hWnd))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(m_hWnd))
        g->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(m_hWnd))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(m_hWnd))
        e->setText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(m_hWnd))
        t->setPlainText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(m_hWnd))
        p->setPlainText(text);
    else if (auto* c = qobject_cast<QComboBox*>(m_hWnd); c && c->isEditable())
        c->setEditText(text);
    else
        m_hWnd->setWindowTitle(text);
}

QString CWnd::GetWindowText() const
{
    if (!m_hWnd)
        return {};
    if (auto* b = qobject_cast<QAbstractButton*>(m_hWnd))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(m_hWnd))
        return g->title();
    if (auto* l = qobject_cast<QLabel*>(m_hWnd))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(m_hWnd))
        return e->text();
    if (auto* t = qobject_cast<QTextEdit*>(m_hWnd))
        return t->toPlainText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(m_hWnd))
        return p->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(m_hWnd))
        return c->currentText();
    return m_hWnd->windowTitle();
}

void CWnd::SetDlgItemText(int nID, const QString& text)
{
    if (CWnd* w = GetDlgItem(nID))
        w->SetWindowText(text);
}

QString CWnd::GetDlgItemText(int nID) const
{
    CWnd* w = GetDlgItem(nID);
    return w ? w->GetWindowText() : QString();
}

void CWnd::SetFont(const QFont& font, BOOL bRedraw)
{
    // Sent as a message so that a WM_SETFONT handler can see it. The address of font is enough
    // because the message is handled before this call returns.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(&font), bRedraw);
}

QFont CWnd::GetFont() const
{
    return m_hWnd ? m_hWnd->font() : QFont();
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (!m_hWnd)
        return FALSE;
    // The result tells whether the window was disabled before, the opposite sense of the argument:
    // disabling an enabled control returns FALSE.
    BOOL wasDisabled = !m_hWnd->isEnabled();
    m_hWnd->setEnabled(bEnable);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return m_hWnd && m_hWnd->isEnabled();
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_hWnd)
        return FALSE;
    BOOL wasVisible = m_hWnd->isVisible();
    // A non-zero command just shows the widget, whichever it is; 0 hides it. The result is the
    // earlier visibility, not success.
    m_hWnd->setVisible(nCmdShow != 0);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return m_hWnd && m_hWnd->isVisible();
}

BOOL CWnd::IsIconic() const
{
    return m_hWnd && m_hWnd->isMinimized();
}

void CWnd::SetFocus()
{
    if (m_hWnd)
        m_hWnd->setFocus(Qt::OtherFocusReason);
}

void CWnd::BringWindowToTop()
{
    if (m_hWnd) {
        m_hWnd->raise();
        m_hWnd->activateWindow();
    }
}

void CWnd::Invalidate(BOOL)
{
    if (m_hWnd)
        m_hWnd->update();
}

void CWnd::GetWindowRect(QRect& rect) const
{
    if (!m_hWnd) {
        rect = QRect();
        return;
    }
    if (m_hWnd->isWindow()) {
        // Asking for the id makes Qt create the native window, which the frame's size depends on.
        m_hWnd->winId();
        rect = m_hWnd->frameGeometry();
        return;
    }
    rect = QRect(m_hWnd->mapToGlobal(QPoint(0, 0)), m_hWnd->size());
}

void CWnd::GetClientRect(QRect& rect) const
{
    rect = m_hWnd ? m_hWnd->rect() : QRect();
}

void CWnd::ScreenToClient(QRect& rect) const
{
    // With the client corner at (100, 50) on the screen, a rectangle at (120, 80) moves to (20,
    // 30); its size stays.
    if (m_hWnd)
        rect.translate(-m_hWnd->mapToGlobal(QPoint(0, 0)));
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    if (!m_hWnd)
        return;
    if (m_hWnd->isWindow()) {
        // The platform's rectangle includes the frame; Qt sizes the client area. The native
        // window is made first so that the frame's size is known.
        m_hWnd->winId();
        QRect frame = m_hWnd->frameGeometry();
        QRect client = m_hWnd->geometry();
        // With a frame of 816 by 639 around a client area of 800 by 600 the extras are 16 and 39,
        // so a request for 500 by 400 resizes the client area to 484 by 361. A request smaller
        // than the frame stops at 0.
        int extraW = frame.width() - client.width();
        int extraH = frame.height() - client.height();
        m_hWnd->move(x, y);
        m_hWnd->resize(std::max(0, nWidth - extraW), std::max(0, nHeight - extraH));
    } else {
        m_hWnd->setGeometry(x, y, nWidth, nHeight);
    }
    if (bRepaint)
        m_hWnd->update();
}

void CWnd::MoveWindow(const QRect& rect, BOOL bRepaint)
{
    MoveWindow(rect.x(), rect.y(), rect.width(), rect.height(), bRepaint);
}

// --- free functions -------------------------------------------------------------------------

BOOL IsWindow(HWND hWnd)
{
    // Knows the widgets that went through AfxRegisterWindow, which Attach and FromHandle call. The
    // pointer is looked up and not followed, so a destroyed widget's handle may be asked about.
    return hWnd && registry().live.count(hWnd) != 0;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hWnd) && !CWnd::FromHandlePermanent(hWnd)) {
        if (!hWnd)
            return 0;
    }
    CWnd* w = CWnd::FromHandle(hWnd);
    return w ? w->WindowProc(message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Posting needs a registered widget, whereas SendMessage registers one through FromHandle.
    if (!hWnd || !IsWindow(hWnd))
        return FALSE;
    PostedMessageDispatcher* d = dispatcher();
    if (!d)
        return FALSE;
    QCoreApplication::postEvent(d, new PostedMessageEvent(hWnd, message, wParam, lParam));
    return TRUE;
}

void AfxPumpPostedMessages()
{
    // Delivers the waiting window messages alone: paint events, timers and other objects' events
    // stay in the queue.
    if (PostedMessageDispatcher* d = dispatcher())
        QCoreApplication::sendPostedEvents(d, PostedMessageEvent::eventType());
}
