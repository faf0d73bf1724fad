// The transaction's property sheet on the demo book: what a script's ShowExtra opens, the
// analytics, tax address and parent document written through it and read back from the book,
// and the read-only sheet that refuses them.
#include "program/shell/tests/programtest.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/ui/appdata.h"
#include "data/journal/taxes.h"
#include "data/reference/misc.h"
#include "data/session/datasource.h"
#include "platform/ui/propsheet.h"
#include "program/documents/register.h"
#include "program/items/paramlist.h"
#include "program/journal/journalgrids.h"
#include "program/journal/register.h"
#include "program/journal/transsheet.h"
#include "program/opedit/linkmap.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/register.h"
#include "program/operations/transaction.h"
#include "program/operations/transparts.h"
#include "program/shell/workarea.h"
#include "program/templates/collections.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

namespace {

// Runs `action`; a property sheet that it brings up is handed to `inside` and ended with Cancel
// unless `inside` ended it. The answer says whether a sheet came up at all.
bool withSheet(const std::function<void()>& action, const std::function<void(CPropertySheet&)>& inside = {})
{
    bool shown = false;
    // The action blocks in the sheet's own event loop, so the callback has to run from inside that
    // loop. The zero timeout fires as soon as the loop starts, when the modal window is already
    // active.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Set before the cast below, so a modal window of another kind also counts as shown,
        // though `inside` is not called for it.
        shown = true;
        auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(modal));
        if (sheet && inside)
            inside(*sheet);
        // A sheet that `inside` ended with OK is hidden by now and must not be ended twice. A
        // failed ASSERT in `inside` leaves only that lambda, so the sheet is still visible here
        // and Cancel lets the blocked action return.
        if (modal->isVisible()) {
            if (sheet)
                sheet->EndDialog(IDCANCEL);
            else
                modal->close();
        }
    });
    guard.start(0);
    action();
    // If the action returned without running an event loop, the timer is still pending; stopped
    // here, it cannot fire at a later window.
    guard.stop();
    return shown;
}

QStringList captions(CPropertySheet& sheet)
{
    QStringList out;
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        out << sheet.GetPage(i)->GetCaption();
    return out;
}

// Finds a page by its class, since its index depends on the mask the sheet was opened with. The
// page is brought to the front before it is returned, so pictures taken afterwards show it; null
// means that the mask left it out.
template <class Page>
Page* page(CPropertySheet& sheet)
{
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        if (auto* p = dynamic_cast<Page*>(sheet.GetPage(i))) {
            sheet.SetActivePage(i);
            return p;
        }
    return nullptr;
}

