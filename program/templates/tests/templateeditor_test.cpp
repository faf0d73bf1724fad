// The template editor on templates of the demo book: a row and a formula changed in the sheet
// and stored into the script around the user's code; the script's formulas computed in its
// handlers; and a changed template run again over its operations, with the refused saves told.
#include "program/shell/tests/programtest.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/controls/datecombo.h"
#include "data/documents/folders.h"
#include "data/templates/templates.h"
#include "platform/core/profilestore.h"
#include "program/accounts/currency.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/modal.h"
#include "platform/ui/tests/pictures.h"
#include "platform/ui/tests/typing.h"
#include "program/demo/demobook.h"
#include "program/operations/operationcache.h"
#include "program/operations/register.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/templates/collections.h"
#include "program/templates/formitem.h"
#include "program/templates/templatechanged.h"
#include "program/templates/templateelement.h"
#include "program/templates/templateeditor.h"
#include "program/templates/templatepages.h"
#include "program/templates/templaterowsheet.h"
#include "program/templates/templatesections.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Takes templates through the editor from end to end: a script is written to a new template, the
// modal sheet is opened on it and changed from a callback, and the stored script is then compared,
// parsed back or run on an operation. EditTemplate blocks until the sheet closes and returns
// whether it was confirmed, so each test registers its whileModal callback first, and that
// callback must close the sheet. Results are checked through the script probe, where SetUp leaves
// the account ids in a01 and a02. Derived fixtures switch to another book through udl or add
// helpers for running a changed template over its operations.
class TemplateEditing : public ProgramTest {
protected:
    void RegisterAreas() override
    {
        RegisterOperationObjects();
        RegisterElementCollections();
    }
    QString BookUdl() override { return udl(); }
    void SetUp() override
    {
        // A fatal failure in the base SetUp only leaves that function; the wrapper stops this one
        // too, so the probe is not used on a book that did not open.
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        // Accounts are looked up by code because their ids belong to the book. The script
        // variables stay for the tests' own expressions, and the members are for pasting ids into
        // template texts.
        probe().Run(QStringLiteral("a01 = Workarea.GetAccID(\"01\") : a02 = Workarea.GetAccID(\"02\")"));
        m_a01 = std::stol(eval(QStringLiteral("a01")));
        m_a02 = std::stol(eval(QStringLiteral("a02")));
    }
    virtual QString udl() const { return DemoUdl(); }
    long makeTemplate(const QString& name, const QString& script)
    {
        // The script is written directly to the record, without the sheet, so nothing that the
        // sheet derives from a script, such as the form id, is set yet. The checks here are EXPECT
        // because fatal assertions need a function that returns void.
        const long id = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, name, GUID_NULL);
        EXPECT_NE(id, 0);
        FULL_TEMPLATE_INFO info;
        info.ID = id;
        EXPECT_TRUE(info.DB_SaveScript(script, false));
        return id;
    }
    QString scriptOf(long id)
    {
        FULL_TEMPLATE_INFO info;
        info.ID = id;
        QString text;
        EXPECT_TRUE(info.DB_LoadScript(text));
        return text;
    }
    // Opens the template's sheet and confirms it as it stands; the re-application offered after
    // the store, if any, is declined.
    bool confirmUnchanged(long id)
    {
        whileModal([&] {
            auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_NE(sheet, nullptr);
            sheet->PressButton(IDOK);
        });
        // An interval of zero fires on every pass of the event loop, including the loops of modal
        // dialogs, so the offer is cancelled whenever it comes up. If none appears the timer does
        // nothing, and it ends with this function.
        QTimer decline;
        decline.setInterval(0);
        QObject::connect(&decline, &QTimer::timeout, [] {
            if (auto* offer =
                    dynamic_cast<CTemplateChangedDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget())))
                offer->OnCancel();
        });
        decline.start();
        return EditTemplate(id);
    }
    // The demo book's templates (those in its groups), by id.
    static std::vector<FULL_TEMPLATE_INFO> demoTemplates()
    {
        // The query hands its rows over one at a time through OnRow; this collects them so that
        // the groups can be walked after their query has finished.
        struct Rows : DBC_TEMPLATE_QUERY {
            void OnRow(const SHORT_TEMPLATE_INFO& row) override { rows.push_back(row); }
            std::vector<SHORT_TEMPLATE_INFO> rows;
        } groups;
        QUERY_TREE root;
        EXPECT_TRUE(groups.Query(root));
        std::vector<FULL_TEMPLATE_INFO> found;
        // Goes exactly one level down: the top-level rows are taken as groups, and templates
        // nested deeper are not visited.
        for (const SHORT_TEMPLATE_INFO& group : groups.rows) {
            Rows nested;
            EXPECT_TRUE(nested.QueryNested(group.ID));
            for (const SHORT_TEMPLATE_INFO& row : nested.rows) {
                FULL_TEMPLATE_INFO card;
                card.ID = row.ID;
                // Rows of type 0 and cards that fail to load are left out, so the callers' count
                // covers loaded templates only.
                if (row.Type != 0 && card.DB_Load() == LoadResultLoaded)
                    found.push_back(card);
            }
        }
        return found;
    }

    long m_a01 = 0, m_a02 = 0;
};

