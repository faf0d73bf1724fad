// The journal on the demo book: what a fill lists, what painting reads, the texts of cells, editing
// a row in place through its working copy, the refusals, the broadcasts, and the journal tab.
#include "program/shell/tests/programtest.h"
#include "base/foundation/messages.h"
#include "base/foundation/elementtype.h"
#include "program/shell/tests/scriptprobe.h"
#include "program/documents/tests/formprobe.h"

#include "base/foundation/datetext.h"
#include "base/ui/appdata.h"
#include "data/documents/folders.h"
#include "data/templates/templates.h"
#include "data/session/datasource.h"
#include "data/session/sysparams.h"
#include "database/connection.h"
#include "database/registry.h"
#include "platform/core/profilestore.h"
#include "platform/ui/resources.h"
#include "program/shell/commandhooks.h"
#include "platform/ui/tests/modal.h"
#include "base/ui/lookfeel.h"
#include "program/documents/register.h"
#include "program/journal/journaldialogs.h"
#include "program/accounts/currency.h"
#include "program/accounts/reflist.h"
#include "program/accounts/simplecurrency.h"
#include "program/items/unitdialogs.h"
#include "program/items/units.h"
#include "data/reference/units.h"
#include "program/journal/journaledit.h"
#include "program/journal/journalgrids.h"
#include "program/journal/journalsheets.h"
#include "platform/ui/fontscale.h"
#include "program/journal/journalwnd.h"
#include "program/journal/register.h"
#include "program/workview/findbar.h"
#include "program/opedit/operationsheet.h"
#include "program/opedit/pqsdialog.h"
#include "program/operations/bindingsupport.h"
#include "platform/ui/propsheet.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/register.h"
#include "program/operations/transaction.h"
#include "program/shell/defaultview.h"
#include "program/shell/elements.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"
#include "program/templates/collections.h"
#include "program/templates/formitem.h"
#include "program/workview/tabview.h"
#include "program/workview/webpages.h"
#include "program/workview/comtreeview.h"
#include "program/workview/workpage.h"

#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "platform/com/dispatchdriver.h"
#include "program/shell/node.h"
#include "program/documents/doclistctrl.h"
#include "base/foundation/commandids.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QMainWindow>
#include <QLineEdit>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTest>
#include <QMenu>
#include <QContextMenuEvent>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// The web pane of the tabbed view needs the page scheme before any application object.
const bool g_early = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterPageScheme();
    return true;
}();

void picture(QWidget* w, const QString& name)
{
    QDir().mkpath(QStringLiteral("pictures"));
    w->grab().save(QStringLiteral("pictures/%1.png").arg(name));
}

class Journal : public ProgramTest {
protected:
    void RegisterAreas() override
    {
        RegisterElementCollections();
        RegisterOperationObjects();
        RegisterDocumentObjects();
        RegisterJournal();
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        // Each test works in a month of its own, so that the shared book's other documents and
        // the other tests' stay out of its journal.
        static int month = 0;
        m_year = 2040 + month / 12;
        m_month = 1 + month % 12;
        month += 2; // the month after belongs to the test too
        extGetWorkArea()->m_period.SetMonth(m_year, m_month);
        m_journal = std::make_unique<CJournalWnd>();
        m_journal->resize(900, 600);
        m_journal->show();
    }
    void TearDown() override
    {
        m_journal.reset();
        m_probe.reset();
        extGetAppData()->m_dwMode &= ~1UL;
        if (CDBSysParams* params = extGetSysParams())
            params->StartDate = COleDateTime(0.0), params->EndDate = COleDateTime(0.0);
        ProgramTest::TearDown();
    }
    long accountId(const char* code) { return AccountIdByCode(QString::fromLatin1(code), 0); }
    // A saved operation on a day of the test's month: one transaction per entry of `rows`
    // (debit code, credit code, sum), all in its first transaction list when `oneList`.
    long save(const QString& name, int day, std::vector<std::tuple<const char*, const char*, int>> rows,
              bool oneList = false)
    {
        QString text =
            QStringLiteral("Set o = Workarea.CreateOperation\n o.Name = \"%1\" : o.Date = DateSerial(%2, %3, %4)\n")
                .arg(name)
                .arg(m_year)
                .arg(m_month)
                .arg(day);
        int total = 0;
        for (size_t k = 0; k < rows.size(); ++k) {
            const auto& [db, cr, sum] = rows[k];
            const QString ref =
                oneList ? QStringLiteral("o.Trans(1, %1)").arg(k + 1) : QStringLiteral("o.Trans(%1)").arg(k + 1);
            if (*db)
                text += QStringLiteral(" %1.AccDbID = Workarea.GetAccID(\"%2\")\n").arg(ref, QLatin1String(db));
            if (*cr)
                text += QStringLiteral(" %1.AccCrID = Workarea.GetAccID(\"%2\")\n").arg(ref, QLatin1String(cr));
            text += QStringLiteral(" %1.Sum = %2\n").arg(ref).arg(sum);
            total += sum;
        }
        text += QStringLiteral(" o.Sum = %1\n ok = o.Save").arg(total);
        EXPECT_EQ(run(text), "");
        EXPECT_EQ(probe().Eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
        return std::stol(probe().Eval(QStringLiteral("o.ID")));
    }
    std::vector<long> ids() const
    {
        std::vector<long> out;
        for (int i = 0; i < m_journal->RowCount(); ++i)
            out.push_back(m_journal->Row(i).id);
        return out;
    }
    void fillAll() { m_journal->Fill(0, 0, 0); }
    // The program started again with its own views, the journal in its tab, in the work layout;
    // its work page.
    CWorkViewPage* startWithWorkViews()
    {
        m_probe.reset();
        Stop();
        m_journal.reset();
        InstallWorkViews();
        EXPECT_TRUE(Start({DemoUdl()}));
        CMainFrame* frame = extGetMainFrame();
        auto* view = frame ? dynamic_cast<CDefaultView*>(frame->GetActiveView()) : nullptr;
        auto* page = view ? static_cast<CWorkViewPage*>(view->WorkPage()) : nullptr;
        if (page)
            frame->SendMessage(WM_COMMAND, 30774, 0); // the work layout
        return page;
    }
    // Types into the current cell and stores it as Enter on a changed text does.
    void type(const QString& text)
    {
        m_journal->Editor()->setText(text);
        m_journal->Editor()->setModified(true);
        m_journal->OnEditKey(CJournalEdit::kStoreKey, {});
    }

    std::unique_ptr<CJournalWnd> m_journal;
    int m_year = 0, m_month = 0;
};

// What a script reads of an element: every property without arguments that is not an object.
std::map<QString, QString> scriptFields(CNode* node)
{
    std::map<QString, QString> out;
    COleDispatchDriver driver(node->GetIDispatch(false), false);
    for (const DispMember* m : node->GetDispatchMap()->allMembers()) {
        if (m->kind != DispMember::Property || !m->params.empty() || m->resultVt == VT_DISPATCH
            || m->resultVt == VT_UNKNOWN)
            continue;
        COleVariant value;
        try {
            driver.GetProperty(m->dispid, VT_VARIANT, &value);
            out[m->name] = value.ToString();
        } catch (...) {
            out[m->name] = QStringLiteral("<error>");
        }
    }
    return out;
}

} // namespace

TEST(JournalColumns, ProfileEntryIsTakenOnlyWholeElseTheDefaultsForTheFont)
{
    struct Case {
        const char* entry;
        bool taken;
    };
    const Case cases[] = {
        {"20,30,40,50,60,70,80,", true}, {"", false}, {"20,30,40,50,60,70", false}, // six numbers
        {"20,0,40,50,60,70,80,", false}, // a zero among them
        {"20,x,40,50,60,70,80,", false},
    };
    QFont large = QApplication::font();
    large.setPointSize(16);
    const auto defaults = CJournalColumns::kDefaults;
    for (const Case& c : cases) {
        CJournalColumns::Widths() = defaults;
        GetUserProfile().WriteProfileString(QStringLiteral("Journal"), QStringLiteral("Columns"),
                                            QString::fromLatin1(c.entry));
        CJournalColumns::Load(large);
        const std::array<int, 7> expected =
            c.taken ? std::array<int, 7>{20, 30, 40, 50, 60, 70, 80} : CJournalColumns::Defaults(large);
        EXPECT_EQ(CJournalColumns::Widths(), expected) << c.entry;
    }
    // The classic widths cut a date short in a larger font; the defaults grow with the font.
    for (int points : {8, 10, 12, 16, 20}) {
        QFont f = QApplication::font();
        f.setPointSize(points);
        const auto widths = CJournalColumns::Defaults(f);
        EXPECT_GE(widths[kJrnColDate], QFontMetrics(f).horizontalAdvance(QStringLiteral("31.12.2026"))) << points;
        EXPECT_GE(widths[kJrnColAccount], QFontMetrics(f).horizontalAdvance(QStringLiteral("д: 10.10"))) << points;
    }
    CJournalColumns::Widths() = defaults;
    CJournalColumns::Chosen() = true;
    CJournalColumns::Save();
    EXPECT_EQ(GetUserProfile().GetProfileString(QStringLiteral("Journal"), QStringLiteral("Columns"), QString()),
              QStringLiteral("18,18,73,60,70,120,120,"));
    EXPECT_EQ(CJournalColumns::Clamp(2), 5);
    EXPECT_EQ(CJournalColumns::Clamp(400), 300);
    EXPECT_EQ(JournalRowLines(9), 15); // seven pairs and the header line
}

