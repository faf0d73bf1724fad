// Tax reports as scripts see them through the work area: the collection, its search by file and
// its creation, one report's properties and their save, and what the cache gives after a change.
#include "program/shell/tests/programtest.h"
#include "program/shell/tests/scriptprobe.h"

#include "data/documents/folders.h"
#include "data/journal/taxes.h"
#include "data/operations/operations.h"
#include "data/operations/store.h"
#include "database/tests/testdb.h"
#include "platform/oledb/udl.h"
#include "program/shell/workarea.h"
#include "program/templates/collections.h"
#include "platform/ui/tests/modal.h"
#include "program/templates/taxreports.h"
#include "program/templates/taxreportsdialog.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <deque>

#include <memory>

namespace {

// Exercises tax report definitions through three routes: expressions and statements run by the
// script probe, direct calls on the C++ records and cache functions, and the dialogs driven while
// they are modal. Variables that a test sets with run stay available to its later eval calls, so
// one script object can be followed through several steps. Definitions live in the book while
// script objects come from a cache, so a test that wants the stored values calls ReleaseTaxReports
// before it reads them. Every definition left in the book is deleted in TearDown, which lets the
// tests count from zero.
class TaxReports : public ProgramTest {
protected:
    void RegisterAreas() override { RegisterElementCollections(); }
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Names puts a comma after each name, the last one included, so two items read as "A,B,".
        // It walks the collection with For Each and so checks enumeration separately from Item.
        probe().Run(QStringLiteral(
            "Function Names(col)\n For Each x In col : Names = Names & x.Name & \",\" : Next\nEnd Function"));
    }
    void TearDown() override
    {
        m_probe.reset(); // the script's objects, the work area's among them, go first
        // The demo book is shared by the tests: each leaves it without definitions.
        std::vector<LONG> ids;
        GetAllTaxReportIDs(ids);
        // The ids are gathered in full before the first deletion, so the reading does not depend
        // on rows that are going away. This runs before the base TearDown.
        for (LONG id : ids)
            TAX_REP_INFO::DB_Delete(id);
        ProgramTest::TearDown();
    }
    // Results come back as text, so the tests compare with "True" or "2". The literals hold
    // Cyrillic names, hence the conversion from UTF-8.
    std::string eval(const char* expression) { return probe().Eval(QString::fromUtf8(expression)); }
    // An empty result means that the statements ran without an error, which is why callers assert
    // equality with "".
    std::string run(const char* statements) { return probe().Run(QString::fromUtf8(statements)); }
};

TEST_F(TaxReports, TheCollectionListsCreatesAndRefusesIndexesOutOfRange)
{
    // An unknown id and a bad index behave differently: TaxReport(1) gives Nothing, while Item(1)
    // on the empty collection raises error 10000. E turns the raised error into its number so that
    // it can be compared.
    EXPECT_EQ(eval("Workarea.TaxReports.Count & \" \" & Workarea.TaxReports.TypeName & \" \" & "
                   "(Workarea.TaxReport(1) Is Nothing) & \" \" & E(\"x = Workarea.TaxReports.Item(1)\")"),
              "0 TaxReports True 10000");

    // The names are created in the opposite of the expected order. Comparing plain character codes
    // would also put "НДС" first, because a capital Д comes before a small а, so the later check
    // needs an order that ignores case.
    ASSERT_EQ(run("Set all = Workarea.TaxReports\n"
                  "Set vat = all.Create(\"НДС\")\n"
                  "Set profit = all.Create(\"Налог на прибыль\")"),
              "");
    EXPECT_EQ(eval("(vat.ID > 0) & \" \" & vat.Name & \" \" & vat.Modified & \" \" & all.Count"), "True НДС False 0")
        << "the list that created them is not refreshed";

    // A new collection lists them in the book's order (by name), items from 1.
    ASSERT_EQ(run("Set all = Workarea.TaxReports"), "");
    EXPECT_EQ(eval("all.Count & \" \" & Names(all) & \" \" & all.Item(1).Name & \" \" & all.Item(2).Name"),
              "2 Налог на прибыль,НДС, Налог на прибыль НДС");
    // With two items the valid indexes are 1 and 2; 0 and 3 are the nearest values outside on
    // either side.
    EXPECT_EQ(eval("E(\"x = all.Item(0)\") & \" \" & E(\"x = all.Item(3)\")"), "10000 10000");
    EXPECT_EQ(eval("Workarea.TaxReport(vat.ID).Name"), "НДС");
}

