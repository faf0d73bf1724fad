// Opening and closing a book through the work area: the logon, rights and access lists, the
// work period, the post-open script step; and the answers of the main frame's messages.
#include "program/shell/tests/shellfixture.h"

#include "base/scripteditor/vbclassbar.h"
#include "base/scripteditor/vbeditdoc.h"
#include "base/scripteditor/vbeditframe.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/access/users.h"
#include "data/reference/agents.h"
#include "data/reference/misc.h"
#include "data/session/datasource.h"
#include "data/templates/forms.h"
#include "outside/cmlib/period.h"
#include "platform/core/profilestore.h"
#include "platform/oledb/udl.h"
#include "platform/ui/modal.h"
#include "program/demo/demobook.h"
#include "program/shell/defaultview.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QEventLoop>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

using WorkArea = ShellTest;

QStringList topItems(QTreeWidget* tree)
{
    QStringList out;
    for (int k = 0; k < tree->topLevelItemCount(); ++k)
        out << tree->topLevelItem(k)->text(0);
    return out;
}

TEST_F(WorkArea, OpensTheBookShowsItsChartAndClosesAfterAsking)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CWorkArea* area = extGetWorkArea();
    CMainFrame* frame = extGetMainFrame();
    ASSERT_TRUE(area->m_bOpen);
    EXPECT_EQ(frame->GetLayoutMode(), CMainFrame::LayoutWork);
    EXPECT_EQ(area->GetTitle(), QStringLiteral("demo"));
    EXPECT_EQ(frame->m_paneDatabase->text(), QStringLiteral("demo (администратор)"));
    EXPECT_EQ(frame->m_panePeriod->text(), area->m_period.GetBarTitle());
    // The owner of a single-file book is its administrator: every view is there.
    auto* view = dynamic_cast<CDefaultView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ViewBar()->count(), 8);
    frame->SendMessage(WM_COMMAND, ID_VIEW_ACCOUNTS);
    const QStringList charts = topItems(view->Tree());
    ASSERT_EQ(charts.size(), 1);
    EXPECT_TRUE(charts[0].startsWith(QStringLiteral("94н")));
    QTreeWidgetItem* chart = view->Tree()->topLevelItem(0);
    QStringList sections;
    for (int k = 0; k < chart->childCount(); ++k)
        sections << chart->child(k)->text(0);
    EXPECT_EQ(sections.size(), 9);
    EXPECT_TRUE(sections.contains(QStringLiteral("Раздел I. Внеоборотные активы")));
    EXPECT_EQ(frame->mainWindow()->menuBar()->actions().size(), 6); // the work area's menu

    // Close: Cancel keeps the book open; OK closes it and empties the caches.
    CElementRegistry::GetAccountNode(3);
    m_answers = {IDCANCEL};
    frame->SendMessage(WM_COMMAND, ID_CLOSE_DATABASE);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("demo")));
    EXPECT_TRUE(area->m_bOpen);
    m_answers = {IDOK};
    frame->SendMessage(WM_COMMAND, ID_CLOSE_DATABASE);
    EXPECT_FALSE(area->m_bOpen);
    EXPECT_FALSE(extGetIDataSource()->IsOpen());
    EXPECT_EQ(frame->GetLayoutMode(), CMainFrame::LayoutEmpty);
    EXPECT_EQ(CElementRegistry::Cache(etAccount).GetCount(), 0u);
    EXPECT_TRUE(frame->m_paneDatabase->text().isEmpty());
}

TEST_F(WorkArea, ClosingTheWindowAsksFirstAndCancelKeepsEverything)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    QWidget* window = extGetMainFrame()->widget();
    m_answers = {IDCANCEL};
    window->close();
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(extGetWorkArea()->m_bOpen);
    EXPECT_TRUE(extGetIDataSource()->IsOpen());
}