TEST_F(Journal, FillListsThePeriodInDateOrderAndFiltersByElement)
{
    const long late = save(QStringLiteral("Поздняя"), 20, {{"62", "90", 100}});
    const long early = save(QStringLiteral("Ранняя"), 5, {{"60", "90", 200}, {"60", "62", 50}});
    const long middle = save(QStringLiteral("Средняя"), 12, {{"60", "90", 300}});
    // The next month is outside the period.
    m_month = m_month % 12 + 1;
    const long outside = save(QStringLiteral("Другой месяц"), 3, {{"62", "90", 1}});
    m_month = extGetWorkArea()->m_period.GetIndex();

    fillAll();
    EXPECT_EQ(ids(), (std::vector<long>{early, middle, late}));
    EXPECT_EQ(m_journal->Row(0).transCount, 2);
    EXPECT_EQ(m_journal->Row(1).transCount, 1);
    EXPECT_EQ(m_journal->CurrentRow(), 0);
    EXPECT_EQ(m_journal->StatusText(), QStringLiteral("Всего: 3"));
    (void)outside;

    // An account's journal: the operations that post to it; account 62 is in two of them.
    m_journal->Fill(0, 30816, accountId("62"));
    EXPECT_EQ(ids(), (std::vector<long>{early, late}));
    // An element kind with no element chosen has no rows.
    m_journal->Fill(0, 30816, 0);
    EXPECT_EQ(m_journal->RowCount(), 0);
    // The operation to select survives a fill.
    fillAll();
    m_journal->Fill(late, 0, 0);
    EXPECT_EQ(m_journal->GetCurrentOperationID(), late);
}

TEST_F(Journal, PaintingReadsOnlyTheRowsShown)
{
    for (int k = 0; k < 30; ++k)
        save(QStringLiteral("Операция %1").arg(k), 1 + k % 28, {{"62", "90", 10 + k}});
    fillAll();
    ASSERT_EQ(m_journal->RowCount(), 30);
    // The fill itself reads no operation and leaves none of its rows cached.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(COperationHash::Find(m_journal->Row(i).id), nullptr);
    m_journal->resize(900, 200);
    m_journal->grab();
    int loaded = 0;
    for (int i = 0; i < 30; ++i)
        loaded += COperationHash::Find(m_journal->Row(i).id) != nullptr;
    // Three-line rows in 200 pixels: a few rows and the six read with the first of them.
    EXPECT_GT(loaded, 0);
    EXPECT_LE(loaded, 14);
}

TEST_F(Journal, PaintingReadsTheNamedElementsInBatchesWithTheirWholeCards)
{
    // Elements of this test alone, each with more on its card than a tree row carries.
    std::vector<std::pair<long, long>> elements; // (kind, id)
    std::vector<long> agents, items;
    for (int k = 0; k < 8; ++k) {
        FULL_AGENT_INFO a;
        a.ID = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Контрагент %1").arg(k), GUID_NULL);
        ASSERT_EQ(a.DB_Load(), LoadResultLoaded);
        a.Address = QStringLiteral("Улица %1").arg(k);
        a.Phone = QStringLiteral("+7 495 000-00-%1").arg(k);
        a.Contact = QStringLiteral("Иванов %1").arg(k);
        a.DateIn = COleVariant(COleDateTime(2030, 1, 1 + k, 0, 0, 0));
        ASSERT_TRUE(a.DB_Save());
        agents.push_back(a.ID);
        elements.emplace_back(etAgent, a.ID);
    }
    for (int k = 0; k < 4; ++k) {
        FULL_ENTITY_INFO e;
        e.ID = SHORT_ENTITY_INFO::DB_CreateNew(0, 1001, QStringLiteral("Товар %1").arg(k), GUID_NULL);
        ASSERT_EQ(e.DB_Load(), LoadResultLoaded);
        e.Bar = QStringLiteral("460000000%1").arg(k);
        e.Code = QStringLiteral("Т-%1").arg(k);
        ASSERT_TRUE(e.DB_Save());
        items.push_back(e.ID);
        elements.emplace_back(etEntity, e.ID);
    }
    const char* const accounts[][2] = {{"62", "90"}, {"60", "51"}, {"10", "60"}, {"90", "62"}};
    for (int k = 0; k < 12; ++k) {
        const long id =
            save(QStringLiteral("С аналитикой %1").arg(k), 1 + k, {{accounts[k % 4][0], accounts[k % 4][1], 5}});
        ASSERT_EQ(run(QStringLiteral("Set p = Workarea.Operation(%1)\n p.Trans(1).AgToID = %2 : p.Trans(1).AgFromID = %3 : "
                                     "p.Trans(1).EntID = %4\n ok = p.Save")
                          .arg(id)
                          .arg(agents[size_t(k) % 8])
                          .arg(agents[size_t(k + 3) % 8])
                          .arg(items[size_t(k) % 4])),
                  "");
        ASSERT_EQ(eval(QStringLiteral("ok")), "True");
    }
    for (const auto& pair : accounts)
        for (const char* code : pair)
            elements.emplace_back(etAccount, accountId(code));
    fillAll();
    ASSERT_EQ(m_journal->RowCount(), 12);

    // A page drawn with nothing cached: the operations come seven at a time and the elements
    // they name a chunk of each kind per query, so no card is read by itself.
    m_probe.reset();
    COperationHash::RemoveAll();
    CElementRegistry::ReleaseAll();
    const long before = ElementLoadCount();
    m_journal->resize(900, 2400);
    m_journal->grab();
    EXPECT_LE(ElementLoadCount() - before, 1); // at most the chart a label names
    std::map<std::pair<long, long>, std::map<QString, QString>> batched;
    for (const auto& [kind, id] : elements) {
        CNode* node = CElementRegistry::FindNode(kind, id);
        ASSERT_NE(node, nullptr) << kind << " " << id;
        ASSERT_TRUE(node->IsLoaded()) << kind << " " << id;
        batched[std::make_pair(kind, id)] = scriptFields(node);
    }
    // Every field reads as the element's own load gives it.
    CElementRegistry::ReleaseAll();
    for (const auto& [kind, id] : elements)
        EXPECT_EQ(scriptFields(CElementRegistry::GetNode(id, kind)), batched[std::make_pair(kind, id)])
            << kind << " " << id;
    const std::pair<long, long> third(etAgent, agents[2]);
    EXPECT_EQ(batched[third][QStringLiteral("Address")], QStringLiteral("Улица 2"));
}

TEST_F(Journal, CellTextsShowDifferencesMissingAccountsAndDitto)
{
    const long differing = save(QStringLiteral("Разные счета"), 7, {{"62", "90", 10}, {"60", "90", 20}}, true);
    const long noCredit = save(QStringLiteral("Без кредита"), 8, {{"62", "", 30}});
    COperation* op = COperationHash::GetLoadedOperation(differing);
    const JournalCell debit = JournalTransCell(*op, 0, kJrnColAccount, false);
    EXPECT_EQ(debit.text, QStringLiteral("»»»"));
    EXPECT_EQ(debit.color, QColor(0, 0, 255));
    EXPECT_NE(JournalTransCell(*op, 0, kJrnColAccount, true).text, QStringLiteral("»»»")); // both credit 90
    EXPECT_EQ(JournalTransCell(*op, 0, kJrnColSum, false).text, extFormatSum(COleCurrency(30, 0), false));
    EXPECT_TRUE(JournalIsMultiRow(*op, 0));

    op = COperationHash::GetLoadedOperation(noCredit);
    const JournalCell credit = JournalTransCell(*op, 0, kJrnColAccount, true);
    EXPECT_EQ(credit.text, QStringLiteral("???"));
    EXPECT_EQ(credit.color, QColor(255, 0, 0));
    EXPECT_TRUE(JournalRowIncomplete(*op, 0));
    EXPECT_EQ(JournalTransCell(*op, 0, kJrnColDate, false).text, QStringLiteral("\u2014\"\u2014"));
    EXPECT_EQ(GetRowAccDbID(*op, 0), accountId("62"));
    EXPECT_EQ(GetRowAccCrID(*op, 0), 0);
    EXPECT_EQ(GetRowAccDbID(*op, 5), 0); // out of range
}

TEST_F(Journal, InPlaceEditSavesTheCopyAndUpdatesTheCacheAndRow)
{
    const long id = save(QStringLiteral("Правка"), 10, {{"62", "90", 100}});
    fillAll();
    ASSERT_EQ(ids(), std::vector<long>{id});
    COperation* cached = COperationHash::GetLoadedOperation(id);
    ASSERT_TRUE(m_journal->BeginEdit());
    EXPECT_EQ(m_journal->CurrentLine(), 0);
    EXPECT_EQ(m_journal->CurrentColumn(), kJrnColDate);
    EXPECT_EQ(m_journal->StatusText(), QStringLiteral("Проводок: 1"));

    ASSERT_TRUE(m_journal->MoveToCell(kJrnColSum, 1));
    type(QStringLiteral("250"));
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, 2));
    type(QStringLiteral("60"));
    // The edits are the copy's until it is saved.
    EXPECT_EQ(cached->m_lists[0]->m_rows[0]->m_sum, COleCurrency(100, 0));
    EXPECT_TRUE(m_journal->WorkingCopy()->IsModified());
    EXPECT_EQ(m_journal->WorkingCopy()->m_sum, COleCurrency(250, 0)); // the only row's sum is the operation's

    ASSERT_TRUE(m_journal->EndEdit()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_FALSE(m_journal->IsEditing());
    EXPECT_EQ(cached, COperationHash::Find(id));
    EXPECT_EQ(cached->m_sum, COleCurrency(250, 0));
    EXPECT_EQ(cached->m_lists[0]->m_rows[0]->m_accCr, accountId("60"));
    EXPECT_EQ(JournalHeaderCell(*m_journal->OperationOf(0), kJrnColSum).text, extFormatSum(COleCurrency(250, 0), false));
    // And the book has it.
    COperationHash::Remove(id);
    COperation* stored = COperationHash::GetLoadedOperation(id);
    EXPECT_EQ(stored->m_lists[0]->m_rows[0]->m_sum, COleCurrency(250, 0));
    EXPECT_EQ(stored->m_lists[0]->m_rows[0]->m_accCr, accountId("60"));
}

// The header's name cell also looks templates up: its hint says so, and a name that is no
// template's is taken as it stands, without a box that stops the typing.
TEST_F(Journal, HeaderNameHintsTheTemplateLookUpAndTakesAPlainNameSilently)
{
    save(QStringLiteral("Имя"), 11, {{"62", "90", 100}});
    fillAll();
    ASSERT_TRUE(m_journal->BeginEdit());
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAgent, 0));
    EXPECT_EQ(m_journal->Editor()->placeholderText(), QStringLiteral("Название операции или имя шаблона"));
    type(QStringLiteral("Оплата аренды за март"));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(m_journal->WorkingCopy()->m_name, QStringLiteral("Оплата аренды за март"));
    EXPECT_EQ(m_journal->WorkingCopy()->m_templateId, 0);
    // Other cells carry no hint.
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColEntity, 0));
    EXPECT_TRUE(m_journal->Editor()->placeholderText().isEmpty());
    m_journal->CancelEdit();
}

