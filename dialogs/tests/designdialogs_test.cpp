// The designer's snap-grid set-up and insert-control dialogs.
#include "base/ui/tests/uitest.h"
#include "dialogs/designer/designdialogs.h"
#include "dialogs/designer/designerids.h"
#include "platform/com/classregistry.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

// Drives the two designer dialogs through their own controls and checks what they show, refuse and
// hand back. The fixture replaces the message box for the length of a test, so a refused entry
// lands in `messages` instead of waiting for an answer. Tests of the control list first write
// class records into the machine profile and only then create the dialog, whose list is checked
// straight after creation. From there each test changes a control and reads the result from the
// widgets or the dialog's members.
class DesignDialogsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The hook answers OK at once and captures this fixture, so it must not outlive the test;
        // the hook it replaces is kept for TearDown.
        m_previous = AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        AfxSetMessageBoxHook(m_previous);
        UiTest::TearDown();
    }
    // A class record of the machine as the platform's registry lays it out.
    static void recordClass(const GUID& clsid, const QString& name, const char* serverKind, const QString& server,
                            bool requiresCategory)
    {
        CProfileStore& store = GetMachineProfile();
        // One entry name serves twice: under the class key it holds the display name, under the
        // server key the server's path.
        const QString at = QString::fromUtf16(kDefaultValueEntry);
        store.WriteProfileString(ClassIdKey(clsid), at, name);
        // The category is expressed by the key itself; the entry written below it only makes that
        // key exist.
        store.WriteProfileString(ClassIdKey(clsid,
                                            QStringLiteral("Implemented Categories\\") + GuidToString(CATID_Control)),
                                 QStringLiteral("x"), QStringLiteral("1"));
        // A null `serverKind` leaves the class with no server key at all, the case in which the
        // dialog reports that no executable was found.
        if (serverKind)
            store.WriteProfileString(ClassIdKey(clsid, QString::fromLatin1(serverKind)), at, server);
        if (requiresCategory)
            store.WriteProfileString(
                ClassIdKey(clsid, QStringLiteral("Required Categories\\{0DE86A50-2BAA-11CF-A229-00AA003D7352}")),
                QStringLiteral("x"), QStringLiteral("1"));
    }
    std::vector<QString> messages;

private:
    MessageBoxHook m_previous;
};

TEST_F(DesignDialogsTest, GridStepsStayWithinOneToTwenty)
{
    CGridSetupDialog dlg;
    dlg.m_bSnap = 1;
    dlg.m_nStepX = 20;
    dlg.m_nStepY = 1;
    ASSERT_TRUE(dlg.Create(IDD_GRID_SETUP));
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    auto* stepX = qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(IDC_GRID_STEP_X));
    auto* stepY = qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(IDC_GRID_STEP_Y));
    ASSERT_TRUE(stepX && stepY);
    struct Case {
        int spin, delta, x, y;
    };
    // Up at 20 keeps 20, down at 1 keeps 1; the others move by one.
    for (const Case& c : {Case{IDC_GRID_SPIN_X, -1, 20, 1}, Case{IDC_GRID_SPIN_Y, 1, 20, 1},
                          Case{IDC_GRID_SPIN_X, 1, 19, 1}, Case{IDC_GRID_SPIN_Y, -1, 19, 2}}) {
        // The cases build on each other, and a negative delta raises the step: from 20 and 1 the
        // first two change nothing, then X drops to 19 and Y rises to 2.
        dlg.OnDeltaPos(c.spin, c.delta);
        EXPECT_EQ(stepX->text().toInt(), c.x);
        EXPECT_EQ(stepY->text().toInt(), c.y);
    }
    // A typed step outside the range is refused with the standard message.
    stepX->setText(QStringLiteral("25"));
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_EQ(messages.size(), 1u);
    stepX->setText(QStringLiteral("7"));
    // The same dialog accepts a valid step after the refusal, so a failed exchange leaves it
    // usable; TRUE copies the controls into the members checked next.
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_nStepX, 7);
    EXPECT_EQ(dlg.m_bSnap, 1);
    dlg.DestroyWindow();
}

TEST_F(DesignDialogsTest, InsertControlListsRegisteredControlsWithTheirServers)
{
    const GUID calendar{0x11111111, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
    const GUID chart{0x22222222, 0x2, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
    const GUID nameless{0x33333333, 0x3, 0x3, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The path is 223 characters long, so that the dialog has to shorten it; the start, the file
    // name and an ellipsis are checked below.
    const QString longPath = QStringLiteral("/opt/controls/") + QString(200, u'a') + QStringLiteral("/chart.so");
    recordClass(calendar, QStringLiteral("Календарь"), nullptr, QString(), false);
    recordClass(chart, QStringLiteral("Диаграмма"), "LocalServer32", longPath, true);
    // This class has a category and a server like a usable control, so only its empty name can
    // keep it off the list.
    recordClass(nameless, QString(), "InprocServer32", QStringLiteral("/x.so"), false);

    CInsertControlDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_INSERT_CONTROL));
    QListWidget* list = dlg.List();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 2); // a class without a name is not offered
    QWidget* ok = dlg.GetDlgItemWidget(IDOK);
    EXPECT_FALSE(ok->isEnabled());

    // A failed ASSERT in here leaves only the lambda, not the test.
    const auto select = [&](const QString& name) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentItem(found.front());
    };
    select(QStringLiteral("Календарь"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dlg.GetDlgItemText(IDC_CONTROL_PATH), QStringLiteral("Не найден исполняемый файл элемента ActiveX"));
    select(QStringLiteral("Диаграмма"));
    const QString shown = dlg.GetDlgItemText(IDC_CONTROL_PATH);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/opt/controls/")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("chart.so")));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));

    // Without "all controls" the one that requires a container category goes; the selection too.
    auto* all = qobject_cast<QAbstractButton*>(dlg.GetDlgItemWidget(IDC_CONTROL_ALL));
    all->click(); // the box's own click, as the user's
    EXPECT_FALSE(all->isChecked());
    EXPECT_EQ(list->count(), 1);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItemWidget(IDC_CONTROL_CATEGORIES)->isEnabled());
    // Only the calendar is left, so row 0 must yield its class id once OnOK takes the selection.
    list->setCurrentRow(0);
    dlg.OnOK();
    EXPECT_EQ(dlg.m_clsidSelected, calendar);
}

} // namespace