TEST_F(WorkArea, WorkPeriodIsKeptInTheProfileAndItsCommandsMarkIt)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CWorkArea* area = extGetWorkArea();
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_PERIOD_MONTH_LAST + 2); // the second quarter
    EXPECT_EQ(area->m_period.GetKind(), CPeriod::Quarter);
    EXPECT_EQ(area->m_period.GetIndex(), 2);
    EXPECT_TRUE(area->IsWorkPeriodChecked(ID_PERIOD_MONTH_LAST + 2));
    EXPECT_FALSE(area->IsWorkPeriodChecked(ID_PERIOD_MONTH_LAST + 1));
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_PERIOD_LAST_60);
    EXPECT_TRUE(area->IsWorkPeriodChecked(ID_PERIOD_LAST_60));
    EXPECT_FALSE(area->IsWorkPeriodChecked(ID_PERIOD_LAST_30));
    Stop();
    // The next open finds the last 60 days again.
    ASSERT_TRUE(Start({DemoUdl()}));
    EXPECT_EQ(extGetWorkArea()->m_period.GetKind(), CPeriod::Last);
    EXPECT_EQ(extGetWorkArea()->m_period.GetDays(), 60);

    // WM_ZEM_GETPERIOD copies the period only for wParam 0, a pointer, and an open book.
    CPeriod copy;
    EXPECT_EQ(extGetMainFrame()->SendMessage(WM_ZEM_GETPERIOD, 0, reinterpret_cast<LPARAM>(&copy)), 1);
    EXPECT_TRUE(copy == extGetWorkArea()->m_period);
    EXPECT_EQ(extGetMainFrame()->SendMessage(WM_ZEM_GETPERIOD, 1, reinterpret_cast<LPARAM>(&copy)), 0);
    EXPECT_EQ(extGetMainFrame()->SendMessage(WM_ZEM_GETPERIOD, 0, 0), 0);
}

TEST_F(WorkArea, ThePostOpenStepRunsTheWorkareaModuleAndTakesItsMasks)
{
    const QString module = TestFolder() + QStringLiteral("/workarea.vbs");
    QFile f(module);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Sub Workarea_QueryUI(Panels, Items, Tabs)\n"
            "  Items = Items And Not 4\n"
            "  Tabs = 0\n"
            "End Sub\n");
    f.close();
    CWorkArea::WorkareaModuleHook() = [module] { return module; };
    ASSERT_TRUE(Start({DemoUdl()}));
    CWorkArea::WorkareaModuleHook() = nullptr;
    CWorkArea* area = extGetWorkArea();
    EXPECT_EQ(area->m_tabs, 0u);
    EXPECT_EQ(area->m_items & 0x4, 0u);
    EXPECT_NE(area->m_items & 0x2, 0u);
    auto* view = dynamic_cast<CDefaultView*>(extGetMainFrame()->GetActiveView());
    EXPECT_EQ(view->ViewBar()->count(), 7); // no counterparties
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

TEST_F(WorkArea, TheModuleThatTheFormsRegistryMarksRunsWhenTheBookOpens)
{
    const QString module = TestFolder() + QStringLiteral("/registered.vbs");
    QFile f(module);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Sub Workarea_QueryUI(Panels, Items, Tabs)\n  Tabs = 0\nEnd Sub\n");
    f.close();
    ASSERT_TRUE(Start({DemoUdl()}));
    EXPECT_NE(extGetWorkArea()->m_tabs, 0u); // nothing marked yet
    FORM_ITEM_INFO item;
    item.Type = FORM_ITEM_INFO::kModule;
    item.Name = QStringLiteral("Рабочая область");
    item.FileName = module;
    ASSERT_TRUE(DB_Form_CreateNew(item));
    ASSERT_TRUE(FORM_ITEM_INFO::SetWorkareaModule(item.ID));
    Stop();
    m_messages.clear(); // the close question

    ASSERT_TRUE(Start({DemoUdl()}));
    EXPECT_EQ(extGetWorkArea()->m_tabs, 0u);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    // The shared demo book goes back to having no module.
    EXPECT_TRUE(FORM_ITEM_INFO::SetWorkareaModule(0));
    EXPECT_TRUE(DB_Form_Delete(item.ID));
}