TEST_F(Journal, RefusedEditsSayWhyAndChangeNothing)
{
    const long id = save(QStringLiteral("Отказ"), 15, {{"62", "90", 100}});
    fillAll();
    // Read-only: nothing to say, no edit mode.
    extGetAppData()->m_dwMode |= 1;
    EXPECT_FALSE(m_journal->BeginEdit());
    EXPECT_FALSE(m_journal->IsCommandEnabled(ID_JRN_EDIT));
    extGetAppData()->m_dwMode &= ~1UL;
    EXPECT_TRUE(m_messages.isEmpty());

    // The protected period: its message, no edit mode.
    extGetSysParams()->StartDate = COleDateTime(m_year, m_month, 20, 0, 0, 0);
    EXPECT_FALSE(m_journal->BeginEdit());
    EXPECT_FALSE(m_journal->IsEditing());
    EXPECT_EQ(m_messages.size(), 1);
    extGetSysParams()->StartDate = COleDateTime(0.0);

    // An account code that no account has: its message, and the old account stays.
    m_messages.clear();
    ASSERT_TRUE(m_journal->BeginEdit());
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, 1));
    type(QStringLiteral("нет-такого-счета"));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Счет не найден")});
    EXPECT_EQ(m_journal->WorkingCopy()->m_lists[0]->m_rows[0]->m_accDb, accountId("62"));
    EXPECT_FALSE(m_journal->WorkingCopy()->IsModified());
    m_journal->CancelEdit();
    EXPECT_EQ(COperationHash::GetLoadedOperation(id)->m_lists[0]->m_rows[0]->m_accDb, accountId("62"));
}

// Editing in place takes the document's named lock, as the operation editor does: while another
// user holds it the edit is refused with the message naming that user, and while the journal edits
// nobody else can take it.
TEST_F(Journal, EditingTakesTheDocumentsLockAndNamesWhoHoldsIt)
{
    const long id = save(QStringLiteral("Занятая"), 7, {{"62", "90", 100}});
    fillAll();
    zdb::ConnectionSettings settings;
    settings.file = TestFolder() + QStringLiteral("/demo/demo.zdb");
    settings.user = QStringLiteral("Петрова");
    const auto other = zdb::Connection::open(settings);
    const auto lock = [&](const char* procedure) {
        zdb::Call call(*other, {QStringLiteral("op_%1").arg(id)});
        zdb::runProcedure(*zdb::findProcedure(QString::fromLatin1(procedure)), call);
        return call.returnValue().value_or(-1000);
    };
    ASSERT_EQ(lock("bp_applock"), 0);
    EXPECT_FALSE(m_journal->BeginEdit());
    EXPECT_FALSE(m_journal->IsEditing());
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(CResources::LoadString(28130))) << qPrintable(m_messages[0]);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("\"Петрова\""))) << qPrintable(m_messages[0]);

    ASSERT_EQ(lock("bp_appunlock"), 0);
    ASSERT_TRUE(m_journal->BeginEdit());
    EXPECT_EQ(lock("bp_applock"), -1) << "the journal holds it";
    m_journal->CancelEdit();
    EXPECT_EQ(lock("bp_applock"), 0) << "given up with the edit";
    EXPECT_EQ(lock("bp_appunlock"), 0);
    ASSERT_TRUE(m_journal->BeginEdit());
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColSum, 0));
    type(QStringLiteral("150"));
    ASSERT_TRUE(m_journal->EndEdit()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(lock("bp_applock"), 0) << "given up after the save";
}

// A date that does not parse stays in its cell, marked: the cell is not left, the document's and
// its rows' dates stay, and nothing is saved until the date is mended.
TEST_F(Journal, AMistypedDateStaysMarkedAndNothingIsSavedUntilMended)
{
    const long id = save(QStringLiteral("Дата"), 10, {{"62", "90", 100}});
    fillAll();
    const COleDateTime day(m_year, m_month, 10, 0, 0, 0);
    struct Case {
        int line;
        const char* typed;
    };
    for (const Case& c : {Case{0, "zzz"}, Case{0, "31.02.2050"}, Case{1, "zzz"}}) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(m_journal->BeginEdit());
        ASSERT_TRUE(m_journal->MoveToCell(kJrnColDate, c.line));
        type(QString::fromLatin1(c.typed));
        EXPECT_EQ(m_journal->Editor()->text(), QString::fromLatin1(c.typed));
        EXPECT_TRUE(m_journal->Editor()->IsMarked());
        EXPECT_EQ(m_journal->WorkingCopy()->m_date, day);
        EXPECT_EQ(m_journal->WorkingCopy()->m_lists[0]->m_rows[0]->m_date, day);
        EXPECT_FALSE(m_journal->MoveToCell(kJrnColSum, c.line));
        EXPECT_EQ(m_journal->CurrentColumn(), kJrnColDate);
        m_journal->OnEditKey(Qt::Key_Return, {});
        EXPECT_TRUE(m_journal->IsEditing());
        EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
        m_journal->CancelEdit();
    }
    // Mended, it is taken and saved.
    ASSERT_TRUE(m_journal->BeginEdit());
    type(QStringLiteral("zzz"));
    type(extFormatDateTime(COleDateTime(m_year, m_month, 12, 0, 0, 0)));
    EXPECT_FALSE(m_journal->Editor()->IsMarked());
    ASSERT_TRUE(m_journal->EndEdit()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    COperationHash::Remove(id);
    EXPECT_EQ(COperationHash::GetLoadedOperation(id)->m_date, COleDateTime(m_year, m_month, 12, 0, 0, 0));
}

// F4 on a date that does not read drops the calendar at today's date.
TEST_F(Journal, TheCalendarOfAnUnreadableDateShowsToday)
{
    save(QStringLiteral("Календарь"), 10, {{"62", "90", 100}});
    fillAll();
    ASSERT_TRUE(m_journal->BeginEdit());
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColDate, 0));
    m_journal->Editor()->setText(QStringLiteral("zzz"));
    m_journal->Editor()->setModified(true);
    QTest::keyClick(m_journal->Editor(), Qt::Key_F4);
    COleDateTime today = COleDateTime::GetCurrentTime();
    extTrimTime(today);
    EXPECT_EQ(m_journal->Editor()->text(), extFormatDateTime(today));
    EXPECT_FALSE(m_journal->Editor()->IsMarked());
    if (auto* calendar = m_journal->findChild<QWidget*>(QStringLiteral("journalCalendar")))
        calendar->hide();
    m_journal->CancelEdit();
}

// The add-row command says where the row goes: at the end, or before the row marked by a click in
// the margin column.
TEST_F(Journal, AddRowReadsInsertWhileARowIsMarked)
{
    save(QStringLiteral("Отметка"), 5, {{"62", "90", 100}, {"62", "90", 50}}, true);
    fillAll();
    m_journal->SelectRow(0);
    ASSERT_TRUE(m_journal->BeginEdit());
    const auto text = [] {
        struct Probe : CCmdUI {
            QString text;
            void Enable(BOOL) override {}
            void SetText(const QString& t) override { text = t; }
        } ui;
        ui.m_nID = ID_JRN_ADD_ROW;
        const CShellCommand* command = extFindShellCommand(ID_JRN_ADD_ROW);
        if (command && command->update)
            command->update(&ui);
        return ui.text;
    };
    EXPECT_EQ(text(), CResources::LoadString(47300));
    const int y = m_journal->HeaderHeight() + 2 * m_journal->LineHeight() + m_journal->LineHeight() / 2;
    QTest::mousePress(m_journal.get(), Qt::LeftButton, {},
                      QPoint(std::max(m_journal->ColumnLeft(0), m_journal->MarginWidth()) + 2, y));
    ASSERT_GE(m_journal->MarkedTrans(), 0);
    EXPECT_EQ(text(), CResources::LoadString(47301));
    m_journal->CancelEdit();
}

// The edit-mode context menu names its add-row entry after the marked row too.
TEST_F(Journal, TheContextMenuReadsInsertWhileARowIsMarked)
{
    save(QStringLiteral("Отметка в меню"), 5, {{"62", "90", 100}, {"62", "90", 50}}, true);
    fillAll();
    m_journal->SelectRow(0);
    ASSERT_TRUE(m_journal->BeginEdit());
    const int y = m_journal->HeaderHeight() + 2 * m_journal->LineHeight() + m_journal->LineHeight() / 2;
    const QPoint margin(std::max(m_journal->ColumnLeft(0), m_journal->MarginWidth()) + 2, y);
    QTest::mousePress(m_journal.get(), Qt::LeftButton, {}, margin);
    ASSERT_GE(m_journal->MarkedTrans(), 0);
    QString shown;
    const auto old = AfxSetPopupMenuHook([&shown](QMenu* menu, QPoint) -> QAction* {
        for (QAction* a : menu->actions())
            if (AfxActionId(a) == ID_JRN_ADD_ROW)
                shown = a->text();
        return nullptr;
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, margin, m_journal->mapToGlobal(margin));
    QApplication::sendEvent(m_journal.get(), &event);
    AfxSetPopupMenuHook(old);
    EXPECT_EQ(shown, CResources::LoadString(47301));
    m_journal->CancelEdit();
}

// An off-balance account typed against a balance one is warned of, as in the operation's own
// cells, and is set.
TEST_F(Journal, AnOffBalanceAccountAgainstABalanceOneIsWarned)
{
    save(QStringLiteral("Забалансовый"), 8, {{"62", "90", 100}});
    fillAll();
    ASSERT_TRUE(m_journal->BeginEdit());
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, 1));
    type(QStringLiteral("001"));
    EXPECT_EQ(m_messages, QStringList{CResources::LoadString(28103)});
    EXPECT_EQ(m_journal->WorkingCopy()->m_lists[0]->m_rows[0]->m_accDb, accountId("001"));
    m_messages.clear();
    type(QStringLiteral("60"));
    EXPECT_TRUE(m_messages.isEmpty()) << "two balance accounts";
    m_journal->CancelEdit();
}

