#include "platform/core/context.h"
#include "platform/script/dispatch.h"
#include "platform/script/engine.h"
#include "platform/script/value.h"
#include "platform/script/vm.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>
#include <thread>

using namespace vbs;

namespace {

class TestHost : public ScriptHost {
public:
    std::vector<ScriptError> errors;
    QStringList boxes;
    void onScriptError(const ScriptError& e) override { errors.push_back(e); }
    int msgBox(const QString& prompt, int, const QString&) override
    {
        boxes << prompt;
        return 6;
    }
    QString inputBox(const QString&, const QString&, const QString& d, bool*) override { return d; }
};

QString evalStr(Engine& e, const QString& expr)
{
    VARIANT v;
    VariantInit(&v);
    if (!e.evaluate(expr, &v))
        return QStringLiteral("<error>");
    QString s = toStr(v) + u'|' + typeName(v);
    VariantClear(&v);
    return s;
}

// Bounds this process's address space to what it has mapped now and `more` bytes: for a child
// of a death test only.
void boundAddressSpace(unsigned long long more)
{
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    unsigned long long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    limit.rlim_cur = pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + more;
    setrlimit(RLIMIT_AS, &limit);
}

// A context of the test's own with the interface language set; the language goes with it.
struct InterfaceLanguage {
    explicit InterfaceLanguage(LCID lcid) { SetUserDefaultUILanguage(lcid); }
    ScopedContext context;
};

} // namespace

TEST(Engine, RunsCodeAndEvaluatesExpressions)
{
    ScopedContext context; // the scripts' locale goes with it
    setCurrentLcid(LCID_ENGLISH_US);
    Engine e;
    TestHost host;
    e.setHost(&host);
    ASSERT_TRUE(e.parseScriptText(
        QStringLiteral("Function Fib(n)\n If n < 2 Then Fib = n Else Fib = Fib(n - 1) + Fib(n - 2)\nEnd Function\n"
                       "Dim total\nFor i = 1 To 10: total = total + i: Next\n")));
    EXPECT_EQ(evalStr(e, QStringLiteral("total")), QStringLiteral("55|Integer"));
    EXPECT_EQ(evalStr(e, QStringLiteral("Fib(15)")), QStringLiteral("610|Integer"));
    EXPECT_EQ(evalStr(e, QStringLiteral("32767 + 1")), QStringLiteral("32768|Long"));
    EXPECT_EQ(evalStr(e, QStringLiteral("\"a\" & 1 + 2")), QStringLiteral("a3|String"));
}

TEST(Engine, ReportsRuntimeErrorsWithPosition)
{
    Engine e;
    TestHost host;
    e.setHost(&host);
    ScriptError err;
    EXPECT_FALSE(e.parseScriptText(QStringLiteral("x = 1\n\ny = x / 0\n"), 77, 10, &err));
    EXPECT_EQ(err.number, ErrDivByZero);
    EXPECT_EQ(err.cookie, 77u);
    EXPECT_EQ(err.line, 12);
    EXPECT_EQ(err.column, 1); // the statement's start
    EXPECT_EQ(err.lineText, QStringLiteral("y = x / 0"));
    ASSERT_EQ(host.errors.size(), 1u); // reported to the host once
    // A syntax error names the text it is in, with the line counted from the start line.
    EXPECT_FALSE(e.parseScriptText(QStringLiteral("a = 1\nb = (2\n"), 5, 100, &err));
    EXPECT_EQ(err.number, ErrExpectedRParen);
    EXPECT_EQ(err.cookie, 5u);
    EXPECT_EQ(err.line, 101);
    EXPECT_EQ(err.lineText, QStringLiteral("b = (2"));
}

