// Access rights: the tables of rights per kind, the check-box list, the access page writing and
// reading back, and the analysis of one right along an element's path.
#include "program/shell/tests/shellfixture.h"

#include "base/ui/hcsheet.h"
#include "base/ui/tests/uitest.h"
#include "data/access/acl.h"
#include "data/access/tree.h"
#include "data/access/users.h"
#include "data/session/datasource.h"
#include "platform/core/profilestore.h"
#include "platform/oledb/udl.h"
#include "platform/ui/tests/modal.h"
#include "program/admin/aclexplore.h"
#include "program/admin/aclpage.h"
#include "program/admin/dbprops.h"
#include "program/admin/menuactionsdlg.h"
#include "program/admin/options.h"
#include "program/admin/rightstables.h"
#include "program/demo/demobook.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

using Rights = ShellTest;

void SavePictureOf(QWidget* w, const QString& name)
{
    QDir().mkpath(QStringLiteral("pictures"));
    w->grab().save(QStringLiteral("pictures/%1.png").arg(name));
}

QStringList texts(std::span<const RIGHT_DESCR> table)
{
    QStringList out;
    for (const RIGHT_DESCR& r : table)
        out << RightText(r);
    return out;
}

TEST(RightsTables, EachKindOffersItsRights)
{
    ASSERT_TRUE(LoadUiLibraries("rus"));
    const auto unload = qScopeGuard([] { CResources::UnloadLibraries(); });
    struct Case {
        long kind, id;
        RIGHTS_ELEMENT_FACTS facts;
        size_t count;
        const char16_t* has; // a right the table offers
        const char16_t* lacks; // one it does not
    };
    const Case cases[] = {
        {0, 0, {}, 16, u"Папка \"Удаленные\"", nullptr},
        {0, 5, {}, 13, u"Перемещение операций", u"Папка \"Удаленные\""},
        {1, 7, {true, false}, 9, u"Просмотр всех счетов", u"Создание субсчетов"},
        {1, 7, {}, 8, u"Создание субсчетов", u"Создание счетов"},
        {1, 0, {true, false}, 8, u"Создание субсчетов", nullptr}, // the root is no chart
        {2, 3, {false, true}, 10, u"Разрешить выбор", nullptr},
        {2, 3, {}, 9, u"Мастер отчетов", u"Разрешить выбор"},
        {6, 0, {}, 9, u"Папка \"Операции без шаблонов\"", u"Установка связей"},
        {6, 2, {}, 9, u"Установка связей", nullptr},
        {11, 4, {}, 7, u"Конструктор", nullptr},
        {11, 5, {}, 0, nullptr, nullptr},
        {13, 0, {}, 4, u"Изменение цен", nullptr},
        {9, 0, {}, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto table = GetRightsTable(c.id, c.kind, c.id == 0, c.facts);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " id " << c.id);
        EXPECT_EQ(table.size(), c.count);
        if (c.has) {
            EXPECT_TRUE(texts(table).contains(QString::fromUtf16(c.has)));
        }
        if (c.lacks) {
            EXPECT_FALSE(texts(table).contains(QString::fromUtf16(c.lacks)));
        }
        for (const RIGHT_DESCR& r : table)
            EXPECT_EQ(r.bit & 0xFFFF0000u, 0u);
    }
}

TEST(RightsAnalysis, NearestLevelDecidesAndDenyWinsWithinIt)
{
    struct Case {
        std::vector<QString> rows; // row 0 all elements ... last the element; columns user, group
        bool allowed;
        std::vector<QString> marked;
    };
    const Case cases[] = {
        {{"AA", "AA", "ED"}, false, {"AA", "AA", "EX"}}, // group denies, user allows: denied
        {{"AA", "DA", "EA"}, true, {"AA", "DA", "YA"}}, // allowed here, denied on the parent
        {{"AA", "AA", "AA"}, false, {"AA", "AA", "AA"}}, // no entry anywhere
        {{"AE", "AA", "AA"}, true, {"AY", "AA", "AA"}}, // only the root decides
        {{"DD", "AA"}, false, {"XX", "AA"}},
    };
    for (const Case& c : cases) {
        std::vector<QString> rows = c.rows;
        EXPECT_EQ(AclDecide(rows), c.allowed);
        EXPECT_EQ(rows, c.marked);
    }
}