// Works on operations from two sides: the script variables that saveNew leaves behind, and the C++
// objects of the same operations. The static helpers put reference data into the book and find its
// rows in the page grids.
class TransSheet : public ProgramTest {
protected:
    void RegisterAreas() override
    {
        RegisterElementCollections();
        RegisterOperationObjects();
        RegisterDocumentObjects();
        RegisterJournal();
    }
    void TearDown() override
    {
        // The hook is reached by reference and outlasts the test body, so it is cleared here;
        // otherwise it would go on answering with a document of this test.
        CLinkMapDialog::SelectDocumentHook() = nullptr;
        m_probe.reset();
        ProgramTest::TearDown();
    }
    // A saved operation of one row 62 / 90, kept in the script as `name`, dated before the months
    // the journal tests take for themselves (2039 and 2040 on), so that it never shows in their lists.
    long saveNew(const QString& var, const QString& name)
    {
        // `%1` is the script variable and `%2` the operation's name. The variable lives on after
        // the call, so later script lines can reach the operation, and two operations held at once
        // need two variables. An empty answer from `run` means that the script ran without an
        // error; whether the save succeeded is kept in `ok` and checked apart.
        EXPECT_EQ(run(QStringLiteral(
                          "Set %1 = Workarea.CreateOperation\n %1.Name = \"%2\" : %1.Date = DateSerial(2038, 3, 4)\n"
                          " %1.Trans(1).AccDbID = Workarea.GetAccID(\"62\") : %1.Trans(1).AccCrID = Workarea.GetAccID(\"90\")\n"
                          " %1.Trans(1).Sum = 120 : %1.Sum = 120\n ok = %1.Save")
                          .arg(var, name)),
                  "");
        EXPECT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
        return std::stol(eval(var + QStringLiteral(".ID")));
    }
    // The caller needs two keys of the returned type: ID, under which items are created, and
    // MscNo, by which the grid rows and the row's analytics are looked up.
    static SHORT_MISC_INFO newType(const QString& name)
    {
        SHORT_MISC_INFO t;
        t.Type = SHORT_MISC_INFO::kAnalyticType;
        t.Name = name;
        EXPECT_TRUE(t.DB_CreateNew(0, GUID_NULL));
        return t;
    }
    static long newItem(const SHORT_MISC_INFO& type, const QString& name)
    {
        SHORT_MISC_INFO e;
        e.Type = SHORT_MISC_INFO::kItem;
        e.Name = name;
        // The item carries its type's number besides being created under the type's ID.
        e.MscNo = type.MscNo;
        EXPECT_TRUE(e.DB_CreateNew(type.ID, GUID_NULL));
        return e.ID;
    }
    static long newTaxReport(const QString& name)
    {
        TAX_REP_INFO report;
        report.Name = name;
        EXPECT_TRUE(report.DB_Save());
        return report.ID;
    }
    // The index in m_types is also the grid's row. The rows are searched by number because the
    // book may hold other types too; -1 means that the type has no row.
    static int rowOfType(const CJrnAdvGrid& grid, long number)
    {
        for (size_t r = 0; r < grid.m_types.size(); ++r)
            if (grid.m_types[r].MscNo == number)
                return int(r);
        return -1;
    }
    static int rowOfReport(const CJrnTaxGrid& grid, long id)
    {
        for (size_t r = 0; r < grid.m_reports.size(); ++r)
            if (grid.m_reports[r].id == id)
                return int(r);
        return -1;
    }
};

} // namespace

// A script's ShowExtra opens the pages of its mask in their fixed order, and nothing without the
// analytics or the parameters among them.
TEST_F(TransSheet, PageMaskChoosesThePagesAndTheirOrder)
{
    saveNew(QStringLiteral("o"), QStringLiteral("Маски страниц"));
    struct Case {
        const char* call;
        QStringList pages;
    };
    const QString misc = QStringLiteral("Аналитика"), tax = QStringLiteral("Налоги"),
                  series = QStringLiteral("Партия и основание"), params = QStringLiteral("Параметры");
    // The cases tell the bits apart: 1 is the analytics, 2 the parameters, 4 the series and 8 the
    // taxes. So 6 = 2 + 4 gives the series and the parameters, in page order and not bit order,
    // while 12 = 4 + 8 has neither page that is required and opens nothing. Without an argument
    // all four come.
    const Case cases[] = {
        {"o.Trans(1).ShowExtra", {misc, tax, series, params}},
        {"o.Trans(1).ShowExtra 4", {}}, // neither the analytics nor the parameters
        {"o.Trans(1).ShowExtra 12", {}},
        {"o.Trans(1).ShowExtra 6", {series, params}},
        {"o.Trans(1).ShowExtra 9", {misc, tax}},
    };
    for (const Case& c : cases) {
        // Stays empty when no sheet comes up, which is what the cases without pages expect.
        QStringList shown;
        const bool up = withSheet([&] { EXPECT_EQ(run(QString::fromLatin1(c.call)), "") << c.call; },
                                  [&](CPropertySheet& sheet) {
                                      shown = captions(sheet);
                                      EXPECT_EQ(sheet.GetWindowText(), QStringLiteral("Свойства проводки"));
                                  });
        EXPECT_EQ(up, !c.pages.isEmpty()) << c.call;
        EXPECT_EQ(shown, c.pages) << c.call;
    }
}