TEST_F(TaxReports, PropertiesAreSavedOnlyWhenChanged)
{
    // Assigning the name it already has leaves Modified False, so first is False. The three real
    // changes make second True.
    ASSERT_EQ(run("Set vat = Workarea.TaxReports.Create(\"НДС\")\n"
                  "vat.Name = \"НДС\"\n"
                  "first = vat.Modified\n"
                  "vat.Memo = \"Декларация\" : vat.Tag = \"VAT\" : vat.FileName = \"C:\\Reports\\vat.zsh\"\n"
                  "second = vat.Modified\n"
                  "saved = vat.Save\n"),
              "");
    // Save returns True and clears Modified. The last value shows that saving an unchanged object
    // also reports success; it is read after Modified, so it cannot influence it.
    EXPECT_EQ(eval("first & \" \" & second & \" \" & saved & \" \" & vat.Modified & \" \" & vat.Save"),
              "False True True False True");

    // Read from the book again, the values are those saved; what else the book keeps with the
    // definition stays.
    TAX_REP_INFO stored;
    stored.ID = std::stol(eval("vat.ID"));
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(stored.Data, 0);
    // No script property used here touches Data, so a value other than zero marks the record: if a
    // later save from a script rewrote the whole definition, 42 would be lost.
    stored.Data = 42;
    ASSERT_TRUE(stored.DB_Save());
    // The cached object was made before Data became 42. Dropping it makes the next lookup read the
    // changed record.
    ReleaseTaxReports();
    // The tag goes from VAT to VAT-2 and back, so each of the two saves has a real change to write
    // and the final value is the original one.
    ASSERT_EQ(
        run("Set again = Workarea.TaxReport(vat.ID) : again.Tag = \"VAT-2\" : ok = again.Save : again.Tag = \"VAT\" : ok = again.Save"),
        "");
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(stored.Data, 42);
    ReleaseTaxReports();
    EXPECT_EQ(eval("Workarea.TaxReport(vat.ID).Memo & \"|\" & Workarea.TaxReport(vat.ID).Tag & \"|\" & "
                   "Workarea.TaxReport(vat.ID).FileName"),
              "Декларация|VAT|C:\\Reports\\vat.zsh");
}

TEST_F(TaxReports, FindFileComparesWholeTextsOrFileNames)
{
    // One path has a drive and backslashes, the other is a Unix path, so the file name has to be
    // cut out after either separator.
    ASSERT_EQ(run("Set vat = Workarea.TaxReports.Create(\"НДС\")\n"
                  "vat.FileName = \"C:\\Reports\\vat.zsh\" : ok = vat.Save\n"
                  "Set other = Workarea.TaxReports.Create(\"Другой\")\n"
                  "other.FileName = \"/srv/reports/profit.zsc\" : ok = other.Save\n"
                  "Set all = Workarea.TaxReports"),
              "");
    // With 1 as the second argument only the file names are compared, so "D:\other\Profit.ZSC"
    // finds "/srv/reports/profit.zsc". With 0 or no argument the whole text has to match, so
    // "VAT.ZSH" alone finds nothing. Case is ignored both ways, and an empty text finds nothing.
    // An empty found stands for Nothing.
    struct Case {
        const char* call;
        const char* found;
    } cases[] = {
        {"all.FindFile(\"VAT.ZSH\", 1)", "НДС"},
        {"all.FindFile(\"VAT.ZSH\")", ""},
        {"all.FindFile(\"VAT.ZSH\", 0)", ""},
        {"all.FindFile(\"c:\\reports\\VAT.zsh\")", "НДС"},
        {"all.FindFile(\"D:\\other\\Profit.ZSC\", 1)", "Другой"},
        {"all.FindFile(\"profit.zsc\")", ""},
        {"all.FindFile(\"\", 1)", ""},
    };
    for (const Case& c : cases) {
        const std::string expression = std::string("Found(") + c.call + ")";
        // Found turns Nothing into an empty string, since reading Name from Nothing would raise an
        // error instead of giving a value to compare.
        probe().Run(
            QStringLiteral("Function Found(x)\n If x Is Nothing Then Found = \"\" Else Found = x.Name\nEnd Function"));
        EXPECT_EQ(eval(expression.c_str()), c.found) << c.call;
    }
}