TEST_F(Journal, FailedSaveKeepsTheEditAndCancelRestoresTheRow)
{
    const long id = save(QStringLiteral("Неудачное сохранение"), 9, {{"62", "90", 100}});
    fillAll();
    ASSERT_TRUE(m_journal->BeginEdit());
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColSum, 0));
    type(QStringLiteral("777"));
    // The period closes meanwhile: the save is refused with its message.
    extGetSysParams()->StartDate = COleDateTime(m_year, m_month, 20, 0, 0, 0);
    EXPECT_FALSE(m_journal->EndEdit());
    EXPECT_TRUE(m_journal->IsEditing());
    EXPECT_FALSE(m_messages.isEmpty());
    EXPECT_EQ(m_journal->WorkingCopy()->m_sum, COleCurrency(777, 0));
    EXPECT_EQ(COperationHash::GetLoadedOperation(id)->m_sum, COleCurrency(100, 0));
    m_journal->CancelEdit();
    EXPECT_FALSE(m_journal->IsEditing());
    EXPECT_EQ(JournalHeaderCell(*m_journal->OperationOf(0), kJrnColSum).text, extFormatSum(COleCurrency(100, 0), false));
}

// Insert takes the last row's date; one before the book's open period moves to its first day
// instead of being refused.
TEST_F(Journal, InsertDatesTheNewOperationInTheOpenPeriod)
{
    save(QStringLiteral("До закрытия"), 11, {{"62", "90", 5}});
    fillAll();
    extGetSysParams()->StartDate = COleDateTime(m_year, m_month, 20, 0, 0, 0);
    m_journal->setFocus();
    QTest::keyClick(m_journal.get(), Qt::Key_Insert);
    ASSERT_TRUE(m_journal->IsEditing()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(m_journal->WorkingCopy()->m_date, COleDateTime(m_year, m_month, 20, 0, 0, 0));
    EXPECT_TRUE(m_messages.isEmpty());
    m_journal->OnEditKey(Qt::Key_Escape, {});
    EXPECT_EQ(m_journal->RowCount(), 1);
}

TEST_F(Journal, NewOperationRowGoesOnEscapeAndIsKeptOnSave)
{
    save(QStringLiteral("Первая"), 11, {{"62", "90", 5}});
    fillAll();
    ASSERT_EQ(m_journal->RowCount(), 1);
    ASSERT_TRUE(m_journal->NewOperation(0));
    EXPECT_EQ(m_journal->RowCount(), 2);
    EXPECT_EQ(m_journal->WorkingCopy()->m_date, COleDateTime(m_year, m_month, 11, 0, 0, 0)); // the last row's date
    m_journal->OnEditKey(Qt::Key_Escape, {});
    EXPECT_FALSE(m_journal->IsEditing());
    EXPECT_EQ(m_journal->RowCount(), 1);

    ASSERT_TRUE(m_journal->NewOperation(0));
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAgent, 0));
    type(QStringLiteral("Новая из журнала"));
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, 1));
    type(QStringLiteral("62"));
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, 2));
    type(QStringLiteral("90"));
    ASSERT_TRUE(m_journal->EndEdit()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    ASSERT_EQ(m_journal->RowCount(), 2);
    const long id = m_journal->Row(1).id;
    EXPECT_NE(id, 0);
    EXPECT_EQ(COperationHash::GetLoadedOperation(id)->m_name, QStringLiteral("Новая из журнала"));
}

// A row saved in place, or a document saved elsewhere, takes its place by date without a reload:
// Insert types a new row at the end, and its save moves it between the days around its date.
TEST_F(Journal, SavedRowsTakeTheirPlaceInDateOrder)
{
    const long early = save(QStringLiteral("Пятое"), 5, {{"62", "90", 5}});
    const long late = save(QStringLiteral("Пятнадцатое"), 15, {{"62", "90", 5}});
    // In their folder, where documents saved elsewhere join the rows shown.
    m_journal->Fill(0, 30815, COperationHash::GetLoadedOperation(early)->m_folderId);
    ASSERT_EQ(ids(), (std::vector<long>{early, late}));
    m_journal->setFocus();
    QTest::keyClick(m_journal.get(), Qt::Key_Insert);
    ASSERT_TRUE(m_journal->IsEditing()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    ASSERT_EQ(m_journal->RowCount(), 3);
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColDate, 0));
    type(extFormatDateTime(COleDateTime(m_year, m_month, 10, 0, 0, 0)));
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAgent, 0));
    type(QStringLiteral("Десятое"));
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, 1));
    type(QStringLiteral("62"));
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, 2));
    type(QStringLiteral("90"));
    ASSERT_TRUE(m_journal->EndEdit()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    const long middle = m_journal->Row(1).id;
    EXPECT_EQ(ids(), (std::vector<long>{early, middle, late}));
    EXPECT_EQ(COperationHash::GetLoadedOperation(middle)->m_name, QStringLiteral("Десятое"));
    EXPECT_EQ(m_journal->GetCurrentOperationID(), middle) << "the saved row stays the current one";

    // The last row edited in place to an earlier day moves up, the editor with it until the end.
    m_journal->SelectRow(2);
    ASSERT_TRUE(m_journal->BeginEdit());
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColDate, 0));
    type(extFormatDateTime(COleDateTime(m_year, m_month, 1, 0, 0, 0)));
    ASSERT_TRUE(m_journal->SaveEdited()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(ids(), (std::vector<long>{late, early, middle}));
    EXPECT_EQ(m_journal->GetCurrentOperationID(), late);
    ASSERT_TRUE(m_journal->EndEdit());

    // A document saved elsewhere, new or with a new date, as its broadcast arrives.
    const long other = save(QStringLiteral("Седьмое"), 7, {{"62", "90", 5}});
    m_journal->WindowProc(WM_ZEM_DOCSCHANGED, DOCS_NEW, other);
    EXPECT_EQ(ids(), (std::vector<long>{late, early, other, middle}));
    ASSERT_EQ(run(QStringLiteral("Set p = Workarea.Operation(%1) : p.Date = DateSerial(%2, %3, 20) : ok = p.Save")
                      .arg(early)
                      .arg(m_year)
                      .arg(m_month)),
              "");
    ASSERT_EQ(eval(QStringLiteral("ok")), "True");
    m_journal->WindowProc(WM_ZEM_DOCSCHANGED, DOCS_CHANGED, early);
    EXPECT_EQ(ids(), (std::vector<long>{late, other, middle, early}));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// Insert in a folder makes the document the folder's way: with its template in the row, else in
// place with the folder's form as the document's form, or as a plain operation when it names
// neither. A binder shown files the new document in it; misc analytics shown file it nowhere.
TEST_F(Journal, NewOperationTakesTheFolderOrBinderShown)
{
    const long folder = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Папка журнала"), GUID_NULL);
    ASSERT_NE(folder, 0);
    const long tml = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, QStringLiteral("Шаблон папки"), GUID_NULL);
    ASSERT_NE(tml, 0);
    const QString file = FreshTestFolder(QStringLiteral("folder-form")) + QStringLiteral("/journal-folder-form.zfm");
    writeForm(file, QStringLiteral("\"Журнал \" & Map(\"2\")"));
    const long form = CreateFormItem(file, 0, QStringLiteral("Форма папки"));
    ASSERT_NE(form, 0);
    auto bind = [&](long templateId, long formId) {
        FULL_FOLDER_INFO record;
        record.ID = folder;
        ASSERT_EQ(record.DB_Load(), LoadResultLoaded);
        record.TemplateID = templateId;
        record.FormID = formId;
        ASSERT_TRUE(record.DB_Save());
    };
    m_journal->Fill(0, 30815, folder);
    struct Case {
        long templateId, formId;
        long expectTemplate, expectForm;
    };
    for (const Case& k : {Case{tml, 0, tml, 0}, Case{0, 0, 0, 0}, Case{0, form, 0, form}, Case{tml, form, tml, form}}) {
        SCOPED_TRACE(testing::Message() << k.templateId << " " << k.formId);
        bind(k.templateId, k.formId);
        ASSERT_TRUE(m_journal->OnJournalCommand(ID_JRN_NEW));
        ASSERT_TRUE(m_journal->IsEditing()) << "the row is edited in place";
        EXPECT_EQ(m_journal->WorkingCopy()->m_templateId, k.expectTemplate);
        EXPECT_EQ(m_journal->WorkingCopy()->m_formId, k.expectForm);
        EXPECT_EQ(m_journal->WorkingCopy()->m_folderId, folder);
        EXPECT_EQ(m_journal->WorkingCopy()->m_binderId, 0);
        m_journal->CancelEdit();
    }
    RemoveFormItem(form);

    for (const auto& [view, binder] : {std::pair{30820, folder}, std::pair{30819, 0L}}) {
        SCOPED_TRACE(view);
        m_journal->Fill(0, view, folder);
        ASSERT_TRUE(m_journal->NewOperation(0));
        EXPECT_EQ(m_journal->WorkingCopy()->m_binderId, binder);
        EXPECT_EQ(m_journal->WorkingCopy()->m_formId, 0);
        m_journal->CancelEdit();
    }
}

TEST_F(Journal, DocumentMessagesReloadAppendAndFree)
{
    const long first = save(QStringLiteral("Папка"), 4, {{"62", "90", 5}});
    const long folder = COperationHash::GetLoadedOperation(first)->m_folderId;
    m_journal->Fill(0, 30815, folder);
    ASSERT_EQ(ids(), std::vector<long>{first});
    // A new document saved into the folder shown is appended; one saved elsewhere is not.
    const long second = save(QStringLiteral("Новая в папке"), 6, {{"62", "90", 7}});
    m_journal->WindowProc(WM_ZEM_DOCSCHANGED, DOCS_NEW, second);
    EXPECT_EQ(ids(), (std::vector<long>{first, second}));
    m_journal->WindowProc(WM_ZEM_DOCSCHANGED, DOCS_NEW, second); // never twice
    EXPECT_EQ(m_journal->RowCount(), 2);
    // Reload: the query's order.
    const long third = save(QStringLiteral("Ранняя в папке"), 1, {{"62", "90", 9}});
    m_journal->WindowProc(WM_ZEM_DOCSCHANGED, DOCS_REREAD, 0);
    EXPECT_EQ(ids(), (std::vector<long>{third, first, second}));
    // 255: any document may have changed; the rows go.
    m_journal->WindowProc(WM_ZEM_DOCSCHANGED, DOCS_ALL, 0);
    EXPECT_EQ(m_journal->RowCount(), 0);
}