TEST(Engine, ErrorTextsSpeakTheLanguageOfTheLocale)
{
    struct Case {
        int number;
        const char16_t* english;
        const char16_t* russian;
        const char16_t* ukrainian;
    };
    const Case cases[] = {
        {ErrDivByZero, u"Division by zero", u"Деление на ноль", u"Ділення на нуль"},
        {ErrTypeMismatch, u"Type mismatch", u"Несоответствие типа", u"Невідповідність типу"},
        {ErrNoSuchMember, u"Object doesn't support this property or method",
         u"Объект не поддерживает это свойство или метод", u"Об'єкт не підтримує цю властивість або метод"},
        {ErrVariableUndefined, u"Variable is undefined", u"Переменная не определена", u"Змінну не визначено"},
        {ErrExpectedEndOfStatement, u"Expected end of statement", u"Предполагается наличие конца инструкции",
         u"Очікується кінець інструкції"},
        {ErrStop, u"Element not found", u"Элемент не найден", u"Елемент не знайдено"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(errorDescription(c.number, LCID_ENGLISH_US), QString::fromUtf16(c.english));
        EXPECT_EQ(errorDescription(c.number, LCID_RUSSIAN), QString::fromUtf16(c.russian));
        EXPECT_EQ(errorDescription(c.number, LCID_UKRAINIAN), QString::fromUtf16(c.ukrainian));
        // Any other language reads English; without one, the text follows the interface language,
        // not the user locale that conversions follow.
        EXPECT_EQ(errorDescription(c.number, 1031), QString::fromUtf16(c.english));
        InterfaceLanguage ukrainian(LCID_UKRAINIAN);
        EXPECT_EQ(GetUserDefaultLCID(), LCID_RUSSIAN);
        EXPECT_EQ(errorDescription(c.number), QString::fromUtf16(c.ukrainian));
    }
    // A number without a text has none in any language.
    for (LCID lcid : {LCID_ENGLISH_US, LCID_RUSSIAN, LCID_UKRAINIAN})
        EXPECT_TRUE(errorDescription(1000, lcid).isEmpty());
}

TEST(Engine, ARunningScriptReportsItsErrorsInTheUsersLanguage)
{
    InterfaceLanguage russian(LCID_RUSSIAN);
    Engine e;
    TestHost host;
    e.setHost(&host);
    ScriptError err;
    // Err.Description inside the script, and the error the host is told of.
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("On Error Resume Next\nx = 1 / 0\nseen = Err.Description\n")));
    EXPECT_EQ(evalStr(e, QStringLiteral("seen")), QStringLiteral("Деление на ноль|String"));
    EXPECT_FALSE(e.parseScriptText(QStringLiteral("Option Explicit\nghost = 1\n"), 0, 1, &err));
    EXPECT_EQ(err.number, ErrVariableUndefined);
    EXPECT_EQ(err.reportedDescription(), QStringLiteral("Переменная не определена: 'ghost'"));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].description, QStringLiteral("Переменная не определена"));
    // A syntax error too.
    EXPECT_FALSE(e.parseScriptText(QStringLiteral("b = (2\n"), 0, 1, &err));
    EXPECT_EQ(err.description, QStringLiteral("Предполагается наличие ')'"));
}

// "Object required" names the word that holds no object, not the member after the dot.
TEST(Engine, ObjectRequiredNamesTheWordThatHoldsNoObject)
{
    InterfaceLanguage russian(LCID_RUSSIAN);
    const struct {
        const char* code;
        const char* named;
    } cases[] = {
        {"MsgBox Application.Name\n", "Application"},
        {"x = Application.Name(1)\n", "Application"},
        {"Set o = Nothing\no.Caption = 1\n", "o"},
    };
    for (const auto& c : cases) {
        Engine e;
        TestHost host;
        e.setHost(&host);
        ScriptError err;
        EXPECT_FALSE(e.parseScriptText(QString::fromLatin1(c.code), 0, 1, &err)) << c.code;
        EXPECT_EQ(err.number, ErrObjectRequired) << c.code;
        EXPECT_EQ(err.reportedDescription(), QStringLiteral("Требуется объект: '%1'").arg(QLatin1String(c.named)))
            << c.code;
    }
}

