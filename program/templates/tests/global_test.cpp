// The global object as the program's own module runs see it: its members by bare name, the
// application and the work area behind it, and its functions' results on the cases that matter.
#include "program/shell/tests/programtest.h"

#include "base/properties/objectbrowser.h"
#include "base/script/scriptrunner.h"
#include "base/scripteditor/vbeditids.h"
#include "base/ui/appdata.h"
#include "program/shell/mainframe.h"
#include "program/accounts/register.h"
#include "program/templates/collections.h"
#include "program/templates/global.h"

#include <QComboBox>
#include <QFile>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Runs small scripts as module files and judges them by what they show: a script reports through
// MsgBox and the test compares the texts in order. Values are therefore compared as the script
// engine prints them, which is why a logical result reads True or False and fractions are mostly
// compared inside the script.
class GlobalObject : public ProgramTest {
protected:
    void RegisterAreas() override
    {
        RegisterElementCollections();
        RegisterAccountObjects();
    }
    // Runs the text as a module file; what its MsgBox calls showed, in order.
    QStringList run(const QString& text)
    {
        // Each run overwrites the same file; Truncate keeps the tail of a longer earlier script
        // from being read again.
        const QString path = TestFolder() + QStringLiteral("/global_probe.zvb");
        QFile file(path);
        // EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a list.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        // Closing writes out the buffered text, so the runner opens a complete file.
        file.close();
        m_messages.clear();
        extRunScriptFile(path);
        return m_messages;
    }
};

// The error number that running a statement raises (0 when none).
const QString kErrorOf =
    QStringLiteral("Function E(code)\n On Error Resume Next\n Execute code\n E = Err.Number\nEnd Function\n");

// The identity of the global object is checked on the native side first, by comparing interface
// pointers, and then from a script, where bare names, App and Workarea have to lead into the same
// program.
TEST_F(GlobalObject, ModulesReachTheProgramThroughTheBareNames)
{
    // The application keeps the one instance under its item name; Global hands out the same.
    CAppData* state = extGetAppData();
    EXPECT_EQ(state->m_strGlobalName, QString::fromUtf16(kGlobalItemName));
    EXPECT_EQ(state->m_pGlobal, CGlobal::Instance().GetIDispatch(false));
    // In a MsgBox argument the = compares, so the first line shows True when both routes give one
    // version. The second line calls a function through App.Global and reads constants by bare
    // name: 2.5 rounds to 3, then come 2 and 7.
    const QStringList shown = run(QStringLiteral("MsgBox App.Version = Workarea.Application.Version\n"
                                                 "MsgBox App.Global.Round2(2.5) & \" \" & zmCenter & \" \" & zmTemplate\n"
                                                 "MsgBox Workarea.DefCurID\n"
                                                 "Set w = WaitCursor : MsgBox TypeName(w)\n"));
    EXPECT_EQ(shown, QStringList({QStringLiteral("True"), QStringLiteral("3 2 7"), QStringLiteral("1"),
                                  QStringLiteral("Object")}));
}