// Runs the access page of (kind, id) in its sheet while `fn` works on it.
void onAccessPage(long kind, long id, const std::function<void(CAclPropertyPage&)>& fn)
{
    CHCPropertySheet sheet(QStringLiteral("Доступ"));
    CAclPropertyPage page(kind, id);
    page.m_strName = QStringLiteral("Элемент");
    sheet.AddPage(&page);
    whileModal([&] {
        fn(page);
        sheet.PressButton(IDCANCEL);
    });
    sheet.DoModal();
}

struct Entry {
    QString name;
    DWORD word;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entriesOf(long kind, long id)
{
    struct Query : DBC_QUERY_ACLINFO {
        std::vector<Entry> rows;
        void OnRow(const QString& name, bool, DWORD flags, DWORD) override { rows.push_back({name, flags}); }
    } q;
    EXPECT_TRUE(q.QueryForElement(ElementType(kind), id));
    return q.rows;
}

TEST_F(Rights, PageWritesEachTickAndReadsItBack)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    // A binder's root has no entries: the page offers the "Users" group, every box clear.
    onAccessPage(5, 0, [&](CAclPropertyPage& page) {
        ASSERT_EQ(page.users()->topLevelItemCount(), 1);
        EXPECT_EQ(page.users()->topLevelItem(0)->text(0), QStringLiteral("Users"));
        EXPECT_EQ(page.users()->topLevelItem(0)->text(1), QStringLiteral("Группа"));
        CCheckedList& list = page.rights();
        ASSERT_EQ(list.GetRowCount(), 10);
        EXPECT_EQ(list.GetState(0, 1), QStringLiteral("0"));
        SavePictureOf(page.m_pSheet->widget(), QStringLiteral("access_page"));

        ASSERT_TRUE(list.ClickCell(0, 1)); // allow "Видимость"
        ASSERT_TRUE(list.ClickCell(3, 2)); // deny "Удаление"
        ASSERT_TRUE(list.ClickCell(3, 1)); // allowing it clears the deny
        EXPECT_EQ(list.GetState(3, 2), QStringLiteral("0"));
        ASSERT_TRUE(list.ClickCell(2, 2)); // deny "Изменение свойств"
        EXPECT_FALSE(list.ClickCell(2, 0)); // the text column is no box
    });
    EXPECT_EQ(entriesOf(5, 0), (std::vector<Entry>{{"Users", MakeAccessWord(0x1 | 0x8, 0x4)}}));

    onAccessPage(5, 0, [&](CAclPropertyPage& page) {
        CCheckedList& list = page.rights();
        EXPECT_EQ(list.GetState(0, 1), QStringLiteral("1"));
        EXPECT_EQ(list.GetState(2, 2), QStringLiteral("1"));
        EXPECT_EQ(list.GetState(3, 1), QStringLiteral("1"));
        // Unticking the last allowed and denied boxes leaves a word of 0: the entry goes.
        for (auto [row, col] : {std::pair{0, 1}, {2, 2}, {3, 1}})
            list.ClickCell(row, col);
    });
    EXPECT_TRUE(entriesOf(5, 0).empty());
}

TEST_F(Rights, WithoutASelectionTheBoxesAreGreyAndDead)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    onAccessPage(0, 0, [&](CAclPropertyPage& page) {
        page.users()->clearSelection();
        page.RefreshChecks();
        CCheckedList& list = page.rights();
        ASSERT_EQ(list.GetRowCount(), 16);
        for (int r = 0; r < list.GetRowCount(); ++r)
            EXPECT_EQ(list.GetState(r, 1) + list.GetState(r, 2), QStringLiteral("22"));
        EXPECT_FALSE(list.ClickCell(0, 1));
    });
    EXPECT_TRUE(entriesOf(0, 0).empty());
}