TEST(Engine, CallsProceduresAndExposesTheScriptDispatch)
{
    Engine e;
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("Dim counter\nSub Bump(by)\n counter = counter + by\nEnd Sub\n")));
    VARIANT arg;
    VariantInit(&arg);
    setI2(arg, 5);
    EXPECT_TRUE(e.call(QStringLiteral("Bump"), &arg, 1, nullptr));
    IDispatch* d = e.scriptDispatch();
    DISPID id;
    std::u16string name = u"counter";
    LPOLESTR p = name.data();
    ASSERT_EQ(d->GetIDsOfNames(IID_NULL, &p, 1, 0, &id), S_OK);
    VARIANT r;
    VariantInit(&r);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), S_OK);
    EXPECT_EQ(r.vt, VT_I2);
    EXPECT_EQ(r.iVal, 5);
    d->Release();
}

TEST(Engine, AnArrayLentByReferenceIsFreeAgainAfterAnUncaughtError)
{
    InterfaceLanguage english(LCID_ENGLISH_US);
    Engine e;
    TestHost host;
    e.setHost(&host);
    ScriptError err;
    EXPECT_FALSE(e.parseScriptText(QStringLiteral("Dim a\na = Array(1, 2)\nSub Shrink(ByRef x)\n  ReDim a(0)\nEnd Sub\n"
                                                  "Shrink a(1)\n"),
                                   0, 1, &err));
    EXPECT_EQ(err.number, ErrArrayLocked);
    EXPECT_EQ(err.description, QStringLiteral("This array is fixed or temporarily locked"));
    EXPECT_EQ(err.line, 4);
    // The frames the error left let go of the array: later code may resize it.
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("ReDim Preserve a(3)\n"), 0, 1, &err)) << err.description.toStdString();
    EXPECT_EQ(evalStr(e, QStringLiteral("UBound(a) & a(1)")), QStringLiteral("32|String"));
}

TEST(Engine, ALockedArrayDroppedIsFreedWithItsLastLock)
{
    // The array's one element is an object that tells when the array lets it go.
    struct Witness : NativeObject {
        bool* gone;
        explicit Witness(bool* g) : gone(g) {}
        ~Witness() override { *gone = true; }
        QString typeName() const override { return QStringLiteral("Witness"); }
        const std::vector<Member>& memberTable() const override
        {
            static const std::vector<Member> none;
            return none;
        }
        void invokeMember(DISPID, WORD, VARIANT*, int, VARIANT&) override {}
    };
    bool gone = false;
    SAFEARRAY* psa = newVariantArray(1);
    arrayData(psa)[0].vt = VT_DISPATCH;
    arrayData(psa)[0].pdispVal = new Witness(&gone);
    VARIANT holder;
    holder.vt = VT_ARRAY | VT_VARIANT;
    holder.parray = psa;
    ASSERT_EQ(SafeArrayLock(psa), S_OK); // a call holds an element by reference
    vclear(holder);
    EXPECT_FALSE(gone); // the element is still in use
    unlockArray(psa);
    EXPECT_TRUE(gone);
}

TEST(Engine, TypeNameOfA64BitInteger)
{
    Engine e;
    ASSERT_TRUE(e.parseScriptText(
        QStringLiteral("Function Describe(x)\n Describe = TypeName(x) & \" \" & VarType(x)\nEnd Function\n")));
    VARIANT arg, r;
    arg.vt = VT_I8;
    arg.llVal = 9000000000LL;
    VariantInit(&r);
    ASSERT_TRUE(e.call(QStringLiteral("Describe"), &arg, 1, &r));
    EXPECT_EQ(toStr(r), QStringLiteral("LongLong 20"));
    VariantClear(&r);
}

TEST(Engine, InterruptStopsARunawayLoop)
{
    Engine e;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        e.interrupt();
    });
    ScriptError err;
    EXPECT_FALSE(e.parseScriptText(QStringLiteral("On Error Resume Next\nDo\nLoop\n"), 0, 1, &err));
    stopper.join();
    EXPECT_TRUE(err.uncatchable);
}

