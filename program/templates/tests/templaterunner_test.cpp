// Template scripts run on operations through the operation's template invokers: the events in
// their order, the operation's own saves reaching the same script, errors with their source and
// line, and included files.
#include "program/shell/tests/programtest.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/script/scripterror.h"
#include "data/documents/binders.h"
#include "data/session/sysparams.h"
#include "data/templates/templates.h"
#include "dialogs/formparams.h"
#include "program/operations/operationcache.h"
#include "program/operations/register.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/templates/collections.h"
#include "program/templates/formitem.h"
#include "program/templates/templateselect.h"
#include "platform/ui/tests/modal.h"

#include <QApplication>
#include <QTreeWidget>

#include <QFile>

namespace {

class RecordingReporter final : public CScriptErrorReporter {
public:
    int ShowScriptError(const ScriptErrorReport& report) override
    {
        shown << QStringLiteral("%1:%2 %3").arg(report.sourceFile).arg(report.line).arg(report.description);
        return Stop;
    }
    QStringList shown;
};

// The fixture puts its own error reporter in place of the current one, keeps the ids of two
// accounts in the probe's globals for the test scripts, and offers helpers that make templates,
// write include files and take the collected messages.
class TemplateRuns : public ProgramTest {
protected:
    void RegisterAreas() override
    {
        RegisterOperationObjects();
        RegisterElementCollections();
    }
    // The base goes first because the probe's script needs the workarea it prepares. The reporter
    // found here is kept so that TearDown can put it back.
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_saved = SetScriptErrorReporter(&m_reporter);
        probe().Run(QStringLiteral("a01 = Workarea.GetAccID(\"01\") : a02 = Workarea.GetAccID(\"02\")"));
    }
    // Undoes SetUp backwards: the probe goes first, then the former reporter returns. m_reporter
    // dies with the fixture, so a pointer to it left behind would dangle.
    void TearDown() override
    {
        m_probe.reset();
        SetScriptErrorReporter(m_saved);
        ProgramTest::TearDown();
    }
    // A template made in the book with the script; its id.
    long makeTemplate(const QString& name, const QString& script)
    {
        // The record is made first, and its script is saved by id in a second step. The checks are
        // EXPECT because ASSERT macros return without a value and cannot be used in a function
        // that has a result.
        const long id = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, name, GUID_NULL);
        EXPECT_NE(id, 0);
        FULL_TEMPLATE_INFO info;
        info.ID = id;
        EXPECT_TRUE(info.DB_SaveScript(script, false));
        return id;
    }
    // Writes UTF-8 over whatever the file held before. A failed ASSERT leaves this helper only:
    // the calling test runs on, already marked as failed.
    void writeFile(const QString& name, const QString& text)
    {
        QFile file(TestFolder() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // Hands over the messages and empties the list in one step, so that a check sees just what
    // came since the previous call.
    QStringList takeMessages() { return std::exchange(m_messages, {}); }

    RecordingReporter m_reporter;
    CScriptErrorReporter* m_saved = nullptr;
};

// Fills a new operation on OnApply and reports every event with what the handler saw.
const char* const kRentScript = "Dim calls\n"
                                "Sub Template_OnApply(op)\n"
                                " calls = calls + 1\n"
                                " MsgBox \"apply \" & (Template.Operation Is op) & \" \" & op.IsNew\n"
                                " op.Name = \"Аренда склада\"\n"
                                " op.Trans(1).AccDbID = a01 : op.Trans(1).AccCrID = a02 : op.Trans(1).Sum = 250\n"
                                " op.Trans(2).AccDbID = a02 : op.Trans(2).AccCrID = a01 : op.Trans(2).Sum = 50\n"
                                " op.Sum = 300\n"
                                "End Sub\n"
                                "Sub Template_OnEdit(op) : calls = calls + 1 : MsgBox \"edit\" : End Sub\n"
                                "Sub Template_OnRecalc(op) : calls = calls + 1 : MsgBox \"recalc \" & calls : End Sub\n"
                                "Sub Template_AfterSave(op) : MsgBox \"saved \" & op.ID : End Sub\n";

// Takes one operation through its life: events while it is new, a save, events after the save
// through the same invoker, then a read of the stored record.
TEST_F(TemplateRuns, InvokerAppliesTheTemplateAndTheOperationIsSavedAndReadBack)
{
    // The script's own globals are not the probe's: the accounts go in through the global code.
    const long tid = makeTemplate(QStringLiteral("Аренда"),
                                  QStringLiteral("a01 = Workarea.GetAccID(\"01\") : a02 = Workarea.GetAccID(\"02\")\n")
                                      + QString::fromUtf8(kRentScript));
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation : op.TemplateID = %1\n"
                                 "Set inv = op.TemplateInvoker : inv.FireAll")
                      .arg(tid)),
              "");
    // The script's counter proves the order: OnApply makes calls 1, OnEdit 2, OnRecalc 3. FireAll
    // does not fire AfterSave, or a "saved" line would follow.
    EXPECT_EQ(takeMessages(), QStringList({"apply True True", "edit", "recalc 3"}));
    EXPECT_EQ(eval(QStringLiteral("(inv.Parent Is op) & \" \" & inv.Template.Name & \" \" & op.Name & \" \" & op.Sum")),
              "True Аренда Аренда склада 300");
    // A save outside a handler runs no script; a save while the invoker's event runs does.
    ASSERT_EQ(eval(QStringLiteral("op.Save")), "True") << qPrintable(m_messages.join(u'\n'));
    EXPECT_EQ(takeMessages(), QStringList());
    // Taken after the save, because the AfterSave message and the read-back below are both checked
    // against the stored id.
    const long id = std::stol(eval(QStringLiteral("op.ID")));
    // The same invoker keeps the script's state; a saved operation gets OnEdit and OnRecalc only.
    ASSERT_EQ(run(QStringLiteral("inv.FireAll : inv.FireAfterSave")), "");
    // The count goes on from 3: OnEdit makes it 4 and OnRecalc 5. A script started anew would say
    // "recalc 2".
    EXPECT_EQ(takeMessages(), QStringList({"edit", "recalc 5", QStringLiteral("saved %1").arg(id)}));

    // The id leaves the hash before the read, so that Workarea.Operation cannot answer with an
    // entry kept there and the values below come from the book.
    COperationHash::Remove(id);
    ASSERT_EQ(run(QStringLiteral("Set back = Workarea.Operation(%1)").arg(id)), "");
    EXPECT_EQ(eval(QStringLiteral("back.Name & \"|\" & back.TemplateID & \"|\" & back.TransCount & \"|\" & back.Trans(1).Sum & "
                                  "\"|\" & back.Trans(2).Sum & \"|\" & (back.Trans(1).AccDbID = a01)")),
              QStringLiteral("Аренда склада|%1|2|250|50|True").arg(tid).toStdString());
    // Invokers of no template, or without a parent, fire nothing.
    EXPECT_EQ(eval(QStringLiteral("back.TemplateInvoker(0) Is Nothing")), "True");
    // This operation has no template, and no variable holds it once the invoker is made. With no
    // handler to run, c keeps its 1; in BeforeSaveRefusesTheOperationsOwnSave the same call
    // changes the caller's variable.
    ASSERT_EQ(run(QStringLiteral("Set none = Workarea.CreateOperation.TemplateInvoker2 : none.FireAll : c = 1 : "
                                 "none.FireBeforeSave c")),
              "");
    EXPECT_EQ(eval(QStringLiteral("(none.Parent Is Nothing) & \" \" & (none.Template Is Nothing) & \" \" & c")),
              "True True 1");
    EXPECT_EQ(takeMessages(), QStringList());
    EXPECT_TRUE(m_reporter.shown.isEmpty()) << qPrintable(m_reporter.shown.join(u'\n'));
}