// Expects bare line feeds: "a\nb" becomes "a\r\nb", while a text that already has "\r\n" would end
// up with a doubled carriage return. The stored scripts are compared as whole strings, so their
// line ends matter.
QString crlf(const QString& text)
{
    return QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

TEST_F(TemplateEditing, SheetChangesARowAndAFormulaAndKeepsTheUsersCode)
{
    const QString user = crlf(QStringLiteral("' мой модуль\nDim limit\nlimit = 5000\n"));
    // The user's code stands both before the procedure and after the closing marker, so the store
    // has to replace only what lies between the markers. The arg calls apply to the generated part
    // alone, not to the user's text.
    const QString script =
        user
        + crlf(QStringLiteral("Sub Template_OnApply(op)\n  '{{ BEGIN_APPLY\n  op.TransCount = 1\n"
                              "  op.Name2 = \"Аренда\"\n  op.TransList(1).SetAccDb %1\n"
                              "  op.TransList(1).SetAccCr %2\n  '}} END_APPLY\n  MsgBox limit\nEnd Sub\n"))
              .arg(m_a01)
              .arg(m_a02);
    const long tid = makeTemplate(QStringLiteral("Аренда"), script);
    whileModal([&] {
        auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->GetWindowText().contains(QString::number(tid)));
        ASSERT_TRUE(sheet->SetActivePage(1));
        auto* page = dynamic_cast<CTemplatePPTrans*>(sheet->GetPage(1));
        ASSERT_NE(page, nullptr);
        // Cells are addressed as column and line, and each transaction takes two lines. For row r
        // counted from 0, the debit is at {1, 2r}, the credit at {1, 2r+1} and the sum at {2, 2r};
        // so {2, 2} below is the sum of the second row.
        CTemplateTransGrid& grid = page->m_grid;
        EXPECT_EQ(grid.GetCellTextForEditor({1, 0}), QStringLiteral("01"));
        // The credit account by its code, a sum formula on row 1, a second row copying its debit.
        grid.SetCellText({1, 1}, QStringLiteral(" 01 "));
        // In these formulas $ is the operation's sum and $1 the sum of row 1, which makes the
        // second row depend on the first and the first on the operation.
        grid.SetCellText({2, 0}, QStringLiteral("=$*0.5"));
        page->OnRowInsert();
        grid.SetCellText({1, 2}, QStringLiteral("=C1"));
        grid.SetCellText({2, 2}, QStringLiteral("=$1"));
        // An account taken from another row by a formula is drawn in blue, unlike one entered by
        // its code.
        EXPECT_EQ(grid.GetCellForeColor({1, 2}), RGB(0, 0, 255));
        EXPECT_TRUE(page->GetDlgItemText(IDC_TML_BAR).contains(QStringLiteral("2")));
        sheet->SetActivePage(0);
        auto* general = dynamic_cast<CTemplatePPGen*>(sheet->GetPage(0));
        // The operation's sum is a formula as well, which gives the two row formulas a value to
        // start from.
        general->SetDlgItemText(IDC_TML_SUM, QStringLiteral("=1000"));
        sheet->PressButton(IDOK);
    });
    EXPECT_TRUE(EditTemplate(tid));
    const QString stored = scriptOf(tid);
    // Checks the user's text right up to the procedure's heading: nothing may be inserted between
    // them.
    EXPECT_TRUE(stored.startsWith(user + crlf(QStringLiteral("Sub Template_OnApply(op)\n")))) << qPrintable(stored);
    EXPECT_TRUE(stored.contains(crlf(QStringLiteral("  '}} END_APPLY\n  MsgBox limit\nEnd Sub\n"))));
    CTOperation back;
    // Parsing the stored text again tests what was written, not what the pages still hold in
    // memory.
    ParseTemplateScript(stored, back);
    ASSERT_EQ(back.RowCount(), 2);
    EXPECT_EQ(back.OpName, QStringLiteral("Аренда"));
    EXPECT_EQ(back.OpSumFormula, QStringLiteral("=1000"));
    EXPECT_EQ(back.Rows[0].AccDb, m_a01);
    EXPECT_EQ(back.Rows[0].AccCr, m_a01);
    EXPECT_EQ(back.Rows[0].SumFormula, QStringLiteral("=$*0.5"));
    EXPECT_EQ(back.Rows[1].AccDbCopy, QStringLiteral("=C1"));
    EXPECT_EQ(back.Rows[1].SumFormula, QStringLiteral("=$1"));
    // The script began with an apply section only. A non-empty recalc range shows that the store
    // added the second section for the formulas.
    EXPECT_GT(back.EditEnd, back.EditBegin);
    EXPECT_GT(back.RecalcEnd, back.RecalcBegin);

    // The stored script runs: the formulas are computed in order inside the handlers.
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation : op.TemplateID = %1 : op.TemplateInvoker2.FireAll")
                      .arg(tid)),
              "");
    // The operation gets 1000, row 1 takes 1000*0.5 = 500, and row 2 copies row 1 and also gets
    // 500. A wrong order of computing would leave other numbers.
    EXPECT_EQ(eval(QStringLiteral(
                  "op.Sum & \"|\" & op.Trans(1).Sum & \"|\" & op.Trans(2).Sum & \"|\" & (op.Trans(2).AccDbID = a01)")),
              "1000|500|500|True");
    // One message of 5000 shows two things: the module line that sets limit was run, and the
    // MsgBox after the generated section ran once.
    EXPECT_EQ(m_messages, QStringList({"5000"})) << qPrintable(m_messages.join(u'\n'));

    // Cancel stores nothing, whatever was changed.
    whileModal([&] {
        auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        sheet->SetActivePage(1);
        // A row is added so that Cancel has a real change to throw away.
        dynamic_cast<CTemplatePPTrans*>(sheet->GetPage(1))->OnRowInsert();
        sheet->PressButton(IDCANCEL);
    });
    // The editor's own command opens the same sheet.
    EXPECT_FALSE(EditTemplate(tid));
    EXPECT_EQ(scriptOf(tid), stored);
}

// The general page's folder and form fields show what they name with a picture each; without a
// folder the field shows none.
TEST_F(TemplateEditing, TheFolderAndFormFieldsShowTheirPictures)
{
    const long form = CreateFormItem(QStringLiteral("folder-field.zfm"), 0, QStringLiteral("Форма поля"));
    ASSERT_NE(form, 0);
    // The placeholder takes the statements between the markers. The bare template gets none, so
    // the two templates differ only in the form and the folder.
    const QString apply =
        crlf(QStringLiteral("Sub Template_OnApply(op)\n  '{{ BEGIN_APPLY\n%1  '}} END_APPLY\nEnd Sub\n"));
    const long tid = makeTemplate(QStringLiteral("С папкой"),
                                  apply.arg(crlf(QStringLiteral("  op.FormID = %1\n  op.SetFolder 2\n").arg(form))));
    const long bare = makeTemplate(QStringLiteral("Без папки"), apply.arg(QString()));
    for (long id : {tid, bare}) {
        whileModal([&] {
            auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_NE(sheet, nullptr);
            CPropertyPage* general = sheet->GetPage(0);
            const QIcon folder = FieldPicture(general->GetDlgItemWidget(IDC_TML_FOLDER));
            const QIcon shownForm = FieldPicture(general->GetDlgItemWidget(IDC_TML_FORM));
            // The same comparison is the expected value for both templates: a picture for the one
            // with a form and a folder, none for the bare one.
            EXPECT_EQ(ShowsPicture(folder), id == tid);
            EXPECT_EQ(ShowsPicture(shownForm), id == tid);
            if (id == tid) {
                // One shared picture in both fields would pass the checks above, so the two images
                // are compared as well.
                EXPECT_NE(PictureOf(folder), PictureOf(shownForm));
            }
            sheet->PressButton(IDCANCEL);
        });
        EXPECT_FALSE(EditTemplate(id));
    }
}