// A clerk who may neither take documents out of the bank's folder nor delete there: paste after
// cut and restore are refused in the program's words before the book is asked, emptying the
// recycle bin is the book's administrators' alone, and nothing moves. Restore is offered only in
// the recycle bin.
TEST_F(Journal, ClerksPasteRestoreAndEmptyTrashAskTheRightsFirst)
{
    m_journal.reset();
    m_probe.reset(); // it holds the demo's work area
    Stop();
    const BankRefusedBook book = SecuredBookWithoutBankRights(m_messages);
    ASSERT_FALSE(book.udl.isEmpty());
    ASSERT_TRUE(StartAs(book.udl, QStringLiteral("clerk"))) << qPrintable(m_messages.join(QLatin1Char('\n')));
    ASSERT_FALSE(extIsAdminMode());
    m_messages.clear();
    const QDate today = QDate::currentDate();
    extGetWorkArea()->m_period.SetMonth(today.year(), today.month()); // the book's documents are today's
    m_journal = std::make_unique<CJournalWnd>();
    m_journal->resize(900, 600);
    m_journal->show();
    const auto rowOf = [this](long id) {
        const std::vector<long> listed = ids();
        const auto at = std::find(listed.begin(), listed.end(), id);
        return at == listed.end() ? -1 : int(at - listed.begin());
    };
    const QString denied = QStringLiteral("Доступ запрещен!");

    m_journal->Fill(0, 30815, book.bank);
    ASSERT_GE(rowOf(book.inBank), 0);
    m_journal->SelectRow(rowOf(book.inBank));
    EXPECT_FALSE(m_journal->IsCommandEnabled(ID_TRASH_RESTORE));
    ASSERT_TRUE(m_journal->OnJournalCommand(ID_EDIT_CUT));
    m_journal->Fill(0, 30815, 3);
    ASSERT_TRUE(m_journal->OnJournalCommand(ID_EDIT_PASTE));
    EXPECT_EQ(rowOf(book.inBank), -1);
    EXPECT_EQ(m_messages, QStringList{denied});
    COperationHash::Remove(book.inBank);
    EXPECT_EQ(COperationHash::GetLoadedOperation(book.inBank)->m_folderId, book.bank);

    m_journal->Fill(0, 30812, 0);
    ASSERT_GE(rowOf(book.trashed), 0);
    m_journal->SelectRow(rowOf(book.trashed));
    EXPECT_TRUE(m_journal->IsCommandEnabled(ID_TRASH_RESTORE));
    m_messages.clear();
    ASSERT_TRUE(m_journal->OnJournalCommand(ID_TRASH_RESTORE));
    EXPECT_EQ(m_messages, QStringList{denied});
    m_messages.clear();
    m_answers = {IDOK};
    ASSERT_TRUE(m_journal->OnJournalCommand(ID_DOC_EMPTY_TRASH));
    EXPECT_EQ(m_messages, QStringList{denied});
    m_journal->Fill(0, 30812, 0);
    EXPECT_GE(rowOf(book.trashed), 0);

    // Scripts list an account's documents only from folders she may view, as the journal does.
    ASSERT_NE(book.account, 0);
    m_messages.clear();
    m_journal->Fill(0, 30816, book.account);
    const std::vector<long> listed = ids();
    EXPECT_NE(std::find(listed.begin(), listed.end(), book.inBank), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), book.inHidden), listed.end());
    std::string expected;
    for (long id : listed)
        expected += std::to_string(id) + ' ';
    m_probe.reset(); // a fresh probe at its next use
    run(QStringLiteral("Function IdsOf(col)\n For Each x In col : IdsOf = IdsOf & x.ID & \" \" : Next\nEnd Function"));
    EXPECT_EQ(probe().Eval(QStringLiteral("IdsOf(Workarea.Operations(2, %1))").arg(book.account)), expected);
    EXPECT_EQ(m_messages, QStringList{}) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// Copy and paste of a done document give a copy that is not done; the source stays done.
TEST_F(Journal, APastedCopyOfADoneDocumentIsNotDone)
{
    const long source = save(QStringLiteral("Проведенный"), 3, {{"62", "90", 100}});
    ASSERT_EQ(run(QStringLiteral("o.Done = True : ok = o.Save")), "");
    ASSERT_EQ(probe().Eval(QStringLiteral("ok & \" \" & o.Done")), "True True");
    fillAll();
    const std::vector<long> before = ids();
    ASSERT_EQ(before, std::vector<long>{source});
    m_journal->SelectRow(0);
    ASSERT_TRUE(m_journal->OnJournalCommand(ID_EDIT_COPY));
    ASSERT_TRUE(m_journal->OnJournalCommand(ID_EDIT_PASTE));
    fillAll();
    const std::vector<long> after = ids();
    ASSERT_EQ(after.size(), 2u) << qPrintable(m_messages.join(QLatin1Char('\n')));
    const long copy = after[0] == source ? after[1] : after[0];
    for (long id : {source, copy})
        COperationHash::Remove(id);
    EXPECT_EQ(COperationHash::GetLoadedOperation(source)->DoneState(), 2);
    EXPECT_EQ(COperationHash::GetLoadedOperation(copy)->DoneState(), 1);
}

TEST_F(Journal, OpenShowsTheEditorOfADocumentWithoutForm)
{
    save(QStringLiteral("Без формы"), 2, {{"62", "90", 5}});
    fillAll();
    ASSERT_EQ(m_journal->RowCount(), 1);
    QString shown;
    whileModal([&shown] {
        QWidget* modal = QApplication::activeModalWidget();
        shown = modal ? modal->windowTitle() : QString();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else if (modal)
            modal->close();
    });
    EXPECT_TRUE(m_journal->OnJournalCommand(ID_JRN_OPEN));
    EXPECT_FALSE(shown.isEmpty()) << "the operation editor opens";
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

TEST_F(Journal, ColumnDragIsClampedAndSharedByWindows)
{
    const int before = CJournalColumns::Widths()[2];
    QTest::mousePress(m_journal.get(), Qt::LeftButton, {}, QPoint(m_journal->ColumnLeft(3), 5));
    QTest::mouseMove(m_journal.get(), QPoint(m_journal->ColumnLeft(3) + 500, 5));
    QTest::mouseRelease(m_journal.get(), Qt::LeftButton, {}, QPoint(m_journal->ColumnLeft(3) + 500, 5));
    EXPECT_EQ(CJournalColumns::Widths()[2], 300);
    const int left = m_journal->ColumnLeft(2);
    QTest::mousePress(m_journal.get(), Qt::LeftButton, {}, QPoint(m_journal->ColumnLeft(3), 5));
    QTest::mouseRelease(m_journal.get(), Qt::LeftButton, {}, QPoint(left + 1, 5));
    EXPECT_EQ(CJournalColumns::Widths()[2], 5);
    m_journal.reset(); // written back when the window goes
    CJournalColumns::Widths() = CJournalColumns::kDefaults;
    CJournalColumns::Load(QApplication::font()); // as after a restart
    {
        CJournalWnd another;
        EXPECT_EQ(another.ColumnLeft(3) - another.ColumnLeft(2), 5);
    }
    CJournalColumns::Widths()[2] = before;
    CJournalColumns::Save();
}

// Until the user drags a divider the columns share the pane: the name is not cut while the memo
// takes half of it, and nothing of that is written back. A drag makes the widths the user's.
TEST_F(Journal, ColumnsFitThePaneUntilTheUserSetsThem)
{
    const QString saved =
        GetUserProfile().GetProfileString(QStringLiteral("Journal"), QStringLiteral("Columns"), QString());
    GetUserProfile().WriteProfileString(QStringLiteral("Journal"), QStringLiteral("Columns"), QString());
    m_journal = std::make_unique<CJournalWnd>();
    m_journal->CreateFonts();
    const QFont font = extGetAppData()->GetUIFont();
    for (int width : {700, 1200}) {
        m_journal->resize(width, 400);
        m_journal->show();
        QApplication::processEvents();
        const int name = m_journal->ColumnLeft(kJrnColEntity) - m_journal->ColumnLeft(kJrnColAgent);
        const int memo = CJournalColumns::Fit(font, width)[kJrnColEntity];
        EXPECT_GE(name, AfxScaleToFont(120, font)) << width;
        EXPECT_GE(name * 3, memo * 2) << width; // the name is not starved for the memo
        EXPECT_GE(m_journal->ColumnLeft(kJrnColAccount) - m_journal->ColumnLeft(kJrnColDate),
                  QFontMetrics(font).horizontalAdvance(QStringLiteral("28.12.2026")))
            << width;
    }
    const int wide = m_journal->ColumnLeft(kJrnColEntity) - m_journal->ColumnLeft(kJrnColAgent);
    m_journal.reset();
    EXPECT_TRUE(
        GetUserProfile().GetProfileString(QStringLiteral("Journal"), QStringLiteral("Columns"), QString()).isEmpty());

    // A drag: the widths stay on a resize and are written when the window goes.
    m_journal = std::make_unique<CJournalWnd>();
    m_journal->CreateFonts();
    m_journal->resize(1200, 400);
    m_journal->show();
    QApplication::processEvents();
    const int divider = m_journal->ColumnLeft(kJrnColAgent);
    QTest::mousePress(m_journal.get(), Qt::LeftButton, {}, QPoint(divider, 5));
    QTest::mouseRelease(m_journal.get(), Qt::LeftButton, {}, QPoint(divider - 10, 5));
    m_journal->resize(700, 400);
    QApplication::processEvents();
    EXPECT_EQ(m_journal->ColumnLeft(kJrnColEntity) - m_journal->ColumnLeft(kJrnColAgent), wide);
    m_journal.reset();
    EXPECT_FALSE(
        GetUserProfile().GetProfileString(QStringLiteral("Journal"), QStringLiteral("Columns"), QString()).isEmpty());
    GetUserProfile().WriteProfileString(QStringLiteral("Journal"), QStringLiteral("Columns"), saved);
    CJournalColumns::Load(font);
}

// A date cell's editor shows the whole date beside its calendar button, on the header line and on
// a transaction line, in the default column and in one narrowed by the user.
TEST_F(Journal, DateEditorShowsTheWholeDate)
{
    save(QStringLiteral("Дата целиком"), 23, {{"62", "90", 100}});
    const int before = CJournalColumns::Widths()[kJrnColDate];
    for (int width : {before, 30}) {
        CJournalColumns::Widths()[kJrnColDate] = width;
        m_journal = std::make_unique<CJournalWnd>();
        m_journal->resize(900, 600);
        m_journal->show();
        fillAll();
        ASSERT_TRUE(m_journal->BeginEdit());
        for (int line : {0, 1}) {
            ASSERT_TRUE(m_journal->MoveToCell(kJrnColDate, line));
            const CJournalEdit* editor = m_journal->Editor();
            ASSERT_EQ(editor->InputMode(), CJournalEdit::ModeDate);
            const QMargins margins = editor->textMargins();
            // The edit keeps two pixels of its own on each side of the text area.
            const int room = editor->width() - margins.left() - margins.right() - 4;
            EXPECT_GE(room, editor->fontMetrics().horizontalAdvance(editor->text()))
                << "width " << width << ", line " << line << ": " << qPrintable(editor->text());
        }
        m_journal->CancelEdit();
    }
    CJournalColumns::Widths()[kJrnColDate] = before;
}

TEST_F(Journal, TransactionGridsFollowTheListLocksAndReadOnly)
{
    const long id = save(QStringLiteral("Три проводки"), 3, {{"62", "90", 10}, {"62", "90", 20}, {"60", "90", 30}}, true);
    COperation* op = COperationHash::GetLoadedOperation(id);
    QWidget host;
    host.resize(600, 300);
    CJournalListGrid list(op);
    CJournalEntGrid items(op);
    list.Create(&host, IDC_JRN_LIST_GRID, QRect(0, 0, 600, 300));
    items.Create(&host, IDC_JRN_ENT_GRID, QRect(0, 0, 600, 300));
    list.Resize();
    items.Resize();
    EXPECT_EQ(list.m_sizeGrid.cy, 6); // two grid rows per transaction, numbered once
    EXPECT_EQ(items.m_sizeGrid.cy, 3);
    EXPECT_EQ(list.GetCellText(QPoint(3, 4)), extFormatSum(COleCurrency(30, 0), false));
    EXPECT_EQ(list.GetCellFixedText(QPoint(4, 1)), QStringLiteral("кто: "));

    struct Case {
        unsigned long locks;
        int column;
        GridCellType type;
    };
    const Case cases[] = {
        {0x41, 2, gctLabel}, {0x41, 3, gctLabel},    {0x41, 4, gctLabel}, // quantity and sum lock the price too
        {0x40, 2, gctLabel}, {0x40, 3, gctEditor},   {0x40, 4, gctEditor},
        {0x20, 0, gctLabel}, {0x20, 1, gctSelector}, {0, 5, gctButton},
    };
    for (const Case& c : cases) {
        op->GetTransList(0)->m_uiLocks = c.locks;
        EXPECT_EQ(items.GetCellType(QPoint(c.column, 0)), c.type) << c.locks << " " << c.column;
    }
    op->GetTransList(0)->m_uiLocks = 0;

    // Read-only: the property button of each transaction and its currency button, nothing else.
    list.m_readOnly = true;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 6; ++column) {
            const bool button = (column == 0 && row == 0) || (column == 3 && row == 1);
            EXPECT_EQ(list.GetCellType(QPoint(column, row)), button ? gctButton : gctLabel) << column << " " << row;
        }
}