// Create reads the cache again: objects taken before stay with the script but are no longer the
// cache's, and closing the book empties the cache.
TEST_F(TaxReports, CreateAndCloseLeaveEarlierObjectsDetached)
{
    // Two lookups in a row give the same object, so same is True. The second Create then replaces
    // the cached objects, and only the script's own reference keeps before readable.
    ASSERT_EQ(run("Set vat = Workarea.TaxReports.Create(\"НДС\")\n"
                  "Set before = Workarea.TaxReport(vat.ID)\n"
                  "same = before Is Workarea.TaxReport(vat.ID)\n"
                  "Set profit = Workarea.TaxReports.Create(\"Прибыль\")"),
              "");
    EXPECT_EQ(eval("same & \" \" & (before Is Workarea.TaxReport(vat.ID)) & \" \" & before.Name"), "True False НДС");

    const LONG id = std::stol(eval("vat.ID"));
    CTaxReport* cached = GetTaxReport(id);
    ASSERT_NE(cached, nullptr);
    cached->ExternalAddRef(); // kept alive, so that a new object cannot take its place
    extGetWorkArea()->ReleaseCaches();
    EXPECT_NE(GetTaxReport(id), cached);
    // The extra reference is given back only after the addresses have been compared.
    cached->ExternalRelease();
    // Emptying the cache removes no definitions: both are read from the book again, and the
    // script's old object still answers.
    EXPECT_EQ(eval("before.Name & \" \" & Workarea.TaxReports.Count"), "НДС 2");
}

// The same through a PostgreSQL book, opened by the script with the server's logon.
TEST_F(TaxReports, ScriptsReadThemFromAPostgreSqlBook)
{
    if (!zdbtest::postgresAvailable())
        GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
    zdbtest::TestDatabase db(zdb::Engine::PostgreSQL);
    const QString udl = db.folder() + QStringLiteral("/book.udl");
    ASSERT_TRUE(oledb::WriteUdlFile(udl, db.initString(false)));
    // The logon is passed as the second argument of OpenDatabase2 by a script function. The
    // two-argument arg fills both places in one pass, so a percent sign in the user name is not
    // taken for a placeholder.
    probe().Run(QStringLiteral("Function Logon()\n Logon = \"uid=%1;pwd=%2\"\nEnd Function")
                    .arg(db.settings().user, db.settings().password));
    ASSERT_EQ(eval((QStringLiteral("Workarea.OpenDatabase2(\"%1\", Logon())").arg(udl)).toUtf8().constData()), "True")
        << qPrintable(m_messages.join(QLatin1Char('\n')));
    ASSERT_EQ(run("Set vat = Workarea.TaxReports.Create(\"НДС\")\n"
                  "vat.FileName = \"/srv/reports/vat.zsh\" : vat.Memo = \"квартал\" : ok = vat.Save\n"
                  "Set other = Workarea.TaxReports.Create(\"Акциз\")"),
              "");
    // Without this the checks below could be answered from memory and would say nothing about the
    // server's rows.
    ReleaseTaxReports();
    EXPECT_EQ(eval("Workarea.TaxReports.Count & \" \" & Names(Workarea.TaxReports) & \" \" & "
                   "Workarea.TaxReports.FindFile(\"VAT.ZSH\", 1).Memo & \" \" & Workarea.TaxReport(vat.ID).Name"),
              "2 Акциз,НДС, квартал НДС");
    // The book is closed while db still exists, since db is destroyed when the test returns.
    extGetMainApp()->CloseDatabase();
}