// The editor of the work-area module, opened with the work area as its owner as the project tree
// opens it: the class bar offers the work area and its events, and inserts their handlers.
TEST_F(WorkArea, TheWorkareaModulesEditorListsTheWorkareaAndItsEvents)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CWorkArea* area = extGetWorkArea();
    const QString module = TestFolder() + QStringLiteral("/area.zvb");
    QFile f(module);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Option Explicit\n");
    f.close();
    CDocument* editor = nullptr;
    auto* doc =
        dynamic_cast<CVBEditDoc*>(extGetScriptEditManager()->OpenEditorExists(module, editor, area, nullptr, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    CVBClassBar* bar = dynamic_cast<CVBEditFrame*>(doc->GetFirstView()->GetParentFrame())->ClassBar();
    bar->RefillObjects();
    ASSERT_EQ(bar->Objects()->count(), 2);
    EXPECT_EQ(bar->Objects()->itemText(1), QStringLiteral("Workarea"));
    bar->Objects()->setCurrentIndex(1);
    emit bar->Objects()->activated(1);
    QStringList events;
    for (int i = 0; i < bar->Events()->count(); ++i)
        events << bar->Events()->itemText(i);
    EXPECT_TRUE(events.contains(QStringLiteral("OnLoad"))) << qPrintable(events.join(u' '));
    EXPECT_TRUE(events.contains(QStringLiteral("BeforeClose"))) << qPrintable(events.join(u' '));
    const int onLoad = bar->Events()->findText(QStringLiteral("OnLoad"));
    bar->Events()->setCurrentIndex(onLoad);
    emit bar->Events()->activated(onLoad);
    EXPECT_TRUE(doc->Text().contains(QStringLiteral("\nSub Workarea_OnLoad\n\nEnd Sub\n"))) << qPrintable(doc->Text());
    doc->SetTextModified(false);
    extGetScriptEditManager()->CloseEditor(editor);
    QApplication::processEvents();
}

// A book with a user of its own: the logon dialog asks, the access lists decide the views, and
// the password is written nowhere.
TEST_F(WorkArea, LogonRightsAndAccessListsOfAUser)
{
    const QString zdb = TestFolder() + QStringLiteral("/users/book.zdb");
    const QString udl = TestFolder() + QStringLiteral("/users/book.udl");
    const QString password = QStringLiteral("Секрет-42!");
    QDir(TestFolder() + QStringLiteral("/users")).removeRecursively();
    ASSERT_TRUE(CreateDemoBook(zdb, udl));
    {
        // The owner sets the entries and makes the book's first user, its administrator,
        // who then makes the user: from then on the book asks who is there.
        CIDataSource* ds = extGetIDataSource();
        CProfileStore& machine = GetMachineProfile();
        const QString section = QStringLiteral("Users"), entry = QStringLiteral("InitialPassword");
        ASSERT_TRUE(ds->Open(udl));
        // The rights go to a group of hers: folders, accounts and entities, no counterparties;
        // tabs 1 and 2 only.
        bool made = ACL_INFO::SetFlags(QStringLiteral("accountants"), etDatabase, 1, 0x1 | 0x2 | 0x8, 0)
                    && ACL_INFO::SetFlags(QStringLiteral("accountants"), etDatabase, 3, 0x1 | 0x2, 0)
                    && machine.WriteProfileString(section, entry, QStringLiteral("boss-pass"))
                    && DB_CreateUser(QStringLiteral("boss"), QString(), false);
        ds->Close();
        // The administrator's own link names the user, so that the book takes the given logon.
        const QString bossUdl = TestFolder() + QStringLiteral("/users/boss.udl");
        made = made
               && oledb::WriteUdlFile(bossUdl, QStringLiteral("Provider=SQLite;Data Source=%1;User ID=boss").arg(zdb));
        ds->CredentialsGiven = true;
        ds->LogonUser = QStringLiteral("boss");
        ds->LogonPassword = QStringLiteral("boss-pass");
        made = made && ds->Open(bossUdl) && machine.WriteProfileString(section, entry, password)
               && DB_CreateUser(QStringLiteral("ivanova"), QString(), false)
               && DB_CreateGroup(QStringLiteral("accountants"))
               && DB_IncludeIn(QStringLiteral("ivanova"), QStringLiteral("_accountants"));
        machine.DeleteEntry(section, entry);
        ds->Close();
        ds->CredentialsGiven = false;
        ASSERT_TRUE(made) << qPrintable(m_messages.join(QLatin1Char('\n')));
    }
    int asked = 0;
    const auto answerLogon = [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        ++asked;
        const auto edits = dialog->findChildren<QLineEdit*>();
        for (QLineEdit* e : edits)
            e->setText(e->echoMode() == QLineEdit::Password ? password : QStringLiteral("ivanova"));
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isDefault())
                QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, answerLogon);
    timer.start(20);
    ASSERT_TRUE(Start({udl}));
    timer.stop();
    CWorkArea* area = extGetWorkArea();
    ASSERT_TRUE(area->m_bOpen) << qPrintable(m_messages.join(QLatin1Char('\n'))) << " asked " << asked;
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(extIsAdminMode());
    EXPECT_EQ(area->m_items & 0x7F, 0x1u | 0x2u | 0x8u);
    EXPECT_EQ(area->m_tabs & 0xF, 0x1u | 0x2u);
    auto* view = dynamic_cast<CDefaultView*>(extGetMainFrame()->GetActiveView());
    EXPECT_EQ(view->ViewBar()->count(), 4); // and favourites, which no access list hides
    CMainWndRequest user;
    user.id = 1;
    EXPECT_EQ(extGetMainFrame()->SendMessage(WM_ZEM_MAINREQUEST, 101, reinterpret_cast<LPARAM>(&user)), 1);
    EXPECT_EQ(user.text, QStringLiteral("ivanova"));

    // The password is in no file the program wrote and not kept by the data source.
    EXPECT_TRUE(extGetIDataSource()->LogonPassword.isEmpty());
    EXPECT_FALSE(extGetIDataSource()->InitString.contains(password));
    Stop();
    QDirIterator files(TestFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QLatin1String(".zdb")) || path.contains(QLatin1String(".zdb-")))
            continue; // the book keeps a salted hash, never the text
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(password.toUtf8())) << qPrintable(path);
        EXPECT_FALSE(
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2).contains(password))
            << qPrintable(path);
    }
}