// A fragment of a folder's name typed into the folder field and left by Tab chooses the folder,
// and OK stores it; a text that names no folder is said and stays in the field, selected.
TEST_F(TemplateEditing, AFolderTypedIntoTheFolderFieldIsTaken)
{
    const long folder = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Складские остатки"), GUID_NULL);
    ASSERT_NE(folder, 0);
    const long tid = makeTemplate(QStringLiteral("В папку"), QString());
    // Starts at -1, a value the callback never sets: 0 later means that the field did not show the
    // folder's full name, and -1 that the callback did not get that far.
    long shown = -1;
    bool keptWrongText = false;
    whileModal([&] {
        auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        auto* general = dynamic_cast<CTemplatePPGen*>(sheet->GetPage(0));
        ASSERT_NE(general, nullptr);
        QLineEdit* field = general->m_folder.edit();
        ASSERT_NE(field, nullptr);
        TypeAndLeave(field, QStringLiteral("Нет такой папки"));
        // Both halves matter: the wrong text is still there, and it is fully selected, so that
        // typing replaces it.
        keptWrongText = field->text() == QStringLiteral("Нет такой папки") && field->selectedText() == field->text();
        TypeAndLeave(field, QStringLiteral("Складск"));
        // The full name in the field is not enough; the id is read from the edited operation to
        // see that the folder was really chosen.
        shown = field->text() == QStringLiteral("Складские остатки") ? general->m_op->OpFolderID : 0;
        sheet->PressButton(IDOK);
    });
    EXPECT_TRUE(EditTemplate(tid));
    EXPECT_TRUE(keptWrongText);
    EXPECT_EQ(shown, folder);
    // The single message belongs to the name that matches no folder; the fragment has to be
    // completed without one.
    EXPECT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join(u'\n'));
    CTOperation back;
    ParseTemplateScript(scriptOf(tid), back);
    EXPECT_EQ(back.OpFolderID, folder);
}

// A balance account typed against an off-balance one is warned about and kept.
TEST_F(TemplateEditing, AnOffBalanceAccountAgainstABalanceOneIsWarnedAndKept)
{
    const long tid = makeTemplate(QStringLiteral("Забалансовый"),
                                  crlf(QStringLiteral("Sub Template_OnApply(op)\n  '{{ BEGIN_APPLY\n  op.TransCount = 1\n"
                                                      "  op.TransList(1).SetAccDb %1\n  '}} END_APPLY\nEnd Sub\n"))
                                      .arg(m_a01));
    QStringList shown;
    QString kept;
    whileModal([&] {
        auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(1));
        CTemplateTransGrid& grid = dynamic_cast<CTemplatePPTrans*>(sheet->GetPage(1))->m_grid;
        m_messages.clear();
        // The debit is the balance account 01, so 001 on the credit side makes the mixed pair.
        grid.SetCellText({1, 1}, QStringLiteral("001"));
        shown = m_messages;
        // Read back at once, because the warning must not undo the entry.
        kept = grid.GetCellTextForEditor({1, 1});
        m_messages.clear();
        grid.SetCellText({1, 1}, QStringLiteral("02")); // two balance accounts: nothing to say
        // Messages of the second entry are appended to those of the first, so the one-element list
        // expected below also proves that the valid pair said nothing.
        shown << m_messages;
        sheet->PressButton(IDCANCEL);
    });
    EditTemplate(tid);
    EXPECT_EQ(shown, QStringList{CResources::LoadString(28103)});
    EXPECT_EQ(kept, QStringLiteral("001"));
}

TEST_F(TemplateEditing, UnreadableSectionsAndCyclesStoreNothing)
{
    // A cycle found at OK: the row check keeps the sheet open, Cancel then leaves the script.
    const QString script = crlf(QStringLiteral(
        "Sub Template_OnRecalc(op)\n  '{{ BEGIN_RECALC\n  op.TransCount = 1\n  '}} END_RECALC\nEnd Sub\n"));
    const long tid = makeTemplate(QStringLiteral("Цикл"), script);
    whileModal([&] {
        auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        sheet->SetActivePage(1);
        auto* page = dynamic_cast<CTemplatePPTrans*>(sheet->GetPage(1));
        // The sum of row 1 refers to the sum of row 1, the shortest possible cycle.
        page->m_grid.SetCellText({2, 0}, QStringLiteral("=$1+1"));
        sheet->PressButton(IDOK);
        // The general page checks the sums first and keeps the sheet open on itself.
        EXPECT_TRUE(sheet->m_hWnd && sheet->m_hWnd->isVisible()) << "still open";
        // The formula was typed on page 1, so landing on page 0 shows that the check moved the
        // sheet there.
        EXPECT_EQ(sheet->GetActivePage(), sheet->GetPage(0));
        // The refused OK leaves the sheet running; without this Cancel EditTemplate would not
        // return.
        sheet->PressButton(IDCANCEL);
    });
    EditTemplate(tid);
    // The original has only a recalc section, and it must come back character for character.
    EXPECT_EQ(scriptOf(tid), script);
    ASSERT_FALSE(m_messages.isEmpty());
    EXPECT_TRUE(m_messages.last().endsWith(QStringLiteral("Суммы\n"))) << qPrintable(m_messages.last());
}