// The dialog: a new definition needs a name, a change shows in the list and reaches scripts,
// a deletion asks first and selects the row before when the last one goes.
TEST_F(TaxReports, TheDialogAddsChangesAndDeletesDefinitions)
{
    ASSERT_EQ(run("Set excise = Workarea.TaxReports.Create(\"Акциз\")"), "");
    CTaxReportsDialog dlg;
    std::deque<std::pair<QString, QString>> answers; // name and memo; an empty name cancels
    // Stands in for the item dialog: it fills the record and returns whether the user confirmed.
    // Each call uses up one answer, so a test step must queue one for every New or Edit.
    dlg.editItem = [&](TAX_REP_INFO& record) {
        // The pair is copied, not bound by reference, because pop_front destroys the element on
        // the next line.
        const auto [name, memo] = answers.front();
        answers.pop_front();
        record.Name = name;
        record.Memo = memo;
        return !name.isEmpty();
    };
    const auto rows = [&] {
        QStringList texts;
        for (int k = 0; k < dlg.list()->topLevelItemCount(); ++k)
            texts << dlg.list()->topLevelItem(k)->text(0) + QLatin1Char('/') + dlg.list()->topLevelItem(k)->text(1);
        return texts.join(QLatin1Char(' '));
    };
    const auto selectedRow = [&] {
        const auto items = dlg.list()->selectedItems();
        return items.isEmpty() ? -1 : dlg.list()->indexOfTopLevelItem(items.first());
    };
    // The body runs inside DoModal below and has to finish with EndDialog, or DoModal would not
    // return.
    whileModal([&] {
        EXPECT_EQ(rows(), QStringLiteral("Акциз/"));
        EXPECT_EQ(selectedRow(), 0);
        // The second answer has an empty name, so the second OnNew is a cancelled one and must
        // leave the list at two rows.
        answers = {{QStringLiteral("НДС"), QStringLiteral("ежеквартально")}, {QString(), QString()}};
        dlg.OnNew();
        dlg.OnNew();
        EXPECT_EQ(rows(), QStringLiteral("Акциз/ НДС/ежеквартально"));
        EXPECT_EQ(selectedRow(), 1);
        // No cache release comes before this, so the dialog itself has to make its changes visible
        // to scripts.
        EXPECT_EQ(eval("Workarea.TaxReports.Count"), "2");

        answers = {{QStringLiteral("НДС 20%"), QStringLiteral("ежемесячно")}};
        dlg.OnEdit();
        EXPECT_EQ(rows(), QStringLiteral("Акциз/ НДС 20%/ежемесячно"));
        EXPECT_EQ(eval("Workarea.TaxReports.Item(2).Name & \"/\" & Workarea.TaxReports.Item(2).Memo"),
                  "НДС 20%/ежемесячно");

        // Only the first question gets Cancel; the later ones find no queued answer and count as
        // OK.
        m_answers = {IDCANCEL};
        dlg.OnDelete();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 2);
        dlg.OnDelete(); // answered OK
        EXPECT_EQ(rows(), QStringLiteral("Акциз/"));
        EXPECT_EQ(selectedRow(), 0);
        EXPECT_EQ(eval("Workarea.TaxReports.Count"), "1");
        dlg.OnDelete();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 0);
        EXPECT_EQ(selectedRow(), -1);
        EXPECT_FALSE(dlg.GetDlgItem(ID_LIST_CHANGE)->IsWindowEnabled());
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // The cancelled deletion is counted as well: one Cancel and two confirmed ones.
    EXPECT_EQ(m_messages.size(), 3) << "one question per deletion";
}

// A definition that a transaction uses: Delete clicked says why it stays, without first asking
// whether to delete it, and the definition and the link are kept.
TEST_F(TaxReports, DeleteClickedOnADefinitionInUseSaysSoAndKeepsIt)
{
    ASSERT_EQ(run("Set vat = Workarea.TaxReports.Create(\"НДС\")"), "");
    const long taxId = std::stol(eval("vat.ID"));
    OPERATION_SAVE_INFO op;
    op.Date = COleVariant(COleDateTime(2025, 3, 1, 0, 0, 0));
    op.Name = QStringLiteral("Счет-фактура");
    op.NewFolderID = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Налоги"), GUID_NULL);
    TRANSACTION_INFO t;
    t.Sum = COleVariant(COleCurrency(20, 0));
    t.Qty = t.FQty = COleVariant(COleCurrency(0, 0));
    // This entry ties the transaction to the definition by its id and is what makes the definition
    // count as used.
    t.Taxes.push_back({0, taxId, 1, QStringLiteral("A1"), QString()});
    op.Trans.push_back(t);
    ASSERT_TRUE(DB_Operation_Save(op)) << qPrintable(m_messages.join(QLatin1Char('\n')));

    CTaxReportsDialog dlg;
    whileModal([&] {
        ASSERT_EQ(dlg.list()->topLevelItemCount(), 1);
        auto* remove = qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(ID_LIST_DELETE));
        ASSERT_TRUE(remove && remove->isEnabled());
        // Earlier messages are dropped so that a count of one proves that no deletion question
        // came before the explanation.
        m_messages.clear();
        QTest::mouseClick(remove, Qt::LeftButton);
        QTRY_COMPARE(m_messages.size(), 1);
        EXPECT_EQ(m_messages[0], AfxLoadString(28121));
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 1);
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // The count has to come from the book, not from objects cached before the click.
    ReleaseTaxReports();
    EXPECT_EQ(eval("Workarea.TaxReports.Count"), "1");

    // Once nothing uses it, the same click asks and deletes.
    ASSERT_TRUE(DB_Operation_ToTrash(op.ID) && DB_Operation_RemoveFromTrash(op.ID));
    CTaxReportsDialog again;
    whileModal([&] {
        m_messages.clear();
        QTest::mouseClick(again.GetDlgItemWidget(ID_LIST_DELETE), Qt::LeftButton);
        // Waits for the row to go, not for the message, because the question appears before the
        // deletion is done.
        QTRY_COMPARE(again.list()->topLevelItemCount(), 0);
        EXPECT_EQ(m_messages.size(), 1) << "the question only";
        again.EndDialog(IDCANCEL);
    });
    again.DoModal();
}

