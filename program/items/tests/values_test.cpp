// The database's own parameters and facts as scripts use them, on both engines: definitions,
// values and their conversions, look-ups by position and name, one facts collection per date,
// histories, the rights of the database properties pages, and a transaction row's parameters
// that wait in memory for the operation's save.
#include "program/items/tests/valuesfixture.h"

#include "data/access/acl.h"
#include "data/access/accessmessages.h"
#include "data/values/params.h"
#include "data/reference/currencies.h"
#include "program/accounts/currency.h"
#include "program/items/elementparams.h"
#include "program/items/enums.h"

namespace {

constexpr const char16_t *kParams = u"Params", *kFacts = u"Facts";

class DatabaseValues : public ValuesTest {
protected:
    void SetUp() override
    {
        ValuesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        probe_.Add(QStringLiteral("P"), member(kParams));
    }
    // The facts of a date as the work area hands them out, under the name.
    void facts(const QString& name, const COleVariant& date) { probe_.Add(name, member(kFacts, {date})); }
    std::string eval(const char* expression) { return probe_.Eval(QString::fromUtf8(expression)); }
    std::string run(const char* statements) { return probe_.Run(QString::fromUtf8(statements)); }
};

TEST_P(DatabaseValues, ParametersAreDefinedReadAndWritten)
{
    EXPECT_EQ(eval("P.Count & \" \" & P.IsEmpty & \" \" & P.TypeName & \" \" & E(\"x = P(1)\")"), "0 True Params 10000");
    // A yes/no parameter or a name past 50 characters is not made here.
    EXPECT_EQ(eval("E(\"P.Create 11, \"\"Флаг\"\"\") & \" \" & E(\"P.Create 3, String(51, \"\"x\"\")\") & \" \" & P.Count"),
              "10000 10000 0");
    ASSERT_EQ(run("Set N = P.Create(3, \"Amount\") : Set D = P.Create(7, \"Дата\") : Set S = P.Create(8, \"Текст\") : "
                  "Set M = P.Create(6, \"Сумма\") : Set R = P.Create(5, \"Число\")"),
              "");
    // Without values: Null, and Value2 the type's zero.
    EXPECT_EQ(eval("N.IsNull & \" \" & N.Value2 & \" \" & VarType(D.Value2) & \" \" & (S.Value2 = \"\") & \" \" & "
                   "VarType(M.Value2) & \" \" & R.Value2 & \" \" & N.ValueString & \"|\""),
              "True 0 7 True 6 0 |");
    // Item by position or by name without case; Remove only by the exact name.
    EXPECT_EQ(eval("P(1).Name & \" \" & P(\"AMOUNT\").ID & \" \" & P.Exists(\"amount\") & \" \" & "
                   "E(\"P.Remove \"\"AMOUNT\"\"\") & \" \" & E(\"x = P(\"\"Нет\"\")\")"),
              "Amount " + eval("N.ID") + " True 29101 29101");

    // Values are converted to the parameter's type and written at once; what does not convert
    // raises the type mismatch (0x80020005) and changes nothing.
    ASSERT_EQ(
        run("N.Value = \"5\" : D.Value = DateSerial(2024, 3, 1) : S.Value2 = 12 : M.Value = 1234567.891 : R.Value = 2.5"),
        "");
    EXPECT_EQ(eval("VarType(N.Value) & \" \" & N & \" \" & S.Value & \" \" & VarType(S.Value) & \" \" & "
                   "M.ValueString & \" \" & R.ValueString & \" \" & E(\"N.Value = \"\"abc\"\"\") & \" \" & N"),
              "3 5 12 8 1 234 567.89 2.50 -2147352571 5");
    // Another collection (after Refresh) reads what was stored and sees definitions added elsewhere.
    DB_PARAM_INFO other;
    other.Kind = etDatabase;
    other.Type = VT_BSTR;
    other.Name = QStringLiteral("Чужой");
    ASSERT_EQ(DB_ParamAddName(other), AddResultAdded);
    EXPECT_EQ(eval("P.Count"), "5");
    ASSERT_EQ(run("P.Refresh"), "");
    EXPECT_EQ(eval("P.Count & \" \" & P(\"Amount\").Value & \" \" & P(\"Сумма\").Value & \" \" & "
                   "(P(\"Дата\").Value = DateSerial(2024, 3, 1)) & \" \" & P(\"Текст\").Value"),
              "6 5 1234567,891 True 12");
    // A detached parameter keeps its value; clearing and removing reach the book.
    EXPECT_EQ(eval("N.Value & \" \" & (N.Parent Is Nothing)"), "5 True");
    ASSERT_EQ(run("P(\"Amount\").SetNull : P.Remove \"Текст\""), "");
    ASSERT_EQ(run("P.Refresh"), "");
    EXPECT_EQ(eval("P.Count & \" \" & P(\"Amount\").IsNull & \" \" & P.Exists(\"Текст\")"), "5 True False");
    EXPECT_TRUE(messages_.empty()) << shown();
}

TEST_P(DatabaseValues, ReferenceParametersReadTheirElements)
{
    ASSERT_EQ(run("Set C = P.CreateRef(\"Валюта\", 29) : Set En = P.CreateRef(\"Перечисление\", 18, 7) : "
                  "Set K = P.CreateRef(\"Вид цены\", 27)"),
              "");
    EXPECT_EQ(eval("C.Type & \" \" & C.RefKind & \" \" & En.RefID & \" \" & (C.Value3 = \"\") & \" \" & En.Value3"),
              "3 29 7 True ");
    // A currency the program cannot name shows "???"; an enumeration value of id 0 reads 0.
    ASSERT_EQ(run("C.Value = 987654 : En.Value = 0"), "");
    EXPECT_EQ(eval("C.ValueString & \" \" & En.Value3 & \" \" & VarType(En.Value3)"), "??? 0 3");
    // Value3 puts an id, and a currency by its short name; a name of no currency is refused.
    ASSERT_EQ(run("K.Value3 = 42 : C.Value3 = 5"), "");
    EXPECT_EQ(eval("K.Value & \" \" & C.Value"), "42 5");
    CURRENCY_INFO hryvnia;
    hryvnia.ShortName = QStringLiteral("грн");
    hryvnia.FullName = QStringLiteral("Гривна");
    hryvnia.Code = QStringLiteral("UAH");
    hryvnia.Denom = 1;
    ASSERT_TRUE(hryvnia.DB_Save());
    CCurrencyHash::ReleaseAll();
    ASSERT_EQ(run("C.Value3 = \"ГРН\""), "");
    EXPECT_EQ(eval("C.Value & \" \" & E(\"C.Value3 = \"\"нет такой\"\"\") & \" \" & C.Value"),
              std::to_string(hryvnia.ID) + " 10000 " + std::to_string(hryvnia.ID));

    // What the references name: the currency, an enumeration's value, a unit; the type of a
    // parameter of an enumeration is the enumeration's name.
    exec(QStringLiteral("INSERT INTO enum_names (en_name) VALUES ('Цвета')"));
    const long colours = scalar(QStringLiteral("SELECT en_id FROM enum_names")).toInt();
    exec(QStringLiteral("INSERT INTO enum_values (ev_enum, ev_name) VALUES (%1, 'Красный')").arg(colours));
    const long red = scalar(QStringLiteral("SELECT ev_id FROM enum_values")).toInt();
    ReleaseAllEnums(); // written past the program: its list of enumerations is read again
    exec(QStringLiteral("INSERT INTO units (unit_short, unit_name, unit_guid) "
                        "VALUES ('кг', 'Килограмм', '{00000000-0000-0000-0000-0000000000a1}')"));
    const long kilo = scalar(QStringLiteral("SELECT unit_id FROM units")).toInt();
    ASSERT_EQ(probe_.Run(QStringLiteral("Set Cl = P.CreateRef(\"Цвет\", 18, %1) : Cl.Value = %2 : "
                                        "Set U = P.CreateRef(\"Единица\", 28) : U.Value = %3")
                             .arg(colours)
                             .arg(red)
                             .arg(kilo)),
              "");
    EXPECT_EQ(eval("C.ValueString & \"|\" & C.Value3 & \"|\" & Cl.ValueString & \"|\" & U.ValueString & \"|\" & "
                   "U.Value3"),
              "Гривна|Гривна|Красный|Килограмм|Килограмм");
    PARAM_INFO colour; // a row of the parameters page
    colour.Type = VT_I4;
    colour.RefKind = 18;
    colour.RefExtra = colours;
    colour.CreateTypeText();
    EXPECT_EQ(colour.TypeText, QStringLiteral("Цвета"));
    EXPECT_TRUE(messages_.empty()) << shown();
}

// A price kind is named by its name only, a unit by its short name; a name that matches nothing
// changes nothing without an error, and a value of another type (a fraction among them) is
// refused with 29004.
TEST_P(DatabaseValues, PriceKindAndUnitReferencesTakeOnlyTheirValueTypes)
{
    CURRENCY_INFO hryvnia;
    hryvnia.ShortName = QStringLiteral("грн");
    hryvnia.FullName = QStringLiteral("Гривна");
    hryvnia.Denom = 1;
    ASSERT_TRUE(hryvnia.DB_Save());
    probe_.Add(QStringLiteral("PK"), member(u"PriceKinds"));
    ASSERT_EQ(probe_.Run(QStringLiteral("Set R = PK.Create(%1, \"Розн\") : Set K = P.CreateRef(\"Вид цены\", 27) : "
                                        "Set U = P.CreateRef(\"Единица\", 28)")
                             .arg(hryvnia.ID)),
              "");
    exec(QStringLiteral("INSERT INTO units (unit_short, unit_name, unit_guid) "
                        "VALUES ('кг', 'Килограмм', '{00000000-0000-0000-0000-0000000000a2}')"));
    const std::string kilo = scalar(QStringLiteral("SELECT unit_id FROM units")).toString().toStdString();
    ASSERT_EQ(run("K.Value3 = 5 : U.Value3 = \"кг\""), "");
    EXPECT_EQ(eval("K.Value & \" \" & E(\"K.Value3(\"\"Tag\"\") = \"\"Розн\"\"\") & \" \" & K.Value"), "5 29004 5");
    ASSERT_EQ(run("K.Value3 = \"Розн\""), "");
    EXPECT_EQ(eval("(K.Value = R.ID) & \" \" & E(\"K.Value3 = \"\"нет такого\"\"\") & \" \" & (K.Value = R.ID)"),
              "True 0 True");
    EXPECT_EQ(eval("E(\"K.Value3 = 1.5\") & \" \" & (K.Value = R.ID)"), "29004 True");
    EXPECT_EQ(eval("U.Value & \" \" & E(\"U.Value3 = 1.5\") & \" \" & E(\"U.Value3 = Now\") & \" \" & U.Value"),
              kilo + " 29004 29004 " + kilo);
}

TEST_P(DatabaseValues, FactsAreKeptPerDateAndWrittenOnIt)
{
    const COleVariant march(COleDateTime(2024, 3, 1, 0, 0, 0));
    facts(QStringLiteral("Fm"), march);
    ASSERT_EQ(run("Set Price = Fm.Create(6, \"Цена\") : Set Who = Fm.CreateRef(\"Кто\", 3)"), "");
    EXPECT_EQ(eval("Fm.Count & \" \" & E(\"Fm.Create 6, \"\"Цена\"\"\") & \" \" & E(\"Fm.Create 11, \"\"Да\"\"\") & \" \" & "
                   "E(\"Fm.Create 3, \"\"\"\"\") & \" \" & E(\"x = Fm(\"\"цена\"\")\") & \" \" & Fm.Exists(\"цена\") & \" \" & "
                   "E(\"x = Fm(3)\")"),
              "2 29112 10000 10000 29111 False 10000");
    // The same date gives the same collection; another date drops it.
    facts(QStringLiteral("Fm2"), march);
    EXPECT_EQ(eval("(Fm Is Fm2) & \" \" & Price.IsNull & \" \" & Price.Value2 & \" \" & Price.ValueString & \"|\""),
              "True True 0 |");

    // A value is written dated the collection's date, whatever date the value read had.
    ASSERT_EQ(run("Price.Value = 100"), "");
    facts(QStringLiteral("Fa"), COleVariant(COleDateTime(2024, 4, 15, 0, 0, 0)));
    EXPECT_EQ(eval("(Fa Is Fm) & \" \" & Fa(\"Цена\").Value & \" \" & (Fa(\"Цена\").ActualDate = DateSerial(2024, 3, 1))"),
              "False 100 True");
    ASSERT_EQ(run("Fa(\"Цена\").Value = 120"), "");
    EXPECT_EQ(eval("(Fa(\"Цена\").ActualDate = DateSerial(2024, 3, 1))"), "True");
    facts(QStringLiteral("Fj"), COleVariant(COleDateTime(2024, 1, 1, 0, 0, 0)));
    EXPECT_EQ(eval("Fj(\"Цена\").IsNull & \" \" & Fj(\"Цена\").ValueString & \"|\""), "True |");

    // The history: dates and values, two rows of n columns; none gives an empty second dimension.
    ASSERT_EQ(run("h = Fa(\"Цена\").History : w = Fa(\"Кто\").History"), "");
    EXPECT_EQ(eval("UBound(h, 1) & \" \" & UBound(h, 2) & \" \" & (h(0, 0) + h(0, 1) = DateSerial(2024, 3, 1) + "
                   "DateSerial(2024, 4, 15)) & \" \" & (h(1, 0) + h(1, 1)) & \" \" & UBound(w, 1) & \" \" & UBound(w, 2)"),
              "1 1 True 220 1 -1");

    // Clear empties the value of the collection's date only; on a fact without value it does nothing.
    ASSERT_EQ(run("Fa(\"Цена\").Clear : Fa(\"Кто\").Clear : Fa.Refresh : Fm.Refresh"), "");
    EXPECT_EQ(eval("Fa(\"Цена\").IsNull & \" \" & Fm(\"Цена\").Value"), "True 100");
    EXPECT_TRUE(messages_.empty()) << shown();
}

TEST_P(DatabaseValues, ChangesNeedTheDatabasePagesRights)
{
    ASSERT_EQ(run("Set N = P.Create(3, \"Число\") : N.Value = 1"), "");
    facts(QStringLiteral("Fd"), COleVariant(COleDateTime(2024, 3, 1, 0, 0, 0)));
    ASSERT_EQ(run("Set V = Fd.Create(3, \"Факт\") : V.Value = 1"), "");
    asUser();
    const std::string denied = AccessLoadString(IDS_ACCESS_DENIED).toStdString();
    for (const char* change :
         {"N.Value = 2", "N.SetNull", "P.Create 3, \"Ещё\"", "V.Value = 2", "V.Clear", "Fd.Create 3, \"Ещё\""}) {
        EXPECT_EQ(run(change), "") << change;
        EXPECT_EQ(shown(), denied) << change;
    }
    EXPECT_EQ(eval("N.Value & \" \" & V.Value & \" \" & P.Count & \" \" & Fd.Count"), "1 1 1 1");
    // Group 4 of the database: 4 the parameters page, 8 the facts page.
    extGetAcl().EnableElement(etDatabase, 4, acl0004 | acl0008);
    ASSERT_EQ(run("N.Value = 2 : V.Value = 2"), "");
    EXPECT_EQ(eval("N.Value & \" \" & V.Value"), "2 2");
    EXPECT_EQ(shown(), "");
}

// A transaction row keeps its changes in memory and marks itself; the save takes exactly them.
TEST_P(DatabaseValues, ATransactionRowKeepsChangesForTheSave)
{
    DB_PARAM_INFO def;
    def.Kind = etDatabase;
    def.Type = VT_I4;
    def.Name = QStringLiteral("Количество");
    ASSERT_EQ(DB_ParamAddName(def), AddResultAdded);
    def.Name = QStringLiteral("Остаток");
    def.ParamID = 0;
    ASSERT_EQ(DB_ParamAddName(def), AddResultAdded);

    auto* row = new CParamCollection(nullptr);
    row->m_key = {etDatabase, 1, 0};
    row->m_transactionRow = true;
    int marks = 0;
    row->m_markRowChanged = [&marks] { ++marks; };
    probe_.Add(QStringLiteral("T"), row->GetIDispatch(true));
    EXPECT_TRUE(row->IsUnchanged());
    ASSERT_EQ(run("T(1).Value = 3 : T(2).SetNull"), "");
    EXPECT_EQ(marks, 1); // the Null one was Null already
    std::vector<CParamCollection::TransParam> saved;
    row->SaveToTransInfo(saved);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, long(std::stol(eval("T(1).ID"))));
    EXPECT_EQ(saved[0].value.lVal, 3);
    EXPECT_FALSE(row->IsUnchanged());
    // Nothing reached the book.
    std::vector<PARAM_INFO> stored;
    ASSERT_TRUE(DB_ParamsLoad({etDatabase, 1, 0}, stored));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_FALSE(stored[0].HasValue || stored[1].HasValue);

    // A copy marks every parameter modified, so the save writes them for the new row.
    auto* copy = new CParamCollection(nullptr);
    copy->m_transactionRow = true;
    copy->m_markRowChanged = [&marks] { ++marks; };
    copy->CopyFrom(*row);
    std::vector<CParamCollection::TransParam> copied;
    copy->SaveToTransInfo(copied);
    EXPECT_EQ(copied.size(), 2u);
    EXPECT_EQ(marks, 3);
    copy->ExternalRelease();
    row->ExternalRelease();
}

ZDB_BOTH_ENGINES(DatabaseValues);

} // namespace