TEST_F(Rights, AddedNamesAreKeptOnceAndRemovingSelectsTheNeighbour)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("anna"), ElementType(3), 0, 0x1, 0));
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("boris"), ElementType(3), 0, 0x2, 0));
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("vera"), ElementType(3), 0, 0x4, 0));
    onAccessPage(3, 0, [&](CAclPropertyPage& page) {
        QTreeWidget* users = page.users();
        ASSERT_EQ(users->topLevelItemCount(), 3);
        EXPECT_FALSE(page.AddUserOrGroup(QStringLiteral("anna|user")));
        EXPECT_TRUE(page.AddUserOrGroup(QStringLiteral("Бухгалтеры|group")));
        EXPECT_EQ(users->topLevelItem(3)->text(1), QStringLiteral("Группа"));
        EXPECT_EQ(page.SelectedUser(), 3);
        EXPECT_EQ(page.rights().GetState(0, 1), QStringLiteral("0")); // nothing stored yet

        // Removing the last row selects the new last one, removing the first the one below.
        m_answers = {IDOK, IDOK};
        page.OnRemove();
        EXPECT_EQ(users->topLevelItemCount(), 3);
        EXPECT_EQ(page.SelectedUser(), 2);
        users->setCurrentItem(users->topLevelItem(0));
        page.OnRemove();
        EXPECT_EQ(users->topLevelItem(page.SelectedUser())->text(0), QStringLiteral("boris"));
        EXPECT_EQ(page.rights().GetState(1, 1), QStringLiteral("1"));
        // Cancel keeps the row.
        m_answers = {IDCANCEL};
        page.OnRemove();
        EXPECT_EQ(users->topLevelItemCount(), 2);
    });
    EXPECT_EQ(entriesOf(3, 0), (std::vector<Entry>{{"boris", 0x2}, {"vera", 0x4}}));
}

TEST_F(Rights, AFailedWritePutsTheStoredStateBack)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    onAccessPage(4, 0, [&](CAclPropertyPage& page) {
        CCheckedList& list = page.rights();
        extGetIDataSource()->Close(); // every write now fails, and says so
        m_messages.clear();
        list.ClickCell(0, 1);
        EXPECT_EQ(list.GetState(0, 1), QStringLiteral("0"));
        EXPECT_EQ(m_messages.size(), 1);
    });
}