// A user dialog's Dialog.CurrentOperation (main window message 0x4A8): a new operation in the
// dialog's folder that its template applied itself to, or the document's stored operation.
TEST_F(TemplateRuns, DialogsCurrentOperationIsANewAppliedOneOrTheDocuments)
{
    const long tid = makeTemplate(QStringLiteral("Аренда"),
                                  QStringLiteral("a01 = Workarea.GetAccID(\"01\") : a02 = Workarea.GetAccID(\"02\")\n")
                                      + QString::fromUtf8(kRentScript));
    // Asks the way a dialog does: the address of the parameters goes in LPARAM and the operation
    // comes back as the message result, null when there is none. SendMessage returns after the
    // handling, so parameters on the caller's stack live long enough.
    const auto current = [](const FORM_PARAMS_INFO& params) {
        return reinterpret_cast<IDispatch*>(
            extGetMainFrame()->SendMessage(WM_ZEM_CURRENTOPERATION, 0, reinterpret_cast<LPARAM>(&params)));
    };
    // DocumentID is left unset, which asks for a new operation; the template's id decides which
    // script applies itself to it.
    FORM_PARAMS_INFO params;
    params.TemplateID = tid;
    IDispatch* fresh = current(params);
    ASSERT_NE(fresh, nullptr);
    probe().Add(QStringLiteral("fresh"), fresh);
    EXPECT_EQ(takeMessages(), QStringList({"apply True True"})); // OnApply alone
    EXPECT_EQ(eval(QStringLiteral("fresh.IsNew & \"|\" & fresh.Name & \"|\" & fresh.Sum & \"|\" & fresh.TemplateID")),
              QStringLiteral("True|Аренда склада|300|%1").arg(tid).toStdString());
    ASSERT_EQ(eval(QStringLiteral("fresh.Save")), "True") << qPrintable(m_messages.join(u'\n'));
    EXPECT_EQ(takeMessages(), QStringList()) << "the runner is gone: no AfterSave";
    const long id = std::stol(eval(QStringLiteral("fresh.ID")));

    // Only the document is named this time, so the stored operation is looked up and no template
    // script runs.
    FORM_PARAMS_INFO stored;
    stored.DocumentID = id;
    IDispatch* again = current(stored);
    ASSERT_NE(again, nullptr);
    probe().Add(QStringLiteral("again"), again);
    // Two rows show that the lines were saved along with the header. "Is fresh" is False: the
    // answer is another object for the same record, not the one still held by the probe.
    EXPECT_EQ(eval(QStringLiteral("again.ID & \"|\" & again.Name & \"|\" & again.TransCount & \"|\" & (again Is fresh)")),
              QStringLiteral("%1|Аренда склада|2|False").arg(id).toStdString());
    // An id with no record behind it gives null, not a new operation.
    stored.DocumentID = 999999;
    EXPECT_EQ(current(stored), nullptr);
    EXPECT_TRUE(m_reporter.shown.isEmpty()) << qPrintable(m_reporter.shown.join(u'\n'));
}