// The object browser that the main window opens lists the global members among the program's
// objects, described, with the element kind constants and the collections beside them.
TEST_F(GlobalObject, TheObjectBrowserShowsTheGlobalMembers)
{
    // The browser is opened through the menu action, as a user would, so the command's wiring is
    // tested along with the content.
    QAction* browse = MainMenuAction(ID_VBEDIT_BROWSER);
    ASSERT_NE(browse, nullptr);
    browse->trigger();
    Pump();
    CBrowserSheet* browser = extGetMainFrame()->ObjectBrowser();
    ASSERT_NE(browser, nullptr);
    const int program = browser->Libraries()->findText(QStringLiteral("Zemvik 7.4"));
    ASSERT_GE(program, 0);
    browser->Libraries()->setCurrentIndex(program);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the test
    // emits it to have the browser react as to a real pick.
    emit browser->Libraries()->activated(program);
    const auto object = [&](const QString& name) -> QTreeWidgetItem* {
        // Matches the whole name, so looking for Accounts cannot return BankAccounts; null stands
        // for a name that is not listed.
        const QList<QTreeWidgetItem*> found = browser->Objects()->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    };
    for (const char* name : {"Application", "Workarea", "ElementKinds"})
        EXPECT_NE(object(QString::fromUtf8(name)), nullptr) << name;
    // Every collection is described, with a member of its own.
    struct Collection {
        const char* name;
        const char* description;
        const char* member;
    };
    const Collection collections[] = {
        {"Accounts", "Коллекция счетов", "CreateGUID"},
        {"Agents", "Коллекция корреспондентов", "Sort"},
        {"Autonums", "Коллекция элементов автонумерации", "RemoveID"},
        {"BankAccounts", "Коллекция расчетных счетов", "FindIndex"},
        {"Binders", "Коллекция подшивок", "CreateGUID"},
        {"Banks", "Коллекция банков", "ItemCode"},
        {"Currencies", "Коллекция валют", "Sort"},
        {"Entities", "Коллекция объектов учета", "Find"},
        {"EnumCollection", "Коллекция перечислений (Enum)", "Refresh"},
        {"Folders", "Коллекция папок для документов", "Find"},
        {"Miscs", "Коллекция произвольной аналитики", "CreateRef"},
        {"Operations", "Коллекция операций", "SaveAll"},
        {"PriceLists", "Коллекция прайс-листов", "ComboString2"},
        {"PriceKinds", "Коллекция видов цен", "Browse"},
        {"ProjectItems", "Коллекция элементов проекта", "FindFile"},
        {"Recipes", "Коллекция рецептов для объекта учета", "EntID"},
        {"SeriesCollection", "Коллекция партий для объекта учета", "EntID"},
        {"TransCurrencies", "Коллекция валют для проводки", "Grow"},
        {"Templates", "Коллекция шаблонов", "Sort"},
        {"Units", "Коллекция единиц измерения", "CreateGUID"},
    };
    for (const Collection& c : collections) {
        QTreeWidgetItem* item = object(QString::fromUtf8(c.name));
        // A missing collection is noted and skipped, so the remaining ones are still checked in
        // the same run.
        if (!item) {
            ADD_FAILURE() << c.name;
            continue;
        }
        // The description and the members belong to the current object, so the selection has to
        // come before both are read.
        browser->Objects()->setCurrentItem(item);
        EXPECT_TRUE(browser->Description()->toPlainText().contains(QString::fromUtf8(c.description)))
            << c.name << ": " << qPrintable(browser->Description()->toPlainText());
        EXPECT_FALSE(browser->Members()->findItems(QString::fromUtf8(c.member), Qt::MatchExactly).isEmpty())
            << c.name << "." << c.member;
    }
    QTreeWidgetItem* global = object(QStringLiteral("<global>"));
    ASSERT_NE(global, nullptr);
    browser->Objects()->setCurrentItem(global);
    EXPECT_TRUE(browser->Description()->toPlainText().contains(QStringLiteral("Глобальные функции системы")))
        << qPrintable(browser->Description()->toPlainText());
    QStringList members;
    for (int k = 0; k < browser->Members()->topLevelItemCount(); ++k)
        members << browser->Members()->topLevelItem(k)->text(0);
    for (const char* name : {"Round2", "Token", "zmCenter", "VoidValue", "IsNumeric2"})
        EXPECT_TRUE(members.contains(QString::fromUtf8(name))) << name;
    browser->Objects()->setCurrentItem(object(QStringLiteral("ElementKinds")));
    // Without the clear, the names of the global object would stay in the list and spoil the count
    // below.
    members.clear();
    for (int k = 0; k < browser->Members()->topLevelItemCount(); ++k)
        members << browser->Members()->topLevelItem(k)->text(0);
    // The count is exact, so a constant added to or removed from ElementKinds changes this number;
    // a failure prints the names found.
    EXPECT_EQ(members.size(), 8) << qPrintable(members.join(u'|'));
    EXPECT_TRUE(members.contains(QStringLiteral("zmForm")));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

// Every expression becomes one MsgBox line of a single module, so the n-th message belongs to the
// n-th case. An expression that is expected to fail goes through E, which turns the error into its
// number; an unhandled one would end the script and leave the later cases without a message.
TEST_F(GlobalObject, FunctionsGiveTheirResults)
{
    struct Case {
        const char* expression;
        const char* expected;
    };
    // Several calls share a line and their results are joined: 012 is zmLeft 0, zmRight 1 and
    // zmCenter 2, and 73b is 7 for the Null, 3 kept and b for the False. CheckNull(Empty, 1) has
    // VarType 0 because Empty is not Null and passes through. Fractions are mostly compared in the
    // script, since their printed form depends on the decimal separator. Round2(1.005, 2) is a
    // hard case: the nearest double lies just below 1.005, so plain binary rounding would give 1
    // where 1.01 is expected.
    const Case cases[] = {
        // Constants, and constants cannot be set.
        {"zmLeft & zmRight & zmCenter & \" \" & zmBrdGrid & \" \" & zmBrdOutline & \" \" & zmForm", "012 63 15 15"},
        {"E(\"zmLeft = 5\") <> 0 And zmLeft = 0", "True"},
        {"VarType(VoidValue) & \" \" & VarType(NullValue) & \" \" & VarType(OptionalValue) & \" \" & VarType(CheckNull(Empty, 1))",
         "24 1 10 0"},
        {"CheckNull(Null, 7) & CheckNull(3, 7) & IIF(False, \"a\", \"b\")", "73b"},
        // Tokens: only the delimiter's first character counts; an empty one is refused.
        {"\"[\" & Token(\"a,,b\", 2) & \"][\" & Token(\"a,,b\", 3) & \"][\" & Token(\"a;b\", 2, \";;\") & \"][\" & "
         "Token(\"a\", 0) & \"]\"",
         "[][b][b][]"},
        {"E(\"x = Token(\"\"a\"\", 1, \"\"\"\")\")", "29002"},
        {"\"[\" & CharAt(\"abc\", 0) & CharAt(\"abc\", 3) & CharAt(\"abc\", 4) & \"]\"", "[c]"},
        // Rounding: halves away from zero on the decimal written, money to four decimals.
        {"Round2(2.5) & \" \" & Round2(-2.5) & \" \" & (Round2(1.005, 2) = 1.01) & \" \" & (Round2(1.25, -1) = 1.3)",
         "3 -3 True True"},
        {"(Round2(5285656.5874, 2) = 5285656.59) & \" \" & (Round2(395592.8052, 2) = 395592.81) & \" \" & "
         "(Round2(2.675, 2) = 2.68) & \" \" & (Round2(123456789012.345, 2) = 123456789012.35)",
         "True True True True"},
        {"TypeName(Round2(CCur(1.23456), 6)) & \" \" & (Round2(CCur(1.23456), 6) = CCur(1.2346)) & \" \" & "
         "TypeName(Round2(\"2.5\")) & \" \" & Round2(7)",
         "Currency True String 7"},
        // Dates.
        {"(LastDayInMonth(DateSerial(2024, 2, 10)) = DateSerial(2024, 2, 29)) & \" \" & "
         "(LastDayInQuarter(DateSerial(2023, 11, 15)) = DateSerial(2023, 12, 31)) & \" \" & "
         "(FirstDayInQuarter(DateSerial(2023, 3, 31)) = DateSerial(2023, 1, 1)) & \" \" & "
         "(FirstDayInMonth(DateSerial(2023, 12, 31) + 0.5) = DateSerial(2023, 12, 1)) & \" \" & "
         "(TrimTime(DateSerial(2023, 5, 6) + 0.75) = DateSerial(2023, 5, 6))",
         "True True True True True"},
        // Numbers typed as text.
        {"IsNumeric2(\"\") & IsNumeric2(\"-.5\") & IsNumeric2(\"12 \") & IsNumeric2(\" \") & IsNumeric2(\"12.\") & "
         "IsNumeric2(\"+1\") & IsNumeric2(\"1e5\") & IsNumeric2(\"12 3\")",
         "TrueTrueTrueFalseFalseFalseFalseFalse"},
        {"Str2Long(\"  -12x\") & \" \" & (Str2Dbl(\"1,5\") = 1.5)", "-12 True"},
        {"Format2(5, \"#,00\") & \" \" & Format2(1.5, \"#,00\") & \" \" & Format2(CCur(2), \"#,000\")", "5 1,50 2,000"},
        // Words: the sign word follows the language, the first letter is a capital.
        {"Left(Spell(-5), 6) & \"|\" & Left(Spell(-5, 1), 6) & \"|\" & Left(Spell(-5, 2), 6) & \"|\" & Left(Spell(0), 1)",
         "Минус |Мінус |Minus |Н"},
        {"InStr(SpellMoney(CCur(1), 0), \"???\") > 0 And InStr(SpellMoney(CCur(1), 987654), \"???\") > 0", "True"},
        // The caller's word forms, separated by "|".
        {"Left(SpellMoney2(CCur(2), \"1|рубль|рубля|рублей|0|копейка|копейки|копеек\"), 3) & \" \" & "
         "(InStr(SpellMoney2(CCur(2), \"1|рубль|рубля|рублей|0|копейка|копейки|копеек\"), \"рубл\") > 0)",
         "Два True"},
        {"IsFileExists(\"/nonexistent/file.zvb\")", "False"},
    };
    QString text = kErrorOf;
    for (const Case& c : cases)
        text += QStringLiteral("MsgBox ") + QString::fromUtf8(c.expression) + QLatin1Char('\n');
    const QStringList shown = run(text);
    // The count is checked first and fatally: the loop indexes shown by case, and a lost or extra
    // message would pair results with the wrong expressions.
    ASSERT_EQ(shown.size(), qsizetype(std::size(cases))) << shown.join(QLatin1Char('\n')).toStdString();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(shown[qsizetype(i)].toStdString(), cases[i].expected) << cases[i].expression;
}

// QuickSort is not given the array: it gets two callbacks and a count and works by indexes, while
// the script's own functions compare and swap the elements of a.
TEST_F(GlobalObject, QuickSortSortsThroughTheScriptsCallbacks)
{
    // Cmp answers True when element j is greater than element i, that is when i belongs first,
    // which gives ascending order. With a count of 0 no comparison is made, so calls is still 0
    // when shown. With 7 the indexes 0 to 6 are sorted and both threes are kept. Nothing in place
    // of the compare function raises 29002.
    const QStringList shown =
        run(kErrorOf
            + QStringLiteral("Dim a : a = Array(5, 3, 9, 1, 3, 7, 2)\n"
                             "Dim calls : calls = 0\n"
                             "Function Cmp(i, j, p)\n calls = calls + 1\n Cmp = a(j) > a(i)\nEnd Function\n"
                             "Function Swp(i, j, p)\n t = a(i) : a(i) = a(j) : a(j) = t\nEnd Function\n"
                             "QuickSort GetRef(\"Cmp\"), GetRef(\"Swp\"), 0, Empty\n"
                             "MsgBox calls\n"
                             "QuickSort GetRef(\"Cmp\"), GetRef(\"Swp\"), 7, Empty\n"
                             "MsgBox Join(a, \",\")\n"
                             "MsgBox E(\"QuickSort Nothing, GetRef(\"\"Swp\"\"), 3, Empty\")\n"));
    EXPECT_EQ(shown, QStringList({QStringLiteral("0"), QStringLiteral("1,2,3,3,5,7,9"), QStringLiteral("29002")}));
}

TEST_F(GlobalObject, MeterAndHyperlinkFromAScript)
{
    // Meter Is m gives False, so naming Meter again yields another object and the script has to
    // keep m to go on with the same one. With the range 10 to 20, the position 50 becomes 20 and 3
    // becomes 10. Navigate reports failure as a result, not as an error: a missing file gives
    // False, and the last call, made with a Location, gives True.
    const QStringList shown = run(
        kErrorOf
        + QStringLiteral("Set m = Meter\n"
                         "MsgBox m.IsOpen & \" \" & (Meter Is m)\n"
                         "m.Open \"Загрузка\", 10, 20 : m.Pos = 15\n"
                         "MsgBox m.IsOpen & \" \" & m.Lower & \" \" & m.Upper & \" \" & m.Pos\n"
                         "m.Pos = 50 : MsgBox m.Pos\n" // kept inside the range
                         "m.Pos = 3 : MsgBox m.Pos\n"
                         "m.Close : MsgBox m.IsOpen\n"
                         "Set h = Hyperlink\n"
                         "MsgBox h.Navigate\n" // nothing to go to
                         "h.Target = \"/nonexistent/file.txt\" : MsgBox h.Navigate\n"
                         "h.Target = \"\" : h.Location = \"Main!agent=1\" : MsgBox h.Navigate & \" \" & h.Location\n"));
    EXPECT_EQ(shown, QStringList({QStringLiteral("False False"), QStringLiteral("True 10 20 15"), QStringLiteral("20"),
                                  QStringLiteral("10"), QStringLiteral("False"), QStringLiteral("False"),
                                  QStringLiteral("False"), QStringLiteral("True Main!agent=1")}));
}

} // namespace