TEST(Engine, RunawayRecursionAndHugeCallsStopWithOutOfStackSpace)
{
    Engine e;
    ScriptError err;
    EXPECT_FALSE(e.parseScriptText(QStringLiteral("Function R(n)\n R = R(n + 1)\nEnd Function\nx = R(0)\n"), 0, 1, &err));
    EXPECT_EQ(err.number, ErrOutOfStack);
    // A call with very many arguments needs operand room that the frame check must see.
    QString big = QStringLiteral("a = Array(");
    for (int i = 0; i < 5000; ++i)
        big += (i ? QStringLiteral(",") : QString()) + QString::number(i);
    big += QStringLiteral(")\nn = UBound(a)\n");
    ASSERT_TRUE(e.parseScriptText(big, 0, 1, &err));
    VARIANT v;
    VariantInit(&v);
    ASSERT_TRUE(e.evaluate(QStringLiteral("n"), &v));
    EXPECT_EQ(v.lVal, 4999);
}

TEST(Engine, OptionExplicitBelongsToItsText)
{
    Engine e;
    ScriptError err;
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("Option Explicit\nDim a\nSub Strict()\n  undeclared = 1\nEnd Sub\n")));
    // Another text without Option Explicit may still make variables by assigning them.
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("loose = 5\n"), 0, 1, &err)) << err.description.toStdString();
    EXPECT_FALSE(e.call(QStringLiteral("Strict"), nullptr, 0, nullptr, &err));
    EXPECT_EQ(err.number, ErrVariableUndefined);
    EXPECT_EQ(err.line, 4);
}

TEST(Engine, ATextGrownByAnyChainOfPartsIsAppendedInPlace)
{
    // s = s & a & b appends to s in its own block (linear in a loop); the general form would
    // copy the whole of s at every turn. The local is not named by the parts, which may call.
    Engine e;
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("Function Build(n)\n  Dim s, i, a\n  a = \"a\"\n  For i = 1 To n\n"
                                                 "    s = s & a & \"<\" & CStr(i) & \">\"\n  Next\n  Build = s\nEnd Function\n"
                                                 "Dim g, x, y\nx = \"x\" : y = \"y\"\ng = g & x & y\n")));
    QString fn = e.disassemble(QStringLiteral("Build"));
    EXPECT_TRUE(fn.contains(QStringLiteral("ConcatLocal"))) << fn.toStdString();
    EXPECT_FALSE(fn.contains(QStringLiteral("RefLocal"))) << fn.toStdString();
    QString main = e.disassemble(QString());
    EXPECT_TRUE(main.contains(QStringLiteral("ConcatGlobal"))) << main.toStdString();
    EXPECT_EQ(evalStr(e, QStringLiteral("Build(2) & g")), QStringLiteral("a<1>a<2>xy|String"));

    // Variables used without Dim are appended to in place as well; Option Explicit still holds.
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("p = \"p\"\nFor i = 1 To 3\n  u = u & p & i\nNext\n")));
    QString undeclared = e.disassemble(QString());
    EXPECT_TRUE(undeclared.contains(QStringLiteral("ConcatName"))) << undeclared.toStdString();
    EXPECT_EQ(evalStr(e, QStringLiteral("u")), QStringLiteral("p1p2p3|String"));
    ScriptError err;
    EXPECT_FALSE(e.parseScriptText(QStringLiteral("Option Explicit\nDim q\nnope = nope & q & q\n"), 0, 1, &err));
    EXPECT_EQ(err.number, ErrVariableUndefined);
}

