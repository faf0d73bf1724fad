// The property pane asks the active view on each idle pass: empty without one, filled by a view
// that shows an object, and the objects combo offers and chooses what the view names.
#include "base/properties/propertypane.h"
#include "base/properties/typeprops.h"
#include "base/ui/appdata.h"
#include "base/ui/tests/uitest.h"
#include "platform/com/dispatchmap.h"
#include "platform/ui/docview.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The labels are reached by the pane's rows only through IDispatch, by member id, so the
// constructor has to switch automation on before a row can read or write one.
class CLabel : public CCmdTarget {
public:
    explicit CLabel(const QString& text) : m_text(text) { EnableAutomation(); }
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        // Built once, on the first call. The view takes its type information from this same map,
        // so the member ids in the rows are the ones the object answers to.
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("ILabel"), GUID{0x5A1E0010, 0, 0, {}});
            DispatchMapBuilder<CLabel>(m)
                .property(u"Text", 1, &CLabel::GetText, &CLabel::SetText)
                .property(u"Left", 2, &CLabel::GetLeft, &CLabel::SetLeft);
            return m;
        }();
        return map;
    }
    QString GetText() { return m_text; }
    void SetText(const QString& t) { m_text = t; }
    LONG GetLeft() { return m_left; }
    void SetLeft(LONG n) { m_left = n; }
    QString m_text;
    LONG m_left = 10;
};

// A designer view with two labels, one of them current, answering the pane as the designers do.
class DesignView : public CView {
public:
    CLabel m_first{QStringLiteral("Сумма")}, m_second{QStringLiteral("Дата")};
    CLabel* m_current = &m_first;
    int m_refreshes = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Both casts are made before the message is known. wParam is the combo only for the
        // refresh and fill messages and an object's address for a selection; lParam is the list
        // for a refresh and a single row for a change.
        auto* combo = reinterpret_cast<QComboBox*>(wParam);
        auto* list = reinterpret_cast<CPropertyList*>(lParam);
        switch (message) {
        case WM_PROPPANE_REFRESH: {
            ++m_refreshes;
            // The item data holds the address of the object shown. It has to be read before
            // clear() drops it; with no current item it becomes 0, which matches no label, so the
            // first refresh builds the rows.
            const qulonglong shown = combo->currentIndex() >= 0 ? combo->currentData().toULongLong() : 0;
            combo->clear();
            combo->addItem(m_current->m_text, qulonglong(m_current));
            // Rows are rebuilt only for another object. If the combo already holds the second
            // label when m_current points to it, the rows stay and just their values are read
            // again below.
            if (shown != qulonglong(m_current)) {
                list->ResetContent();
                ComPtr<ITypeInfo> ti;
                CLabel::dispatchMap().GetTypeInfo(&ti);
                extEnumPropertiesList(ti, list);
                list->CalcNamePartWidth();
            }
            for (int i = 0; i < list->GetCount(); ++i)
                extGetProperty(m_current, list->GetProperty(i));
            return 1;
        }
        case WM_PROPPANE_FILLOBJECTS:
            combo->clear();
            combo->addItem(m_first.m_text, qulonglong(&m_first));
            combo->addItem(m_second.m_text, qulonglong(&m_second));
            combo->setCurrentIndex(m_current == &m_first ? 0 : 1);
            return 1;
        case WM_PROPPANE_SELECTOBJECT: m_current = reinterpret_cast<CLabel*>(wParam); return 0;
        // The row already carries the new value when this message comes; the view only decides
        // which object receives it.
        case WM_PROPERTY_CHANGED: extSetProperty(m_current, reinterpret_cast<CSingleProperty*>(lParam)); return 0;
        default: return CView::WindowProc(message, wParam, lParam);
        }
    }
};

class PropertyPaneTest : public UiTest {
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves the test body before its own deactivation, so the active view is
        // dropped here as well.
        extGetAppData()->ActivateView(nullptr, FALSE);
        UiTest::TearDown();
    }
    void idle() { m_pane->SendMessage(WM_IDLEUPDATECMDUI, TRUE); }

    std::unique_ptr<CPropertyPane> m_pane{CPropertyPane::StaticCreate(nullptr)};
};

TEST_F(PropertyPaneTest, FollowsTheActiveView)
{
    ASSERT_TRUE(m_pane);
    EXPECT_EQ(std::unique_ptr<CPropertyPane>(CPropertyPane::StaticCreate(nullptr))->widget()->windowTitle(),
              QStringLiteral("Свойства"));
    EXPECT_FALSE(m_pane->widget()->isVisible());
    m_pane->ShowMe(true);
    idle();
    EXPECT_EQ(m_pane->List().GetCount(), 0); // no active view: empty, on every pass
    idle();
    EXPECT_EQ(m_pane->Objects()->count(), 0);

    CFrameWnd frame;
    frame.Attach(new QWidget);
    DesignView view;
    QWidget viewWidget;
    view.Attach(&viewWidget);
    frame.SetActiveView(&view);
    extGetAppData()->ActivateView(&frame, TRUE);
    idle();
    // Two rows for four accessors, since a get and its put share a member id. Text is expected at
    // index 1 and Left at 0, although Text has the lower id, so rows must not be looked up by id
    // order.
    ASSERT_EQ(m_pane->List().GetCount(), 2);
    EXPECT_EQ(m_pane->Objects()->currentText(), QStringLiteral("Сумма"));
    EXPECT_EQ(m_pane->List().GetProperty(1)->GetDisplayText(), QStringLiteral("Сумма"));

    // The combo offers the view's objects; choosing one shows it on the next pass.
    m_pane->Objects()->showPopup();
    EXPECT_TRUE(m_pane->IsComboOpen());
    EXPECT_EQ(m_pane->Objects()->count(), 2);
    const int before = view.m_refreshes;
    idle(); // no refresh while the combo is open
    EXPECT_EQ(view.m_refreshes, before);
    m_pane->Objects()->setCurrentIndex(1);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // by hand to make the pane tell the view.
    emit m_pane->Objects()->activated(1);
    m_pane->Objects()->hidePopup();
    EXPECT_FALSE(m_pane->IsComboOpen());
    idle();
    EXPECT_EQ(m_pane->Objects()->currentText(), QStringLiteral("Дата"));
    EXPECT_EQ(m_pane->List().GetProperty(1)->GetDisplayText(), QStringLiteral("Дата"));

    // An edit goes to the current object through the view.
    m_pane->List().SetCurSel(0);
    m_pane->List().Editor()->setText(QStringLiteral("25"));
    // setText resets the modified flag, so it has to be set afterwards for the text to pass as
    // typed. The focus notification below then hands the edit on.
    m_pane->List().Editor()->setModified(true);
    m_pane->List().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROP_EDITOR, EN_KILLFOCUS), LPARAM(m_pane->List().Editor()));
    EXPECT_EQ(view.m_second.m_left, 25);
    SavePicture(m_pane->widget(), QStringLiteral("propertypane"));

    // Without a view the pane empties itself; closing only hides it.
    extGetAppData()->ActivateView(nullptr, FALSE);
    idle();
    EXPECT_EQ(m_pane->List().GetCount(), 0);
    EXPECT_EQ(m_pane->Objects()->count(), 0);
    QWidget* window = m_pane->widget();
    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    m_pane->ShowMe(true);
    // The same widget coming back shows that close() did not destroy the window.
    EXPECT_EQ(m_pane->widget(), window);
    EXPECT_TRUE(window->isVisible());
    m_pane->Objects()->hidePopup();
}

} // namespace
