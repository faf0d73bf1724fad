// Tax reports as scripts see them through the work area: the collection, its search by file and
// its creation, one report's properties and their save, and what the cache gives after a change.
#include "program/shell/tests/shellfixture.h"
#include "program/shell/tests/scriptprobe.h"

#include "data/journal/taxes.h"
#include "program/shell/workarea.h"
#include "program/templates/collections.h"
#include "program/templates/taxreports.h"

#include <memory>

namespace {

class TaxReports : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        RegisterElementCollections();
        ASSERT_TRUE(Start({DemoUdl()}));
        m_probe = std::make_unique<ScriptProbe>();
        m_probe->Add(QStringLiteral("Workarea"), extGetWorkArea()->GetIDispatch(true));
        m_probe->Run(QStringLiteral("Function Names(col)\n For Each x In col : Names = Names & x.Name & \",\" : Next\nEnd Function"));
    }
    void TearDown() override
    {
        m_probe.reset();   // the script's objects, the work area's among them, go first
        // The demo book is shared by the tests: each leaves it without definitions.
        std::vector<LONG> ids;
        GetAllTaxReportIDs(ids);
        for (LONG id : ids)
            TAX_REP_INFO::DB_Delete(id);
        ShellTest::TearDown();
    }
    std::string eval(const char* expression) { return m_probe->Eval(QString::fromUtf8(expression)); }
    std::string run(const char* statements) { return m_probe->Run(QString::fromUtf8(statements)); }

    std::unique_ptr<ScriptProbe> m_probe;
};

TEST_F(TaxReports, TheCollectionListsCreatesAndRefusesIndexesOutOfRange)
{
    EXPECT_EQ(eval("Workarea.TaxReports.Count & \" \" & Workarea.TaxReports.TypeName & \" \" & "
                   "(Workarea.TaxReport(1) Is Nothing) & \" \" & E(\"x = Workarea.TaxReports.Item(1)\")"),
              "0 TaxReports True 10000");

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
    EXPECT_EQ(eval("E(\"x = all.Item(0)\") & \" \" & E(\"x = all.Item(3)\")"), "10000 10000");
    EXPECT_EQ(eval("Workarea.TaxReport(vat.ID).Name"), "НДС");
}

TEST_F(TaxReports, PropertiesAreSavedOnlyWhenChanged)
{
    ASSERT_EQ(run("Set vat = Workarea.TaxReports.Create(\"НДС\")\n"
                  "vat.Name = \"НДС\"\n"
                  "first = vat.Modified\n"
                  "vat.Memo = \"Декларация\" : vat.Tag = \"VAT\" : vat.FileName = \"C:\\Reports\\vat.zsh\"\n"
                  "second = vat.Modified\n"
                  "saved = vat.Save\n"),
              "");
    EXPECT_EQ(eval("first & \" \" & second & \" \" & saved & \" \" & vat.Modified & \" \" & vat.Save"),
              "False True True False True");

    // Read from the book again, the values are those saved.
    ReleaseTaxReports();
    EXPECT_EQ(eval("Workarea.TaxReport(vat.ID).Memo & \"|\" & Workarea.TaxReport(vat.ID).Tag & \"|\" & "
                   "Workarea.TaxReport(vat.ID).FileName"),
              "Декларация|VAT|C:\\Reports\\vat.zsh");
}

TEST_F(TaxReports, FindFileComparesWholeTextsOrFileNames)
{
    ASSERT_EQ(run("Set vat = Workarea.TaxReports.Create(\"НДС\")\n"
                  "vat.FileName = \"C:\\Reports\\vat.zsh\" : ok = vat.Save\n"
                  "Set other = Workarea.TaxReports.Create(\"Другой\")\n"
                  "other.FileName = \"/srv/reports/profit.zsc\" : ok = other.Save\n"
                  "Set all = Workarea.TaxReports"),
              "");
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
        m_probe->Run(QStringLiteral("Function Found(x)\n If x Is Nothing Then Found = \"\" Else Found = x.Name\nEnd Function"));
        EXPECT_EQ(eval(expression.c_str()), c.found) << c.call;
    }
}

// Create reads the cache again: objects taken before stay with the script but are no longer the
// cache's, and closing the book empties the cache.
TEST_F(TaxReports, CreateAndCloseLeaveEarlierObjectsDetached)
{
    ASSERT_EQ(run("Set vat = Workarea.TaxReports.Create(\"НДС\")\n"
                  "Set before = Workarea.TaxReport(vat.ID)\n"
                  "same = before Is Workarea.TaxReport(vat.ID)\n"
                  "Set profit = Workarea.TaxReports.Create(\"Прибыль\")"),
              "");
    EXPECT_EQ(eval("same & \" \" & (before Is Workarea.TaxReport(vat.ID)) & \" \" & before.Name"), "True False НДС");

    const LONG id = std::stol(eval("vat.ID"));
    CTaxReport* cached = GetTaxReport(id);
    ASSERT_NE(cached, nullptr);
    cached->ExternalAddRef();   // kept alive, so that a new object cannot take its place
    extGetWorkArea()->ReleaseCaches();
    EXPECT_NE(GetTaxReport(id), cached);
    cached->ExternalRelease();
    EXPECT_EQ(eval("before.Name & \" \" & Workarea.TaxReports.Count"), "НДС 2");
}

} // namespace