TEST(Engine, AReplaceWhoseResultCannotBeAllocatedIsOutOfStringSpace)
{
    // A result within the length a text may have, refused by the allocator: in a child whose
    // address space is bounded, error 14 comes back to the script and the process goes on.
    EXPECT_EXIT(
        {
            Engine e;
            ScriptError err;
            e.parseScriptText(QStringLiteral("s = Space(100000)\n"), 0, 1, &err);
            boundAddressSpace(256ull << 20); // well below the 1 GB result
            bool ok = e.parseScriptText(QStringLiteral(
                                            "On Error Resume Next\nr = Replace(s, \" \", Space(5000))\nn = Err.Number\n"),
                                        0, 1, &err);
            std::exit(ok && evalStr(e, QStringLiteral("n")) == QStringLiteral("14|Long") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Execute and Eval in a loop keep nothing per call: only text that declares a procedure or a
// class stays, since that is what can be called later.
TEST(Engine, ExecuteAndEvalInALoopKeepNoCodePerCall)
{
    Engine e;
    ScriptError err;
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("Dim total\nSub Add(n)\n Execute \"total = total + n\"\nEnd Sub\n"), 0,
                                  1, &err));
    const size_t before = e.vm().modules().size();
    ASSERT_TRUE(e.parseScriptText(QStringLiteral(
                                      "For i = 1 To 500\n Execute \"x = i\"\n ExecuteGlobal \"Const c\" & i & \" = 1\"\n"
                                      " Add Eval(\"i * 2\")\nNext\n"),
                                  0, 1, &err))
        << qPrintable(err.description);
    EXPECT_EQ(e.vm().modules().size(), before + 1) << "only the loop's own text stays";
    EXPECT_EQ(evalStr(e, QStringLiteral("total & \" \" & x & \" \" & c500")), QStringLiteral("250500 500 1|String"));
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("ExecuteGlobal \"Function Twice(n) : Twice = 2 * n : End Function\"\n"),
                                  0, 1, &err));
    EXPECT_EQ(e.vm().modules().size(), before + 3) << "a text that declares a procedure stays";
    EXPECT_EQ(evalStr(e, QStringLiteral("Twice(21)")), QStringLiteral("42|Integer"));
}

// In a child whose address space is bounded: texts and lists within their length limits whose
// memory the allocator refuses. Says the error each statement gave, and ends the child.
[[noreturn]] void runOutOfMemoryStatements()
{
    Engine e;
    ScriptError err;
    e.parseScriptText(QStringLiteral("s = String(60000000, \"a\")\nSet re = New RegExp\n"
                                     "re.Pattern = \"a\"\nre.Global = True\nr = Empty\n"),
                      0, 1, &err);
    boundAddressSpace(64ull << 20); // below any of the results
    const char* statements[] = {
        "r = Join(Split(s, \"a\"), \"b\")",
        "r = Split(s, \"a\")",
        "r = Escape(s)",
        "r = StrReverse(s)",
        "r = UCase(s)",
        "r = LCase(s)",
        "r = re.Replace(s, \"bb\")",
        "Set r = re.Execute(s)",
    };
    QString numbers;
    for (const char* statement : statements) {
        e.parseScriptText(
            QStringLiteral("On Error Resume Next\n%1\nn = Err.Number\nr = Empty\n").arg(QLatin1String(statement)), 0, 1,
            &err);
        numbers += evalStr(e, QStringLiteral("n")).section(u'|', 0, 0) + u' ';
    }
    std::fprintf(stderr, "errors %s\n", qPrintable(numbers));
    std::exit(0);
}

TEST(Engine, AResultTooLargeForTheMemoryLeftIsOutOfMemory)
{
    // Each gives error 7 to the script and the process goes on.
    EXPECT_EXIT(runOutOfMemoryStatements(), ::testing::ExitedWithCode(0), "errors 7 7 7 7 7 7 7 7 \n");
}