// A dialog run for a binder (kind 5) files its new operation in that binder when it is saved.
TEST_F(TemplateRuns, DialogsNewCurrentOperationForABinderIsFiledThere)
{
    SHORT_BINDER_INFO binder;
    binder.Name = QStringLiteral("Договоры аренды");
    binder.Type = 1;
    ASSERT_TRUE(binder.DB_CreateNew(0, GUID_NULL));
    // ElemType and ElemRef go together: the first says that the request comes from a binder, the
    // second which one. No template is set, so the script below fills the row itself.
    FORM_PARAMS_INFO request;
    request.ElemType = etBinder;
    request.ElemRef = binder.ID;
    auto* fresh = reinterpret_cast<IDispatch*>(
        extGetMainFrame()->SendMessage(WM_ZEM_CURRENTOPERATION, 0, reinterpret_cast<LPARAM>(&request)));
    ASSERT_NE(fresh, nullptr);
    m_probe->Add(QStringLiteral("fresh"), fresh);
    // The row and the operation both get the sum 5 before the save. The loop joins the ids of the
    // binders found afterwards, so with a single binder ids is exactly its id, and a second one
    // would lengthen the text.
    ASSERT_EQ(run(QStringLiteral("a01 = Workarea.GetAccID(\"01\") : a02 = Workarea.GetAccID(\"02\")\n"
                                 "fresh.Trans(1).AccDbID = a01 : fresh.Trans(1).AccCrID = a02 : fresh.Trans(1).Sum = 5 : "
                                 "fresh.Sum = 5 : saved = fresh.Save\n"
                                 "For Each b In fresh.Binders : ids = ids & b.ID : Next")),
              "");
    EXPECT_EQ(eval(QStringLiteral("saved & \" \" & fresh.Binders.Count & \" \" & ids")),
              QStringLiteral("True 1 %1").arg(binder.ID).toStdString());
    EXPECT_TRUE(m_reporter.shown.isEmpty()) << qPrintable(m_reporter.shown.join(u'\n'));
}