TEST_F(TemplateEditing, FormulaErrorsInHandlers)
{
    // The handler's lines build on each other. Qty starts at 3, "=[2+2]" makes it 4, "=Q1*10"
    // gives a row sum of 40 and "=T1+1" an operation sum of 41. The last text has no equals sign,
    // so it is not a formula and Qty stays 4.
    const long tid =
        makeTemplate(QStringLiteral("Формулы"),
                     crlf(QStringLiteral("Sub Template_OnRecalc(op)\n op.Trans(1).Qty = 3\n"
                                         " op.TransList(1).CalcQty \"=[2+2]\"\n op.TransList(1).CalcSum \"=Q1*10\"\n"
                                         " op.CalcSum \"=T1+1\"\n op.TransList(1).CalcQty \"100\"\nEnd Sub\n")));
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation : op.TemplateID = %1 : op.TemplateInvoker2.FireOnRecalc")
                      .arg(tid)),
              "");
    EXPECT_EQ(eval(QStringLiteral("op.Trans(1).Qty & \"|\" & op.Trans(1).Sum & \"|\" & op.Sum")), "4|40|41");
    // Outside a handler, and a formula without its row, raise their errors.
    EXPECT_EQ(eval(QStringLiteral("E(\"op.CalcSum \"\"=1\"\"\")")), "29006");
    // On Error Resume Next lets the handler go on after the first failure, so one run shows both
    // numbers: 29008 for Q without a row number and 29013 for the formula that breaks off after
    // its operator.
    const long bad =
        makeTemplate(QStringLiteral("Ошибка"),
                     crlf(QStringLiteral("Sub Template_OnRecalc(op)\n On Error Resume Next\n op.TransList(1).CalcQty \"=Q\"\n"
                                         " MsgBox Err.Number\n op.CalcSum \"=$+\"\n MsgBox Err.Number\nEnd Sub\n")));
    m_messages.clear();
    // The invoker is asked for another template by id, so its handlers run on the existing
    // operation, whose own template remains the first one.
    ASSERT_EQ(run(QStringLiteral("op.TemplateInvoker(%1).FireOnRecalc").arg(bad)), "");
    ASSERT_GE(m_messages.size(), 2);
    EXPECT_EQ(m_messages.first(), QStringLiteral("29008"));
    EXPECT_EQ(m_messages.last(), QStringLiteral("29013"));
}

TEST_F(TemplateEditing, ReapplicationChangesTheOperationsAndReportsTheRefusedOnes)
{
    const long tid = makeTemplate(QStringLiteral("Сервис"), crlf(QStringLiteral("Sub Template_OnApply(op) : End Sub\n")));
    // The same sum goes into the row and the operation. The operations are saved under the empty
    // script, before a BeforeSave exists that could refuse them.
    const auto makeOp = [&](int sum) {
        run(QStringLiteral("Set op = Workarea.CreateOperation : op.TemplateID = %1 : op.Name = \"до\"\n"
                           "op.Trans(1).AccDbID = a01 : op.Trans(1).AccCrID = a02 : op.Trans(1).Sum = %2 : op.Sum = %2")
                .arg(tid)
                .arg(sum));
        EXPECT_EQ(eval(QStringLiteral("op.Save")), "True");
        return std::stol(eval(QStringLiteral("op.ID")));
    };
    const long small = makeOp(100), large = makeOp(9000);
    ASSERT_EQ(SHORT_TEMPLATE_INFO::CountOps(tid), 2);
    // The changed script renames every operation; its BeforeSave refuses the large one.
    FULL_TEMPLATE_INFO info;
    info.ID = tid;
    ASSERT_TRUE(info.DB_SaveScript(
        crlf(QStringLiteral("Sub Template_OnEdit(op) : op.Name = \"после\" : End Sub\n"
                            "Sub Template_BeforeSave(op, Cancel) : If op.Sum > 1000 Then Cancel = True\nEnd Sub\n")),
        false));
    CTemplateChangedDialog dlg;
    dlg.m_nTemplateID = tid;
    dlg.m_nCount = 2;
    whileModal([&] {
        // OK stays disabled until one of the choices is made, so nothing can be run by a hasty
        // Enter.
        EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_TRUE(dlg.GetDlgItemText(IDC_TMLCH_COUNT).contains(QStringLiteral("2")));
        qobject_cast<QAbstractButton*>(dlg.GetDlgItemWidget(IDC_TMLCH_ALL))->click();
        EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
        dlg.OnOK();
    });
    m_messages.clear();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Of the sums 100 and 9000 only the second is above the script's limit of 1000, so only its id
    // is listed.
    EXPECT_EQ(dlg.m_refused, std::vector<long>{large});
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QString::number(large))) << qPrintable(m_messages[0]);
    // The run may have left changed objects in memory. Removing them makes the lookups below read
    // the stored rows, where the refused operation must still have its old name.
    for (long id : {small, large})
        COperationHash::Remove(id);
    EXPECT_EQ(
        eval(QStringLiteral("Workarea.Operation(%1).Name & \"|\" & Workarea.Operation(%2).Name").arg(small).arg(large)),
        "после|до");

    // Detaching all leaves the template without operations.
    CTemplateChangedDialog detach;
    detach.m_nTemplateID = tid;
    detach.m_nCount = 2;
    whileModal([&] {
        qobject_cast<QAbstractButton*>(detach.GetDlgItemWidget(IDC_TMLCH_DETACH))->click();
        detach.OnOK();
    });
    EXPECT_EQ(detach.DoModal(), IDOK);
    // Detaching takes both operations, including the one whose save was refused in the first run.
    EXPECT_EQ(SHORT_TEMPLATE_INFO::CountOps(tid), 0);
}

// The demo book with its templates and documents, for this suite alone.
class DemoTemplates : public TemplateEditing {
protected:
    // The book is created once for the suite and shared by its tests, so templates added by one
    // test remain for the next. The function is static and cannot call the virtual udl, so the
    // path comes from bookUdl, which the override uses too.
    static void SetUpTestSuite()
    {
        QString error;
        ASSERT_TRUE(CreateDemoBook(FreshTestFolder(QStringLiteral("templates")) + QStringLiteral("/demo.zdb"),
                                   bookUdl(), &error, DemoContent::WithDocuments))
            << qPrintable(error);
    }
    // Has to name the same "templates" folder that SetUpTestSuite creates, since the path is put
    // together separately in the two places.
    static QString bookUdl() { return TestFolder() + QStringLiteral("/templates/demo.udl"); }
    QString udl() const override { return bookUdl(); }
};