// The analytics and the tax address are written into the row at once, the parent document on
// OK; the operation's save stores all three, and the book gives them back.
TEST_F(TransSheet, ChangesAreWrittenAndReadBack)
{
    const SHORT_MISC_INFO projects = newType(QStringLiteral("Проекты листа"));
    const long alpha = newItem(projects, QStringLiteral("Альфа-проект"));
    const long vat = newTaxReport(QStringLiteral("НДС листа"));
    const long parent = saveNew(QStringLiteral("p"), QStringLiteral("Счет поставщика"));
    const long id = saveNew(QStringLiteral("o"), QStringLiteral("Оплата по счету"));
    // Answers in place of the document selection that OnParentDots asks for; true means that a
    // document was chosen. The id is captured by value because the hook stays set until TearDown.
    CLinkMapDialog::SelectDocumentHook() = [parent](long& doc) {
        doc = parent;
        return true;
    };
    const bool up = withSheet(
        [&] { EXPECT_EQ(run(QStringLiteral("o.Trans(1).ShowExtra")), ""); },
        [&](CPropertySheet& sheet) {
            auto* misc = page<CJrnAdvTransPP>(sheet);
            ASSERT_NE(misc, nullptr);
            const int r = rowOfType(misc->m_grid, projects.MscNo);
            ASSERT_GE(r, 0);
            // Cells are addressed as (column, row): column 0 holds the name, column 1 the value. A
            // selector cell is the writable form; the read-only sheet shows a label here.
            EXPECT_EQ(misc->m_grid.GetCellType(QPoint(1, r)), gctSelector);
            // Only the beginning of the name is typed; the grid completes it to the item's full
            // name, which the next check reads.
            misc->m_grid.SetCellText(QPoint(1, r), QStringLiteral("Альфа"));
            EXPECT_EQ(misc->m_grid.GetCellText(QPoint(1, r)), QStringLiteral("Альфа-проект"));
            // Saving a picture does not create its directory.
            QDir().mkpath(QStringLiteral("pictures"));
            sheet.m_hWnd->grab().save(QStringLiteral("pictures/transaction_sheet_misc.png"));

            auto* tax = page<CJrnTaxPP>(sheet);
            ASSERT_NE(tax, nullptr);
            const int t = rowOfReport(tax->m_grid, vat);
            ASSERT_GE(t, 0);
            EXPECT_EQ(tax->m_grid.GetCellText(QPoint(0, t)), QStringLiteral("НДС листа"));
            tax->m_grid.SetCellText(QPoint(1, t), QStringLiteral("стр. 010"));

            auto* series = page<CJrnSeriesTransPP>(sheet);
            ASSERT_NE(series, nullptr);
            series->OnParentDots();
            EXPECT_EQ(series->m_parentDoc, parent);
            // The date is the one saveNew gives, 4 March 2038, written day first. Only the start
            // of the text is compared, so the format of the sum does not matter.
            EXPECT_TRUE(series->ParentText().startsWith(QStringLiteral("Счет поставщика от 04/03/2038 на сумму ")))
                << qPrintable(series->ParentText());
            sheet.m_hWnd->grab().save(QStringLiteral("pictures/transaction_sheet_series.png"));
            // OK is needed for the parent document: withSheet would otherwise end the sheet with
            // Cancel and the row would not get it.
            sheet.PressButton(IDOK);
        });
    ASSERT_TRUE(up);
    EXPECT_EQ(eval(QStringLiteral("o.Trans(1).ParentDocID")), std::to_string(parent));
    EXPECT_EQ(eval(QStringLiteral("o.Save")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));

    // A second object is loaded by id, so the values below come from the book and not from the
    // operation that the script still holds.
    auto* stored = new COperation;
    stored->m_id = id;
    stored->Load();
    // Lists and rows count from 0 here and from 1 in the script, so this is the row of
    // `o.Trans(1)`.
    CTransaction* row = stored->GetTransList(0)->GetRow(0);
    EXPECT_EQ(row->LookupMisc(projects.MscNo), alpha);
    ASSERT_NE(row->GetTaxes().Find(vat), nullptr);
    EXPECT_EQ(row->GetTaxes().Find(vat)->m_addr1, QStringLiteral("стр. 010"));
    EXPECT_EQ(row->m_parentDoc, parent);
    stored->ExternalRelease();
}