// With the English interface the access page names the rights and the holders' types in English,
// and the analysis shows the element and its answer in English.
TEST_F(Rights, AnEnglishInterfaceShowsTheRightsInEnglish)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    const QString dir = QStringLiteral(ZEM_RLL_DIR);
    ASSERT_TRUE(CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"), dir + QStringLiteral("/lngeng74.rll")));
    const auto russian = qScopeGuard([&] {
        CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"), dir + QStringLiteral("/lngrus74.rll"));
    });
    QStringList rights;
    QString holderType;
    onAccessPage(11, 1, [&](CAclPropertyPage& page) {
        holderType = page.users()->topLevelItem(0)->text(1);
        QTreeWidget* list = page.rights().list();
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            rights << list->topLevelItem(r)->text(0);
    });
    EXPECT_EQ(holderType, QStringLiteral("Group"));
    EXPECT_EQ(rights, (QStringList{"Document folders", "Accounts", "Correspondents", "Accounting objects",
                                   "Miscellaneous", "Binders", "Templates"}));

    CACLExploreDialog dlg;
    dlg.m_kind = 5;
    whileModal([&] {
        EXPECT_EQ(dlg.GetDlgItemText(IDC_EXPLORE_ELEMENT), QStringLiteral("<all>"));
        EXPECT_EQ(qobject_cast<QComboBox*>(dlg.GetDlgItemWidget(IDC_EXPLORE_RIGHT))->itemText(0),
                  QStringLiteral("Visibility"));
        EXPECT_EQ(dlg.ResultText(), QStringLiteral("Denied"));
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
}

// A book of its own: its administrator "boss", and "petr" in the group "store" (the
// application's own users and groups are stored with a leading "_"). The program is started,
// with the book open for "boss".
class RightsOfUsers : public Rights {
protected:
    void SetUp() override
    {
        Rights::SetUp();
        const QString dir =
            FreshTestFolder(QStringLiteral("users-")
                            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        m_zdb = dir + QStringLiteral("/book.zdb");
        const QString udl = dir + QStringLiteral("/book.udl");
        ASSERT_TRUE(CreateDemoBook(m_zdb, udl));
        CIDataSource* ds = extGetIDataSource();
        ASSERT_TRUE(ds->Open(udl));
        GetMachineProfile().WriteProfileString(kSection, kEntry, QStringLiteral("x-1"));
        ASSERT_TRUE(DB_CreateUser(QStringLiteral("_boss"), QString(), false)); // the first user administers
        ds->Close();
        ASSERT_TRUE(Start({}));
        ASSERT_TRUE(openAs(QStringLiteral("_boss")));
        ASSERT_TRUE(DB_CreateUser(QStringLiteral("_petr"), QString(), false));
        ASSERT_TRUE(DB_CreateGroup(QStringLiteral("store")));
        ASSERT_TRUE(DB_IncludeIn(QStringLiteral("_petr"), QStringLiteral("_store")));
        GetMachineProfile().DeleteEntry(kSection, kEntry); // the store of the started program
    }
    void TearDown() override
    {
        extGetIDataSource()->Close();
        Rights::TearDown();
    }
    bool openAs(const QString& user)
    {
        const QString link = QFileInfo(m_zdb).path() + u'/' + user + QStringLiteral(".udl");
        if (!oledb::WriteUdlFile(link, QStringLiteral("Provider=SQLite;Data Source=%1;User ID=%2").arg(m_zdb, user)))
            return false;
        CIDataSource* ds = extGetIDataSource();
        ds->Close();
        ds->CredentialsGiven = true;
        ds->LogonUser = user;
        ds->LogonPassword = QStringLiteral("x-1");
        const bool opened = ds->Open(link) && ds->LoadUserRights() && ds->LoadACL();
        ds->CredentialsGiven = false;
        EXPECT_TRUE(opened) << qPrintable(m_messages.join(QLatin1Char('\n')));
        return opened;
    }

    static inline const QString kSection = QStringLiteral("Users");
    static inline const QString kEntry = QStringLiteral("InitialPassword");
    QString m_zdb;
};

TEST_F(RightsOfUsers, AUserWhoIsNoAdministratorChangesNoBookSettings)
{
    ASSERT_TRUE(openAs(QStringLiteral("_petr")));
    ASSERT_FALSE(extIsAdminMode());
    // The access page is read-only; the database would refuse the write anyway.
    onAccessPage(0, 0, [&](CAclPropertyPage& page) {
        EXPECT_FALSE(page.GetDlgItem(IDC_ACL_ADD)->IsWindowEnabled());
        EXPECT_FALSE(page.rights().list()->isEnabled());
    });
    // Properties: only the general and title pages; options: no redirection page.
    CDBPropsDlg props;
    props.BuildPages();
    EXPECT_EQ(props.m_pages.size(), 2u);
    COptionsDlg options;
    options.BuildPages();
    EXPECT_EQ(options.FindPage(535), nullptr);
    // The book's menu is not offered to change.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = true;
            qobject_cast<QDialog*>(w)->reject();
        }
    });
    CMenuActionsDlg::ShowDialog();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}