TEST_F(TaxReports, ADefinitionWithoutANameCannotBeConfirmed)
{
    CTaxRepItemDialog dlg;
    dlg.m_nID = 7;
    whileModal([&] {
        auto* name = qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(IDC_TAX_REPORT_NAME));
        auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(IDOK));
        ASSERT_TRUE(name && ok);
        EXPECT_TRUE(dlg.GetWindowText().endsWith(QStringLiteral("(7)")));
        EXPECT_FALSE(ok->isEnabled());
        // Calling OnOK directly goes past the disabled button, so the handler has to refuse the
        // empty name itself.
        dlg.OnOK();
        EXPECT_TRUE(dlg.GetDlgItemWidget(IDC_TAX_REPORT_NAME)->isVisible()) << "still open";
        name->setText(QStringLiteral("НДС"));
        EXPECT_TRUE(ok->isEnabled());
        qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(IDC_TAX_REPORT_TAG))->setText(QStringLiteral("VAT"));
        dlg.OnOK();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The members are read after DoModal has returned, when the confirmed texts have been moved
    // out of the fields.
    EXPECT_EQ(dlg.m_strName, QStringLiteral("НДС"));
    EXPECT_EQ(dlg.m_strTag, QStringLiteral("VAT"));
}

} // namespace

namespace {

// A double click on a definition opens it as the Edit button does; each row shows the tax
// report picture, and the definition's browse button its own picture in place of its dots.
TEST_F(TaxReports, ADoubleClickOpensTheDefinitionUnderIt)
{
    ASSERT_EQ(run("Set vat = Workarea.TaxReports.Create(\"НДС\")"), "");
    CTaxReportsDialog dlg;
    QStringList opened;
    // Returning false acts as a cancelled edit: the opening is recorded and nothing is stored.
    dlg.editItem = [&](TAX_REP_INFO& record) {
        opened << record.Name;
        return false;
    };
    whileModal([&] {
        QTreeWidget* list = dlg.list();
        ASSERT_EQ(list->topLevelItemCount(), 1);
        // The icon is drawn to pixels because an icon object can exist and still be fully
        // transparent; one pixel with some alpha is enough.
        const QImage picture = list->topLevelItem(0)->icon(0).pixmap(16, 16).toImage();
        bool drawn = false;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                drawn = drawn || qAlpha(picture.pixel(x, y)) != 0;
        EXPECT_TRUE(drawn) << "the row shows the tax report picture";
        // visualItemRect gives viewport coordinates, so the mouse events below go to the viewport
        // and not to the list widget.
        const QRect row = list->visualItemRect(list->topLevelItem(0));
        // A double click is a click and a second press at the same place.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTRY_COMPARE(opened, QStringList{QStringLiteral("НДС")});
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();

    CTaxRepItemDialog item;
    whileModal([&] {
        auto* browse = qobject_cast<QPushButton*>(item.GetDlgItemWidget(IDC_TAX_REPORT_BROWSE));
        ASSERT_TRUE(browse);
        EXPECT_FALSE(browse->icon().isNull());
        EXPECT_TRUE(browse->text().isEmpty());
        item.EndDialog(IDCANCEL);
    });
    item.DoModal();
}

} // namespace