TEST_F(DemoTemplates, HandWrittenProgramsSurviveTheSheetConfirmedUnchanged)
{
    // The demo book's templates are programs without generated sections.
    const std::vector<FULL_TEMPLATE_INFO> demo = demoTemplates();
    ASSERT_EQ(demo.size(), 4u);
    for (const FULL_TEMPLATE_INFO& t : demo) {
        SCOPED_TRACE(t.Name.toQString().toStdString());
        // Read before the sheet is opened, so the comparison below covers anything the
        // confirmation might rewrite, down to spaces and line ends.
        const QString before = scriptOf(t.ID);
        m_messages.clear();
        EXPECT_TRUE(confirmUnchanged(t.ID));
        FULL_TEMPLATE_INFO after;
        after.ID = t.ID;
        ASSERT_EQ(after.DB_Load(), LoadResultLoaded);
        const QString stored = scriptOf(t.ID);
        EXPECT_EQ(stored, before);
        // The form belongs to the template's record, and a program without generated sections does
        // not pass it to the sheet through them; confirming must not clear it.
        EXPECT_EQ(after.FormID, t.FormID);
        // Its operations still run the program.
        ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation : op.TemplateID = %1 : op.TemplateInvoker2.FireAll")
                          .arg(t.ID)),
                  "");
        // A new operation has no accounts until a handler sets them, so a debit other than 0 shows
        // that the program really ran.
        EXPECT_NE(eval(QStringLiteral("op.Trans(1).AccDbID")), "0");
        // The list was cleared before the confirmation, so this covers messages from the sheet as
        // well as from the handlers.
        EXPECT_EQ(m_messages, QStringList()) << qPrintable(m_messages.join(u'\n'));
    }

    // A row set in the sheet of such a program goes into the author's procedure, which runs it.
    const long tid = makeTemplate(QStringLiteral("Авторская"),
                                  crlf(QStringLiteral("Sub Template_OnApply(op)\n    op.Name = \"Своя\"\nEnd Sub\n")));
    whileModal([&] {
        auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        sheet->SetActivePage(1);
        dynamic_cast<CTemplatePPTrans*>(sheet->GetPage(1))->m_grid.SetCellText({1, 0}, QStringLiteral("01"));
        sheet->PressButton(IDOK);
    });
    EXPECT_TRUE(EditTemplate(tid));
    // Exactly one heading: the generated section has joined the author's procedure and not brought
    // a second one of the same name.
    EXPECT_EQ(scriptOf(tid).count(QStringLiteral("Sub Template_OnApply")), 1) << qPrintable(scriptOf(tid));
    m_messages.clear();
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation : op.TemplateID = %1 : op.TemplateInvoker2.FireAll")
                      .arg(tid)),
              "");
    // One operation must show both effects, the name set by the author's line and the account set
    // in the grid.
    EXPECT_EQ(eval(QStringLiteral("op.Name & \"|\" & (op.Trans(1).AccDbID = a01)")), "Своя|True");
    EXPECT_EQ(m_messages, QStringList()) << qPrintable(m_messages.join(u'\n'));
}

TEST_F(DemoTemplates, TheCachedTemplateHasTheStoredFormAtOnce)
{
    const std::vector<FULL_TEMPLATE_INFO> demo = demoTemplates();
    // Any demo template with a form will do; it only supplies the id of a form that exists.
    const auto withForm =
        std::find_if(demo.begin(), demo.end(), [](const FULL_TEMPLATE_INFO& t) { return t.FormID != 0; });
    ASSERT_NE(withForm, demo.end());
    const long form = withForm->FormID;
    const long tid = makeTemplate(QStringLiteral("С формой"),
                                  crlf(QStringLiteral("Sub Template_OnApply(op)\n  '{{ BEGIN_APPLY\n  op.TransCount = 1\n"
                                                      "  op.FormID = %1\n  '}} END_APPLY\nEnd Sub\n"))
                                      .arg(form));
    // The cached object is taken before the store and the same pointer is checked after it, so the
    // store has to update this object and not just replace it. Its form is 0 at first because
    // makeTemplate wrote the script text without touching the form field.
    auto* cached = dynamic_cast<CTemplate*>(CElementRegistry::GetTemplateNode(tid));
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->m_nFormID, 0);
    EXPECT_TRUE(confirmUnchanged(tid));
    FULL_TEMPLATE_INFO stored;
    stored.ID = tid;
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(stored.FormID, form);
    EXPECT_EQ(cached->m_nFormID, form);
    // Nothing releases the cache before this, so scripts see the new form through the object that
    // was already loaded.
    EXPECT_EQ(eval(QStringLiteral("Workarea.Template(%1).FormID").arg(tid)), std::to_string(form));
}

// Adds what the tests of re-running share: operations with a chosen date, script replacement past
// the sheet, names read from the book and one way of running the dialog.
class TemplateReapplying : public TemplateEditing {
protected:
    // The date is counted back from today by the script itself, so daysAgo places an operation
    // before or after the date given to the dialog. The name "до" marks it as untouched.
    long makeOp(long tid, int sum, int daysAgo = 0)
    {
        run(QStringLiteral("Set op = Workarea.CreateOperation : op.TemplateID = %1 : op.Name = \"до\" : op.SetDate Date - %3\n"
                           "op.Trans(1).AccDbID = a01 : op.Trans(1).AccCrID = a02 : op.Trans(1).Sum = %2 : op.Sum = %2")
                .arg(tid)
                .arg(sum)
                .arg(daysAgo));
        EXPECT_EQ(eval(QStringLiteral("op.Save")), "True");
        return std::stol(eval(QStringLiteral("op.ID")));
    }
    void setScript(long tid, const QString& script)
    {
        FULL_TEMPLATE_INFO info;
        info.ID = tid;
        ASSERT_TRUE(info.DB_SaveScript(crlf(script), false));
    }
    // Every operation is removed from the cache first, so its stored name is read. For two ids the
    // expression is Workarea.Operation(a).Name & "|" & Workarea.Operation(b).Name, which gives the
    // names in the order of the ids.
    std::string names(const std::vector<long>& ids)
    {
        QStringList parts;
        for (long id : ids) {
            COperationHash::Remove(id);
            parts << QStringLiteral("Workarea.Operation(%1).Name").arg(id);
        }
        return eval(parts.join(QStringLiteral(" & \"|\" & ")));
    }
    // Runs the dialog with the choice (its radio control), the date when it is the third.
    int runDialog(CTemplateChangedDialog& dlg, long tid, int count, UINT choice, std::function<void()> duringRun = {},
                  int daysAgo = 0)
    {
        dlg.m_nTemplateID = tid;
        dlg.m_nCount = count;
        whileModal([&] {
            qobject_cast<QAbstractButton*>(dlg.GetDlgItemWidget(choice))->click();
            COleDateTime from = COleDateTime::GetCurrentTime() - COleDateTimeSpan(daysAgo, 0, 0, 0);
            // Set for any choice; it matters only for the one that runs operations from a date on.
            dlg.DateCombo().SetDate(from);
            // Queued before OnOK, which does the whole run before it returns. The callback can
            // therefore fire only when the run itself processes messages, which puts it in the
            // middle of the work.
            if (duringRun)
                QTimer::singleShot(0, duringRun);
            dlg.OnOK();
        });
        return dlg.DoModal();
    }
};

