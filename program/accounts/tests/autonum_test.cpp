// Autonumbering rules on both engines as scripts reach them through the work area: the rule
// objects with their change tracking and saving, the collection of all rules, and the names
// cache.
#include "program/shell/tests/scriptprobe.h"

#include "data/operations/autonum.h"
#include "data/tests/dbfixture.h"
#include "program/accounts/autonum.h"
#include "program/accounts/register.h"
#include "program/shell/workareamembers.h"

namespace {

// A work-area member as the shell calls it, its object handed on with the member's reference.
IDispatch* member(const QString& name, std::vector<COleVariant> args = {})
{
    COleVariant value = CallWorkAreaMember(name, args);
    if (value.vt != VT_DISPATCH)
        return nullptr;
    IDispatch* object = value.pdispVal;
    value.vt = VT_EMPTY;
    return object;
}

FORM_AUTONUM_INFO stored(long id)
{
    FORM_AUTONUM_INFO rule;
    rule.ID = id;
    EXPECT_TRUE(rule.DB_Load());
    return rule;
}

class AutonumTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        RegisterAccountObjects();
        ASSERT_TRUE(opened());
        for (const auto& [name, prefix, suffix] : {std::tuple{"Счета", "СЧ-", "/25"}, std::tuple{"Акты", "А-", "/A"}}) {
            FORM_AUTONUM_INFO rule;
            rule.Name = QString::fromUtf8(name);
            rule.Prefix = QString::fromUtf8(prefix);
            rule.Suffix = QString::fromUtf8(suffix);
            rule.Number = 12;
            ASSERT_TRUE(rule.DB_Save());
            m_ids.push_back(rule.ID);
        }
        m_probe.Add(QStringLiteral("Rules"), member(QStringLiteral("AutoNums")));
    }
    void TearDown() override
    {
        ResetAutonumNames();
        DbFixture::TearDown();
    }

    ScriptProbe m_probe;
    std::vector<long> m_ids;
};
ZDB_BOTH_ENGINES(AutonumTest);

TEST_P(AutonumTest, TheCollectionHandsOutNewCopiesAndFindsByEachText)
{
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Rules.Count & \" \" & Rules(1).Name & \" \" & Rules.Item(2).Prefix & "
                                          "Rules(2).Number & Rules(2).Suffix & \" \" & Rules(1).TypeName")),
              "2 Акты СЧ-12/25 Autonum"); // the book lists them by name
    // Two reads of one index are two objects with equal fields.
    EXPECT_EQ(m_probe.Eval(QStringLiteral("(Rules(1) Is Rules(1)) & \" \" & (Rules(1).ID = Rules(1).ID) & \" \" & "
                                          "E(\"x = Rules(0)\") & \" \" & E(\"x = Rules(3)\")")),
              "False True 10000 10000");
    // Mode 1 searches the prefixes, 2 the suffixes, any other the names; Like as everywhere.
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Rules.Find(\"/a\", 2) & \" \" & Rules.Find(\"сч\", 1, 1) & \" \" & "
                                          "Rules.Find(\"акт\") & \" \" & Rules.Find(\"ак\", 0, 2)")),
              std::to_string(m_ids[1]) + " " + std::to_string(m_ids[0]) + " " + std::to_string(m_ids[1]) + " 0");

    m_probe.Run(QStringLiteral("Set n = Rules.Create(\"Накладные\")"));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Rules.Count & \" \" & n.Name & \" \" & n.Number & \" \" & n.Modified")),
              "3 Накладные 0 False");
    const long created = std::stol(m_probe.Eval(QStringLiteral("n.ID")));
    EXPECT_EQ(GetAutonumName(created), QStringLiteral("Накладные"));

    // A rule not in the list is still deleted from the book.
    m_probe.Add(QStringLiteral("Other"), member(QStringLiteral("AutoNums")));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Other.RemoveID(") + QString::number(created)
                           + QStringLiteral(") & \" \" & "
                                            "Rules.RemoveID(")
                           + QString::number(created) + QStringLiteral(") & \" \" & Rules.Count")),
              "True True 2");
    EXPECT_TRUE(GetAutonumName(created).isEmpty());
    m_probe.Add(QStringLiteral("Fresh"), member(QStringLiteral("AutoNums")));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Fresh.Count")), "2");
}

TEST_P(AutonumTest, ARuleSavesOnlyWhatChangedAndCutsItsTexts)
{
    m_probe.Add(QStringLiteral("R"), member(QStringLiteral("Autonum"), {COleVariant(LONG(m_ids[0]))}));
    // The same values change nothing; the default member is the name.
    m_probe.Run(QStringLiteral("R.Prefix = \"СЧ-\" : R.Number = 12 : R = \"Счета\""));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("R.Modified & \" \" & R & \" \" & R.Save()")), "False Счета True");

    m_probe.Run(QStringLiteral("R.Name = String(60, \"Я\") : R.Number = 40 : R.Suffix = \"\""));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("R.Modified & \" \" & R.Save() & \" \" & Len(R.Name) & \" \" & R.Modified")),
              "True True 50 True");
    const FORM_AUTONUM_INFO saved = stored(m_ids[0]);
    EXPECT_EQ(saved.Name.toQString(), QString(50, QChar(u'Я')));
    EXPECT_EQ(saved.Number, 40);
    EXPECT_TRUE(saved.Suffix.isEmpty());
    EXPECT_EQ(saved.Prefix.toQString(), QStringLiteral("СЧ-"));

    // Modified can be set by hand: Save then writes the object as it is.
    m_probe.Run(QStringLiteral("R.Modified = False : R.Number = 40 : R.Modified = 1"));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("R.Modified & \" \" & (E(\"R.ID = 5\") <> 0)")), "True True");

    // An id the book does not have gives Nothing.
    EXPECT_EQ(member(QStringLiteral("Autonum"), {COleVariant(LONG(987654))}), nullptr);
}

TEST_P(AutonumTest, TheNamesCacheReadsOnceUntilReset)
{
    long id = 0;
    EXPECT_EQ(GetAutonumName(m_ids[1]), QStringLiteral("Акты"));
    EXPECT_TRUE(FindAutonumByName(QStringLiteral("чет"), id));
    EXPECT_EQ(id, m_ids[0]);
    EXPECT_FALSE(FindAutonumByName(QStringLiteral("акты"), id)); // letter case counts
    EXPECT_TRUE(GetAutonumName(0).isEmpty());

    FORM_AUTONUM_INFO renamed = stored(m_ids[1]);
    renamed.Name = QStringLiteral("Акты сверки");
    ASSERT_TRUE(renamed.DB_Save());
    EXPECT_EQ(GetAutonumName(m_ids[1]), QStringLiteral("Акты"));
    ResetAutonumNames();
    EXPECT_EQ(GetAutonumName(m_ids[1]), QStringLiteral("Акты сверки"));
}

} // namespace
