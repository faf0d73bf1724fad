// The collections of tree elements as scripts use them: items and For Each, the text search, the
// in-place sort and the creation of elements with their argument checks.
#include "program/shell/tests/programtest.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/foundation/elementtype.h"
#include "base/foundation/utilities.h"
#include "data/documents/binders.h"
#include "data/reference/agents.h"
#include "data/templates/templates.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/templates/collections.h"

namespace {

class Collections : public ProgramTest {
protected:
    void RegisterAreas() override { RegisterElementCollections(); }
    static IDispatch* make(long kind, const std::vector<long>& ids, long parent)
    {
        return extRequireHook(&CTemplateFactories::elementCollection)(kind, ids, parent);
    }
    // A new agents group at the top with three agents made through the collection itself:
    // "beta" (type 1), "Alpha" (type 4), "alpha" (type 1), in this order.
    long agentsGroup()
    {
        const long group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Группа %1").arg(++m_groups), GUID_NULL);
        EXPECT_NE(group, 0);
        probe().Add(QStringLiteral("C"), make(etAgent, {}, group));
        EXPECT_EQ(probe().Run(QStringLiteral("Set e1 = C.Create(1, \"beta\") : Set e2 = C.Create(4, \"Alpha\") : "
                                             "Set e3 = C.Create(1, \"alpha\")")),
                  "");
        return group;
    }
    // The names of C's elements in their order.
    std::string names() { return probe().Eval(QStringLiteral("Names()")); }