// A new Dialog.CurrentOperation dated before the book's open period starts on its first day, so
// that the dialog can save it.
TEST_F(TemplateRuns, DialogsNewCurrentOperationIsDatedInTheOpenPeriod)
{
    CDBSysParams* params = extGetSysParams();
    ASSERT_NE(params, nullptr);
    // The cast to long drops the time of day and leaves a whole date. With today at 45000.6 the
    // period opens on 45040, so a new operation dated today would fall before it.
    const COleDateTime first(double(long(COleDateTime::GetCurrentTime().m_dt) + 40));
    params->StartDate = first;
    FORM_PARAMS_INFO request;
    auto* fresh = reinterpret_cast<IDispatch*>(
        extGetMainFrame()->SendMessage(WM_ZEM_CURRENTOPERATION, 0, reinterpret_cast<LPARAM>(&request)));
    // Put back before the first ASSERT that could end the test, so that a failure does not leave
    // the book with a shifted period.
    params->StartDate = COleDateTime(0.0);
    ASSERT_NE(fresh, nullptr);
    m_probe->Add(QStringLiteral("fresh"), fresh);
    // CDbl shows the date as a number. It equals the whole number set above, so the operation
    // starts on that first day with no time part.
    EXPECT_EQ(eval(QStringLiteral("CDbl(fresh.Date)")), std::to_string(long(first.m_dt)));
}

// The save comes from inside the script: FireOnRecalc runs OnRecalc, its op.Save calls BeforeSave
// in the same script, and Cancel decides the result that OnRecalc then reports.
TEST_F(TemplateRuns, BeforeSaveRefusesTheOperationsOwnSave)
{
    const long tid =
        makeTemplate(QStringLiteral("Лимит"),
                     QStringLiteral("Sub Template_BeforeSave(op, Cancel)\n If op.Sum > 1000 Then Cancel = 1\nEnd Sub\n"
                                    "Sub Template_OnRecalc(op) : MsgBox \"save \" & op.Save : End Sub\n"
                                    "Sub Template_AfterSave(op) : MsgBox \"after\" : End Sub\n"));
    // 5000 is above the script's limit of 1000, so BeforeSave sets Cancel to 1 and op.Save answers
    // False.
    ASSERT_EQ(run(QStringLiteral(
                      "Set op = Workarea.CreateOperation : op.TemplateID = %1\n"
                      "op.Trans(1).AccDbID = a01 : op.Trans(1).AccCrID = a02 : op.Trans(1).Sum = 5000 : op.Sum = 5000\n"
                      "Set inv = op.TemplateInvoker2 : inv.FireOnRecalc")
                      .arg(tid)),
              "");
    // A value that converts to True cancels without a message; the operation stays new.
    EXPECT_EQ(takeMessages(), QStringList({"save False"}));
    EXPECT_EQ(eval(QStringLiteral("op.IsNew & \" \" & op.Modified")), "True True");
    // The caller's own variable receives the script's answer.
    ASSERT_EQ(run(QStringLiteral("c = False : inv.FireBeforeSave c")), "");
    EXPECT_EQ(eval(QStringLiteral("c")), "1");
    // Within the limit the save goes through and AfterSave reaches the same script.
    ASSERT_EQ(run(QStringLiteral("op.Trans(1).Sum = 500 : op.Sum = 500 : inv.FireOnRecalc")), "");
    // "after" comes first because AfterSave runs within op.Save, before OnRecalc gets the result
    // and builds its own message.
    EXPECT_EQ(takeMessages(), QStringList({"after", "save True"}));
    EXPECT_EQ(eval(QStringLiteral("op.IsNew")), "False");
    EXPECT_TRUE(m_reporter.shown.isEmpty()) << qPrintable(m_reporter.shown.join(u'\n'));
}