TEST_F(TemplateReapplying, OkEnterAndEscapeDuringTheRunStartNothingElse)
{
    const long tid =
        makeTemplate(QStringLiteral("Один раз"), crlf(QStringLiteral("Sub Template_OnApply(op) : End Sub\n")));
    const std::vector<long> ops = {makeOp(tid, 100), makeOp(tid, 200)};
    // Each run adds one plus sign, so the name counts the runs: "до+" is one, and "до++" would
    // betray a second.
    setScript(tid, QStringLiteral("Sub Template_OnEdit(op) : op.Name = op.Name & \"+\" : End Sub\n"));
    CTemplateChangedDialog dlg;
    bool okDisabled = false;
    // Comes while the first operation's run pumps the window messages.
    const auto pressEverything = [&] {
        okDisabled = !dlg.GetDlgItem(IDOK)->IsWindowEnabled();
        qobject_cast<QAbstractButton*>(dlg.GetDlgItemWidget(IDOK))->click();
        // A disabled button ignores the click above, but these commands go straight to the dialog,
        // so its handlers must also refuse them during the run.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    // The result is IDOK although a Cancel command came during the run, so that command did not
    // end the dialog.
    EXPECT_EQ(runDialog(dlg, tid, 2, IDC_TMLCH_ALL, pressEverything), IDOK);
    EXPECT_TRUE(okDisabled);
    EXPECT_EQ(names(ops), "до+|до+");
}

TEST_F(TemplateReapplying, AFailureLeavesItsOperationAsItWasAndTheOthersRun)
{
    const long tid =
        makeTemplate(QStringLiteral("По одной"), crlf(QStringLiteral("Sub Template_OnApply(op) : End Sub\n")));
    // Ten days old against a limit of five days ago, so this operation falls before the date and
    // the three made today fall after it.
    const long old = makeOp(tid, 50, 10);
    const std::vector<long> recent = {makeOp(tid, 100), makeOp(tid, 200), makeOp(tid, 300)};

    // A script that does not start: nothing is detached, nothing run.
    setScript(tid, QStringLiteral("Sub Template_OnEdit(op) : op.Name = \"после\"\nEnd Sub\nSub Broken(\n"));
    CTemplateChangedDialog broken;
    // The unfinished Sub makes the whole script fail to load, although its OnEdit is complete, and
    // the dialog ends as cancelled.
    EXPECT_EQ(runDialog(broken, tid, 4, IDC_TMLCH_FROM, {}, 5), IDCANCEL);
    // All four are still attached, the old one too: the script has to be proved to start before
    // anything is detached.
    EXPECT_EQ(SHORT_TEMPLATE_INFO::CountOps(tid), 4);
    EXPECT_EQ(names(recent), "до|до|до");

    // An error in a handler halfway through one operation: that one keeps its stored values, the
    // rest are run and saved, the older one is detached.
    setScript(tid, QStringLiteral(
                       "Sub Template_OnEdit(op)\n op.Name = \"после\"\n If op.Sum = 200 Then Err.Raise 5\nEnd Sub\n"));
    CTemplateChangedDialog dlg;
    m_messages.clear();
    EXPECT_EQ(runDialog(dlg, tid, 4, IDC_TMLCH_FROM, {}, 5), IDOK);
    // The handler raises its error for the sum of 200, which is the second of the recent
    // operations.
    EXPECT_EQ(dlg.m_refused, std::vector<long>{recent[1]});
    // The failing handler had already changed the name in memory. The stored "до" shows that the
    // half-done change was not saved, and the "после" after it that the run went on.
    EXPECT_EQ(names(recent), "после|до|после");
    EXPECT_EQ(names({old}), "до");
    // Four less the detached old one; the refused operation keeps its template.
    EXPECT_EQ(SHORT_TEMPLATE_INFO::CountOps(tid), 3);
    ASSERT_FALSE(m_messages.isEmpty());
    EXPECT_TRUE(m_messages.last().contains(QString::number(recent[1]))) << qPrintable(m_messages.join(u'\n'));
}

} // namespace

