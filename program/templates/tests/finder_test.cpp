// The element finder as scripts use it: criteria by field and comparison names, the search with
// its limit of a hundred elements, and its results as a collection of the kind.
#include "program/shell/tests/programtest.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/foundation/elementtype.h"
#include "data/reference/agents.h"
#include "program/shell/elementfinderdisp.h"
#include "program/templates/collections.h"

namespace {

class Finder : public ProgramTest {
protected:
    void RegisterAreas() override { RegisterElementCollections(); }
};

TEST_F(Finder, CriteriaSearchAndResults)
{
    const long group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Найденные"), GUID_NULL);
    ASSERT_NE(group, 0);
    for (int i = 0; i < 150; ++i)
        ASSERT_NE(SHORT_AGENT_INFO::DB_CreateNew(group, 1, QStringLiteral("Поиск %1").arg(i, 3, 10, QLatin1Char('0')),
                                                 GUID_NULL),
                  0);
    probe().Add(QStringLiteral("F"), CreateElementFinderDisp(etAgent, 0));
    probe().Run(QStringLiteral("Function Search(field, compare, value)\n F.NewFind\n F.AddCriteria field, compare, value\n"
                               " Search = F.Find & \" \" & F.Elems.Count\nEnd Function"));

    struct Case {
        const char* field;
        const char* compare;
        const char* value;
        const char* result;
    };
    const Case cases[] = {
        {"name", " LIKE* ", "Поиск", "False 101"}, // too many: false, the first 101 kept
        {" NAME ", "=", "Поиск 007", "True 1"},
        {"Name", "*like*", "иск 01", "True 10"},
        {"name", "like*", "иск", "False 0"}, // begins with: nothing begins so
        {"TAG", "=", "", "False 0"}, // a criterion without a value searches nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe().Eval(
                      QStringLiteral("Search(\"%1\", \"%2\", \"%3\")")
                          .arg(QString::fromUtf8(c.field), QString::fromUtf8(c.compare), QString::fromUtf8(c.value))),
                  c.result)
            << c.field << c.compare << c.value;
    EXPECT_EQ(probe().Eval(QStringLiteral(
                  "Search(\"name\", \"=\", \"Поиск 149\") & \" \" & F.Elems(1).Name & \" \" & F.Elems.TypeName")),
              "True 1 Поиск 149 Agents");
    // NewFind empties the criteria only: the results stay until the next search.
    EXPECT_EQ(probe().Eval(
                  QStringLiteral("Search(\"name\", \"=\", \"Поиск 001\") & \" \" & E(\"F.NewFind\") & F.Elems.Count")),
              "True 1 01");
}

TEST_F(Finder, UnknownNamesAreRefused)
{
    probe().Add(QStringLiteral("Ent"), CreateElementFinderDisp(etEntity, 0));
    probe().Add(QStringLiteral("Acc"), CreateElementFinderDisp(etAccount, 0));
    struct Case {
        const char* statement;
        int error;
    };
    const Case cases[] = {
        {"Ent.AddCriteria \"VATNO\", \"=\", 1", 10000}, // agents only
        {"Ent.AddCriteria \"BAR\", \"like\", 1", 10000},
        {"Ent.AddCriteria \"BAR\", \"=\", 46", 0}, // any value becomes text
        {"Acc.AddCriteria \"code\", \"like*\", \"01\"", 0},
        {"Acc.AddCriteria \"STR1\", \"=\", \"x\"", 10000},
        {"Acc.Browse 0", 29090},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe().Eval(QStringLiteral("E(\"%1\")")
                                   .arg(QString::fromUtf8(c.statement).replace(u'"', QStringLiteral("\"\"")))),
                  std::to_string(c.error))
            << c.statement;
    // The demo chart has accounts whose code begins with 01.
    EXPECT_EQ(probe().Eval(QStringLiteral("Acc.Find & \" \" & (Acc.Elems.Count > 0)")), "True True");
    EXPECT_EQ(CreateElementFinderDisp(7, 0), nullptr);
}

} // namespace
