// The options dialog: the pages a user sees, bits of the options word set and kept, view settings
// saved only when changed, the language written at once, and the fixed chart of accounts.
#include "program/shell/tests/shellfixture.h"

#include "base/ui/appdata.h"
#include "platform/core/profilestore.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/modal.h"
#include "program/admin/options.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QTreeWidget>

namespace {

using Options = ShellTest;

QStringList captions(QTreeWidget* tree)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        out << (*it)->text(0);
    return out;
}

CHCDialog* showPage(COptionsDlg& dlg, UINT id)
{
    dlg.ShowPage(dlg.FindPage(id));
    return dlg.FindPage(id);
}

void click(CWnd* page, int id)
{
    qobject_cast<QAbstractButton*>(page->GetDlgItemWidget(id))->click();
}

// Runs the dialog while `fn` works on it; `fn` ends it.
int runOptions(const std::function<void(COptionsDlg&)>& fn)
{
    COptionsDlg dlg;
    dlg.BuildPages();
    whileModal([&] { fn(dlg); });
    return dlg.DoModal();
}

TEST_F(Options, JournalBitIsSetOnOkAndKeptOnCancel)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    DWORD& word = extGetAppData()->m_dwOptions;
    word &= ~0x40000u;
    const DWORD before = word;
    runOptions([&](COptionsDlg& dlg) {
        // The administrator of the book sees the redirection page; design mode is off.
        const QStringList pages = captions(dlg.m_tree);
        EXPECT_TRUE(pages.contains(QStringLiteral("Перенаправление")));
        EXPECT_FALSE(pages.contains(QStringLiteral("Конструктор")));
        EXPECT_EQ(pages.size(), 16);
        click(showPage(dlg, 534), 11042);
        QDir().mkpath(QStringLiteral("pictures"));
        dlg.m_hWnd->grab().save(QStringLiteral("pictures/options_journal.png"));
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(word, before);
    runOptions([&](COptionsDlg& dlg) {
        click(showPage(dlg, 534), 11042);
        dlg.OnOK();
    });
    EXPECT_EQ(word, before | 0x40000u);
    // Only pages that were shown store anything: the interface bits stay as they were.
    EXPECT_EQ(word & 0x7u, before & 0x7u);
}

// The designer's page: "Отладка сценариев" shows bit 10 of the options word, which the program's
// own script debugger follows, and OK keeps what the box says.
TEST_F(Options, ScriptDebuggingBoxShowsAndKeepsItsBit)
{
    ASSERT_TRUE(Start({QStringLiteral("/DESIGN"), DemoUdl()}));
    ASSERT_TRUE(extGetAppData()->m_bDesignMode);
    DWORD& word = extGetAppData()->m_dwOptions;
    word |= 0x400u;
    const auto box = [](COptionsDlg& dlg) {
        return qobject_cast<QAbstractButton*>(showPage(dlg, 528)->GetDlgItemWidget(3152));
    };
    runOptions([&](COptionsDlg& dlg) {
        ASSERT_NE(dlg.FindPage(528), nullptr);
        EXPECT_TRUE(box(dlg)->isEnabled());
        EXPECT_TRUE(box(dlg)->isChecked());
        dlg.OnOK(); // unchanged, the bit stays
    });
    EXPECT_TRUE(word & 0x400u);
    runOptions([&](COptionsDlg& dlg) {
        box(dlg)->click();
        dlg.OnOK();
    });
    EXPECT_FALSE(word & 0x400u);
    runOptions([&](COptionsDlg& dlg) {
        EXPECT_FALSE(box(dlg)->isChecked());
        box(dlg)->click();
        dlg.OnOK();
    });
    EXPECT_TRUE(word & 0x400u);
}

TEST_F(Options, LanguageIsWrittenAtOnceAfterTheWarning)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    DWORD& word = extGetAppData()->m_dwOptions;
    runOptions([&](COptionsDlg& dlg) {
        CHCDialog* page = showPage(dlg, 533);
        auto* lang = qobject_cast<QComboBox*>(page->GetDlgItemWidget(1031));
        lang->setCurrentIndex(2);
        emit lang->activated(2);
        dlg.m_hWnd->grab().save(QStringLiteral("pictures/options_interface.png"));
        dlg.OnOK();
    });
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(word & 0x1800000u, 0x1000000u);
    const DWORD stored = DWORD(GetUserProfile().GetProfileInt(QStringLiteral("Options"), QStringLiteral("Generic"), 0));
    EXPECT_EQ(stored & 0x1800000u, 0x1000000u);
    word &= ~0x1800000u;
    extGetAppData()->SaveOptions();
}