// Asked read-only, or over a document whose state denies its changes, the pages refuse every
// change; the parameters follow only the caller's flag.
TEST_F(TransSheet, ReadOnlySheetRefusesChanges)
{
    const SHORT_MISC_INFO kinds = newType(QStringLiteral("Виды листа"));
    newItem(kinds, QStringLiteral("Первый вид"));
    const long report = newTaxReport(QStringLiteral("Налог листа"));
    const long id = saveNew(QStringLiteral("o"), QStringLiteral("Только чтение"));
    // This is the very operation that the script variable holds, not a copy, so changes made
    // through the sheet would show in `row` and in IsModified.
    COperation* op = COperationHash::GetLoadedOperation(id);
    CTransaction* row = op->GetTransList(0)->GetRow(0);
    // Gives OnParentClear something to clear; the operation's own id serves as an existing
    // document. Set directly on the field, it leaves the operation unmodified, which the last
    // check of `refuses` relies on.
    row->m_parentDoc = id;

    // Tries a change on each of the analytics, tax and series pages and ends with OK, not Cancel,
    // so that a change a page had let through would reach the row and fail the checks after the
    // sheet.
    const auto refuses = [&](long pages, bool paramsReadOnly) {
        const bool up =
            withSheet([&] { ShowTransactionSheet(row, pages); },
                      [&](CPropertySheet& sheet) {
                          auto* misc = page<CJrnAdvTransPP>(sheet);
                          ASSERT_NE(misc, nullptr);
                          const int r = rowOfType(misc->m_grid, kinds.MscNo);
                          EXPECT_EQ(misc->m_grid.GetCellType(QPoint(1, r)), gctLabel);
                          misc->m_grid.SetCellText(QPoint(1, r), QStringLiteral("Первый"));
                          auto* tax = page<CJrnTaxPP>(sheet);
                          ASSERT_NE(tax, nullptr);
                          tax->m_grid.SetCellText(QPoint(1, rowOfReport(tax->m_grid, report)), QStringLiteral("стр. 1"));
                          auto* series = page<CJrnSeriesTransPP>(sheet);
                          ASSERT_NE(series, nullptr);
                          series->OnParentClear();
                          EXPECT_EQ(series->m_parentDoc, id);
                          auto* params = page<CParamsPP>(sheet);
                          ASSERT_NE(params, nullptr);
                          EXPECT_EQ(params->m_list.m_bReadOnly, paramsReadOnly);
                          sheet.PressButton(IDOK);
                      });
        EXPECT_TRUE(up);
        EXPECT_EQ(row->LookupMisc(kinds.MscNo), 0);
        EXPECT_EQ(row->GetTaxes().Find(report), nullptr);
        EXPECT_EQ(row->m_parentDoc, id);
        EXPECT_FALSE(op->IsModified());
    };
    refuses(kSheetMisc | kSheetParams | kSheetSeries | kSheetTax | kSheetReadOnly, true);

    // A state the book does not know grants nothing to a user who is not the administrator.
    const long state = op->m_stateId;
    CIDataSource* source = extGetIDataSource();
    // The data source is shared through a global accessor, so its mode is kept here and put back
    // after the check, as is the operation's state.
    const DWORD mode = source->Mode;
    source->Mode &= ~CIDataSource::ModeAdmin;
    op->m_stateId = -1;
    // Without kSheetReadOnly only the state locks the pages, so the same changes are refused while
    // the parameter list stays writable.
    refuses(kSheetMisc | kSheetParams | kSheetSeries | kSheetTax, false);
    op->m_stateId = state;
    source->Mode = mode;
}

// The property button of the transaction lists' full grid opens the sheet of its transaction, a
// read-only one when the grid is read-only.
TEST_F(TransSheet, ListGridButtonOpensTheRowSheet)
{
    const long id = saveNew(QStringLiteral("o"), QStringLiteral("Кнопка свойств"));
    COperation* op = COperationHash::GetLoadedOperation(id);
    // Declared before the grid, so it is destroyed after the grid that was created on it.
    QWidget host;
    CJournalListGrid grid(op);
    grid.Create(&host, IDC_JRN_LIST_GRID, QRect(0, 0, 600, 300));
    grid.Resize();
    for (bool readOnly : {false, true}) {
        grid.m_readOnly = readOnly;
        // Starts as the opposite of what is expected, so a missing analytics page fails the check:
        // with readOnly false it would stay true.
        bool locked = !readOnly;
        const bool up = withSheet([&] { grid.OnCellClick(QPoint(0, 0)); },
                                  [&](CPropertySheet& sheet) {
                                      // The button asks for the full set of pages, in the
                                      // read-only round too.
                                      EXPECT_EQ(sheet.GetPageCount(), 4);
                                      if (auto* misc = page<CJrnAdvTransPP>(sheet))
                                          locked = misc->m_grid.m_readOnly;
                                  });
        EXPECT_TRUE(up) << readOnly;
        EXPECT_EQ(locked, readOnly);
    }
}
