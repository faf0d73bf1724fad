// The wizards of the stored reports on the small book of the report data sets (reportbook.h):
// the definition form both ways, each wizard's definition run to its rows, editing a definition
// again, and the wizard's refusals.

#include "data/reports/reportdefs.h"
#include "data/reports/tests/reportbook.h"
#include "outside/reports/reportdefinition.h"
#include "outside/reports/reportmanager.h"
#include "outside/reports/reportparams.h"
#include "outside/reports/reportstrings.h"
#include "outside/reports/reportwizards.h"
#include "platform/ui/modal.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/tests/modal.h"
#include "platform/ui/tests/testlibs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

namespace reportwizards_test {

// Both ends of the month that january() puts into a descriptor. The tests compare them with a
// request's from and to, so the last day counts as part of the period.
const QDate kFirst(2026, 1, 1), kLast(2026, 1, 31);

// The control of the open wizard's shown page with the id.
template <class T>
T* control(int id)
{
    // The wizard under test is the application's active modal widget, so this finds something only
    // while a wizard is open. With no modal widget, or no visible match, the result is null;
    // choose() checks for that, while the direct callers rely on the control being there.
    QWidget* sheet = QApplication::activeModalWidget();
    if (!sheet)
        return nullptr;
    // An id alone is not enough: the type must match too, and the visibility test passes over a
    // control whose page is not the one shown. A test therefore has to move to a page before it
    // asks for that page's controls.
    for (T* w : sheet->findChildren<T*>())
        if (w->property("zemCtrlId").toInt() == id && w->isVisible())
            return w;
    return nullptr;
}

// Null when the active modal widget is not a property sheet, or when there is none, so callers
// assert on the result before they press any button.
CPropertySheet* activeSheet()
{
    return dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
}

// Picks an entry by the data stored with it, not by its text. A failed assertion here leaves this
// function only; the caller goes on with the old selection, though the test is already marked as
// failed.
void choose(int id, long data)
{
    QComboBox* box = control<QComboBox>(id);
    ASSERT_NE(box, nullptr) << id;
    // The id goes in as qlonglong because QVariant has no constructor of its own for long.
    // findData gives -1 when nothing matches, and the check below stops that from reaching
    // setCurrentIndex, which would clear the selection.
    const int index = box->findData(qlonglong(data));
    ASSERT_GE(index, 0) << id << " has no " << data;
    box->setCurrentIndex(index);
}

// Saves a picture of the open wizard into the folder named by ZEMVIK_SCREENSHOTS and does nothing
// when that is unset or empty. "wizard-chess-1", for example, becomes wizard-chess-1.png there. It
// needs an open modal widget, so it is called from inside whileModal.
void shoot(const char* name)
{
    if (qEnvironmentVariableIsEmpty("ZEMVIK_SCREENSHOTS"))
        return;
    QApplication::activeModalWidget()->grab().save(qEnvironmentVariable("ZEMVIK_SCREENSHOTS") + QLatin1Char('/')
                                                   + QLatin1String(name) + QStringLiteral(".png"));
}

// The cell texts of the first row whose first non-empty cell reads `first`.
QStringList row(const ReportDocument& doc, const QString& first)
{
    // Each row is turned into plain text first. Non-breaking spaces become ordinary ones, so the
    // expected strings in the tests can be typed with normal spaces.
    for (const ReportRow& r : doc.rows) {
        QStringList t;
        for (int i = 0; i < int(doc.columns.size()); ++i)
            t << doc.cellText(r, i).replace(QChar(0x00A0), QLatin1Char(' '));
        // The label may stand in the second column when the first is empty. Only these two columns
        // are searched, and the first matching row wins, so a repeated label yields its topmost
        // row.
        if (t.value(0) == first || (t.value(0).isEmpty() && t.value(1) == first))
            return t;
    }
    // A missing row comes back as a single text that names it. value(5) on such a list is an empty
    // string, and a comparison of whole rows prints the label that was not found.
    return {QStringLiteral("no row ") + first};
}

// A start descriptor for January 2026, the month of kFirst and kLast. Without arguments it carries
// kind -1 and element 0, which the wizard and chess cases use to start a report from no particular
// element.
StdRepDescriptor january(long elementKind = -1, long elementId = 0)
{
    StdRepDescriptor d;
    d.Period.SetMonth(2026, 1);
    d.ElementKind = elementKind;
    d.ElementId = elementId;
    return d;
}

// Runs the wizards without anyone at the screen. Message boxes are caught by a hook that notes the
// text and answers OK, so a refusal cannot block a test and can be checked afterwards in
// m_messages.
class ReportWizardsTest : public ReportBookTest {
protected:
    void SetUp() override
    {
        ReportBookTest::SetUp();
        ASSERT_TRUE(LoadTestLibraries("rus"));
        m_previous = AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            m_messages << text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so the previous one is put back before the fixture goes
        // away; a later message box would otherwise call into a destroyed object.
        AfxSetMessageBoxHook(m_previous);
        ReportBookTest::TearDown();
    }
    // The report the stored definition makes when it is started with the descriptor.
    ReportDocument run(long id, const StdRepDescriptor& descriptor)
    {
        // The definition is loaded afresh by its id rather than taken from the wizard's record, so
        // the rows show what was really stored.
        FULL_REPORT_INFO definition;
        definition.ID = id;
        // EXPECT is used throughout because this function returns a value, and the ASSERT macros
        // compile only in functions returning void. After a failure it therefore continues and
        // returns whatever document it has.
        EXPECT_EQ(definition.DB_Load(), LoadResultLoaded);
        ReportRequest request;
        QString error;
        EXPECT_TRUE(definitionRequest(definition, descriptor, request, error)) << error.toStdString();
        ReportResult result = buildReport(request);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        return result.document;
    }
    // Texts of the message boxes in the order they appeared. A test that counts them after an
    // earlier step clears the list first.
    QStringList m_messages;
    MessageBoxHook m_previous;
};
ZDB_BOTH_ENGINES(ReportWizardsTest);

// Writes each choice into a record, compares the stored parameter text, then reads the record back
// and compares the two requests. The exact text matters because definitions already stored have to
// stay readable.
TEST_P(ReportWizardsTest, DefinitionFormReadsBackWhatItWrote)
{
    struct Case {
        const char* what;
        ReportDefinition choice;
        const char* text; // the stored parameters
    };
    auto make = [](ReportKind kind, auto&& set) {
        ReportDefinition d;
        d.request.kind = kind;
        set(d);
        return d;
    };
    // The text does not hold everything. The account k51 of the first case and the chart 100 of
    // the chess case are missing from it, so they have to travel in other fields of the record.
    // Where there are several parameters, the expected text has them in alphabetical order: corr,
    // cur, drafts, grp, merge.
    const Case cases[] = {
        {"wizard with every choice",
         make(ReportKind::Wizard,
              [](ReportDefinition& d) {
                  d.request.account = k51;
                  d.request.corrAccount = k60;
                  d.request.currency = 2;
                  d.request.grouping = 4;
                  d.request.drafts = d.request.mergeSubs = true;
              }),
         "corr=160&cur=2&drafts=1&grp=4&merge=1"},
        {"wizard with a fixed period",
         make(ReportKind::Wizard,
              [](ReportDefinition& d) {
                  d.request.from = kFirst;
                  d.request.to = kLast;
                  d.fixedPeriod = true;
              }),
         "from=2026-01-01&to=2026-01-31"},
        {"chess of a chart",
         make(ReportKind::Chess,
              [](ReportDefinition& d) {
                  d.request.chart = 100;
                  d.request.mergeSubs = true;
              }),
         "merge=1"},
        {"cross by entities",
         make(ReportKind::Cross,
              [](ReportDefinition& d) {
                  d.request.account = k60;
                  d.request.analytic = 3;
              }),
         "an=3"},
        {"journal-order of an account", make(ReportKind::Journal, [](ReportDefinition& d) { d.request.account = k50; }),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FULL_REPORT_INFO stored;
        ASSERT_TRUE(writeDefinition(c.choice, stored));
        EXPECT_EQ(stored.String1.toQString(), QLatin1String(c.text));
        ReportDefinition read;
        QString error;
        ASSERT_TRUE(readDefinition(stored, read, error)) << error.toStdString();
        EXPECT_EQ(read.fixedPeriod, c.choice.fixedPeriod);
        // Both requests are compared in their written form, which covers at once whatever
        // writeReportParams puts out and shows the differing parameter when the test fails.
        EXPECT_EQ(writeReportParams(read.request), writeReportParams(c.choice.request));
    }

    // A period chosen but not fixed is not kept; what no wizard wrote does not read.
    ReportDefinition loose = cases[1].choice;
    // The copy still has its from and to dates; only the flag is dropped. The empty text below
    // shows that the flag, not the presence of dates, decides whether a period is stored.
    loose.fixedPeriod = false;
    FULL_REPORT_INFO stored;
    writeDefinition(loose, stored);
    EXPECT_TRUE(stored.String1.toQString().isEmpty());
    ReportDefinition read;
    QString error;
    // The record's type is still that of a wizard report, so the refusal comes from the parameter:
    // grp takes a number, and the error has to name the key.
    stored.String1 = QStringLiteral("grp=x");
    EXPECT_FALSE(readDefinition(stored, read, error));
    EXPECT_TRUE(error.contains(QLatin1String("grp"))) << error.toStdString();
    stored.Type = 12;
    EXPECT_FALSE(readDefinition(stored, read, error));
}

// Checks how a definition and the element it is started from combine into one request. An element
// that the kind can report on is taken over, another is dropped without an error, and a missing
// account that nothing supplies is refused.
TEST_P(ReportWizardsTest, StartedDefinitionTakesOnlyTheElementItsKindReportsOn)
{
    // An account of 0 means that the definition names none and leaves it to the start descriptor.
    auto stored = [](ReportKind kind, long account) {
        ReportDefinition d;
        d.request.kind = kind;
        d.request.account = account;
        FULL_REPORT_INFO definition;
        writeDefinition(d, definition);
        return definition;
    };
    struct Case {
        const char* what;
        FULL_REPORT_INFO definition;
        StdRepDescriptor descriptor;
        long account, element;
        bool templateElement;
    };
    // Two examples: the cross definition stored with account 0 and started by january(1, k60) gets
    // account k60 and element 0, because the account is used up as the account. The journal
    // started by january(2, 10) still succeeds, but the agent 10 is dropped and both numbers stay
    // 0.
    const Case cases[] = {
        // An entity's id is no agent: the wizard report of an entity lists every agent.
        {"wizard from an entity", stored(ReportKind::Wizard, k51), january(3, 5), k51, 0, false},
        {"wizard from an agent", stored(ReportKind::Wizard, k51), january(2, 10), k51, 10, false},
        {"wizard from an account", stored(ReportKind::Wizard, 0), january(1, k60), k60, 0, false},
        {"cross from an account", stored(ReportKind::Cross, 0), january(1, k60), k60, 0, false},
        {"journal from a template", stored(ReportKind::Journal, 0), january(6, 7), 0, 7, true},
        {"journal from an agent", stored(ReportKind::Journal, 0), january(2, 10), 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportRequest r;
        QString error;
        ASSERT_TRUE(definitionRequest(c.definition, c.descriptor, r, error)) << error.toStdString();
        EXPECT_EQ(r.account, c.account);
        EXPECT_EQ(r.element, c.element);
        EXPECT_EQ(r.template_, c.templateElement);
        // None of these definitions fixes its period, so the dates have to come from the
        // descriptor.
        EXPECT_EQ(r.from, kFirst);
        EXPECT_EQ(r.to, kLast);
    }
    ReportRequest r;
    QString error;
    // Neither side names an account here: the definition has 0 and the descriptor's element is not
    // an account. A cross report cannot do without one, so the request fails and says why.
    EXPECT_FALSE(definitionRequest(stored(ReportKind::Cross, 0), january(0, 30), r, error));
    EXPECT_FALSE(error.isEmpty());
}

// Each wizard, driven as a user would, stores a definition that runs and shows its rows.
TEST_P(ReportWizardsTest, EachWizardDefinesAReportThatRuns)
{
    // One wizard's run: the manager method that opens it, the record type it must store, the
    // choices made on its first page, the element the finished report is started from, and the
    // check of the resulting rows.
    struct Case {
        const char* what;
        bool (CReportManager::*wizard)(SHORT_REPORT_INFO&);
        short kind;
        std::function<void()> options;
        StdRepDescriptor descriptor;
        std::function<void(const ReportDocument&)> check;
    };
    // The expected figures support each other, since all the reports read the same book. The chess
    // total is 500,00 + 50,00 = 550,00, the same 550,00 that the wizard and journal reports end
    // with, and the 200,00 of account 60 appears in the wizard, chess and cross reports.
    const Case cases[] = {
        {"wizard", &CReportManager::WizardReport, 11, [] { choose(IDC_REPWIZ_ACCOUNT, k51); }, january(),
         [](const ReportDocument& doc) {
             EXPECT_EQ(row(doc, "Итого: 60.1 Авансы").value(5), QStringLiteral("200,00"));
             EXPECT_EQ(row(doc, "Итого").value(5), QStringLiteral("550,00"));
         }},
        {"chess", &CReportManager::RepChess, 20,
         [] {
             choose(IDC_REPWIZ_CHART, 0);
             // With subaccounts merged, the chess row is labelled plain "60", whereas the wizard
             // report above shows 60.1 on its own.
             control<QAbstractButton>(IDC_REPWIZ_MERGE)->setChecked(true);
         },
         january(),
         [](const ReportDocument& doc) {
             EXPECT_EQ(row(doc, "60"), QStringList({"60", "200,00", "", "200,00"}));
             EXPECT_EQ(row(doc, "Итого"), QStringList({"Итого", "500,00", "50,00", "550,00"}));
         }},
        {"cross", &CReportManager::RepCross, 16, [] { choose(IDC_REPWIZ_ACCOUNT, k60); }, january(),
         [](const ReportDocument& doc) {
             EXPECT_EQ(row(doc, "Итого: ООО Ромашка"), QStringList({"Итого: ООО Ромашка", "200,00", "0,00"}));
         }},
        {"journal", &CReportManager::RepJournal, 17, [] {}, january(0, 30),
         [](const ReportDocument& doc) { EXPECT_EQ(row(doc, "Итого").value(3), QStringLiteral("550,00")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Type, folder and KindID are set before the wizard opens; the checks after it make sure
        // that they come through unchanged.
        SHORT_REPORT_INFO record;
        record.Type = c.kind;
        record.RepX = SHORT_REPORT_INFO::ElementType2RepX(etFolder);
        record.KindID = 30;
        // The steps are handed over before the wizard is opened, because the call below does not
        // return until the wizard closes. An ASSERT inside leaves only this lambda, not the test.
        whileModal([&] {
            CPropertySheet* sheet = activeSheet();
            ASSERT_NE(sheet, nullptr);
            c.options();
            shoot((std::string("wizard-") + c.what + "-1").c_str());
            ASSERT_TRUE(sheet->PressButton(ID_WIZNEXT));
            ASSERT_EQ(sheet->GetActiveIndex(), 1);
            // A new report is named after its kind until the user names it.
            CPropertyPage* page = sheet->GetActivePage();
            EXPECT_FALSE(page->GetDlgItemText(IDC_REPWIZ_NAME).isEmpty());
            page->SetDlgItemText(IDC_REPWIZ_NAME, QStringLiteral("Мой отчёт ") + QLatin1String(c.what));
            page->SetDlgItemText(IDC_REPWIZ_MEMO, QStringLiteral("за месяц"));
            shoot((std::string("wizard-") + c.what + "-2").c_str());
            sheet->PressButton(ID_WIZFINISH);
        });
        // The call opens the wizard, which the lambda above then drives to its end. True means
        // that it was finished and stored; the record then carries the new id.
        ASSERT_TRUE((extGetReportManager()->*c.wizard)(record));
        ASSERT_NE(record.ID, 0);
        EXPECT_EQ(record.Name.toQString(), QStringLiteral("Мой отчёт ") + QLatin1String(c.what));
        EXPECT_EQ(record.Memo.toQString(), QStringLiteral("за месяц"));
        EXPECT_EQ(record.Type, c.kind);
        EXPECT_EQ(record.KindID, 30);
        c.check(run(record.ID, c.descriptor));
    }
    // No wizard had anything to complain about: a refusal at any step would have left its text
    // here.
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
}

// Editing shows what was stored and keeps what the user did not change; a fixed period wins
// over the one the report is started with.
TEST_P(ReportWizardsTest, EditingADefinitionShowsAndKeepsItsChoices)
{
    // A definition is stored without the wizard, so that editing starts from known values. String2
    // is something the wizard has no control for; it is filled to show that saving the edited
    // record does not wipe it.
    FULL_REPORT_INFO definition;
    ReportDefinition choice;
    choice.request.kind = ReportKind::Wizard;
    choice.request.account = k51;
    choice.request.corrAccount = k60;
    choice.request.drafts = true;
    writeDefinition(choice, definition);
    definition.Name = QStringLiteral("По 51");
    definition.RepX = SHORT_REPORT_INFO::ElementType2RepX(etFolder);
    definition.String2 = QStringLiteral("kept");
    ASSERT_TRUE(definition.DB_Save());

    // Only the id is given. The choices and the name that the wizard shows must therefore come
    // from the stored record.
    SHORT_REPORT_INFO record;
    record.ID = definition.ID;
    // What the wizard shows is copied out while it is open and checked after it has closed, since
    // its controls are reachable only during that time.
    long shownAccount = 0, shownCorr = 0;
    bool shownDrafts = false;
    QString shownName;
    whileModal([&] {
        CPropertySheet* sheet = activeSheet();
        ASSERT_NE(sheet, nullptr);
        shownAccount = long(control<QComboBox>(IDC_REPWIZ_ACCOUNT)->currentData().toLongLong());
        shownCorr = long(control<QComboBox>(IDC_REPWIZ_CORR)->currentData().toLongLong());
        shownDrafts = control<QAbstractButton>(IDC_REPWIZ_DRAFTS)->isChecked();
        // One choice is changed and the rest are left alone: the corresponding account goes from
        // k60 to 0, while account and drafts must survive the save.
        choose(IDC_REPWIZ_CORR, 0);
        sheet->PressButton(ID_WIZNEXT);
        shownName = sheet->GetActivePage()->GetDlgItemText(IDC_REPWIZ_NAME);
        // A click toggles the box. The stored definition had no fixed period, so this turns it on,
        // as the read-back below confirms.
        control<QAbstractButton>(IDC_REPWIZ_FIXED_PERIOD)->click();
        sheet->PressButton(ID_WIZFINISH);
    });
    ASSERT_TRUE(extGetReportManager()->WizardReport(record));
    EXPECT_EQ(shownAccount, k51);
    EXPECT_EQ(shownCorr, k60);
    EXPECT_TRUE(shownDrafts);
    EXPECT_EQ(shownName, QStringLiteral("По 51"));
    // The same id shows that the edit replaced the stored definition instead of adding a second
    // one.
    EXPECT_EQ(record.ID, definition.ID);

    FULL_REPORT_INFO saved;
    saved.ID = definition.ID;
    ASSERT_EQ(saved.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(saved.String2.toQString(), QStringLiteral("kept"));
    ReportDefinition read;
    QString error;
    ASSERT_TRUE(readDefinition(saved, read, error));
    EXPECT_EQ(read.request.account, k51);
    EXPECT_EQ(read.request.corrAccount, 0);
    EXPECT_TRUE(read.request.drafts);
    ASSERT_TRUE(read.fixedPeriod);
    // Started for December 2025, the definition must still give its own dates. They are compared
    // with what was read back, not with fixed dates, because the test took the period that the
    // wizard offered.
    StdRepDescriptor december;
    december.Period.SetMonth(2025, 12);
    ReportRequest r;
    ASSERT_TRUE(definitionRequest(saved, december, r, error));
    EXPECT_EQ(r.from, read.request.from);
    EXPECT_EQ(r.to, read.request.to);

    // Another kind's wizard does not take the definition.
    m_messages.clear();
    // The record belongs to a wizard report, so the chess wizard turns it down with one message.
    // The list was cleared just before, so the count covers this call alone.
    EXPECT_FALSE(extGetReportManager()->RepChess(record));
    EXPECT_EQ(m_messages.size(), 1);
}

TEST_P(ReportWizardsTest, WizardRefusesWhatCannotBeBuiltAndCancelStoresNothing)
{
    SHORT_REPORT_INFO record;
    record.RepX = SHORT_REPORT_INFO::ElementType2RepX(etFolder);
    // -1 is no page index, so the checks below also fail if the steps inside the wizard were never
    // run.
    int pageAfterNext = -1, pageAfterFinish = -1;
    QStringList messages;
    whileModal([&] {
        CPropertySheet* sheet = activeSheet();
        ASSERT_NE(sheet, nullptr);
        // A cross report needs its account; the name may not be empty; a period runs forward.
        sheet->PressButton(ID_WIZNEXT);
        // Still page 0: without an account the wizard does not move on.
        pageAfterNext = sheet->GetActiveIndex();
        choose(IDC_REPWIZ_ACCOUNT, k60);
        sheet->PressButton(ID_WIZNEXT);
        // Two blanks, not an empty text: the name has to contain something besides spaces.
        sheet->GetActivePage()->SetDlgItemText(IDC_REPWIZ_NAME, QStringLiteral("  "));
        sheet->PressButton(ID_WIZFINISH);
        pageAfterFinish = sheet->GetActiveIndex();
        // Copied before Cancel is pressed, so the check covers just the two refusals.
        messages = m_messages;
        sheet->PressButton(IDCANCEL);
    });
    EXPECT_FALSE(extGetReportManager()->RepCross(record));
    EXPECT_EQ(pageAfterNext, 0);
    EXPECT_EQ(pageAfterFinish, 1);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], repText(IDS_REPWIZ_NEED_ACCOUNT));
    EXPECT_EQ(messages[1], repText(IDS_REPWIZ_NEED_NAME));
    EXPECT_EQ(record.ID, 0);
    // Counts the reports that a folder query delivers, one OnRow call for each. No rows, together
    // with a record id still at 0, show that the cancelled wizard stored nothing.
    struct Count : DBC_REPORT_QUERY {
        int rows = 0;
        void OnRow(const SHORT_REPORT_INFO&) override { ++rows; }
    } listed;
    ASSERT_TRUE(listed.Query(etFolder, 0));
    EXPECT_EQ(listed.rows, 0);
}

} // namespace reportwizards_test
