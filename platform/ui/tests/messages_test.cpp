// The message protocol and command routing.
#include "platform/core/context.h"
#include "platform/ui/docview.h"
#include "platform/ui/wnd.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class BaseWnd : public CWnd {
public:
    int baseCalls = 0;
    LRESULT OnAsk(WPARAM, LPARAM) { return 0x4BA; }
    LRESULT OnBaseOnly(WPARAM w, LPARAM l)
    {
        ++baseCalls;
        return LRESULT(w) + l;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
ON_MESSAGE(0x4BA, OnAsk)
ON_MESSAGE(WM_USER + 7, OnBaseOnly)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
public:
    std::vector<UINT> posted;
    int sized = 0;
    LRESULT OnAskDerived(WPARAM, LPARAM) { return 2; }
    LRESULT OnPosted(WPARAM w, LPARAM)
    {
        posted.push_back(UINT(w));
        return 0;
    }
    void OnSize(UINT, int cx, int) override { sized = cx; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
ON_MESSAGE(0x4BA, OnAskDerived)
ON_MESSAGE(WM_APP + 1, OnPosted)
END_MESSAGE_MAP()

} // namespace

TEST(MessageProtocol, TablesWalkFromDerivedToBaseAndPostedMessagesWaitForTheQueue)
{
    QWidget w;
    DerivedWnd d;
    ASSERT_TRUE(d.Attach(&w));
    EXPECT_EQ(d.SendMessage(0x4BA), 2); // the derived entry wins
    EXPECT_EQ(::SendMessage(&w, WM_USER + 7, 40, 2), 42); // the base entry is still found
    EXPECT_EQ(d.baseCalls, 1);
    EXPECT_EQ(d.SendMessage(WM_USER + 99), 0); // no handler: default answer

    EXPECT_TRUE(d.PostMessage(WM_APP + 1, 1));
    EXPECT_TRUE(::PostMessage(&w, WM_APP + 1, 2));
    EXPECT_TRUE(d.posted.empty()); // nothing runs before the queue
    AfxPumpPostedMessages();
    EXPECT_EQ(d.posted, (std::vector<UINT>{1, 2})); // in posting order

    w.show();
    w.resize(321, 100);
    QApplication::processEvents();
    EXPECT_EQ(d.sized, 321); // Qt's resize arrives as WM_SIZE
    d.Detach();
}

TEST(MessageProtocol, APostedMessageReachesTheObjectTheWindowHasWhenItIsDelivered)
{
    // Posted while the control has no object of its own, delivered after one is attached: the
    // temporary object of the post is gone by then, and nothing may still refer to it.
    QWidget w;
    EXPECT_TRUE(CWnd::FromHandle(&w)->PostMessage(WM_APP + 1, 7));
    DerivedWnd d;
    ASSERT_TRUE(d.Attach(&w));
    AfxPumpPostedMessages();
    EXPECT_EQ(d.posted, (std::vector<UINT>{7}));
    w.show();
    w.resize(222, 50);
    QApplication::processEvents();
    EXPECT_EQ(d.sized, 222);

    // A window that goes before its message is delivered gets nothing.
    auto* gone = new QWidget;
    DerivedWnd other;
    ASSERT_TRUE(other.Attach(gone));
    EXPECT_TRUE(other.PostMessage(WM_APP + 1, 8));
    delete gone;
    AfxPumpPostedMessages();
    EXPECT_TRUE(other.posted.empty());

    // Nor does a control without an object of its own: its temporary object went with it, and
    // the delivery must not reach for it (the sanitized run catches a use after free here).
    auto* control = new QWidget;
    EXPECT_TRUE(CWnd::FromHandle(control)->PostMessage(WM_APP + 1, 9));
    delete control;
    AfxPumpPostedMessages();
    d.Detach();
}

// An object handed to its widget goes with it, whether the widget is deleted or the object's
// window destroyed; a detached object is its maker's again.
TEST(MessageProtocol, AnObjectHandedToItsWidgetGoesWithIt)
{
    struct Owned : CWnd {
        int* destroyedMessages;
        bool* gone;
        void OnDestroy() override { ++*destroyedMessages; }
        ~Owned() override { *gone = true; }
    };
    enum class End { DeleteWidget, DestroyWindow, DetachThenDelete };
    for (End end : {End::DeleteWidget, End::DestroyWindow, End::DetachThenDelete}) {
        SCOPED_TRACE(int(end));
        int destroyedMessages = 0;
        bool gone = false;
        auto* w = new QWidget;
        auto* o = new Owned;
        o->destroyedMessages = &destroyedMessages;
        o->gone = &gone;
        ASSERT_TRUE(o->Attach(w));
        o->DeleteWithWidget();
        if (end == End::DestroyWindow) {
            EXPECT_TRUE(o->DestroyWindow());
            EXPECT_EQ(destroyedMessages, 1); // while the object is whole
        } else if (end == End::DetachThenDelete) {
            o->Detach();
            delete w;
            EXPECT_FALSE(gone);
            delete o;
        } else {
            delete w;
        }
        EXPECT_TRUE(gone);
    }
}

TEST(MessageProtocol, HandlesOfDestroyedWindowsAreNoLongerWindows)
{
    auto* w = new QWidget;
    CWnd* temp = CWnd::FromHandle(w);
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(CWnd::FromHandle(w), temp); // one temporary object per widget
    delete w;
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(::PostMessage(w, WM_APP, 0, 0));
    EXPECT_FALSE(IsWindow(nullptr));
}

// What a test of leaks counts: the window objects alive, with a widget or without one, and the
// event filters in place, each in the context it was made in.
TEST(MessageProtocol, WindowObjectsAndEventFiltersAreCountedWhileTheyLast)
{
    const ScopedContext context;
    EXPECT_EQ(AfxLiveWindowObjects(), 0);
    EXPECT_EQ(AfxInstalledEventFilters(), 0u);
    {
        CWnd bare; // never given a widget
        EXPECT_EQ(AfxLiveWindowObjects(), 1);
        auto* w = new QWidget;
        CWnd::FromHandle(w); // a temporary object
        EXPECT_EQ(AfxLiveWindowObjects(), 2);
        ASSERT_TRUE(bare.Attach(w)); // the temporary one gives way; the hook filters the widget
        EXPECT_EQ(AfxLiveWindowObjects(), 1);
        EXPECT_EQ(AfxInstalledEventFilters(), 1u);
        {
            const ScopedContext other; // counts of its own
            EXPECT_EQ(AfxLiveWindowObjects(), 0);
            EXPECT_EQ(AfxInstalledEventFilters(), 0u);
        }
        bare.Detach();
        EXPECT_EQ(AfxInstalledEventFilters(), 0u);

        auto* filter = new QObject;
        AfxInstallEventFilter(qApp, filter);
        AfxInstallEventFilter(qApp, filter); // Qt keeps it once
        AfxInstallEventFilter(w, filter);
        EXPECT_EQ(AfxInstalledEventFilters(), 2u);
        AfxRemoveEventFilter(qApp, filter);
        EXPECT_EQ(AfxInstalledEventFilters(), 1u);
        delete w; // its filters go with it
        EXPECT_EQ(AfxInstalledEventFilters(), 0u);
        AfxInstallEventFilter(qApp, filter);
        EXPECT_EQ(AfxInstalledEventFilters(), 1u);
        delete filter; // so does a filter destroyed in place
        EXPECT_EQ(AfxInstalledEventFilters(), 0u);
    }
    EXPECT_EQ(AfxLiveWindowObjects(), 0);
}

// --- command routing ------------------------------------------------------------------------

namespace {

std::vector<std::string> g_trace;

class TestApp : public CWinApp {
public:
    int idlePasses = 0;
    void OnAppCmd() { g_trace.push_back("app"); }
    BOOL OnIdle(long lCount) override
    {
        ++idlePasses;
        return CWinApp::OnIdle(lCount);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(104, OnAppCmd)
END_MESSAGE_MAP()

class TestDoc : public CDocument {
public:
    bool checked = true;
    bool enabled = true;
    void OnDocCmd() { g_trace.push_back("doc"); }
    void OnUpdateDocCmd(CCmdUI* ui)
    {
        ui->Enable(enabled);
        ui->SetCheck(checked);
        ui->SetText(QStringLiteral("Renamed"));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestDoc, CDocument)
ON_COMMAND(101, OnDocCmd)
ON_COMMAND(102, OnDocCmd)
ON_UPDATE_COMMAND_UI(102, OnUpdateDocCmd)
END_MESSAGE_MAP()

class TestView : public CView {
public:
    void OnViewCmd() { g_trace.push_back("view"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestView, CView)
ON_COMMAND(101, OnViewCmd)
END_MESSAGE_MAP()

class TestFrame : public CFrameWnd {
public:
    void OnFrameCmd(UINT id) { g_trace.push_back("frame" + std::to_string(id)); }
    void UseKeys(std::vector<ACCEL> keys)
    {
        m_accelTable = std::move(keys);
        m_hasAccelTable = true;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
ON_COMMAND_RANGE(101, 103, OnFrameCmd)
END_MESSAGE_MAP()

} // namespace

TEST(CommandRouting, ViewThenDocumentThenFrameThenApplication)
{
    TestApp app;
    CDocTemplate tmpl(
        0, [] { return new TestDoc; }, [] { return new TestFrame; }, [] { return new TestView; });
    CDocument* doc = tmpl.OpenDocumentFile(QString(), FALSE);
    ASSERT_NE(doc, nullptr);
    CFrameWnd* frame = doc->GetFirstView()->GetParentFrame();
    g_trace.clear();
    for (UINT id : {101u, 102u, 103u, 104u, 105u})
        frame->SendMessage(WM_COMMAND, id, 0);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"view", "doc", "frame103", "app"}));

    // Update handlers enable, check and rename; without any handler the item is disabled.
    QAction handled, unhandled, appOnly;
    for (auto [a, id] : {std::pair{&handled, 102u}, {&unhandled, 105u}, {&appOnly, 104u}}) {
        a->setEnabled(id != 105u);
        a->setData(id);
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_pAction = a;
        ui.DoUpdate(frame, TRUE);
    }
    EXPECT_TRUE(handled.isEnabled());
    EXPECT_TRUE(handled.isChecked());
    EXPECT_EQ(handled.text(), QStringLiteral("Renamed"));
    EXPECT_FALSE(unhandled.isEnabled());
    EXPECT_TRUE(appOnly.isEnabled()); // a command handler anywhere on the route keeps it enabled
}

// A command that its update handler disables does not run from its key; the key is still taken,
// as a grey menu item's would be. Commands without an update handler run as before.
TEST(CommandRouting, ADisabledCommandDoesNotRunFromItsKey)
{
    TestApp app;
    CDocTemplate tmpl(
        0, [] { return new TestDoc; }, [] { return new TestFrame; }, [] { return new TestView; });
    auto* doc = static_cast<TestDoc*>(tmpl.OpenDocumentFile(QString(), FALSE));
    ASSERT_NE(doc, nullptr);
    auto* frame = static_cast<TestFrame*>(doc->GetFirstView()->GetParentFrame());
    frame->UseKeys({{QKeySequence(QStringLiteral("Ctrl+B")), 102}, {QKeySequence(QStringLiteral("Ctrl+D")), 103}});
    struct Case {
        bool enabled;
        const char* key;
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {true, "Ctrl+B", {"doc"}}, {false, "Ctrl+B", {}}, {false, "Ctrl+D", {"frame103"}}, // no update handler
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.enabled ? " enabled" : " disabled"));
        doc->enabled = c.enabled;
        g_trace.clear();
        EXPECT_TRUE(frame->TranslateAccelerator(QKeySequence(QString::fromUtf8(c.key))));
        EXPECT_EQ(g_trace, c.trace);
        EXPECT_EQ(frame->IsCommandEnabled(102), c.enabled);
    }
    EXPECT_FALSE(frame->TranslateAccelerator(QKeySequence(QStringLiteral("Ctrl+E"))));
}

// The bars follow the commands without polling: each command a frame routes asks for one idle
// update, which runs once the queued events are handled, however many commands came first.
TEST(CommandRouting, BarsFollowTheCommandsInOneUpdateAfterThem)
{
    TestApp app;
    CDocTemplate tmpl(
        0, [] { return new TestDoc; }, [] { return new TestFrame; }, [] { return new TestView; });
    auto* doc = static_cast<TestDoc*>(tmpl.OpenDocumentFile(QString(), FALSE));
    ASSERT_NE(doc, nullptr);
    CFrameWnd* frame = doc->GetFirstView()->GetParentFrame();
    QToolBar bar;
    QAction* button = bar.addAction(QStringLiteral("102"));
    button->setData(102u);
    frame->RegisterToolBar(&bar);
    QCoreApplication::processEvents();
    app.idlePasses = 0;

    doc->enabled = false;
    frame->SendMessage(WM_COMMAND, 101, 0);
    frame->SendMessage(WM_COMMAND, 103, 0);
    EXPECT_TRUE(button->isEnabled()); // nothing before the queue
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(app.idlePasses, 1);
}