// A user made under an ordinary name (no leading "_"): the administrator's list shows her, and
// what the access page grants her group and denies her applies when she logs on.
TEST_F(RightsOfUsers, WhatThePageSetsAppliesToAUserWithAnOrdinaryName)
{
    GetMachineProfile().WriteProfileString(kSection, kEntry, QStringLiteral("x-1"));
    ASSERT_TRUE(DB_CreateUser(QStringLiteral("anna"), QString(), false));
    GetMachineProfile().DeleteEntry(kSection, kEntry);
    ASSERT_TRUE(DB_IncludeIn(QStringLiteral("anna"), QStringLiteral("_store")));
    struct Users : DBC_USERS {
        QStringList rows;
        void OnRow(const QString& name) override { rows << name; }
        void OnGroup(const QString&) override {}
    } users;
    ASSERT_TRUE(users.LoadUsersAndGroups());
    EXPECT_TRUE(users.rows.contains(QStringLiteral("anna"))) << qPrintable(users.rows.join(u','));

    const auto tick = [&](long id, const QString& holder, int column) {
        onAccessPage(1, id, [&](CAclPropertyPage& page) {
            ASSERT_TRUE(page.AddUserOrGroup(holder));
            CCheckedList& list = page.rights();
            for (int r = 0; r < list.GetRowCount(); ++r)
                if (list.GetRowData(r) == aclVisible) {
                    ASSERT_TRUE(list.ClickCell(r, column));
                }
        });
    };
    tick(0, QStringLiteral("store|group"), 1); // the group sees every account
    tick(3, QStringLiteral("anna|user"), 2); // anna may not see account 3
    EXPECT_EQ(entriesOf(1, 0), (std::vector<Entry>{{"store", aclVisible}}));
    EXPECT_EQ(entriesOf(1, 3), (std::vector<Entry>{{"anna", MakeAccessWord(0, aclVisible)}}));

    extGetIDataSource()->ClearACL(); // her own lists, read afresh at her logon
    ASSERT_TRUE(openAs(QStringLiteral("anna")));
    CTreePath path;
    ASSERT_TRUE(iDBCollectPath(3, ElementType(1), path));
    EXPECT_FALSE(extAclIsItemFlagTree(ElementType(1), 3, path, aclVisible));
    EXPECT_TRUE(extAclIsItemFlagTree(ElementType(1), long(path.GetAt(1)), CTreePath(), aclVisible));
}