// The "…" of a transaction opens the row's sheet, whose two grids share their width half and half.
TEST_F(TemplateEditing, TheRowSheetsGridsShareTheirWidth)
{
    const long tid = makeTemplate(QStringLiteral("Строка"),
                                  crlf(QStringLiteral("Sub Template_OnApply(op)\n  '{{ BEGIN_APPLY\n  op.TransCount = 1\n"
                                                      "  op.TransList(1).SetAccDb %1\n  '}} END_APPLY\nEnd Sub\n"))
                                      .arg(m_a01));
    std::vector<std::array<int, 3>> widths; // grid, column 0, column 1 of each page
    whileModal([&] {
        auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(1));
        CTemplateTransGrid& grid = dynamic_cast<CTemplatePPTrans*>(sheet->GetPage(1))->m_grid;
        // Registered from inside the outer callback, and before the key press below that opens the
        // row's sheet, so that it meets the second modal window and not the first.
        whileModal([&] {
            auto* rowSheet =
                dynamic_cast<CHCPropertySheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_NE(rowSheet, nullptr);
            for (int i = 0; i < rowSheet->GetPageCount(); ++i) {
                ASSERT_TRUE(rowSheet->SetActivePage(i));
                auto* misc = dynamic_cast<CTemplateMiscPP*>(rowSheet->GetPage(i));
                auto* taxes = dynamic_cast<CTemplateTaxPP*>(rowSheet->GetPage(i));
                ASSERT_TRUE(misc || taxes);
                // The two pages have grids of different types; the cast to the common base lets
                // one reference serve both.
                const CGridControl& rows = misc ? static_cast<CGridControl&>(misc->m_grid) : taxes->m_grid;
                widths.push_back({rows.GetClientRect().width(), rows.GetColumnWidth(0), rows.GetColumnWidth(1)});
            }
            rowSheet->PressButton(IDCANCEL);
        });
        // The click opens the cell's editor, and F4 is then sent to that editor and not to the
        // grid.
        QTest::mouseClick(grid.Viewport(), Qt::LeftButton, {}, grid.GetCellRect(QPoint(0, 0)).center());
        ASSERT_NE(grid.Editor().widget(), nullptr);
        QTest::keyClick(grid.Editor().widget(), Qt::Key_F4);
        sheet->PressButton(IDCANCEL);
    });
    EditTemplate(tid);
    ASSERT_EQ(widths.size(), 2u);
    for (const auto& [grid, first, second] : widths) {
        // A very narrow grid would pass the comparisons below through their tolerance alone, so a
        // real width is required first.
        EXPECT_GT(grid, 200);
        // Two pixels are allowed for rounding: half of an odd width such as 301 is 150 in whole
        // numbers.
        EXPECT_NEAR(first, grid / 2, 2);
        EXPECT_NEAR(first + second, grid, 2);
    }
}

namespace {

// In English the second line's prefix of a column can be the longer one ("From:" under "To:"):
// the prefix column of each line is as wide as the text it shows.
TEST_F(TemplateEditing, EachPrefixFitsItsColumnInEnglish)
{
    const long tid = makeTemplate(QStringLiteral("Prefixes"), QString());
    const QString dir = QStringLiteral(ZEM_RLL_DIR);
    // The neutral library stays the same and only the language library changes. It is loaded
    // before the sheet opens, so that the grid is built with the English texts.
    ASSERT_TRUE(CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"), dir + QStringLiteral("/lngeng74.rll")));
    QStringList clipped;
    whileModal([&] {
        auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(1));
        CTemplateTransGrid& grid = dynamic_cast<CTemplatePPTrans*>(sheet->GetPage(1))->m_grid;
        const QFontMetrics metrics(grid.GetFixedFont());
        // Both lines of a column are measured, as a width taken from the first line's prefix alone
        // could cut off the second.
        for (int column : {1, 3, 4})
            for (int line : {0, 1}) {
                const QString prefix = grid.GetCellFixedText({column, line});
                if (grid.GetCellFixedSize({column, line}) < metrics.horizontalAdvance(prefix))
                    clipped << prefix;
            }
        sheet->PressButton(IDCANCEL);
    });
    EditTemplate(tid);
    // The libraries are put back before the result is checked, since other tests compare Russian
    // texts in the same process.
    ASSERT_TRUE(CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"), dir + QStringLiteral("/lngrus74.rll")));
    EXPECT_TRUE(clipped.isEmpty()) << qPrintable(clipped.join(u','));
}

} // namespace

namespace {

// The rows are picked on the grid's row headers and moved and deleted with the page's buttons,
// which follow the pick.
TEST_F(TemplateEditing, RowButtonsFollowThePickedRows)
{
    // Rows 1 and 2 have different debit accounts, so a move can be seen in the cells; row 3 is
    // left empty.
    const long tid = makeTemplate(QStringLiteral("Три строки"),
                                  crlf(QStringLiteral("Sub Template_OnApply(op)\n  '{{ BEGIN_APPLY\n  op.TransCount = 3\n"
                                                      "  op.TransList(1).SetAccDb %1\n  op.TransList(2).SetAccDb %2\n"
                                                      "  '}} END_APPLY\nEnd Sub\n"))
                                      .arg(m_a01)
                                      .arg(m_a02));
    whileModal([&] {
        auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(1));
        auto* page = dynamic_cast<CTemplatePPTrans*>(sheet->GetPage(1));
        CTemplateTransGrid& grid = page->m_grid;
        QWidget* rows = grid.Viewport();
        // A press on the header of the first record and a drag to the last picks them all.
        const auto header = [&](int record) {
            return QPoint(grid.m_nLeftHeaderWidth / 2, grid.GetRowTop(2 * record) + 3);
        };
        // With first equal to last the drag ends where it began and picks a single row.
        const auto pick = [&](int first, int last) {
            QTest::mousePress(rows, Qt::LeftButton, {}, header(first));
            QTest::mouseMove(rows, header(last));
            QTest::mouseRelease(rows, Qt::LeftButton, {}, header(last));
        };
        const auto button = [&](UINT id) { return qobject_cast<QPushButton*>(page->GetDlgItemWidget(int(id))); };
        // The buttons follow at the next idle pass.
        const auto states = [&] {
            // One digit per button in the order up, down, insert, delete, so "0111" means that
            // everything but up is enabled.
            QString on;
            for (UINT id : {ID_TML_ROW_UP, ID_TML_ROW_DOWN, ID_TML_ROW_INSERT, ID_TML_ROW_DELETE})
                on += button(id)->isEnabled() ? u'1' : u'0';
            return on;
        };
        pick(0, 0);
        QTRY_COMPARE(states(), QStringLiteral("0111")); // the first row cannot go up
        pick(1, 2);
        QTRY_COMPARE(states(), QStringLiteral("0011")); // two rows move neither way
        pick(1, 1);
        QTRY_COMPARE(states(), QStringLiteral("1111"));
        QTest::mouseClick(button(ID_TML_ROW_UP), Qt::LeftButton);
        EXPECT_EQ(grid.GetCellTextForEditor({1, 0}), QStringLiteral("02"));
        EXPECT_EQ(grid.GetCellTextForEditor({1, 2}), QStringLiteral("01"));
        pick(0, 2);
        QTRY_COMPARE(states(), QStringLiteral("0011"));
        QTest::mouseClick(button(ID_TML_ROW_DELETE), Qt::LeftButton);
        // All three rows were picked, yet one remains, because a template keeps at least one row.
        // The bar's text ends with the number of rows.
        EXPECT_TRUE(page->GetDlgItemText(IDC_TML_BAR).endsWith(QStringLiteral(" 1"))) << "the last row stays";
        QTRY_COMPARE(states(), QStringLiteral("0010")); // one row left: nothing to delete
        QTest::mouseClick(button(ID_TML_ROW_INSERT), Qt::LeftButton);
        EXPECT_TRUE(page->GetDlgItemText(IDC_TML_BAR).endsWith(QStringLiteral(" 2")));
        sheet->PressButton(IDCANCEL);
    });
    EditTemplate(tid);
}

// The column widths come from the stored layout, and go back into it when the sheet closes.
TEST_F(TemplateEditing, TheGridsColumnWidthsAreKept)
{
    // A width's place in the list is its column's number, so 200 belongs to column 1. The list is
    // deliberately shorter than the number of columns.
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TemplateColumns"),
                                        QStringLiteral("0,200"));
    const long tid = makeTemplate(QStringLiteral("Ширина"), QString());
    whileModal([&] {
        auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(1));
        EXPECT_EQ(dynamic_cast<CTemplatePPTrans*>(sheet->GetPage(1))->m_grid.GetColumnWidth(1), 200);
        sheet->PressButton(IDCANCEL);
    });
    EditTemplate(tid);
    // Each width is followed by a comma, so splitting gives five numbers and an empty sixth part,
    // and column 1 has to keep its 200.
    const QStringList kept =
        GetUserProfile().GetProfileString(QStringLiteral("Settings"), QStringLiteral("TemplateColumns")).split(u',');
    ASSERT_EQ(kept.size(), 6) << "five widths, each with its comma";
    EXPECT_EQ(kept[1], QStringLiteral("200"));
    EXPECT_TRUE(kept[5].isEmpty());
}

} // namespace