    int m_groups = 0;
};

TEST_F(Collections, ItemsEnumerationAndTheEmptyList)
{
    probe().Add(QStringLiteral("Blank"), make(etFolder, {}, 0));
    EXPECT_EQ(probe().Eval(QStringLiteral("Blank.Count & \" \" & Blank.IsEmpty & \" \" & E(\"x = Blank.Item(1)\")")),
              "0 True 10000");
    probe().Run(
        QStringLiteral("Function Loops(col)\n n = 0\n For Each x In col : n = n + 1 : Next\n Loops = n\nEnd Function"));
    EXPECT_EQ(probe().Eval(QStringLiteral("Loops(Blank)")), "0");

    const long group = agentsGroup();
    probe().Run(
        QStringLiteral("Function Names()\n For Each x In C : Names = Names & x.Name & \",\" : Next\nEnd Function"));
    EXPECT_EQ(names(), "beta,Alpha,alpha,");
    EXPECT_EQ(probe().Eval(QStringLiteral("C.Count & \" \" & C(2).Name & \" \" & C.Item(3).Type & \" \" & C.TypeName & \" \" & "
                                          "E(\"x = C.Item(0)\") & \" \" & E(\"x = C.Item(4)\") & \" \" & C.IsEmpty")),
              "3 Alpha 1 Agents 10000 10000 False");
    // The parent of a nested list is its element; of a top list, the work area.
    EXPECT_EQ(probe().Eval(QStringLiteral("C.Parent.ID")), std::to_string(group));
    probe().Add(QStringLiteral("Top"), make(etAgent, {}, 0));
    EXPECT_EQ(probe().Eval(QStringLiteral("Top.Parent Is Nothing")), "False");

    // An id whose element is gone, and id 0, give Nothing; the enumerator gives the same.
    probe().Add(QStringLiteral("Gone"), make(etEntity, {987654, 0}, 0));
    EXPECT_EQ(probe().Eval(QStringLiteral("(Gone(1) Is Nothing) & \" \" & (Gone(2) Is Nothing) & \" \" & Loops(Gone)")),
              "True True 2");
}

TEST_F(Collections, EnumeratorKeepsTheIdsItWasGiven)
{
    agentsGroup();
    probe().Run(QStringLiteral(
        "Function Walk()\n n = 0\n For Each x In C\n  If n = 0 Then C.Create 1, \"late\"\n  n = n + 1\n Next\n"
        " Walk = n & \" \" & C.Count\nEnd Function"));
    // The loop walks the ids it started with; the new element is in the list afterwards.
    EXPECT_EQ(probe().Eval(QStringLiteral("Walk()")), "3 4");
}

TEST_F(Collections, FindByModeAndComparison)
{
    agentsGroup();
    probe().Run(QStringLiteral("Function F(t, m, l)\n id = C.Find(t, m, l)\n F = \"-\"\n For Each x In C\n"
                               "  If x.ID = id Then F = x.Name\n Next\nEnd Function"));
    struct Case {
        const char* call;
        const char* found;
    };
    const Case cases[] = {
        {"F(\"LP\", 0, 0)", "Alpha"}, // contains, upper-cased both sides
        {"F(\"alp\", 0, 1)", "Alpha"}, // begins with
        {"F(\"ALPHA\", 0, 2)", "Alpha"}, // equals
        {"F(\"et\", 0, 2)", "-"}, // no element's name equals it
        {"F(\"\", 0, 0)", "beta"}, // every name contains the empty text
        {"F(\"\", 0, 1)", "beta"},       {"F(\"\", 1, 2)", "beta"}, // the first with an empty tag
        {"F(\"a\", 7, 0)", "beta"}, // any other mode searches the name
        {"F(\"zzz\", 0, 0)", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe().Eval(QString::fromUtf8(c.call)), c.found) << c.call;
    EXPECT_EQ(probe().Eval(QStringLiteral("C.Find(\"zzz\")")), "0");
    // Mode and Like may be left out: contains, by name.
    EXPECT_EQ(probe().Eval(QStringLiteral("C.Find(\"ALPHA\") = C(2).ID")), "True");
}

TEST_F(Collections, SortOrdersInPlace)
{
    agentsGroup();
    probe().Run(
        QStringLiteral("Function Names()\n For Each x In C : Names = Names & x.Name & \",\" : Next\nEnd Function"));
    struct Case {
        const char* sort;
        const char* order;
    };
    const Case cases[] = {
        {"C.Sort 1", "Alpha,alpha,beta,"}, // by code unit: capitals first
        {"C.Sort 4", "beta,Alpha,alpha,"}, // by id: the order of creation
        {"C.Sort 1, 4", "alpha,beta,Alpha,"}, // type 1 before type 4, names within
        {"C.Sort 4, 4", "beta,Alpha,alpha,"}, // the id key ignores the type
    };
    for (const Case& c : cases) {
        ASSERT_EQ(probe().Run(QString::fromUtf8(c.sort)), "") << c.sort;
        EXPECT_EQ(names(), c.order) << c.sort;
    }
    // Upper-cased, the two spellings of alpha are one text: beta stays last either way.
    probe().Run(QStringLiteral("C.Sort 1, 1"));
    EXPECT_EQ(names().substr(12), "beta,");
    // A field outside the kind's range is refused and leaves the list as it was.
    probe().Run(QStringLiteral("C.Sort 4"));
    EXPECT_EQ(probe().Eval(QStringLiteral("E(\"C.Sort 0\") & \" \" & E(\"C.Sort 5\")")), "10000 10000");
    EXPECT_EQ(names(), "beta,Alpha,alpha,");
    probe().Add(QStringLiteral("F"), make(etFolder, {}, 0));
    EXPECT_EQ(probe().Eval(QStringLiteral("E(\"F.Sort 0\") & \" \" & E(\"F.Sort 4\") & \" \" & E(\"F.Sort 3\")")),
              "10000 10000 0");
}

TEST_F(Collections, CreateChecksItsArguments)
{
    agentsGroup();
    probe().Add(QStringLiteral("Accounts"), make(etAccount, {}, 0));
    probe().Add(QStringLiteral("Miscs"), make(etMisc, {}, 0));
    probe().Add(QStringLiteral("Folders"), make(etFolder, {}, 0));
    struct Case {
        const char* statement;
        int error;
    };
    const Case cases[] = {
        {"x = C.Create(6, \"x\")", 10000},
        {"x = C.Create(-1, \"x\")", 10000},
        {"x = C.Create(1, \"\")", 10000},
        {"x = C.CreateGUID(1, \"x\", \"\")", 10000},
        {"x = C.CreateGUID(1, \"x\", \"no guid\")", 10000},
        {"x = Accounts.Create(0, \"77\", \"x\")", 10000}, // the top level takes charts only
        {"x = Accounts.Create(-1, \"   \", \"x\")", 10000}, // blanks are no code
        {"x = Miscs.Create(0, \"x\")", 29015}, // the top level takes analytic types only
        {"x = Miscs.Create(2, \"x\")", 10000},
        {"x = Miscs.CreateRef(\"x\", 5)", 10000},
        {"x = Miscs.CreateRef(\"\", 3)", 10000},
        {"x = Folders.CreateGUID(\"x\", \"\")", 10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe().Eval(QStringLiteral("E(\"%1\")")
                                   .arg(QString::fromUtf8(c.statement).replace(u'"', QStringLiteral("\"\"")))),
                  std::to_string(c.error))
            << c.statement;
    EXPECT_EQ(probe().Eval(QStringLiteral("C.Count")), "3");

    // A GUID in the form the elements give it is taken.
    const QString guid = QStringLiteral("{guid {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}}");
    EXPECT_EQ(probe().Eval(QStringLiteral("C.CreateGUID(2, \"g\", \"%1\").Name & C.Count").arg(guid)), "g4");
    EXPECT_EQ(std::to_string(SHORT_AGENT_INFO::DB_GetGUID(String2Guid(guid))), probe().Eval(QStringLiteral("C(4).ID")));

    // A new chart at the top is answered but stays out of the list of the top level.
    EXPECT_EQ(probe().Eval(QStringLiteral("Accounts.Create(-1, \" 99 \", \" План \").Name & \" \" & Accounts.Count")),
              "План 0");
    // Below it an account takes its code and chart; the label shows both code and name.
    const std::string plan = probe().Eval(QStringLiteral("Accounts.Create(-1, \"98\", \"План 2\").ID"));
    probe().Add(QStringLiteral("Nested"), make(etAccount, {}, std::stol(plan)));
    const std::string made =
        probe().Eval(QStringLiteral("E(\"x = Nested.Create(-1, \"\"1\"\", \"\"x\"\")\") & \" \" & "
                                    "Nested.Create(0, \" 98.1 \", \"Касса\").ID & \" \" & Nested.Count"));
    EXPECT_EQ(made, "10000 " + probe().Eval(QStringLiteral("Nested(1).ID")) + " 1");
    const long account = std::stol(probe().Eval(QStringLiteral("Nested(1).ID")));
    EXPECT_EQ(CElementRegistry::GetAccountNode(account)->GetLabel(), QStringLiteral("98.1 Касса"));
    EXPECT_EQ(NodePlanId(CElementRegistry::GetAccountNode(account)), std::stol(plan));

    // A reference type and an analytic type at the top; an item of the type below it.
    EXPECT_EQ(probe().Eval(QStringLiteral(
                  "Miscs.CreateRef(\"Ссылка\", 3).Type & \" \" & Miscs.Create(-1, \"Вид\").Name & \" \" & Miscs.Count")),
              "-1 Вид 2");
    const std::string typeId = probe().Eval(QStringLiteral("Miscs(2).ID"));
    probe().Add(QStringLiteral("Items"), make(etMisc, {}, std::stol(typeId)));
    EXPECT_EQ(probe().Eval(
                  QStringLiteral("Items.Create(1, \"Пункт\").Name & \" \" & E(\"x = Items.CreateRef(\"\"r\"\", 3)\")")),
              "Пункт 29015");
    EXPECT_EQ(probe().Eval(QStringLiteral("(Items.ItemID(Items(1).ID).Name) & \" \" & (Items.ItemID(0) Is Nothing) & \" \" & "
                                          "(Items.ItemID(Miscs(1).ID) Is Nothing)")),
              "Пункт True True");
    // Below an item (type 1) nothing is made.
    const std::string itemId = probe().Eval(QStringLiteral("Items(1).ID"));
    probe().Add(QStringLiteral("Under"), make(etMisc, {}, std::stol(itemId)));
    EXPECT_EQ(probe().Eval(QStringLiteral("E(\"x = Under.Create(1, \"\"z\"\")\")")), "29015");
}

TEST_F(Collections, NothingIsMadeInsideABinderOrATemplate)
{
    SHORT_BINDER_INFO binder;
    binder.Type = 1;
    binder.Name = QStringLiteral("Подшивка");
    ASSERT_TRUE(binder.DB_CreateNew(0, GUID_NULL));
    const long tml = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, QStringLiteral("Шаблон"), GUID_NULL);
    ASSERT_NE(tml, 0);
    probe().Add(QStringLiteral("B"), make(etBinder, {}, binder.ID));
    probe().Add(QStringLiteral("T"), make(etTemplate, {}, tml));
    probe().Add(QStringLiteral("TopB"), make(etBinder, {}, 0));
    EXPECT_EQ(probe().Eval(QStringLiteral(
                  "E(\"x = B.Create(0, \"\"x\"\")\") & \" \" & E(\"x = T.CreateGUID(0, \"\"x\"\", \"\"{guid {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F0}}\"\")\") & \" \" & "
                  "TopB.Create(0, \"Группа\").Name & \" \" & TopB.Count")),
              "29009 29010 Группа 1");
}

TEST_F(Collections, ChildrenOfAnElement)
{
    const long group = agentsGroup();
    probe().Add(QStringLiteral("G"), CElementRegistry::GetAgentDisp(group));
    probe().Run(QStringLiteral(
        "Function Names()\n For Each x In G.Children : Names = Names & x.Name & \",\" : Next\nEnd Function"));
    EXPECT_EQ(probe().Eval(QStringLiteral(
                  "G.Children.Count & \" \" & G.Children.Parent.ID & \" \" & G.Children.Item(1).Children.Count")),
              "3 " + std::to_string(group) + " 0");
    EXPECT_EQ(probe().Eval(QStringLiteral("InStr(Names(), \"beta,\") > 0")), "True");
}

} // namespace