// The frame's preload of documents (0x4A2 with kind 9) reads the headers of the documents the
// cache does not hold into it, without loading them whole, and leaves the cached ones as they are.
TEST_F(Journal, ThePreloadOfDocumentsCachesTheirHeaders)
{
    const long first = save(QStringLiteral("Заголовок в кэш"), 12, {{"41", "60", 40}});
    const long second = save(QStringLiteral("Уже в кэше"), 12, {{"41", "60", 50}});
    COperationHash::Remove(first);
    COperation* kept = COperationHash::GetLoadedOperation(second);
    kept->m_name = QStringLiteral("Правка пользователя");
    CMainFrame* frame = extGetMainFrame();
    ASSERT_NE(frame, nullptr);
    CSet<long> ids;
    ids.SetAt(first);
    ids.SetAt(second);
    ids.SetAt(0);
    frame->SendMessage(WM_ZEM_LOADCACHE, etDocument, LPARAM(&ids));
    COperation* read = COperationHash::Find(first);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_name, QStringLiteral("Заголовок в кэш"));
    EXPECT_EQ(read->m_sumText, extFormatSum(COleCurrency(40, 0), false));
    EXPECT_FALSE(read->IsLoaded());
    EXPECT_EQ(COperationHash::Find(second), kept);
    EXPECT_EQ(kept->m_name, QStringLiteral("Правка пользователя"));
    EXPECT_EQ(COperationHash::Find(0), nullptr);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// Simple-currency mode: the journal's currency button and the items grid's open the row's one
// currency in its dialog and take it on OK; the items grid's unit button (F4 on the cell, as a
// click on it) picks the row's unit.
TEST_F(Journal, CurrencyAndUnitButtonsEditTheRowInSimpleCurrencyMode)
{
    struct SimpleMode {
        SimpleMode() { extGetAppData()->m_bSimpleCurrency = true; }
        ~SimpleMode() { extGetAppData()->m_bSimpleCurrency = false; }
    } simple;
    save(QStringLiteral("Валюта строки"), 11, {{"41", "60", 100}});
    const long usd = CCurrencyHash::FindByCode(QStringLiteral("USD"));
    const long eur = CCurrencyHash::FindByCode(QStringLiteral("EUR"));
    ASSERT_TRUE(usd > 1 && eur > 1 && usd != eur);
    UNIT_INFO unit;
    unit.Name = QStringLiteral("Коробка валютной строки");
    unit.ShortName = QStringLiteral("кор");
    ASSERT_TRUE(unit.DB_Save());
    ReleaseAllUnits();
    fillAll();
    ASSERT_TRUE(m_journal->BeginEdit());
    CTransaction* row = m_journal->WorkingCopy()->GetTransList(0)->GetRow(0);

    // Answers the simple currency dialog with the currency's code; what it showed first.
    const auto answerCurrency = [](const char* code, long* shown) {
        whileModal([code, shown] {
            auto* dialog =
                dynamic_cast<CSimpleCurrencyDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_NE(dialog, nullptr);
            *shown = dialog->m_nCurrencyID;
            auto* edit = qobject_cast<QLineEdit*>(dialog->GetDlgItemWidget(3054));
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromLatin1(code));
            edit->setModified(true);
            dialog->TakeCurrencyText();
            dialog->OnOK();
        });
    };
    long shown = -1;
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColSum, 2));
    answerCurrency("USD", &shown);
    m_journal->OnEditorButton();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(row->m_curId, usd);
    EXPECT_TRUE(m_journal->WorkingCopy()->IsModified());

    QWidget host;
    host.resize(600, 300);
    CJournalEntGrid grid(m_journal->WorkingCopy());
    grid.Create(&host, IDC_JRN_ENT_GRID, QRect(0, 0, 600, 300));
    grid.Resize();
    host.show();
    const auto pressButton = [&](int column) {
        QTest::mouseClick(grid.Viewport(), Qt::LeftButton, {}, grid.GetCellRect(QPoint(column, 0)).center());
        ASSERT_EQ(grid.m_ptEdit, QPoint(column, 0));
        QTest::keyClick(grid.Editor().edit(), Qt::Key_F4);
    };
    answerCurrency("EUR", &shown);
    pressButton(5);
    EXPECT_EQ(shown, usd);
    EXPECT_EQ(row->m_curId, eur);

    whileModal([&] {
        auto* dialog = dynamic_cast<CUnitSmallDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(reflist::SelectId(dialog->list(), unit.ID));
        dialog->OnOK();
    });
    pressButton(1);
    EXPECT_EQ(row->m_unit, unit.ID);
    EXPECT_EQ(grid.GetCellText(QPoint(1, 0)), QStringLiteral("кор"));
    m_journal->CancelEdit();
}

