// The database properties dialog: the pages by rights, titles, the change log and the account
// lists, each stored in the book and shown again.
#include "program/shell/tests/shellfixture.h"

#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "data/reference/agents.h"
#include "data/session/datasource.h"
#include "platform/ui/tests/modal.h"
#include "program/admin/dbprops.h"
#include "program/shell/objecthooks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

class DbProperties : public ShellTest {
protected:
    CDBSysParams& params() { return extGetIDataSource()->SysParams; }

    // Runs the dialog while `fn` works on it; returns the dialog's result.
    int run(const std::function<void(CDBPropsDlg&)>& fn)
    {
        CDBPropsDlg dlg;
        dlg.BuildPages();
        whileModal([&] {
            fn(dlg);
            if (dlg.m_hWnd && dlg.m_hWnd->isVisible())
                dlg.EndDialog(IDCANCEL);
        });
        return dlg.DoModal();
    }
};

CDBPage* show(CDBPropsDlg& dlg, UINT id)
{
    dlg.ShowPage(dlg.FindPage(id));
    return dlg.FindPage(id);
}

void click(CWnd* page, int id)
{
    qobject_cast<QAbstractButton*>(page->GetDlgItemWidget(id))->click();
}

TEST_F(DbProperties, TitlesKeepTheirPositionsAndDefaultsFillGaps)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    ASSERT_TRUE(params().WriteTitles(QStringLiteral("Договор\tСчет")));
    run([&](CDBPropsDlg& dlg) {
        EXPECT_EQ(dlg.m_pages.size(), 4u); // the administrator sees the log and period pages
        auto* page = static_cast<CDBNamesPage*>(show(dlg, 551));
        QTreeWidget* list = page->list();
        ASSERT_EQ(list->topLevelItemCount(), 12);
        EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Счет"));
        EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("Поле 3"));
        list->topLevelItem(0)->setText(0, QString());
        QDir().mkpath(QStringLiteral("pictures"));
        dlg.m_hWnd->grab().save(QStringLiteral("pictures/db_titles.png"));
        dlg.OnOK();
    });
    EXPECT_TRUE(params().DocTitles.startsWith(QStringLiteral("\tСчет\tПоле 3\t")));
    run([&](CDBPropsDlg& dlg) {
        auto* page = static_cast<CDBNamesPage*>(show(dlg, 551));
        EXPECT_EQ(page->list()->topLevelItem(0)->text(0), QStringLiteral("Поле 1"));
    });
}

TEST_F(DbProperties, ChangeLogModesAndTheirLimits)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    ASSERT_TRUE(params().WriteLogMode(true, 90, true));
    // Days outside 1-365: the range message, the dialog stays open and nothing is stored.
    run([&](CDBPropsDlg& dlg) {
        CDBPage* page = show(dlg, 552);
        EXPECT_EQ(page->GetDlgItemText(11004), QStringLiteral("90"));
        page->SetDlgItemText(11004, QStringLiteral("400"));
        dlg.OnOK();
        EXPECT_TRUE(dlg.m_hWnd->isVisible());
        EXPECT_EQ(m_messages.size(), 1);
        // Without a day limit: stored as -1.
        page->SetDlgItemText(11004, QStringLiteral("10"));
        click(page, 11008);
        dlg.OnOK();
    });
    EXPECT_TRUE(params().LogOn);
    EXPECT_EQ(params().LogDays, -1);
    run([&](CDBPropsDlg& dlg) {
        CDBPage* page = show(dlg, 552);
        EXPECT_EQ(page->GetDlgItemText(11004), QStringLiteral("30"));
        EXPECT_FALSE(page->GetDlgItem(11004)->IsWindowEnabled());
        // Switching the log off stores the documents' log off as well.
        click(page, 11040);
        EXPECT_FALSE(page->GetDlgItem(11041)->IsWindowEnabled());
        dlg.OnOK();
    });
    EXPECT_FALSE(params().LogOn);
    EXPECT_FALSE(params().LogDocOn);
}

TEST_F(DbProperties, AccountListsAreCheckedAndTheChartCanBeNone)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    run([&](CDBPropsDlg& dlg) {
        CDBPage* page = show(dlg, 590);
        auto* charts = qobject_cast<QComboBox*>(page->GetDlgItemWidget(1071));
        EXPECT_GE(charts->count(), 2);
        charts->setCurrentIndex(0);
        page->SetDlgItemText(11094, QStringLiteral("51, 999"));
        page->SetDlgItemText(11095, QStringLiteral("50"));
        dlg.m_hWnd->grab().save(QStringLiteral("pictures/db_general.png"));
        m_messages.clear();
        dlg.OnOK();
        // The unknown code is told and nothing is stored yet.
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(m_messages[0].contains(QStringLiteral("999")));
        EXPECT_TRUE(dlg.m_hWnd->isVisible());
        page->SetDlgItemText(11094, QStringLiteral("51"));
        dlg.OnOK();
        EXPECT_FALSE(dlg.m_hWnd->isVisible());
    });
    EXPECT_EQ(params().DefaultPlan, 0);
    EXPECT_EQ(params().BankAccounts.GetCount(), 1);
    EXPECT_EQ(params().CashAccounts.GetCount(), 1);
    run([&](CDBPropsDlg& dlg) {
        CDBPage* page = show(dlg, 590);
        EXPECT_EQ(page->GetDlgItemText(11094), QStringLiteral("51"));
        EXPECT_EQ(page->GetDlgItemText(11095), QStringLiteral("50"));
    });
}

TEST_F(DbProperties, OwnCompanyIsChosenInTheElementSelector)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    const long before = extGetMyCompanyID();
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Новая организация"), GUID_NULL);
    ASSERT_NE(agent, 0);
    // The selector answers as a user choosing the new agent; the hook is put back whatever happens.
    struct Hook {
        std::function<bool(SELECTOR_PARAMS&, long)> saved = extShellObjectFactories().selectElement;
        ~Hook() { extShellObjectFactories().selectElement = saved; }
    } hook;
    long askedId = -1, askedKind = -1;
    extShellObjectFactories().selectElement = [&](SELECTOR_PARAMS& request, long kind) {
        askedId = request.SelectedID;
        askedKind = kind;
        request.SelectedID = agent;
        return true;
    };
    run([&](CDBPropsDlg& dlg) {
        CDBPage* page = show(dlg, 590);
        click(page, 11097);
        EXPECT_EQ(page->GetDlgItemText(11096), QStringLiteral("Новая организация"));
        dlg.OnOK();
    });
    EXPECT_EQ(askedKind, etAgent);
    EXPECT_EQ(askedId, before);
    EXPECT_EQ(extGetMyCompanyID(), agent);
}

} // namespace