// Without an add-in that offers a chooser, "Добавить..." lists the book's groups and users: the
// one picked joins the page, and what is ticked for it is stored under its name.
TEST_F(RightsOfUsers, AddingOffersTheBooksGroupsAndUsers)
{
    const auto clickAdd = [](CAclPropertyPage& page) {
        auto* add = qobject_cast<QPushButton*>(page.GetDlgItemWidget(IDC_ACL_ADD));
        ASSERT_TRUE(add && add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
    };
    const auto chooser = [] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); };
    onAccessPage(2, 0, [&](CAclPropertyPage& page) {
        QStringList offered;
        whileModal([&] {
            QDialog* dialog = chooser();
            ASSERT_TRUE(dialog);
            auto* list = dialog->findChild<QTreeWidget*>();
            ASSERT_TRUE(list);
            for (int k = 0; k < list->topLevelItemCount(); ++k)
                offered << list->topLevelItem(k)->text(0) + u'/' + list->topLevelItem(k)->text(1);
            SavePictureOf(dialog, QStringLiteral("acl_chooser"));
            // Picked by a double click on its row.
            const auto found = list->findItems(QStringLiteral("petr"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            const QRect row = list->visualItemRect(found.front());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        });
        clickAdd(page);
        EXPECT_TRUE(offered.contains(QStringLiteral("store/Группа"))) << qPrintable(offered.join(u','));
        EXPECT_TRUE(offered.contains(QStringLiteral("petr/Пользователь"))) << qPrintable(offered.join(u','));
        EXPECT_EQ(offered.count(QStringLiteral("petr/Пользователь")), 1);
        QTreeWidget* users = page.users();
        ASSERT_EQ(users->topLevelItemCount(), 2); // "Users", offered without entries, and petr
        EXPECT_EQ(users->topLevelItem(page.SelectedUser())->text(0), QStringLiteral("petr"));
        EXPECT_EQ(users->topLevelItem(page.SelectedUser())->text(1), QStringLiteral("Пользователь"));
        ASSERT_TRUE(page.rights().ClickCell(0, 2));

        // Cancel adds nothing.
        whileModal([&] { chooser()->reject(); });
        clickAdd(page);
        EXPECT_EQ(users->topLevelItemCount(), 2);
    });
    EXPECT_EQ(entriesOf(2, 0), (std::vector<Entry>{{"petr", MakeAccessWord(0, 0x1)}}));
}

TEST_F(RightsOfUsers, AnalysisShowsWhoDecidesAlongThePath)
{
    CTreePath path;
    ASSERT_TRUE(iDBCollectPath(3, ElementType(1), path));
    ASSERT_GE(path.GetSize(), 2);
    const long parent = long(path.GetAt(1));

    const auto analyse = [&](const std::function<void(CACLExploreDialog&)>& fn) {
        CACLExploreDialog dlg;
        dlg.m_kind = 1;
        dlg.m_id = 3;
        dlg.m_strUser = QStringLiteral("petr");
        whileModal([&] {
            fn(dlg);
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    };
    // The group denies on the element, the user allows there: the group's deny decides.
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("store"), ElementType(1), 3, MakeAccessWord(0, 0x1), 0));
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("petr"), ElementType(1), 3, 0x1, 0));
    analyse([&](CACLExploreDialog& dlg) {
        auto* users = qobject_cast<QComboBox*>(dlg.GetDlgItemWidget(IDC_EXPLORE_USER));
        EXPECT_EQ(users->currentText(), QStringLiteral("petr")) << qPrintable(m_messages.join(QLatin1Char('\n')));
        EXPECT_EQ(users->findText(QStringLiteral("boss")), -1); // administrators hold every right
        EXPECT_EQ(dlg.table()->headerItem()->text(2), QStringLiteral("store"));
        EXPECT_EQ(dlg.Cells().back(), QStringLiteral("EX"));
        EXPECT_EQ(dlg.ResultText(), QStringLiteral("Запрещено"));
        SavePictureOf(dlg.m_hWnd, QStringLiteral("acl_explore"));
    });
    // Allowed on the element, denied on its parent: the nearest level decides.
    ASSERT_TRUE(ACL_INFO::DeleteForUser(QStringLiteral("store"), ElementType(1), 3));
    ASSERT_TRUE(ACL_INFO::SetFlags(QStringLiteral("store"), ElementType(1), parent, MakeAccessWord(0, 0x1), 0));
    analyse([&](CACLExploreDialog& dlg) {
        EXPECT_EQ(dlg.Cells().back(), QStringLiteral("YA"));
        EXPECT_EQ(dlg.ResultText(), QStringLiteral("Разрешено"));
        // Another right, with no entry anywhere: denied.
        auto* rights = qobject_cast<QComboBox*>(dlg.GetDlgItemWidget(IDC_EXPLORE_RIGHT));
        rights->setCurrentIndex(2);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EXPLORE_RIGHT, CBN_SELCHANGE), LPARAM(rights));
        EXPECT_EQ(dlg.ResultText(), QStringLiteral("Запрещено"));
    });

    // The dots button runs the selector of the kind on the element shown; the element chosen
    // there, the parent, is shown and analysed: the group's deny on it decides.
    struct Hook {
        std::function<bool(SELECTOR_PARAMS&, long)> saved = extAreaHook(&CDocumentFactories::selectElement);
        ~Hook() { extRegisterArea<CDocumentFactories>().selectElement = saved; }
    } hook;
    long askedId = -1, askedKind = -1;
    extRegisterArea<CDocumentFactories>().selectElement = [&](SELECTOR_PARAMS& request, long kind) {
        askedId = request.SelectedID;
        askedKind = kind;
        request.SelectedID = parent;
        return true;
    };
    analyse([&](CACLExploreDialog& dlg) {
        auto* dots = qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(IDC_EXPLORE_BROWSE));
        ASSERT_NE(dots, nullptr);
        EXPECT_EQ(dots->text(), QStringLiteral("..."));
        ASSERT_TRUE(dots->isEnabled());
        dots->click();
        CNode* chosen = CElementRegistry::GetNode(parent, 1);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_EXPLORE_ELEMENT), chosen->m_name);
        EXPECT_EQ(dlg.Cells().back(), QStringLiteral("AX"));
        EXPECT_EQ(dlg.ResultText(), QStringLiteral("Запрещено"));
    });
    EXPECT_EQ(askedKind, 1);
    EXPECT_EQ(askedId, 3);
}

} // namespace