TEST_F(Options, ViewSettingsAreSavedOnlyWhenChanged)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CViewInfo& agents = extGetAppData()->GetViewInfo(etAgent);
    const DWORD flags = agents.Flags;
    const auto stored = [] {
        return GetUserProfile().GetProfileString(QStringLiteral("View"), QStringLiteral("Agents"));
    };
    const QString before = stored();
    runOptions([&](COptionsDlg& dlg) {
        showPage(dlg, 526);
        dlg.OnOK();
    });
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(agents.Flags, flags);
    // Only the second byte (which agents to show) changes: that is a change, and it is saved.
    runOptions([&](COptionsDlg& dlg) {
        CHCDialog* page = showPage(dlg, 526);
        qobject_cast<QComboBox*>(page->GetDlgItemWidget(1071))->setCurrentIndex(2);
        dlg.OnOK();
    });
    EXPECT_EQ(agents.Flags & 0xFF00u, 0x200u);
    agents.Flags = flags;
    agents.Save();
}

TEST_F(Options, FixedChartIsChosenFromTheChartsAndShownAgain)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CViewInfo& charts = extGetAppData()->GetViewInfo(etAccPlan);
    long chosen = 0;
    runOptions([&](COptionsDlg& dlg) {
        CHCDialog* page = showPage(dlg, 525);
        auto* fixed = qobject_cast<QComboBox*>(page->GetDlgItemWidget(1068));
        ASSERT_GE(fixed->count(), 1);
        EXPECT_FALSE(fixed->isEnabled());
        click(page, 11013);
        EXPECT_TRUE(fixed->isEnabled());
        EXPECT_EQ(fixed->currentIndex(), 0);
        chosen = fixed->currentData().toInt();
        dlg.m_hWnd->grab().save(QStringLiteral("pictures/options_accounts.png"));
        dlg.OnOK();
    });
    ASSERT_NE(chosen, 0);
    EXPECT_EQ(charts.Extra, chosen);
    // Opening again shows the chart chosen, and OK keeps it.
    runOptions([&](COptionsDlg& dlg) {
        CHCDialog* page = showPage(dlg, 525);
        auto* fixed = qobject_cast<QComboBox*>(page->GetDlgItemWidget(1068));
        EXPECT_TRUE(fixed->isEnabled());
        EXPECT_EQ(fixed->currentData().toInt(), chosen);
        dlg.OnOK();
    });
    EXPECT_EQ(charts.Extra, chosen);
    charts.Extra = 0;
    charts.Save();
}

TEST_F(Options, EnglishTextsReachThePages)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    const QString dir = QStringLiteral(ZEM_RLL_DIR);
    ASSERT_TRUE(CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"), dir + QStringLiteral("/lngeng74.rll")));
    QString caption, check, pageTitle;
    runOptions([&](COptionsDlg& dlg) {
        caption = dlg.m_hWnd->windowTitle();
        CHCDialog* page = showPage(dlg, 534);
        check = qobject_cast<QAbstractButton*>(page->GetDlgItemWidget(11042))->text();
        pageTitle = page->GetDlgItemText(0xFFFE);
        dlg.m_hWnd->grab().save(QStringLiteral("pictures/options_english.png"));
        dlg.EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"), dir + QStringLiteral("/lngrus74.rll")));
    EXPECT_EQ(caption, QStringLiteral("Options"));
    EXPECT_EQ(check, QStringLiteral("&Fast queries for the journal and document lists"));
    EXPECT_EQ(pageTitle, QStringLiteral("Documents"));
}

} // namespace