TEST_F(WorkArea, ElementTextRequestsFillTheirSlots)
{
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = extGetMainFrame();
    ELEMENT_TEXT_REQUEST request;
    request.ID = 3;
    const auto send = [&](WPARAM kind, long id) {
        request = ELEMENT_TEXT_REQUEST();
        request.ID = id;
        return frame->SendMessage(WM_ZEM_ELEMTEXT, kind, reinterpret_cast<LPARAM>(&request));
    };
    EXPECT_EQ(send(etAccount, 3), 0); // no work area yet
    m_app->OpenDocumentFile(DemoUdl());
    ASSERT_TRUE(extGetWorkArea()->m_bOpen);

    // Accounts answer from the cache only: nothing until the account has been loaded.
    EXPECT_EQ(send(etAccount, 3), 0);
    CElementRegistry::GetAccountNode(3);
    ASSERT_EQ(send(etAccount, 3), 1);
    EXPECT_EQ(request.S[0], QStringLiteral("01"));
    EXPECT_EQ(request.S[1], QStringLiteral("Основные средства"));
    EXPECT_EQ(request.AccountType, CElementRegistry::FindNode(etAccount, 3)->m_type);

    // Agents are loaded on request; their numbers land in the slots of their own.
    FULL_AGENT_INFO agent;
    agent.ID = extGetAppData()->m_nMyCompanyID;
    ASSERT_EQ(agent.DB_Load(), LoadResultLoaded);
    agent.Code = QStringLiteral("C-1");
    agent.VatNo = QStringLiteral("7701000001");
    agent.RegNo = QStringLiteral("1027700000001");
    agent.TabNo = QStringLiteral("T-7");
    ASSERT_TRUE(agent.DB_Save());
    CElementRegistry::ReleaseNode(etAgent, agent.ID); // the open loaded the own company already
    ASSERT_EQ(send(etAgent, agent.ID), 1);
    const QString agentSlots[] = {QStringLiteral("ООО «Северный ветер»"),
                                  QString(),
                                  QStringLiteral("C-1"),
                                  QStringLiteral("7701000001"),
                                  QStringLiteral("1027700000001"),
                                  QStringLiteral("T-7")};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(request.S[i], agentSlots[i]) << "S" << i + 1;

    // Misc items: the analytic's number comes from the item when the request leaves it 0; an
    // analytic that refers to agents answers with the agent of that id.
    SHORT_MISC_INFO type;
    type.Name = QStringLiteral("Статьи затрат");
    type.Type = SHORT_MISC_INFO::kAnalyticType;
    ASSERT_TRUE(type.DB_CreateNew(0, GUID_NULL));
    SHORT_MISC_INFO item;
    item.Name = QStringLiteral("Аренда");
    item.Type = SHORT_MISC_INFO::kItem;
    item.MscNo = type.MscNo;
    ASSERT_TRUE(item.DB_CreateNew(type.ID, GUID_NULL));
    SHORT_MISC_INFO refType;
    refType.Name = QStringLiteral("Поставщики");
    refType.RefKind = SHORT_MISC_INFO::kRefAgents;
    ASSERT_TRUE(refType.DB_CreateRef());
    struct Misc {
        long number, id;
        QString name;
    };
    for (const Misc& c : {Misc{0, item.ID, QStringLiteral("Аренда")}, Misc{type.MscNo, item.ID, QStringLiteral("Аренда")},
                          Misc{refType.MscNo, agent.ID, QStringLiteral("ООО «Северный ветер»")}}) {
        request = ELEMENT_TEXT_REQUEST();
        request.ID = c.id;
        request.MiscNo = c.number;
        ASSERT_EQ(frame->SendMessage(WM_ZEM_ELEMTEXT, etMisc, reinterpret_cast<LPARAM>(&request)), 1) << c.number;
        EXPECT_EQ(request.S[1], c.name) << c.number;
    }
    request = ELEMENT_TEXT_REQUEST();
    request.ID = 99999;
    request.MiscNo = refType.MscNo;
    EXPECT_EQ(frame->SendMessage(WM_ZEM_ELEMTEXT, etMisc, reinterpret_cast<LPARAM>(&request)), 0) << "no such agent";

    // Missing elements, kinds not served and kinds out of range answer 0; so does a null record.
    struct Refused {
        WPARAM kind;
        long id;
    };
    for (const Refused& c : {Refused{etAgent, 99999}, Refused{etEntity, 99999}, Refused{etAccount, 99999},
                             Refused{etMisc, 99999}, Refused{5, 1}, Refused{0, 3}, Refused{29, 3}})
        EXPECT_EQ(send(c.kind, c.id), 0) << c.kind << " " << c.id;
    EXPECT_EQ(frame->SendMessage(WM_ZEM_ELEMTEXT, etAgent, 0), 0);
}