// In a child whose address space is bounded: objects made until no memory is left, with the
// error handled by the script and then left to the host. Says what each run ended with.
[[noreturn]] void runObjectsUntilMemoryIsSpent()
{
    Engine e;
    ScriptError err;
    e.parseScriptText(QStringLiteral("Class K\n Dim x\nEnd Class\nDim a, i, n\nReDim a(3000000)\n"), 0, 1, &err);
    boundAddressSpace(32ull << 20);
    e.parseScriptText(QStringLiteral("On Error Resume Next\nFor i = 0 To 3000000\n Set a(i) = New K\n"
                                     " If Err.Number <> 0 Then Exit For\nNext\nn = Err.Number\nErase a\n"),
                      0, 1, &err);
    const QString handled = evalStr(e, QStringLiteral("n"));
    e.parseScriptText(QStringLiteral("ReDim a(3000000)\n"), 0, 1, &err);
    err = ScriptError();
    const bool ran = e.parseScriptText(QStringLiteral("For i = 0 To 3000000\n Set a(i) = New K\nNext\n"), 0, 1, &err);
    std::fprintf(stderr, "handled %s, unhandled %d %ld\n", qPrintable(handled), int(ran), long(err.number));
    std::exit(0);
}

TEST(Engine, ObjectsMadeUntilMemoryIsSpentGiveOutOfMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's allocator keeps books of its own that the bound leaves no room for:
    // it ends the process itself before the engine can see the failed allocation.
    GTEST_SKIP() << "not under the address sanitizer";
#endif
    EXPECT_EXIT(runObjectsUntilMemoryIsSpent(), ::testing::ExitedWithCode(0), "handled 7\\|Long, unhandled 0 7\n");
}

// In a child whose address space is bounded: a script that resumes past every error and goes on
// making objects, texts and arrays once memory is spent, so that each failure after the first
// comes with the reserve already given back. It stops once it has seen many failures. Says
// whether it ran to its end, and how many of its errors were other than out of memory (7) or out
// of string space (14).
[[noreturn]] void runAllocationsPastOutOfMemory()
{
    Engine e;
    ScriptError err;
    e.parseScriptText(QStringLiteral("Class K\n Dim x\nEnd Class\nDim a, b, i, n, m, s\nReDim a(3000000)\nn = 0\n"), 0,
                      1, &err);
    boundAddressSpace(32ull << 20);
    const bool ran = e.parseScriptText(
        QStringLiteral("On Error Resume Next\nFor i = 0 To 3000000\n Set a(i) = New K\n s = s & \"x\" & i\n"
                       " ReDim b(i Mod 1000)\n If Err.Number <> 0 Then\n"
                       "  If Err.Number <> 7 And Err.Number <> 14 Then n = n + 1\n"
                       "  m = m + 1 : Err.Clear\n  If m = 3000 Then Exit For\n End If\nNext\nErase a\ns = Empty\n"),
        0, 1, &err);
    const QString others = evalStr(e, QStringLiteral("n"));
    const QString many = evalStr(e, QStringLiteral("CStr(m = 3000)"));
    std::fprintf(stderr, "ran %d %ld, others %s, many %s\n", int(ran), long(err.number), qPrintable(others),
                 qPrintable(many));
    std::exit(0);
}

TEST(Engine, AllocationsPastOutOfMemoryGiveOutOfMemoryAgain)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "not under the address sanitizer"; // see ObjectsMadeUntilMemoryIsSpentGiveOutOfMemory
#endif
    EXPECT_EXIT(runAllocationsPastOutOfMemory(), ::testing::ExitedWithCode(0),
                "ran 1 0, others 0\\|Integer, many True\\|String\n");
}

// The scripts' locale (SetLocale) is the context's: a script of another context starts from the
// user's default, and what it sets goes with its context.
TEST(Engine, LocaleBelongsToTheContext)
{
    ScopedContext first;
    const LCID initial = currentLcid();
    EXPECT_EQ(initial, ResolveLCID(LOCALE_USER_DEFAULT));
    const LCID other = initial == LCID_ENGLISH_US ? LCID_RUSSIAN : LCID_ENGLISH_US;
    Engine e;
    TestHost host;
    e.setHost(&host);
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("Dim before: before = SetLocale(%1)\n").arg(other)));
    EXPECT_EQ(currentLcid(), other);
    {
        ScopedContext second;
        EXPECT_EQ(currentLcid(), initial);
        setCurrentLcid(LCID_UKRAINIAN);
    }
    EXPECT_EQ(currentLcid(), other);
}