// Runs three faulty scripts and checks both channels: what reached the error reporter, and which
// handlers still ran according to their messages.
TEST_F(TemplateRuns, ScriptErrorsAreShownOnceWithTheirSourceAndLine)
{
    writeFile(QStringLiteral("bad.zvb"), QStringLiteral("Function Half(x)\n Half = x / 0\nEnd Function\n"));
    const QString include = QStringLiteral("'#include \"%1/bad.zvb\"\n").arg(TestFolder());
    // The entries of shown are beginnings of the reported texts, since the engine's wording of a
    // syntax error is not pinned down; messages are compared whole.
    struct Case {
        QString script;
        QStringList shown;
        QStringList messages;
    };
    const Case cases[] = {
        // A run-time error in a handler: the template names itself; the run goes on. The program
        // speaks Russian, and so does the engine's text.
        {QStringLiteral(
             "Sub Template_OnApply(op)\n x = 1\n y = x / 0\nEnd Sub\nSub Template_OnEdit(op) : MsgBox \"edit\" : End Sub\n"),
         {QStringLiteral("Шаблон операции:3 Деление на ноль")},
         {"edit"}},
        // A syntax error stops the script from starting: nothing fires.
        {QStringLiteral("Sub Template_OnEdit(op) : MsgBox \"edit\" : End Sub\nIf Then\n"),
         {QStringLiteral("Шаблон операции:2 ")},
         {}},
        // An error inside an included file names the file.
        {include + QStringLiteral("Sub Template_OnApply(op) : MsgBox Half(2) : End Sub\n"),
         {QStringLiteral("%1/bad.zvb:2 Деление на ноль").arg(TestFolder())},
         {}},
    };
    for (const Case& c : cases) {
        // The reporter lives through all the cases, so errors of the previous one are dropped
        // before the next script runs.
        m_reporter.shown.clear();
        const long tid = makeTemplate(QStringLiteral("Ошибка"), c.script);
        ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation : Set inv = op.TemplateInvoker(%1) : inv.FireAll")
                          .arg(tid)),
                  "");
        // The sizes are compared before the texts: an error reported twice fails here, and the
        // loop below cannot index past the end.
        ASSERT_EQ(m_reporter.shown.size(), c.shown.size()) << qPrintable(c.script + m_reporter.shown.join(u'\n'));
        for (qsizetype i = 0; i < c.shown.size(); ++i)
            EXPECT_TRUE(m_reporter.shown[i].startsWith(c.shown[i])) << qPrintable(m_reporter.shown[i]);
        EXPECT_EQ(takeMessages(), c.messages) << qPrintable(c.script);
    }
}

// The template includes a, a includes b, and b's request for a is ignored because a is already
// being read. The text therefore runs b, a, template, which lets Rent call Base and gives order
// the value "bt".
TEST_F(TemplateRuns, IncludedFilesComeBeforeTheTextDepthFirstAndOnce)
{
    const QString dir = TestFolder();
    // b includes a, which includes b again: the cycle is cut and each file is parsed once.
    writeFile(QStringLiteral("a.zvb"),
              QStringLiteral("'#include \"%1/b.zvb\"\nFunction Rent() : Rent = Base() * 2 : End Function\n").arg(dir));
    writeFile(QStringLiteral("b.zvb"), QStringLiteral("'#include \"%1/a.zvb\"\nFunction Base() : Base = 125 : End Function\n"
                                                      "order = order & \"b\"\n")
                                           .arg(dir));
    // The directive in capitals is obeyed, while the one inside the string assigned to x is plain
    // text.
    const long tid =
        makeTemplate(QStringLiteral("Включения"),
                     QStringLiteral("'#INCLUDE \"%1/a.zvb\"\nx = \"'#include \"\"%1/b.zvb\"\"\"\norder = order & \"t\"\n"
                                    "Sub Template_OnEdit(op) : MsgBox Rent() & \" \" & order : End Sub\n")
                         .arg(dir));
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation : op.TemplateInvoker(%1).FireOnEdit").arg(tid)), "");
    // Rent gives 125 * 2 = 250. Had b been taken in twice, order would read "bbt".
    EXPECT_EQ(takeMessages(), QStringList({"250 bt"}));
    EXPECT_TRUE(m_reporter.shown.isEmpty()) << qPrintable(m_reporter.shown.join(u'\n'));

    // A directive without quotes takes the rest of the text as the name: not found, said once.
    const long missing =
        makeTemplate(QStringLiteral("Нет файла"),
                     QStringLiteral("Sub Template_OnEdit(op) : MsgBox \"edit\" : End Sub\n'#include nofile.zvb"));
    // The directive ends the text without a line break. The missing file is told by a message
    // ahead of the handler's own, and the script still runs.
    ASSERT_EQ(run(QStringLiteral("op.TemplateInvoker(%1).FireOnEdit").arg(missing)), "");
    const QStringList shown = takeMessages();
    ASSERT_EQ(shown.size(), 2) << qPrintable(shown.join(u'\n'));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("nofile.zvb"))) << qPrintable(shown[0]);
    EXPECT_EQ(shown[1], QStringLiteral("edit"));
}