TEST_F(WorkArea, TheFramesMessagesAnswerAsTheyShould)
{
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = extGetMainFrame();
    CObjectRequest account{etAccount, 3};
    // Without a book every request answers 0 or null.
    CMainWndRequest text;
    text.id = 1;
    EXPECT_EQ(frame->SendMessage(WM_ZEM_MAINREQUEST, 101, reinterpret_cast<LPARAM>(&text)), 0);
    m_app->OpenDocumentFile(DemoUdl());
    ASSERT_TRUE(extGetWorkArea()->m_bOpen);

    auto* dispatch = reinterpret_cast<IDispatch*>(
        frame->SendMessage(WM_ZEM_GETOBJECT, GETOBJECT_REQUEST, reinterpret_cast<LPARAM>(&account)));
    ASSERT_NE(dispatch, nullptr);
    dispatch->Release();
    CObjectRequest self{etDatabase, 0};
    dispatch = reinterpret_cast<IDispatch*>(
        frame->SendMessage(WM_ZEM_GETOBJECT, GETOBJECT_REQUEST, reinterpret_cast<LPARAM>(&self)));
    ASSERT_NE(dispatch, nullptr);
    dispatch->Release();
    CObjectRequest none{etFolder, 0};
    EXPECT_EQ(frame->SendMessage(WM_ZEM_GETOBJECT, GETOBJECT_REQUEST, reinterpret_cast<LPARAM>(&none)), 0);
    EXPECT_EQ(frame->SendMessage(WM_ZEM_GETOBJECT, 2, reinterpret_cast<LPARAM>(&account)), 0);
    EXPECT_EQ(frame->SendMessage(WM_ZEM_GETOBJECT, GETOBJECT_REQUEST, 0), 0);

    struct TextCase {
        WPARAM kind;
        LONG id;
        LRESULT result;
        QString text;
    };
    const TextCase texts[] = {
        {etAccount, 3, 1, QStringLiteral("01 Основные средства")},
        {etAccount, 0, 1, QString()},
        {etDatabase, 1, 1, DemoUdl()},
        {100, 0, 1, QString()},
        {77, 1, 0, QStringLiteral("unchanged")},
    };
    for (const TextCase& c : texts) {
        CMainWndRequest r;
        r.id = c.id;
        r.text = QStringLiteral("unchanged");
        EXPECT_EQ(frame->SendMessage(WM_ZEM_MAINREQUEST, c.kind, reinterpret_cast<LPARAM>(&r)), c.result) << c.kind;
        EXPECT_EQ(r.text, c.text) << c.kind;
    }
    CMainWndRequest company;
    company.id = extGetAppData()->m_nMyCompanyID;
    ASSERT_NE(company.id, 0);
    frame->SendMessage(WM_ZEM_MAINREQUEST, 100, reinterpret_cast<LPARAM>(&company));
    EXPECT_EQ(company.text, QStringLiteral("ООО «Северный ветер»"));

    // The administrator sees every account; other requests of WM_ZEM_ACCVISIBLE are visible too.
    EXPECT_EQ(frame->SendMessage(WM_ZEM_ACCVISIBLE, 1, 3), 0);
    EXPECT_EQ(frame->SendMessage(WM_ZEM_ACCVISIBLE, 1, 0), 0);

    // WM_ZEM_HYPERLINK wParam 6 without a selection leaves the string as it is.
    QString link = QStringLiteral("kept");
    EXPECT_EQ(frame->SendMessage(WM_ZEM_HYPERLINK, 6, reinterpret_cast<LPARAM>(&link)), 0);
    EXPECT_EQ(link, QStringLiteral("kept"));

    // The intranet page: its head, then the report library's body and the closing lines.
    QString query = QStringLiteral("rep=1"), body, out;
    QString* values[3] = {&query, &body, &out};
    EXPECT_EQ(frame->SendMessage(WM_ZEM_INTRANET, 2, reinterpret_cast<LPARAM>(values)), 1);
    EXPECT_TRUE(out.startsWith(QStringLiteral("<HTML> <HEAD> <META")));
    EXPECT_TRUE(out.endsWith(QStringLiteral("</HTML>")));
    EXPECT_EQ(frame->SendMessage(WM_ZEM_INTRANET, 1, reinterpret_cast<LPARAM>(values)), 0);
    // A request the report library refuses: the page says why, the result is its HTTP status.
    query = QStringLiteral("rep=RepNothing");
    EXPECT_EQ(frame->SendMessage(WM_ZEM_INTRANET, 2, reinterpret_cast<LPARAM>(values)), 400);
    EXPECT_TRUE(out.contains(QStringLiteral("RepNothing")) && out.endsWith(QStringLiteral("</HTML>")));

    // Only "RepPriceListEx" (any case) is a standard report request.
    QString name = QStringLiteral("repPRICELISTex");
    IDispatch* report = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(frame->SendMessage(WM_ZEM_STDREPORT, reinterpret_cast<WPARAM>(&name), reinterpret_cast<LPARAM>(&report)),
              1);
    ASSERT_NE(report, nullptr);
    report->Release();
    name = QStringLiteral("RepBalance");
    EXPECT_EQ(frame->SendMessage(WM_ZEM_STDREPORT, reinterpret_cast<WPARAM>(&name), reinterpret_cast<LPARAM>(&report)),
              0);

    // WM_ZEM_SHOWVIEW switches the view; the exit entry posts the exit command instead.
    frame->SendMessage(WM_ZEM_SHOWVIEW, ID_VIEW_AGENTS, 0);
    EXPECT_EQ(frame->widget()->findChild<QLabel*>(QStringLiteral("caption"))->text(), QStringLiteral("Контрагенты"));
}

