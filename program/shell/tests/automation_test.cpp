// Scripts driving the work area's and the application's automation objects through the
// program's own engine: each group of members, the errors they raise, the rights they check,
// and the work area's events with what their handlers answer.
#include "program/shell/tests/shellfixture.h"

#include "base/ui/appdata.h"
#include "data/documents/folders.h"
#include "data/operations/operations.h"
#include "data/operations/store.h"
#include "data/templates/forms.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/session/datasource.h"
#include "dialogs/dialogdoc.h"
#include "outside/forms/formdoc.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "platform/com/dispatchdriver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

// The work-area module of these tests: a probe that answers the error number of one member
// call, and handlers that log every event and veto some.
const char kModule[] = R"(
Dim Log, VetoId, ModuleRef, DialogItem
Function Twice(x)
  Twice = x * 2
End Function
Sub Remember(x)
  Log = Log & "deferred " & x & ";"
End Sub
Function Try(n)
  On Error Resume Next
  Dim x
  Select Case n
    Case 1: Set x = Workarea.Account(0)
    Case 2: Workarea.UserParam("x") = Array(1)
    Case 3: x = Workarea.UserParam("")
    Case 4: Set x = Workarea.ProjectItems(5)
    Case 5: Set x = Workarea.ProjectItems(1)
    Case 6: x = Workarea.Invoke("NoSuchProcedure")
    Case 7: Set x = Workarea.DaoDatabase
    Case 8: Set x = Workarea.Curs
    Case 9: Set x = Workarea.FindGUID(2, "{00000000-0000-0000-0000-000000000000}")
    Case 10: Set x = Workarea.EmptyElement(8)
    Case 11: x = Workarea.Application.AppOption("View")
    Case 12: Set x = Workarea.Application.DefPattern(3)
    Case 13: Set x = Workarea.Application.DefPattern(-1)
    Case 14: x = Workarea.Application.AppOption("Nothing", 1)
    Case 15: Workarea.MoveTo 9, 1, 2
    Case 16: x = Workarea.IsCmnRightEnabled(5, 1)
    Case 17: Set x = Workarea.Application.CreateForm(0)
    Case 18: Set x = Workarea.Application.CreateForm("")
    Case 19: Set x = Workarea.ElementFinder(8)
    Case 20: Set x = Workarea.ElementFinder(15)
    Case 21: Set x = Workarea.RepElem(0)
    Case 22: Workarea.Application.RunModule ModuleRef, "Main"
    Case 23: Workarea.Application.RunModule ModuleRef, "Missing"
    Case 24: Workarea.Application.RunModule ModuleRef
    Case 25: Set x = Workarea.Application.CreateForm(DialogItem)
    Case 26: Set x = Workarea.Application.CreateDialog(DialogItem)
    Case 27: Workarea.Application.RunModule DialogItem
    Case 28: Set x = Workarea.Application.CreateDialog("")
  End Select
  Try = Err.Number
End Function
Sub Workarea_CanDelete(Kind, KindID, Lock)
  Log = Log & "CanDelete " & Kind & " " & KindID & ";"
  If KindID = VetoId Then Lock = True
End Sub
Sub Workarea_AfterDelete(Kind, KindID)
  Log = Log & "AfterDelete " & Kind & " " & KindID & ";"
End Sub
Sub Workarea_OnDragDrop(Kind, DragID, DropID)
  Log = Log & "DragDrop " & Kind & " " & DragID & " " & DropID & ";"
End Sub
Sub Workarea_OnSiteChanged(Kind, KindID)
  Log = Log & "Site " & Kind & " " & KindID & ";"
End Sub
Sub Workarea_AfterCreate(Kind, KindID)
  Log = Log & "Created " & Kind & " " & KindID & ";"
End Sub
Sub Workarea_OnProperties(Kind, KindID, Lock)
  Lock = (Kind = 12)
End Sub
Sub Workarea_OnProperties2(Kind, KindID, ExtID, Lock)
  Lock = (Kind = 17 And ExtID = 5)
End Sub
Sub Workarea_CanToTrash(ID, Lock)
  Lock = ID > 100
End Sub
Sub Workarea_OnDocLinks(ID, Lock)
  Lock = "yes"
End Sub
Sub Workarea_OnReportStart(Kind, KindID, RepKind, RepID, Lock)
  Lock = (RepKind = 3 And Kind = 2)
End Sub
Sub Workarea_OnFindElement(Kind, Lock)
  Lock = (Kind = 4)
End Sub
Sub Workarea_OnShowTrans(ID, Journal, ReadOnly, Lock)
  ReadOnly = Journal
  Lock = (ID = 7)
End Sub
Sub Workarea_OnAllTasksMenu(Kind, KindID, MenuString)
  If KindID = 1 Then MenuString = "Tasks " & Kind
End Sub
Sub Workarea_OnShowWebTab(Kind, KindID, URL)
  URL = "http://intranet/" & TypeName(Kind) & "/" & KindID
End Sub
Sub Workarea_OnMyCompanyChanged()
  Log = Log & "MyCompany;"
End Sub
)";