// Covers both ways of choosing: the general element selector, replaced by a hook here, and the
// dialog that lists the templates of the operation's form.
TEST_F(TemplateRuns, BrowseTemplateAppliesTheChosenTemplate)
{
    const long tid =
        makeTemplate(QStringLiteral("Выбор"),
                     QStringLiteral("Sub Template_OnApply(op) : MsgBox \"apply\" : End Sub\n"
                                    "Sub Template_OnEdit(op) : MsgBox \"edit\" : End Sub\n"
                                    "Sub Template_OnRecalc(op) : MsgBox \"recalc \" & op.TemplateID : End Sub\n"));
    auto& select = extRegisterArea<CDocumentFactories>().selectElement;
    // Puts the former selector back on any way out of the test, a failed ASSERT included. The
    // member saved is initialised from hook, so hook has to stay declared before it.
    struct Restore {
        std::function<bool(SELECTOR_PARAMS&, long)>& hook;
        std::function<bool(SELECTOR_PARAMS&, long)> saved = hook;
        ~Restore() { hook = saved; }
    } restore{select};
    // Starts at a value that is not the expected kind, so the check below also fails if the
    // selector is not called.
    long kindAsked = -1;
    select = [&](SELECTOR_PARAMS& request, long kind) {
        kindAsked = kind;
        request.SelectedID = tid;
        return true;
    };
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation")), "");
    EXPECT_EQ(eval(QStringLiteral("op.BrowseTemplate(1)")), "True");
    EXPECT_EQ(kindAsked, 6);
    // The operation is new, so all three events fire. OnRecalc already sees the chosen id, so
    // TemplateID is set before the events.
    EXPECT_EQ(takeMessages(), QStringList({"apply", "edit", QStringLiteral("recalc %1").arg(tid)}));
    // The same template again changes nothing; without flag 1 nothing fires.
    EXPECT_EQ(eval(QStringLiteral("op.BrowseTemplate(1)")), "False");
    EXPECT_EQ(takeMessages(), QStringList());

    // Flag 2 offers the templates bound to the operation's form, each once.
    const long form = CreateFormItem(QStringLiteral("rent.zfm"), 0, QStringLiteral("Аренда"));
    ASSERT_NE(form, 0);
    const long bound = makeTemplate(QStringLiteral("По форме"),
                                    QStringLiteral("Sub Template_OnEdit(op) : MsgBox \"bound\" : End Sub\n"));
    // The template was made without a form. This second save carries the FormID and passes true,
    // after which the form's list contains it.
    FULL_TEMPLATE_INFO record;
    record.ID = bound;
    record.FormID = form;
    ASSERT_TRUE(record.DB_SaveScript(QStringLiteral("Sub Template_OnEdit(op) : MsgBox \"bound\" : End Sub\n"), true));
    ASSERT_EQ(run(QStringLiteral("op.FormID = %1").arg(form)), "");
    // Registered before the call that opens the dialog, because BrowseTemplate does not return
    // until the dialog closes. The selector hook plays no part in this choice.
    whileModal([&] {
        auto* dlg = dynamic_cast<CTemplateFormDlg*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(dlg, nullptr);
        // The template chosen earlier is not tied to this form and must be absent. OK stays
        // disabled until a template is picked.
        EXPECT_EQ(dlg->ListedIds(), std::vector<long>{bound});
        EXPECT_FALSE(dlg->GetDlgItem(IDOK)->IsWindowEnabled());
        // Templates hang one level down in the tree, so the first child of the first top item is
        // selected, not the top item.
        dlg->tree()->setCurrentItem(dlg->tree()->topLevelItem(0)->child(0));
        dlg->OnOK();
    });
    // 3 is flag 1 with flag 2: choose from the form's templates and fire the events. This script
    // has an OnEdit alone, hence the single message.
    EXPECT_EQ(eval(QStringLiteral("op.BrowseTemplate(3) & \" \" & (op.TemplateID = %1)").arg(bound)), "True True");
    EXPECT_EQ(takeMessages(), QStringList({"bound"}));
}

} // namespace