TEST_F(WorkArea, TheIdleGuardReadsItsLimitAndAsksBeforeLeaving)
{
    struct Case {
        int value;
        bool on;
        DWORD limit;
    };
    for (const Case c : {Case{-1, false, 0}, Case{0, true, 3600}, Case{10, true, 10}}) {
        GetMachineProfile().WriteProfileInt(QString(), QStringLiteral("IdleGuard"), c.value);
        ASSERT_TRUE(Start({}));
        EXPECT_EQ(extGetMainFrame()->IsIdleGuardOn(), c.on) << c.value;
        if (c.on) {
            EXPECT_EQ(extGetMainFrame()->GetIdleLimit(), c.limit) << c.value;
        }
        Stop();
    }
    GetMachineProfile().DeleteEntry(QString(), QStringLiteral("IdleGuard"));

    // Input resets the idle seconds; a tick adds five; past the limit the program leaves.
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = extGetMainFrame();
    m_app->m_idleSeconds = 40;
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frame->widget(), &move);
    EXPECT_EQ(m_app->m_idleSeconds, 0);
    QEvent other(QEvent::UpdateRequest);
    m_app->m_idleSeconds = 40;
    QApplication::sendEvent(frame->widget(), &other);
    EXPECT_EQ(m_app->m_idleSeconds, 40);
    frame->OnIdleTick();
    EXPECT_EQ(m_app->m_idleSeconds, 45);
    Stop();

    // Past the limit the program closes the book and ends, with exit code -1.
    GetMachineProfile().WriteProfileInt(QString(), QStringLiteral("IdleGuard"), 10);
    ASSERT_TRUE(Start({DemoUdl()}));
    GetMachineProfile().DeleteEntry(QString(), QStringLiteral("IdleGuard"));
    ASSERT_TRUE(extGetIDataSource()->IsOpen());
    extGetMainFrame()->OnIdleTick();
    extGetMainFrame()->OnIdleTick();
    EXPECT_TRUE(extGetIDataSource()->IsOpen()); // 10 seconds: not past the limit yet
    extGetMainFrame()->OnIdleTick();
    EXPECT_FALSE(extGetIDataSource()->IsOpen());
    // The message loop was told to end: a loop started now returns at once.
    QEventLoop loop;
    QTimer::singleShot(60000, &loop, [&loop] { loop.exit(1); }); // only if it does not
    EXPECT_EQ(loop.exec(), -1);
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); }); // takes the word back for the next tests
    QCoreApplication::exec();
    EXPECT_EQ(CMainFrame::FormatIdleLimit(3600), QStringLiteral("1 ч."));
    EXPECT_EQ(CMainFrame::FormatIdleLimit(5430), QStringLiteral("1 ч. 30 мин. 30 сек."));
}

} // namespace