// The items grid's find: from the find position round the grid in either direction, amounts in
// the quantity, price and sum columns, texts (case counting) in the others; a search that finds
// nothing says so and starts again at the first cell. The bar itself comes from its own area.
TEST_F(Journal, ItemsGridFindsTextsAndSumsRoundTheGrid)
{
    const long id = save(QStringLiteral("Поиск в строках"), 7,
                         {{"41", "60", 10}, {"41", "60", 20}, {"41", "60", 30}, {"41", "60", 20}}, true);
    long shelf = 0;
    ASSERT_TRUE(FindEntityLike(QString(), 0, QStringLiteral("Шкаф"), shelf, 0, 0));
    auto* copy = new COperation;
    COperationHash::GetLoadedOperation(id)->CopyTo(*copy);
    copy->GetTransList(0)->GetRow(2)->SetEntity(shelf);
    {
        QWidget host;
        host.resize(600, 300);
        CJournalEntGrid grid(copy);
        grid.Create(&host, IDC_JRN_ENT_GRID, QRect(0, 0, 600, 300));
        grid.Resize();
        host.show();
        const QPoint none(-1, -1);
        struct Case {
            QPoint from;
            const char* text;
            int sum;
            bool bySum, upward;
            QPoint found;
        };
        const Case cases[] = {
            {{0, 0}, "", 20, true, false, {4, 1}},    {{4, 1}, "", 20, true, false, {4, 3}},
            {{4, 3}, "", 20, true, false, {4, 1}}, // round past the last row
            {{0, 0}, "", 20, true, true, {4, 3}}, // upward from the first cell: the last row
            {{2, 1}, "", 77, true, false, none},      {{0, 0}, "Шкаф", 0, false, false, {0, 2}},
            {{0, 2}, "Шкаф", 0, false, true, {0, 2}}, // the only match is the start itself
            {{0, 0}, "шкаф", 0, false, false, none},
        };
        for (const Case& c : cases) {
            grid.m_findPos = c.from;
            m_messages.clear();
            const bool found = grid.FindNext(QString::fromUtf8(c.text), COleCurrency(c.sum, 0), c.bySum, c.upward);
            const std::string label = std::string(c.text) + " " + std::to_string(c.sum) + (c.upward ? " up" : "");
            if (c.found == none) {
                EXPECT_FALSE(found) << label;
                EXPECT_EQ(m_messages,
                          QStringList{c.bySum ? QStringLiteral("Сумма не найдена") : QStringLiteral("Текст не найден")})
                    << label;
                EXPECT_EQ(grid.m_findPos, QPoint(0, 0)) << label;
                continue;
            }
            EXPECT_TRUE(found) << label;
            EXPECT_TRUE(m_messages.isEmpty()) << label;
            EXPECT_EQ(grid.m_findPos, c.found) << label;
            EXPECT_EQ(grid.m_ptEdit, c.found) << label;
            EXPECT_EQ(grid.m_rcRowSelection.top, c.bySum ? -1 : c.found.y()) << label;
        }

        // Without the bar's area the command says so; with it one bar is opened and kept, and
        // it closes with the grid.
        const auto registered = CJournalEntGrid::FindBarHook();
        ASSERT_TRUE(registered) << "the journal opens the lists' find bar";
        CJournalEntGrid::FindBarHook() = nullptr;
        m_messages.clear();
        grid.OpenFindBar();
        EXPECT_EQ(m_messages.size(), 1);
        int made = 0;
        QPointer<QWidget> bar;
        CJournalEntGrid::FindBarHook() = [&](CJournalEntGrid* owner) -> QWidget* {
            EXPECT_EQ(owner, &grid);
            ++made;
            bar = new QWidget(nullptr, Qt::Tool);
            bar->setAttribute(Qt::WA_DeleteOnClose);
            bar->show();
            return bar;
        };
        grid.SetEditPos(QPoint(3, 2));
        grid.OpenFindBar();
        grid.OpenFindBar();
        CJournalEntGrid::FindBarHook() = nullptr;
        EXPECT_EQ(made, 1);
        EXPECT_EQ(grid.FindBar(), bar.data());
        EXPECT_EQ(grid.m_findPos, QPoint(3, 2));
        bar->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(grid.FindBar(), nullptr);

        // The lists' own bar: a text typed into it and Find move the grid to the match.
        CJournalEntGrid::FindBarHook() = registered;
        grid.SetEditPos(QPoint(0, 0));
        grid.OpenFindBar();
        QWidget* real = grid.FindBar();
        ASSERT_NE(real, nullptr);
        auto* text = real->findChild<QComboBox*>();
        ASSERT_NE(text, nullptr);
        text->setEditText(QStringLiteral("Шкаф"));
        QPushButton* find = nullptr;
        for (QPushButton* b : real->findChildren<QPushButton*>())
            if (b->property("zemCtrlId").toInt() == IDC_FIND_NEXT)
                find = b;
        ASSERT_NE(find, nullptr);
        find->click();
        EXPECT_EQ(grid.m_ptEdit, QPoint(0, 2));
        const QPointer<QWidget> shown = grid.FindBar();
        grid.DestroyWindow();
        EXPECT_TRUE(!shown || !shown->isVisible());
    }
    copy->GetIDispatch(false)->Release();
}

TEST_F(Journal, ListGridAccountTextsClearOrRefuse)
{
    const long id = save(QStringLiteral("Счета в таблице"), 4, {{"62", "90", 10}});
    auto* copy = new COperation;
    COperationHash::GetLoadedOperation(id)->CopyTo(*copy);
    CJournalListGrid grid(copy);
    CTransaction* t = copy->GetTransList(0)->GetRow(0);
    grid.SetCellText(QPoint(2, 0), QStringLiteral("нет-такого"));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Счет не найден")});
    EXPECT_EQ(t->m_accDb, accountId("62"));
    grid.SetCellText(QPoint(2, 1), QString()); // the credit line, emptied
    EXPECT_EQ(t->m_accCr, 0);
    EXPECT_EQ(grid.GetCellText(QPoint(2, 1)), QStringLiteral("???"));
    EXPECT_EQ(grid.GetCellForeColor(QPoint(2, 1)), RGB(255, 0, 0));
    copy->GetIDispatch(false)->Release();
}

TEST_F(Journal, ListDialogDeletesSelectedRowsButKeepsTheLast)
{
    const long id = save(QStringLiteral("Четыре строки"), 6,
                         {{"62", "90", 1}, {"62", "90", 2}, {"62", "90", 3}, {"62", "90", 4}}, true);
    auto* copy = new COperation;
    COperationHash::GetLoadedOperation(id)->CopyTo(*copy);
    CJrnListDialog dlg(copy, false);
    whileModal([&] {
        EXPECT_TRUE(dlg.IsItemsView());
        picture(dlg.dialogWidget(), QStringLiteral("journal_lists"));
        EXPECT_EQ(dlg.Title(), QStringLiteral(" Проводка 1 из 1, строк: 4"));
        EXPECT_EQ(dlg.Total(),
                  QStringLiteral("%1 %2").arg(extFormatSum(COleCurrency(10, 0), false), JournalBaseCurrencyName()));
        // Three selected from the second: removed one by one at the first selected position.
        dlg.EntGrid().m_rcRowSelection.top = 1;
        dlg.EntGrid().m_rcRowSelection.bottom = 3;
        dlg.OnDeleteRows();
        EXPECT_EQ(copy->GetTransList(0)->UsedRowsAtLeastOne(), 1);
        EXPECT_EQ(copy->GetTransList(0)->GetRow(0)->m_sum, COleCurrency(1, 0));
        EXPECT_EQ(dlg.EntGrid().m_sizeGrid.cy, 1);
        // The only row stays.
        dlg.EntGrid().m_rcRowSelection.top = dlg.EntGrid().m_rcRowSelection.bottom = 0;
        dlg.OnDeleteRows();
        EXPECT_EQ(copy->GetTransList(0)->UsedRowsAtLeastOne(), 1);
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The cached operation is not touched: the dialog worked on the copy.
    EXPECT_EQ(COperationHash::GetLoadedOperation(id)->GetTransList(0)->UsedRowsAtLeastOne(), 4);
    copy->GetIDispatch(false)->Release();
}

// The bar's buttons follow what changes them on the application's idle pass, which the change
// asks for: rows picked with the mouse enable Delete once the loop has turned, with no clock.
TEST_F(Journal, ListDialogButtonsFollowTheRowsPicked)
{
    const long id = save(QStringLiteral("Две строки"), 7, {{"62", "90", 1}, {"62", "90", 2}}, true);
    auto* copy = new COperation;
    COperationHash::GetLoadedOperation(id)->CopyTo(*copy);
    CJrnListDialog dlg(copy, false);
    whileModal([&] {
        QAction* remove = nullptr;
        for (QToolBar* bar : dlg.dialogWidget()->findChildren<QToolBar*>())
            if (QAction* found = FindMenuAction(bar->actions(), ID_JRN_DELETE_ROWS))
                remove = found;
        ASSERT_NE(remove, nullptr);
        QCoreApplication::processEvents();
        EXPECT_FALSE(remove->isEnabled()) << "no row is picked";
        CJournalEntGrid& grid = dlg.EntGrid();
        QTest::mouseClick(grid.Viewport(), Qt::LeftButton, {}, QPoint(2, grid.GetRowTop(1) + 2));
        ASSERT_EQ(grid.m_rcRowSelection.top, 1);
        EXPECT_FALSE(remove->isEnabled()) << "the pass comes when the click is handled";
        QCoreApplication::processEvents();
        EXPECT_TRUE(remove->isEnabled());
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    copy->GetIDispatch(false)->Release();
}

TEST_F(Journal, DocumentSheetSetsTheTagOnOk)
{
    const long id = save(QStringLiteral("С тегом"), 8, {{"62", "90", 1}});
    COperation* op = COperationHash::GetLoadedOperation(id);
    whileModal([] {
        QWidget* sheet = QApplication::activeModalWidget();
        ASSERT_NE(sheet, nullptr);
        QLineEdit* tag = nullptr;
        for (QLineEdit* e : sheet->findChildren<QLineEdit*>())
            if (e->property("zemCtrlId").toInt() == 1036)
                tag = e;
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->maxLength(), 50);
        QTest::keyClicks(tag, QStringLiteral("A-1"));
        for (QPushButton* b : sheet->findChildren<QPushButton*>())
            if (b->property("zemCtrlId").toInt() == IDOK)
                b->click();
    });
    EXPECT_TRUE(ShowDocumentSheet(op));
    EXPECT_EQ(op->m_tag, QStringLiteral("A-1"));
    EXPECT_TRUE(op->IsModified()); // saved by whoever edits it
}

// The in-place editor's buttons: the row's property sheet on a transaction's first column, the
// price-quantity-sum dialog on the item's second line, and the header's form choice, which says
// so while the project's form selector is missing.
TEST_F(Journal, EditorButtonsOpenTheRowSheetPricesAndForms)
{
    save(QStringLiteral("Кнопки редактора"), 9, {{"41", "60", 100}});
    long entity = 0;
    ASSERT_TRUE(FindEntityLike(QString(), 0, QStringLiteral("Шкаф"), entity, 0, 0));
    fillAll();
    ASSERT_TRUE(m_journal->BeginEdit());
    CTransaction* row = m_journal->WorkingCopy()->GetTransList(0)->GetRow(0);

    ASSERT_TRUE(m_journal->MoveToCell(kJrnColLabel, 1));
    QStringList pages;
    whileModal([&] {
        auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            pages << sheet->GetPage(i)->GetCaption();
        sheet->EndDialog(IDCANCEL);
    });
    m_journal->OnEditorButton();
    EXPECT_EQ(pages.size(), 4) << qPrintable(pages.join(QLatin1Char(',')));

    row->SetEntity(entity);
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColEntity, 2));
    whileModal([&] {
        auto* dialog = dynamic_cast<CPQSDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(dialog, nullptr);
        auto* qty = qobject_cast<QLineEdit*>(dialog->GetDlgItemWidget(3025));
        ASSERT_NE(qty, nullptr);
        qty->setText(QStringLiteral("3"));
        qty->setModified(true);
        dialog->OnOK();
    });
    m_journal->OnEditorButton();
    EXPECT_EQ(row->m_qty, COleCurrency(3, 0));
    EXPECT_TRUE(m_journal->WorkingCopy()->IsModified());

    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, 0));
    // Without a form chooser the button says so (the test stands in for the registered one).
    const auto registered = COperationPPGeneric::SelectFormItemHook();
    COperationPPGeneric::SelectFormItemHook() = nullptr;
    m_messages.clear();
    m_journal->OnEditorButton();
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("SelectFormItem"))) << qPrintable(m_messages[0]);
    long offered = -1;
    COperationPPGeneric::SelectFormItemHook() = [&](long& form) {
        offered = form;
        form = 4242;
        return true;
    };
    m_journal->OnEditorButton();
    COperationPPGeneric::SelectFormItemHook() = registered;
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(m_journal->WorkingCopy()->m_formId, 4242);
    m_journal->CancelEdit();
}