// On ShellTest: the work area's module is installed before the start, which runs it.
class Automation : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const QString module = TestFolder() + QStringLiteral("/automation.vbs");
        QFile f(module);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kModule);
        f.close();
        // The lambda keeps its own copy of the path, so the hook does not depend on the local
        // variable. It is emptied again after the start, so that a later start does not pick up
        // this module.
        CWorkArea::WorkareaModuleHook() = [module] { return module; };
        ASSERT_TRUE(Start({DemoUdl()}));
        CWorkArea::WorkareaModuleHook() = nullptr;
        area = extGetWorkArea();
        // An engine is there only when the module was found and loaded. Without one the events
        // veto nothing, and the tests that wait for a veto would fail far from the cause.
        ASSERT_TRUE(area->m_bOpen && area->HasEngine());
    }

    // Evaluates an expression in the work area's engine. A failure is recorded with the messages
    // collected so far, but the test goes on, because EXPECT does not leave the function.
    COleVariant eval(const QString& expression)
    {
        COleVariant value;
        EXPECT_EQ(area->CalcFormula(expression, value), S_OK)
            << qPrintable(expression) << " " << qPrintable(m_messages.join(QLatin1Char('\n')));
        return value;
    }
    // Executes statements instead of an expression, so an equals sign assigns. Variables set here
    // stay in the engine: VetoId, set by a test, is read by the module's CanDelete handler, and
    // eval can read them back later.
    void run(const QString& statement)
    {
        EXPECT_EQ(area->CalcExpression(statement), S_OK)
            << qPrintable(statement) << " " << qPrintable(m_messages.join(QLatin1Char('\n')));
    }
    QString text(const QString& expression)
    {
        COleVariant v = eval(expression);
        // Booleans are spelled out here because VariantChangeType without the VARIANT_ALPHABOOL
        // flag turns them into "-1" and "0". Tests can therefore compare an "Is Nothing"
        // expression with "True" or "False".
        if (v.vt == VT_BOOL)
            return v.boolVal ? QStringLiteral("True") : QStringLiteral("False");
        return SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR)) ? BstrToQString(v.bstrVal) : QStringLiteral("<?>");
    }
    long number(const QString& expression)
    {
        COleVariant v = eval(expression);
        // The marker for a failed conversion is not 0, because the tests read 0 as an answer of
        // its own: no error from Try, or no such account from GetAccID.
        return SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4)) ? v.lVal : -99999;
    }
    // Returns what the handlers logged since the last call and then empties the log, so each check
    // sees only the events of its own step.
    QString takeLog()
    {
        const QString log = text(QStringLiteral("Log"));
        run(QStringLiteral("Log = \"\""));
        return log;
    }

    // The user presses OK once a modal window is up; whatever happens, nothing stays open. The
    // timers go with the test, so that they never act on the windows of a later one.
    void pressOkOnceUp()
    {
        // Repeated calls in one test share this parent. Resetting it in TearDown deletes the
        // polling timer and cancels the single shot, which has it as its context object.
        if (!m_playing)
            m_playing = std::make_unique<QObject>();
        // A way out after 60 seconds: if no OK button ends the window, the script call that waits
        // for it would otherwise never return. The loop goes on because closing one modal window
        // can bring up the one beneath it.
        QTimer::singleShot(60000, m_playing.get(), [] {
            while (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        // The window opens inside the script call that follows, and the test is blocked there
        // until it closes. The modal window's own event loop runs this timer, which looks every 20
        // ms.
        auto* poll = new QTimer(m_playing.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Stopped before the click, since the click may run further events and a second tick
            // would press again. The timer is deleted later and not at once because this code runs
            // inside its own signal.
            poll->stop();
            poll->deleteLater();
            for (QPushButton* b : modal->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("OK"))
                    b->click();
        });
        poll->start(20);
    }

    // A new dialog saved where the project item points.
    static void writeDialog(const QString& file)
    {
        // The document is counted by references, so it is let go with ExternalRelease and not with
        // delete. A failed ASSERT leaves only this helper; the calling test carries on.
        auto* doc = new CDialogDoc;
        ASSERT_TRUE(doc->OnNewDocument());
        doc->m_strCaption = QStringLiteral("Выбор");
        // The load handler copies Map(1), the caller's first value, to the key "shown". If a test
        // finds its value there, the caller's values were in the map before the handler ran.
        doc->m_strScript +=
            QStringLiteral("Sub Dialog_OnLoad\r\n  Dialog.Map.Add \"shown\", Dialog.Map(1)\r\nEnd Sub\r\n");
        EXPECT_TRUE(doc->OnSaveDocument(file));
        doc->ExternalRelease();
    }

    // Taken from extGetWorkArea once the start has succeeded; the fixture does not own it.
    CWorkArea* area = nullptr;
    void TearDown() override
    {
        // The timers go before the base class takes its part down, so none of them can fire in
        // events handled there.
        m_playing.reset();
        ShellTest::TearDown();
    }

    std::unique_ptr<QObject> m_playing; // parent of the timers that pressOkOnceUp starts
};

// Each probe runs one Case of the module's Try under On Error Resume Next and returns Err.Number.
// An error raised by a member thus arrives as a plain number and not as a failed evaluation:
// Try(4) asks for ProjectItems(5) and must give 438.
TEST_F(Automation, MembersRaiseTheirErrors)
{
    struct Case {
        int probe;
        long error;
    };
    // Probes 22 to 27 read ModuleRef or DialogItem, which nothing has set here. They and probe 28
    // have their own table in ModulesAndFormsByProjectItemOrFileName.
    const Case cases[] = {
        {1, 10000},  {2, 10000},  {3, 10000},  {4, 438},    {5, 438},    {7, 29003},  {8, 438},
        {9, 10000},  {10, 10000}, {11, 29002}, {12, 29002}, {13, 29002}, {14, 29002}, {15, 10000},
        {16, 10000}, {17, 29002}, {18, 29002}, {19, 10000}, {20, 10000}, {21, 10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(number(QStringLiteral("Try(%1)").arg(c.probe)), c.error) << "probe " << c.probe;
    // A procedure the script lacks: the engine's own look-up failure, not success.
    EXPECT_NE(number(QStringLiteral("Try(6)")), 0);
    // The errors belong to the script alone; none of them may also be shown to the user as a
    // message.
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

TEST_F(Automation, ReadsTheBookAndItsAccounts)
{
    const CDBSysParams& sys = extGetIDataSource()->SysParams;
    const long chart = sys.DefaultPlan;
    // The chart must not be 0, because GetAccID takes 0 as "the default chart"; with a default of
    // 0 the checks with and without a named chart would ask the same thing.
    ASSERT_NE(chart, 0);
    EXPECT_EQ(number(QStringLiteral("Workarea.DefCurID")), 1);
    EXPECT_EQ(number(QStringLiteral("Workarea.DefPlanID")), chart);
    // The number is padded to four digits: a VersionNo of 123 adds "0123" to the version text.
    EXPECT_EQ(text(QStringLiteral("Workarea.Version")), sys.Version + QString::asprintf("%04d", int(sys.VersionNo)));
    EXPECT_EQ(text(QStringLiteral("Workarea.FileName")), QStringLiteral("demo.udl"));
    EXPECT_EQ(text(QStringLiteral("Workarea.PathName")), DemoUdl());
    EXPECT_EQ(text(QStringLiteral("Workarea.DBUser")), QStringLiteral("admin"));
    EXPECT_EQ(text(QStringLiteral("Workarea.IsDatabaseOpen")), QStringLiteral("True"));
    EXPECT_EQ(text(QStringLiteral("IsArray(Workarea.UserGroups)")), QStringLiteral("True"));
    EXPECT_EQ(number(QStringLiteral("Workarea.Invoke(\"Twice\", 21)")), 42);

    // Codes and ids: the default chart unless one is named; the old look-up tries every chart.
    const long acc01 = number(QStringLiteral("Workarea.GetAccID(\"01\")"));
    ASSERT_NE(acc01, 0);
    EXPECT_EQ(number(QStringLiteral("Workarea.GetAccID(\"01\", 0)")), acc01);
    EXPECT_EQ(number(QStringLiteral("Workarea.GetAccID(\"01\", %1)").arg(chart)), acc01);
    // The unknown chart 999999 tells the two look-ups apart: GetAccID stays within the named chart
    // and answers 0, while GetAccIdOld still finds account 01.
    EXPECT_EQ(number(QStringLiteral("Workarea.GetAccID(\"01\", 999999)")), 0);
    EXPECT_EQ(number(QStringLiteral("Workarea.GetAccIdOld(\"01\", 999999)")), acc01);
    EXPECT_EQ(number(QStringLiteral("Workarea.GetAccID(\"no such code\")")), 0);
    EXPECT_EQ(text(QStringLiteral("Workarea.GetAccCode(%1)").arg(acc01)), QStringLiteral("01"));
    EXPECT_EQ(number(QStringLiteral("Workarea.Account(%1).ID").arg(acc01)), acc01);
    // An id that leads to no account gives Nothing without an error, whereas id 0 raises 10000, as
    // probe 1 checks. RepElem below follows the same pattern with 999999 and probe 21.
    EXPECT_EQ(text(QStringLiteral("Workarea.Account(12345) Is Nothing")), QStringLiteral("True"));
    EXPECT_EQ(number(QStringLiteral("Workarea.MyCompany.ID")), extGetAppData()->m_nMyCompanyID);
    EXPECT_EQ(number(QStringLiteral("Workarea.EmptyElement(3).ID")), 0);
    EXPECT_EQ(text(QStringLiteral("Workarea.ElementFinder(3) Is Nothing")), QStringLiteral("False"));
    EXPECT_EQ(text(QStringLiteral("Workarea.RepElem(999999) Is Nothing")), QStringLiteral("True"));

    // FindGUID reaches the element that carries the GUID.
    FULL_ACCOUNT_INFO card;
    card.ID = acc01;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    // The braced text takes 38 characters and a closing null, so 39 of the 40 places are used.
    // FindGUID gets it with the braces, and its first argument 2 is the accounts' automation kind.
    OLECHAR guid[40];
    StringFromGUID2(card.GUID, guid, 40);
    EXPECT_EQ(number(QStringLiteral("Workarea.FindGUID(2, \"%1\").ID")
                         .arg(QString::fromUtf16(reinterpret_cast<const char16_t*>(guid)))),
              acc01);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

TEST_F(Automation, UserParamsPeriodAndWindow)
{
    run(QStringLiteral("Workarea.UserParam(\"автотест\") = 17"));
    EXPECT_EQ(number(QStringLiteral("Workarea.UserParam(\"автотест\")")), 17);
    // The same name takes a text after a number: the new value replaces the old one, and the
    // parameter is not bound to the type it first held.
    run(QStringLiteral("Workarea.UserParam(\"автотест\") = \"текст\""));
    EXPECT_EQ(text(QStringLiteral("Workarea.UserParam(\"автотест\")")), QStringLiteral("текст"));

    // The period object acts on the work area's own period.
    run(QStringLiteral("Workarea.Period.SetQuarter 2025, 3"));
    EXPECT_EQ(area->m_period.GetKind(), CPeriod::Quarter);
    EXPECT_EQ(area->m_period.GetIndex(), 3);
    EXPECT_EQ(area->m_period.GetYear(), 2025);
    EXPECT_EQ(text(QStringLiteral("Workarea.Period.Title")), area->m_period.GetBarTitle());
    // The third quarter runs from 1 July to 30 September, so 15 August 2025 lies inside it.
    EXPECT_EQ(text(QStringLiteral("Workarea.Period.IsDateIn(DateSerial(2025, 8, 15))")), QStringLiteral("True"));

    // The script sees only the returned True, so the main frame itself is asked whether its timer
    // runs. An interval of 0 switches it off again.
    EXPECT_EQ(text(QStringLiteral("Workarea.SetTimer(5)")), QStringLiteral("True"));
    EXPECT_TRUE(extGetMainFrame()->IsScriptTimerOn());
    run(QStringLiteral("Workarea.SetTimer 0"));
    EXPECT_FALSE(extGetMainFrame()->IsScriptTimerOn());

    // Caption and Title are separate: Caption writes the text of the main window's title bar,
    // while Title reads the work area's own title.
    run(QStringLiteral("Workarea.Window.Caption = \"Заголовок\""));
    EXPECT_EQ(extGetMainFrame()->widget()->windowTitle(), QStringLiteral("Заголовок"));
    EXPECT_EQ(text(QStringLiteral("Workarea.Window.Title")), area->GetTitle());

    // The application's own members.
    EXPECT_EQ(text(QStringLiteral("Workarea.Application.AppType")), QStringLiteral("OLEDB"));
    // The second argument is an automation kind, one above the ElementType, so 2 asks for the view
    // text of etAccount.
    EXPECT_EQ(text(QStringLiteral("Workarea.Application.AppOption(\"view\", 2)")),
              extGetAppData()->GetViewInfo(etAccount).ViewText);
    EXPECT_EQ(text(QStringLiteral("Workarea.Application.LangUI")), QStringLiteral("ru"));
    run(QStringLiteral("Workarea.Application.Property(\"ключ\") = \"значение\""));
    EXPECT_EQ(extGetAppData()->GetProperty(QStringLiteral("ключ")), QStringLiteral("значение"));
    EXPECT_EQ(number(QStringLiteral("Workarea.Application.Workarea.DefCurID")), 1);
    // The digits are read as decimal in spite of the leading zero; read as octal, 0123 would give
    // 83.
    EXPECT_EQ(CMainApp::BuildOfVersion(QStringLiteral("7.4.0123")), 123);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// Replaces the factory that makes element collections with one that notes the kind and the ids it
// is asked for. It returns null, so the members can be checked without a real collection.
TEST_F(Automation, CollectionsComeFromTheFactoryWithTheirIds)
{
    struct Made {
        long kind;
        std::vector<long> ids;
    };
    std::vector<Made> made;
    // The lambda writes into a vector local to this test, so it has to be unregistered before the
    // test ends. The third argument of the factory is not looked at.
    extRegisterArea<CTemplateFactories>().elementCollection = [&made](long kind, const std::vector<long>& ids, long) {
        made.push_back({kind, ids});
        return static_cast<IDispatch*>(nullptr);
    };
    // The comparison only makes the script read the member, which calls the factory; the results
    // are checked afterwards, in the order of the three calls.
    eval(QStringLiteral("Workarea.Accounts Is Nothing"));
    eval(QStringLiteral("Workarea.MyCompanies Is Nothing"));
    eval(QStringLiteral("Workarea.Like(2, \"основные\") Is Nothing"));
    extRegisterArea<CTemplateFactories>().elementCollection = nullptr;
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0].kind, etAccount);
    // The first level of the accounts is the default chart itself, so the factory gets that one id
    // and not the accounts within the chart.
    EXPECT_EQ(made[0].ids, std::vector<long>{extGetIDataSource()->SysParams.DefaultPlan});
    EXPECT_EQ(made[1].kind, etAgent);
    EXPECT_EQ(made[1].ids, std::vector<long>{extGetAppData()->m_nMyCompanyID});
    EXPECT_EQ(made[2].kind, etAccount);
    const long acc01 = number(QStringLiteral("Workarea.GetAccID(\"01\")"));
    // The search may match more than one account, so account 01 is looked for among the ids
    // instead of comparing the whole list.
    EXPECT_NE(std::find(made[2].ids.begin(), made[2].ids.end(), acc01), made[2].ids.end());
    // Without the factory a collection is Nothing, never an error.
    EXPECT_EQ(text(QStringLiteral("Workarea.Agents Is Nothing")), QStringLiteral("True"));
}

// The objects of a first level know whether they have children, as the tree's rows tell.
TEST_F(Automation, FirstLevelObjectsKnowTheirChildren)
{
    // The first argument is the parent, 0 for the top level. The third agent goes below the first,
    // which leaves one top agent with a child and one without.
    const long group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("С детьми"), GUID_NULL);
    const long lone = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Пустая"), GUID_NULL);
    ASSERT_TRUE(group && lone && SHORT_AGENT_INFO::DB_CreateNew(group, 1, QStringLiteral("Член"), GUID_NULL));
    std::vector<long> top;
    extRegisterArea<CTemplateFactories>().elementCollection = [&top](long, const std::vector<long>& ids, long) {
        top = ids;
        return static_cast<IDispatch*>(nullptr);
    };
    eval(QStringLiteral("Workarea.Agents Is Nothing"));
    extRegisterArea<CTemplateFactories>().elementCollection = nullptr;
    // Makes sure the new group was among the ids handed to the factory before its node is
    // examined; otherwise the loop below would say nothing about a first-level listing.
    ASSERT_NE(std::find(top.begin(), top.end(), group), top.end());
    for (const auto& [id, children] : {std::pair{group, true}, std::pair{lone, false}}) {
        CNode* node = CElementRegistry::FindNode(etAgent, id);
        ASSERT_NE(node, nullptr) << id;
        // The flag is one bit of m_flags, so the masked value is reduced to a bool before it is
        // compared. The agent without a child must not carry it either.
        EXPECT_EQ(bool(node->m_flags & CNode::HasChildren), children) << id;
    }
}

// Names match whatever their case, and an unknown or empty name gives -1. RepBalance has kind 0,
// so a caller has to test for -1 and must not take 0 for a failure.
TEST_F(Automation, StandardReportNamesAnyCase)
{
    struct Case {
        const char* name;
        long kind;
    };
    for (const Case& c : {Case{"repcommon", 108}, Case{"REPBALANCE", 0}, Case{"RepWizard2", 110},
                          Case{"RepPriceList", 12}, Case{"RepUnknown", -1}, Case{"", -1}})
        EXPECT_EQ(CWorkArea::StandardReportKind(QString::fromLatin1(c.name)), c.kind) << c.name;
    // From a script an unknown name gives Nothing and raises no error.
    EXPECT_EQ(text(QStringLiteral("Workarea.CreateReport(\"nonsense\") Is Nothing")), QStringLiteral("True"));
    EXPECT_EQ(text(QStringLiteral("Workarea.CreateReport(\"repBALANCE\") Is Nothing")), QStringLiteral("False"));
}

// Works on agents of its own, whose automation kind is 3. Each step checks three things: what the
// member returns, which events the script logged, and what the database holds afterwards.
TEST_F(Automation, ElementChangesFireEventsAndHonourVetoesAndRights)
{
    const long group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Автотест"), GUID_NULL);
    const long first = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Первый"), GUID_NULL);
    const long second = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Второй"), GUID_NULL);
    ASSERT_TRUE(group && first && second);

    // MoveTo takes the kind, the element and its new parent in this order, and the drag event
    // repeats the three. The parent is then read from the database, because the returned True
    // alone would not prove the move.
    EXPECT_EQ(text(QStringLiteral("Workarea.MoveTo(3, %1, %2)").arg(first).arg(group)), QStringLiteral("True"));
    EXPECT_EQ(takeLog(), QStringLiteral("DragDrop 3 %1 %2;").arg(first).arg(group));
    long parent = 0;
    ASSERT_EQ(SHORT_AGENT_INFO::DB_GetParent(first, parent), LoadResultLoaded);
    EXPECT_EQ(parent, group);

    // The script's veto keeps the element; without it the element goes, announced after.
    run(QStringLiteral("VetoId = %1").arg(second));
    EXPECT_EQ(text(QStringLiteral("Workarea.RemoveElem(3, %1)").arg(second)), QStringLiteral("False"));
    EXPECT_EQ(takeLog(), QStringLiteral("CanDelete 3 %1;").arg(second));
    // VetoId still names the second agent, so the handler lets the first one go. The log then
    // holds both events, while the vetoed call above ended after CanDelete.
    EXPECT_EQ(text(QStringLiteral("Workarea.RemoveElem(3, %1)").arg(first)), QStringLiteral("True"));
    EXPECT_EQ(takeLog(), QStringLiteral("CanDelete 3 %1;AfterDelete 3 %1;").arg(first));
    EXPECT_EQ(SHORT_AGENT_INFO::DB_GetParent(first, parent), LoadResultNoRow);

    // A book opened read-only refuses every change, with the access message.
    extGetAppData()->m_dwMode |= 1;
    // Emptied so that the count below covers just the two refused calls, one message for each.
    m_messages.clear();
    EXPECT_EQ(text(QStringLiteral("Workarea.MoveTo(3, %1, %2)").arg(second).arg(group)), QStringLiteral("False"));
    EXPECT_EQ(text(QStringLiteral("Workarea.RemoveElem(3, %1)").arg(group)), QStringLiteral("False"));
    EXPECT_EQ(m_messages.size(), 2);
    // Only bit 0 is taken back, so the other mode bits keep their values. The checks that follow
    // must be refused for their own reasons and not because the book is read-only.
    extGetAppData()->m_dwMode &= ~DWORD(1);
    // A null QString equals an empty text. The refusal therefore comes before any event: neither
    // DragDrop nor CanDelete was logged.
    EXPECT_EQ(takeLog(), QString());

    // The own company stays: the program goes on naming it.
    EXPECT_EQ(text(QStringLiteral("Workarea.RemoveElem(3, %1)").arg(extGetAppData()->m_nMyCompanyID)),
              QStringLiteral("False"));
    // The count goes on from the two messages above, so this refusal adds exactly one.
    EXPECT_EQ(m_messages.size(), 3);

    // Only an own company can be made the own company.
    run(QStringLiteral("Dim e: On Error Resume Next: Workarea.SetMyCompany %1: e = Err.Number").arg(second));
    // On Error Resume Next lets the statement line run to its end, so the raised error is kept in
    // e and run still gets S_OK. The second agent is an ordinary one and is turned down with
    // 10000.
    EXPECT_EQ(number(QStringLiteral("e")), 10000);
    const long own = extGetAppData()->m_nMyCompanyID;
    // Naming the present own company again is accepted and leaves the stored parameter as it was.
    run(QStringLiteral("Workarea.SetMyCompany %1").arg(own));
    EXPECT_EQ(extGetIDataSource()->SysParams.MyCompany, own);
}

// Saves one document with a single entry of 100 between accounts 01 and 02, then changes its
// status, folder and trash state through script members and reads each result from the database.
TEST_F(Automation, DocumentMembersPadTheStatusAndMoveBetweenFolders)
{
    const long folderA = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Папка А"), GUID_NULL);
    const long folderB = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Папка Б"), GUID_NULL);
    ASSERT_TRUE(folderA && folderB);
    OPERATION_SAVE_INFO op;
    op.Date = COleVariant(COleDateTime(2025, 3, 1, 0, 0, 0));
    op.DoneState = osDone;
    op.Name = QStringLiteral("Автотест");
    op.NewFolderID = folderA;
    TRANSACTION_INFO t;
    t.AccDbID = number(QStringLiteral("Workarea.GetAccID(\"01\")"));
    t.AccCrID = number(QStringLiteral("Workarea.GetAccID(\"02\")"));
    t.Sum = COleVariant(COleCurrency(100, 0));
    t.Qty = COleVariant(COleCurrency(0, 0));
    t.FQty = COleVariant(COleCurrency(0, 0));
    op.Trans.push_back(t);
    ASSERT_TRUE(DB_Operation_Save(op)) << qPrintable(m_messages.join(QLatin1Char('\n')));
    // The save writes the new document's id into the structure; the script calls below are built
    // with it.
    const long id = op.ID;

    // The status is stored with a fixed width of three characters: "A" is filled up with two
    // blanks, and "ABCDE" is cut to "ABC".
    EXPECT_EQ(text(QStringLiteral("Workarea.SetDocXStatus(%1, \"A\")").arg(id)), QStringLiteral("True"));
    OPERATION_PROP_INFO props;
    props.ID = id;
    ASSERT_EQ(props.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(props.XStatus.toQString(), QStringLiteral("A  "));
    EXPECT_EQ(text(QStringLiteral("Workarea.SetDocXStatus(%1, \"ABCDE\")").arg(id)), QStringLiteral("True"));
    ASSERT_EQ(props.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(props.XStatus.toQString(), QStringLiteral("ABC"));

    EXPECT_EQ(text(QStringLiteral("Workarea.MoveDocTo(%1, %2)").arg(id).arg(folderB)), QStringLiteral("True"));
    EXPECT_EQ(DB_Operation_GetFolder(id), folderB);
    EXPECT_EQ(text(QStringLiteral("Workarea.RemoveOperation(%1)").arg(id)), QStringLiteral("True"));
    // Removing a document puts it in the trash. The trash row with the document's id appears after
    // the removal and is gone again after the restore, which the second load reports as
    // LoadResultNoRow.
    OPERATION_TRASH_INFO trash;
    trash.ID = id;
    EXPECT_EQ(trash.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(text(QStringLiteral("Workarea.RestoreOperation(%1)").arg(id)), QStringLiteral("True"));
    EXPECT_EQ(trash.DB_Load(), LoadResultNoRow);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// Document references: a project item's id of the right type, or a file name.
TEST_F(Automation, ModulesAndFormsByProjectItemOrFileName)
{
    const QString path = TestFolder() + QStringLiteral("/module.vbs");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The module has code outside any procedure as well as a Main, so it can be run with or
    // without a procedure name. It has no procedure called Missing, which is what probe 23 asks
    // for.
    f.write("Dim n\nn = 1\nSub Main()\n  n = n + 1\nEnd Sub\n");
    f.close();
    FORM_ITEM_INFO module, dialog;
    module.Type = FORM_ITEM_INFO::kModule;
    module.Name = QStringLiteral("Модуль");
    module.FileName = path;
    dialog.Type = FORM_ITEM_INFO::kDialog;
    dialog.Name = QStringLiteral("Диалог");
    dialog.FileName = TestFolder() + QStringLiteral("/dialog.zdg");
    writeDialog(dialog.FileName);
    ASSERT_TRUE(DB_Form_CreateNew(module) && DB_Form_CreateNew(dialog));
    run(QStringLiteral("DialogItem = %1").arg(dialog.ID));

    struct Case {
        QString ref;
        int probe;
        long error;
    };
    const QString byName = QLatin1Char('"') + path + QLatin1Char('"');
    const QString byItem = QString::number(module.ID);
    // The same module is named by its file and by its project item. Probes 25 and 27 hand a dialog
    // to members that want a form or a module, and probe 28 passes an empty name; all three give
    // 29002. Probes 25 to 28 do not read ModuleRef, so their first column has no effect.
    const Case cases[] = {
        {byName, 22, 0},     {byName, 23, 29020}, {byName, 24, 0},     {byItem, 22, 0},     {byItem, 24, 0},
        {byName, 25, 29002}, {byName, 26, 0},     {byName, 27, 29002}, {byName, 28, 29002},
    };
    for (const Case& c : cases) {
        // The reference is put into the statement as script source: a quoted text for the file
        // name, a bare number for the item id.
        run(QStringLiteral("ModuleRef = ") + c.ref);
        EXPECT_EQ(number(QStringLiteral("Try(%1)").arg(c.probe)), c.error) << c.probe << " " << qPrintable(c.ref);
    }
    EXPECT_TRUE(DB_Form_Delete(module.ID) && DB_Form_Delete(dialog.ID));
}

// A project item's form made by a script: with Flags bit 0 it is only made, listed among the open
// forms; without, it runs with the caller's values first and comes back once the user closed it.
TEST_F(Automation, ScriptsCreateProjectFormsAndListTheOpenOnes)
{
    FORM_ITEM_INFO form;
    form.Type = FORM_ITEM_INFO::kForm;
    form.Name = QStringLiteral("Заказ");
    form.FileName = TestFolder() + QStringLiteral("/order.zfm");
    {
        auto* doc = new CFormDoc;
        ASSERT_TRUE(doc->OnNewDocument());
        doc->m_strCaption = QStringLiteral("Заказ");
        // As in writeDialog, the handler copies the caller's first value under "shown", this time
        // for a form.
        doc->m_strScript += QStringLiteral("Sub Form_OnLoad\r\n  Form.Map.Add \"shown\", Form.Map(1)\r\nEnd Sub\r\n");
        ASSERT_TRUE(doc->OnSaveDocument(form.FileName));
        doc->ExternalRelease();
    }
    ASSERT_TRUE(DB_Form_CreateNew(form));
    run(QStringLiteral("FormItem = %1").arg(form.ID));
    // After the item come the caller's values, 77 and 5, which the form offers as Map(1) and
    // Map(2). The last argument is Flags, where 1 sets bit 0, so the call returns without showing
    // the form.
    run(QStringLiteral("Set F = Workarea.Application.CreateForm(FormItem, 77, 5, 0, 1)"));
    // OpenForms counts from 1. The equal Guid shows that the listed form is the very one that F
    // holds.
    EXPECT_EQ(text(QStringLiteral("F.Caption & \" \" & F.Map(1) & \" \" & F.Map(2) & \" \" & F.TypeName & \" \" & "
                                  "(Workarea.Application.OpenForms(1).Guid = F.Guid)")),
              QStringLiteral("Заказ 77 5 Form True"));
    // A form the script merely holds is not on the screen: waiting for it ends at once.
    run(QStringLiteral("Workarea.Application.WaitForCloseForm F.Guid : Set F = Nothing"));

    // Armed before the statement, because without Flags CreateForm runs the form and does not
    // return until it is closed.
    pressOkOnceUp();
    run(QStringLiteral("Set F = Workarea.Application.CreateForm(FormItem, 42) : S = F.Map(\"shown\") : Set F = Nothing"));
    // The map can still be read after the form has closed, as long as the script holds the form.
    // The 42 in it was copied by the load handler.
    EXPECT_EQ(text(QStringLiteral("S")), QStringLiteral("42"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_TRUE(DB_Form_Delete(form.ID));
}

// A project item's dialog made by a script, run with the caller's values and closed by its OK
// button; a property sheet without pages ends at once.
TEST_F(Automation, ScriptsCreateAndRunProjectDialogs)
{
    FORM_ITEM_INFO dialog;
    dialog.Type = FORM_ITEM_INFO::kDialog;
    dialog.Name = QStringLiteral("Выбор");
    dialog.FileName = TestFolder() + QStringLiteral("/choice.zdg");
    writeDialog(dialog.FileName);
    ASSERT_TRUE(DB_Form_CreateNew(dialog));
    run(QStringLiteral("DialogItem = %1").arg(dialog.ID));
    // CreateDialog only makes the dialog, so its values can be read before anything is shown;
    // DoModal runs it later. FileName is the bare name without the folder.
    run(QStringLiteral("Set D = Workarea.Application.CreateDialog(DialogItem, 77, 5)"));
    EXPECT_EQ(text(QStringLiteral("D.Caption & \" \" & D.Map(1) & \" \" & D.Map(2) & \" \" & D.FileName")),
              QStringLiteral("Выбор 77 5 choice.zdg"));
    // Map(4) and Map(5): the kind of element the dialog was opened for (none) and the element.
    EXPECT_EQ(text(QStringLiteral("D.Map(3) & \" \" & D.Map(4) & \" \" & D.Map(5)")), QStringLiteral("0 -1 0"));
    // A dialog's Application is the program's, which makes further dialogs.
    run(QStringLiteral("Set D2 = D.Application.CreateDialog(DialogItem, 78)"));
    EXPECT_EQ(text(QStringLiteral("D2.Map(1) & \" \" & D.Application.Version")),
              QStringLiteral("78 ") + text(QStringLiteral("Workarea.Application.Version")));
    run(QStringLiteral("Set D2 = Nothing"));
    // DoModal blocks until the timer presses OK, so the timer has to be started first. The result
    // 1 is IDOK; the property sheet without pages gives 2, which is IDCANCEL.
    pressOkOnceUp();
    EXPECT_EQ(number(QStringLiteral("D.DoModal")), 1);
    // The load handler ran by the time DoModal returned, and the closed dialog keeps its map while
    // D holds it.
    EXPECT_EQ(text(QStringLiteral("D.Map(\"shown\")")), QStringLiteral("77"));
    run(QStringLiteral("Set D = Nothing"));
    EXPECT_EQ(number(QStringLiteral("Workarea.Application.CreatePropSheet().DoModal")), 2);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_TRUE(DB_Form_Delete(dialog.ID));
}

// Quit asks nothing, closes the book in order and ends the message loop.
TEST_F(Automation, QuitClosesTheBookAndEndsTheLoop)
{
    // A known period, to be recognised when it is read back from the registry at the end.
    area->m_period.SetQuarter(2024, 2);
    run(QStringLiteral("Workarea.Application.Quit"));
    EXPECT_FALSE(extGetIDataSource()->IsOpen());
    EXPECT_FALSE(area->m_bOpen);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    // Bit 0x10 is the option that suppresses questions; it must not stay set once the book has
    // been closed.
    EXPECT_EQ(extGetAppData()->m_dwOptions & 0x10, 0u);
    QEventLoop loop;
    QTimer::singleShot(60000, &loop, [&loop] { loop.exit(1); }); // only if it does not
    EXPECT_EQ(loop.exec(), -1); // the loop was told to end: a loop started now returns at once
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); }); // takes the word back for the next tests
    // QCoreApplication::exec clears the mark that makes new loops return at once. The timer queued
    // just before ends this run as soon as it starts, so later tests can run loops again.
    QCoreApplication::exec();
    // Read into a fresh object, because the work area's own period would show the value even if
    // nothing had been saved.
    CPeriod saved;
    saved.LoadFromRegistry();
    EXPECT_EQ(saved.GetKind(), CPeriod::Quarter); // the work period was kept
    EXPECT_EQ(saved.GetYear(), 2024);
}

TEST_F(Automation, DeferExecRunsOnceTheScriptHasReturned)
{
    run(QStringLiteral("Workarea.DeferExec \"Remember\", 5: Log = Log & \"returned;\""));
    // Read without emptying the log. The deferred call has to wait for the events that Pump
    // handles, so only "returned;" is there yet, and the next check sees both entries in order.
    EXPECT_EQ(text(QStringLiteral("Log")), QStringLiteral("returned;"));
    Pump();
    EXPECT_EQ(takeLog(), QStringLiteral("returned;deferred 5;"));
}

// The script closes the book without a question and opens it again with a logon of its own,
// which serves that one open and is kept nowhere.
TEST_F(Automation, ClosesAndOpensWithoutKeepingTheLogon)
{
    // GetIDispatch(true) adds a reference, which the driver releases when it goes out of scope.
    COleDispatchDriver workarea(area->GetIDispatch(true));
    run(QStringLiteral("Workarea.CloseDatabase"));
    EXPECT_FALSE(area->m_bOpen);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(extGetAppData()->m_dwOptions & 0x10, 0u); // the no-question option is back as it was

    // The type macros are string literals that join into one list, a byte for each argument: a
    // text and two variants. It must match the arguments of InvokeHelper in number and order.
    static const BYTE params[] = VTS_BSTR VTS_VARIANT VTS_VARIANT;
    const std::u16string path = DemoUdl().toStdU16String();
    // The keys differ in case, have blanks around them and are followed by a further part, so the
    // text also tries how loosely such a list may be written.
    COleVariant connection(QStringLiteral(" UID = admin ; Pwd = Секрет-7 ;other=1"));
    COleVariant flags(LONG(0));
    BOOL opened = FALSE;
    workarea.InvokeHelper(83, DISPATCH_METHOD, VT_BOOL, &opened, params, path.c_str(), &connection, &flags);
    CIDataSource* ds = extGetIDataSource();
    // The test does not insist that the logon succeeds; it only demands that the answer agrees
    // with the real state. The checks below must hold either way.
    EXPECT_EQ(bool(opened), area->m_bOpen && ds->IsOpen());
    EXPECT_FALSE(ds->CredentialsGiven);
    EXPECT_TRUE(ds->LogonUser.isEmpty());
    EXPECT_TRUE(ds->LogonPassword.isEmpty());
    EXPECT_FALSE(ds->InitString.contains(QStringLiteral("Секрет-7")));
    // A failed open may report its reason, and that text must not carry the password either.
    for (const QString& m : m_messages)
        EXPECT_FALSE(m.contains(QStringLiteral("Секрет-7"))) << qPrintable(m);
}

// A name that does not lead to a file is reported once and the open book stays; a file that is
// no data link is reported by the data source after the book was closed as asked.
TEST_F(Automation, OpenDatabaseReportsABadPathAndKeepsTheOpenBook)
{
    const QString missing = TestFolder() + QStringLiteral("/missing/none.udl");
    // A case without an expected name holds a null QString, which contains accepts for any text.
    // Those cases check only that exactly one message came.
    const struct {
        QString statement;
        QString message;
    } cases[] = {
        {QStringLiteral("Workarea.OpenDatabase \"%1\"").arg(missing), missing},
        {QStringLiteral("Opened = Workarea.OpenDatabase2(\"%1\", \"uid=admin\", 1)").arg(missing), missing},
        {QStringLiteral("Workarea.OpenDatabase \"none-such-book.udl\""), QStringLiteral("none-such-book.udl")},
        {QStringLiteral("Workarea.OpenDatabase \"\""), QString()},
        {QStringLiteral("Opened = Workarea.OpenDatabase2(\"\")"), QString()},
    };
    for (const auto& c : cases) {
        m_messages.clear();
        // Cleared for each case, since the OpenDatabase statements do not assign it and would
        // otherwise leave an earlier answer standing.
        run(QStringLiteral("Opened = Empty"));
        run(c.statement);
        // The path has to be turned down before the book is closed, or the open book would be lost
        // to a mistyped name.
        EXPECT_TRUE(area->m_bOpen) << qPrintable(c.statement);
        ASSERT_EQ(m_messages.size(), 1) << qPrintable(c.statement) << qPrintable(m_messages.join(QLatin1Char('\n')));
        EXPECT_TRUE(m_messages[0].contains(c.message)) << qPrintable(m_messages[0]);
        EXPECT_NE(text(QStringLiteral("Opened")), QStringLiteral("True"));
    }

    const QString notALink = TestFolder() + QStringLiteral("/not-a-link.udl");
    QFile f(notALink);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no data link\n");
    f.close();
    m_messages.clear();
    COleDispatchDriver workarea(area->GetIDispatch(true));
    static const BYTE params[] = VTS_BSTR VTS_VARIANT VTS_VARIANT;
    const std::u16string path = notALink.toStdU16String();
    // DISP_E_PARAMNOTFOUND in a VT_ERROR variant is how COM marks an optional argument that was
    // left out; it serves for both the connection and the flags.
    COleVariant none(LONG(DISP_E_PARAMNOTFOUND), VT_ERROR);
    // Starts as TRUE, so the FALSE checked below must have come from the call.
    BOOL opened = TRUE;
    workarea.InvokeHelper(83, DISPATCH_METHOD, VT_BOOL, &opened, params, path.c_str(), &none, &none);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(area->m_bOpen);
    EXPECT_FALSE(m_messages.isEmpty()) << "the failure is said";
}

// Flag bit 1 closes the book and lets the user pick the data link; a cancelled choice leaves no
// book open and says nothing.
TEST_F(Automation, OpenDatabaseWithFlagTwoAsksForTheDataLink)
{
    // Set up before the call, which waits inside the file dialog. The null name cancels the
    // choice, and the returned flag tells whether the dialog came up at all.
    auto answered = answerFileDialog(QString());
    m_messages.clear();
    COleDispatchDriver workarea(area->GetIDispatch(true));
    static const BYTE params[] = VTS_BSTR VTS_VARIANT;
    const std::u16string ignored = u"ignored.udl";
    COleVariant flags(LONG(2));
    workarea.InvokeHelper(33, DISPATCH_METHOD, VT_EMPTY, nullptr, params, ignored.c_str(), &flags);
    EXPECT_TRUE(*answered);
    EXPECT_FALSE(area->m_bOpen);
    EXPECT_EQ(m_messages.size(), 1) << "only the close question";

    answered = answerFileDialog(DemoUdl());
    // The value 3 sets bit 1 for the choice and bit 0 besides; after this call the work area is
    // expected to have m_bKeepLayout set.
    flags = COleVariant(LONG(3));
    workarea.InvokeHelper(33, DISPATCH_METHOD, VT_EMPTY, nullptr, params, ignored.c_str(), &flags);
    // Lets events queued by the open run before the state is checked.
    Pump();
    EXPECT_TRUE(*answered);
    ASSERT_TRUE(area->m_bOpen) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(area->GetPathName(), DemoUdl());
    EXPECT_TRUE(area->m_bKeepLayout);
    // With the book open the question comes first; kept, nothing else happens.
    m_answers = {IDCANCEL};
    flags = COleVariant(LONG(2));
    workarea.InvokeHelper(33, DISPATCH_METHOD, VT_EMPTY, nullptr, params, ignored.c_str(), &flags);
    // The close question is answered with Cancel, so the book stays. No answer is prepared for a
    // file dialog this time, as none should come up.
    EXPECT_TRUE(area->m_bOpen);
}

TEST_F(Automation, EventsCarryTheirKindsAndBringBackTheScriptsAnswers)
{
    // Kinds reach the script as its automation kinds (ElementType + 1).
    EXPECT_FALSE(area->FireOnProperties(etDatabase, 0));
    // The Fire methods answer true for "go on", the opposite of the script's Lock. The handler
    // locks kind 12, which the etDatabase call above reaches as 11 + 1, while etAccount arrives as
    // 2 and passes.
    EXPECT_TRUE(area->FireOnProperties(etAccount, 3));
    // The caller passes two ids and no kind. The handler locks only for kind 17 with ExtID 5, so
    // the false answer shows that the method itself supplies 17.
    EXPECT_FALSE(area->FireOnProperties2(1, 5));
    EXPECT_TRUE(area->FireOnProperties2(1, 6));
    // The handler locks ids above 100, so 100 is the last one to pass and 101 the first to be held
    // back.
    EXPECT_TRUE(area->FireCanToTrash(100));
    EXPECT_FALSE(area->FireCanToTrash(101));
    EXPECT_TRUE(area->FireOnDocLinks(1)); // "yes" converts to no Boolean: the start value
    // The handler locks report kind 3 for element kind 2, that is etAccount + 1. The same call for
    // etAgent arrives as kind 3 and runs.
    EXPECT_FALSE(area->FireOnReportStart(etAccount, 1, 3, 9));
    EXPECT_TRUE(area->FireOnReportStart(etAgent, 1, 3, 9));
    EXPECT_FALSE(area->FireOnFindElement(etEntity));
    EXPECT_TRUE(area->FireOnFindElement(etAgent));
    bool readOnly = false, lock = false;
    area->FireOnShowTrans(7, true, readOnly, lock);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(lock);
    // ReadOnly follows the Journal argument and Lock the id 7, so document 8 with Journal false
    // turns both variables back from true.
    area->FireOnShowTrans(8, false, readOnly, lock);
    EXPECT_FALSE(readOnly);
    EXPECT_FALSE(lock);
    QString menu = QStringLiteral("Все задачи");
    // The handler assigns the text only for id 1. For id 2 the caller's text has to come back
    // unchanged, and for id 1 it becomes "Tasks 3", with 3 being etAgent + 1.
    area->FireOnAllTasksMenu(etAgent, 2, menu);
    EXPECT_EQ(menu, QStringLiteral("Все задачи"));
    area->FireOnAllTasksMenu(etAgent, 1, menu);
    EXPECT_EQ(menu, QStringLiteral("Tasks 3"));
    // The handler puts the type name of Kind into the address, not its value, so "Long" shows in
    // which variant type the kind reaches the script.
    EXPECT_EQ(area->FireOnShowWebTab(etFolder, 4), QStringLiteral("http://intranet/Long/4"));

    // The site event fires only for a new pair.
    area->FireOnSiteChanged(etAccount, 3);
    area->FireOnSiteChanged(etAccount, 3);
    area->FireOnSiteChanged(etAgent, 3);
    area->FireAfterCreate(etFolder, 9);
    area->FireOnMyCompanyChanged();
    EXPECT_EQ(takeLog(), QStringLiteral("Site 2 3;Site 3 3;Created 1 9;MyCompany;"));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// Without a script nothing is vetoed and the by-reference answers keep their start values.
using NoScript = ShellTest;

TEST_F(NoScript, EventsVetoNothing)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CWorkArea* area = extGetWorkArea();
    // Guards the premise: with an engine loaded, the answers below could come from a handler.
    ASSERT_FALSE(area->HasEngine());
    EXPECT_TRUE(area->FireCanDelete(etAgent, 1));
    // This call and the report start below use arguments that the module of the Automation tests
    // locks; here both go through.
    EXPECT_TRUE(area->FireOnProperties(etDatabase, 0));
    EXPECT_TRUE(area->FireOnReportStart(etAccount, 1, 3, 9));
    // Both start as true, so the false values afterwards show that the method resets its answers
    // itself even when no handler runs.
    bool readOnly = true, lock = true;
    area->FireOnShowTrans(7, true, readOnly, lock);
    EXPECT_FALSE(readOnly);
    EXPECT_FALSE(lock);
    EXPECT_TRUE(area->FireOnShowWebTab(etFolder, 4).isEmpty());
}

} // namespace