namespace {

// What the user types into the currency, item and quantity cells: a currency by its digits or
// its letters; the base currency is no currency of its own, another one colours its row; a
// reference the row cannot have is refused with the cell's own message.
TEST_F(TemplateEditing, TypedCurrenciesAndReferencesAreCheckedByTheirCell)
{
    std::vector<LONG> currencies;
    CCurrencyHash::CollectIDs(currencies);
    // Id 1 is the base currency, which the cell treats as no currency, so the test needs another
    // one.
    const auto other = std::find_if(currencies.begin(), currencies.end(), [](LONG id) { return id != 1; });
    ASSERT_NE(other, currencies.end()) << "the demo book has a currency besides the base one";
    const QString baseLetters = CCurrencyHash::GetCurrency(1)->m_shortName;
    const QString otherCode = CCurrencyHash::GetCurrency(*other)->m_code; // the digits
    const QString otherLetters = CCurrencyHash::GetCurrency(*other)->m_shortName;
    const long tid = makeTemplate(QStringLiteral("Валюта"), QString());
    whileModal([&] {
        auto* sheet = dynamic_cast<CTemplatePS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(1));
        auto* page = dynamic_cast<CTemplatePPTrans*>(sheet->GetPage(1));
        CTemplateTransGrid& grid = page->m_grid;
        // The record being edited is read directly, to tell what an entry stored from what the
        // cell displays.
        CTTransaction& row = page->m_op->Rows[0];
        // A widget has keyboard focus only in the active window, and the typing below waits for
        // that focus.
        sheet->m_hWnd->activateWindow();
        // The user clicks the cell, types and presses Enter.
        const auto type = [&](QPoint cell, const QString& text) {
            m_messages.clear();
            QTest::mouseClick(grid.Viewport(), Qt::LeftButton, {}, grid.GetCellRect(cell).center());
            QWidget* editor = grid.Editor().widget();
            ASSERT_TRUE(editor);
            // The editor may take a few event passes to appear; keys sent earlier could miss it.
            QTRY_VERIFY(editor->isVisible() && editor->hasFocus());
            // Selects the old content so that the typed text replaces it and is not added to it.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            for (QChar ch : text) // Cyrillic letters too
                QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::keyClick(editor, Qt::Key_Return); // the grid takes it as the key reaches it
            QApplication::processEvents();
        };
        type({2, 1}, otherCode);
        QTRY_COMPARE(row.Cur, *other);
        EXPECT_EQ(grid.GetCellText({2, 1}), otherLetters) << "shown by its letters, as other grids show it";
        EXPECT_EQ(grid.GetCellBkColor({3, 0}), RGB(210, 255, 210)) << "a row with a currency is green";
        // The base currency is stored as 0, and the row loses its colour again. It also leaves the
        // cell without a currency for the refused entries that follow.
        type({2, 1}, baseLetters);
        QTRY_COMPARE(row.Cur, 0L); // the base currency is no currency
        EXPECT_NE(grid.GetCellBkColor({3, 0}), RGB(210, 255, 210));
        struct Case {
            QPoint cell;
            const char* text;
            UINT message;
        };
        const Case refused[] = {
            {{2, 1}, "ZZZ", 28517}, // no such currency
            {{2, 1}, "=M1", 28062}, // the row's own currency
            {{4, 0}, "=EX1", 28060}, // E with a letter other than S
            {{4, 1}, "=5", 28061}, // a quantity formula without a row's quantity
        };
        for (const Case& c : refused) {
            type(c.cell, QString::fromLatin1(c.text));
            // The list is cleared before every entry, so the match means exactly one message, with
            // the text belonging to that cell.
            QTRY_COMPARE(m_messages, QStringList{AfxLoadString(c.message)});
        }
        // The three texts are joined so that one comparison covers them all: the result is empty
        // only if none of the formulas was kept.
        EXPECT_EQ(row.CurCopy + row.EntCopy + row.QtyFormula, QString()) << "nothing refused is stored";
        sheet->PressButton(IDCANCEL);
    });
    EditTemplate(tid);
}

} // namespace