// The account chooser of a row's cell opens at the code typed in it and takes a debit-balance
// account by OK or Enter alike.
TEST_F(Journal, AccountChooserOpensAtTheTypedCodeAndTakesADebitAccount)
{
    save(QStringLiteral("Выбор счета"), 9, {{"62", "90", 100}});
    fillAll();
    ASSERT_TRUE(m_journal->NewOperation(0));
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, 1));
    const auto chooseBy = [&](const char* how) {
        m_journal->Editor()->clear();
        QTest::keyClicks(m_journal->Editor(), QStringLiteral("10"));
        whileModal([&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* tree = dialog->findChild<QTreeWidget*>();
            QPushButton* ok = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->property("zemCtrlId").toInt() == IDOK)
                    ok = b;
            ASSERT_TRUE(tree && ok);
            QTreeWidgetItem* at = tree->currentItem();
            ASSERT_NE(at, nullptr);
            EXPECT_TRUE(at->text(0).startsWith(QStringLiteral("10 "))) << qPrintable(at->text(0)) << " " << how;
            EXPECT_TRUE(ok->isEnabled()) << "a debit account with sub-accounts";
            at->setExpanded(true);
            QTreeWidgetItem* sub = nullptr;
            for (int i = 0; i < at->childCount(); ++i)
                if (at->child(i)->text(0).startsWith(QStringLiteral("10.2 ")))
                    sub = at->child(i);
            ASSERT_NE(sub, nullptr);
            tree->setCurrentItem(sub);
            tree->scrollToItem(sub);
            EXPECT_TRUE(ok->isEnabled());
            const QString mode = QString::fromLatin1(how);
            if (mode == QLatin1String("ok")) {
                QTest::mouseClick(ok, Qt::LeftButton);
            } else {
                QTest::keyClick(tree, Qt::Key_Return);
            }
            EXPECT_FALSE(dialog->isVisible()) << how;
        });
        m_journal->Editor()->PressButton();
        EXPECT_EQ(m_journal->WorkingCopy()->GetTransList(0)->GetRow(0)->m_accDb, accountId("10.2")) << how;
        m_journal->WorkingCopy()->GetTransList(0)->GetRow(0)->SetAccount(false, 0);
    };
    for (const char* how : {"ok", "enter"})
        chooseBy(how);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    m_journal->CancelEdit();
}

// Accounts picked in the chooser learn their chart from its tree rows; one typed afterwards is read
// by its card alone. Both belong to the book's one chart, so the entry is saved, and so is the next
// one typed with accounts no earlier entry used.
TEST_F(Journal, AccountsPickedAndTypedOfOneChartAreSaved)
{
    save(QStringLiteral("Выбор и ввод"), 9, {{"62", "90", 100}});
    fillAll();
    const auto pick = [&](int line, const char* typed, const char* code) {
        ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, line));
        m_journal->Editor()->clear();
        QTest::keyClicks(m_journal->Editor(), QString::fromLatin1(typed));
        whileModal([&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* tree = dialog->findChild<QTreeWidget*>();
            ASSERT_NE(tree, nullptr);
            QTreeWidgetItem* at = tree->currentItem();
            ASSERT_NE(at, nullptr);
            ASSERT_TRUE(at->text(0).startsWith(QString::fromLatin1(code) + QLatin1Char(' '))) << qPrintable(at->text(0));
            QTest::keyClick(tree, Qt::Key_Return);
        });
        m_journal->Editor()->PressButton();
    };
    ASSERT_TRUE(m_journal->NewOperation(0));
    pick(1, "20", "20");
    pick(2, "81", "81");
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, 2));
    type(QStringLiteral("60.1"));
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColSum, 1));
    type(QStringLiteral("100"));
    EXPECT_TRUE(m_journal->EndEdit()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));

    m_messages.clear();
    ASSERT_TRUE(m_journal->NewOperation(0));
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, 1));
    type(QStringLiteral("10.3"));
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColAccount, 2));
    type(QStringLiteral("51"));
    ASSERT_TRUE(m_journal->MoveToCell(kJrnColSum, 1));
    type(QStringLiteral("5"));
    EXPECT_TRUE(m_journal->EndEdit()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// Back on the journal tab the journal is filled again for the tree's selection, so a document
// saved meanwhile in the documents tab is listed, and the operation it showed stays selected.
TEST_F(Journal, SwitchingBackToTheJournalTabFillsItAgain)
{
    CWorkViewPage* page = startWithWorkViews();
    ASSERT_NE(page, nullptr);
    CMainFrame* frame = extGetMainFrame();
    frame->mainWindow()->show();
    Pump();
    m_probe.reset();
    extGetWorkArea()->m_period.SetMonth(m_year, m_month);
    const long first = save(QStringLiteral("Первая"), 2, {{"60", "51", 100}});
    save(QStringLiteral("Вторая"), 3, {{"60", "51", 200}});
    static_cast<void>(QTest::qWaitFor([&] { return !page->Tree()->AnnouncePending(); }, 60000));
    CUpdateHint hint;
    hint.command = 30814; // all documents
    page->Update(HINT_SELECTION, &hint);
    auto* bar = page->Tabs()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    const auto click = [bar](int tab) {
        for (int k = 0; k < bar->count(); ++k)
            if (bar->tabData(k).toInt() == tab)
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(k).center());
        Pump();
    };
    click(CTabView74::TabJournal);
    auto* journal = dynamic_cast<CJournalWnd*>(page->Tabs()->Pane(CTabView74::TabJournal));
    ASSERT_NE(journal, nullptr);
    ASSERT_EQ(journal->RowCount(), 2);
    journal->SelectRow(journal->Row(0).id == first ? 0 : 1);
    ASSERT_EQ(journal->GetCurrentOperationID(), first);

    click(CTabView74::TabDocuments);
    save(QStringLiteral("Третья"), 4, {{"60", "51", 300}});
    click(CTabView74::TabJournal);
    EXPECT_EQ(journal->RowCount(), 3);
    EXPECT_EQ(journal->GetCurrentOperationID(), first);
}

TEST_F(Journal, JournalTabOnTheDemoBook)
{
    // The program's own views, with the journal in its tab.
    CWorkViewPage* page = startWithWorkViews();
    ASSERT_NE(page, nullptr);
    CMainFrame* frame = extGetMainFrame();
    Pump();
    auto* journal = dynamic_cast<CJournalWnd*>(page->Tabs()->Pane(CTabView74::TabJournal));
    ASSERT_NE(journal, nullptr);
    // The tree pane's width is kept as it is and comes back so at the next start.
    const int treeWidth = page->TreeWidth();
    ASSERT_GT(treeWidth, 0);
    frame->SavePlacement();
    EXPECT_EQ(GetUserProfile().GetProfileInt(QStringLiteral("Settings"), QStringLiteral("TreePaneWidth"), 0), treeWidth);
    // The demo book has no documents of its own: a month of a few.
    m_probe.reset(); // a fresh probe at its next use
    m_year = 2039;
    m_month = 3;
    extGetWorkArea()->m_period.SetMonth(m_year, m_month);
    save(QStringLiteral("Оплата поставщику"), 2, {{"60", "51", 12500}});
    save(QStringLiteral("Реализация товаров"), 5, {{"62", "90", 48000}, {"90", "41", 31000}});
    save(QStringLiteral("Выплата зарплаты"), 10, {{"70", "50", 15000}, {"70", "50", 9000}}, true);
    save(QStringLiteral("Без кредита"), 12, {{"26", "", 700}});
    std::vector<std::tuple<const char*, const char*, int>> many;
    for (int k = 0; k < 9; ++k)
        many.emplace_back("10", "60", 100 * (k + 1));
    save(QStringLiteral("Поступление материалов"), 15, many);
    // The tree announces its own selection a moment after it changes (the saves above refill it):
    // a hint sent while that announcement is pending would be overridden by it.
    const auto treeSettled = [&] {
        static_cast<void>(QTest::qWaitFor([&] { return !page->Tree()->AnnouncePending(); }, 60000));
    };
    CUpdateHint hint;
    hint.command = 30814; // all documents
    treeSettled();
    page->Update(HINT_SELECTION, &hint);
    page->Tabs()->SelectTab(CTabView74::TabJournal);
    Pump();
    EXPECT_TRUE(journal->isVisible());
    EXPECT_EQ(journal->RowCount(), 5);
    EXPECT_EQ(journal->Row(4).transCount, 9);
    frame->mainWindow()->resize(1200, 760);
    Pump();
    picture(frame->mainWindow(), QStringLiteral("journal_tab"));
    // The incomplete documents are only the one without a credit account; the trash is empty.
    for (const auto& [command, rows] : {std::pair{30813, 1}, std::pair{30812, 0}}) {
        hint.command = command;
        treeSettled();
        page->Update(HINT_SELECTION, &hint);
        Pump();
        // On a loaded machine the view's refill may come a few turns of the loop later.
        static_cast<void>(QTest::qWaitFor([&] { return journal->RowCount() == rows; }, 60000));
        EXPECT_EQ(journal->RowCount(), rows) << command;
    }
}
