// The engine with a host: named items, global members, objects of the class registry,
// collections, dialogs through the host and calls into the script with by-reference arguments.
#include "platform/com/classregistry.h"
#include "platform/com/enumerators.h"
#include "platform/com/refcounted.h"
#include "platform/core/olevariant.h"
#include "platform/script/dispatch.h"
#include "platform/core/context.h"
#include "platform/script/engine.h"
#include "platform/script/value.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace vbs;

namespace {

// A host object: Total (read/write), Add(x), Items (a collection) and a default member Name.
class Ledger final : public NativeObject {
public:
    QString typeName() const override { return QStringLiteral("Ledger"); }
    double total = 0;
    // Goes up at each invokeMember, reads and property puts included, and before the arguments are
    // checked, so a call that fails is counted too.
    int calls = 0;

protected:
    const std::vector<Member>& memberTable() const override
    {
        // The numbers are the ids that invokeMember switches on, so the two must change together.
        // Id 0 is DISPID_VALUE, which makes Name the default member.
        static const std::vector<Member> t = {{"Name", 0}, {"Total", 1}, {"Add", 2}, {"Items", 3}, {"GetTotal", 4}};
        return t;
    }
    void invokeMember(DISPID id, WORD flags, VARIANT* args, int argc, VARIANT& r) override
    {
        ++calls;
        // Total has one id for reading and writing; only this flag tells them apart. On a put,
        // args[0] is the new value and r is left alone.
        bool put = flags & DISPATCH_PROPERTYPUT;
        switch (id) {
        case 0: setStr(r, QStringLiteral("main")); return;
        case 1:
            if (put)
                total = toDouble(args[0]);
            else
                setR8(r, total);
            return;
        case 2:
            // Exactly one argument is accepted. A script's bare Book.Add ends here and sees error
            // 450, before args[0] is touched.
            expectArgs(argc, 1, 1);
            total += toDouble(args[0]);
            return;
        case 4: {
            // GetTotal out: writes the total into its by-reference argument.
            expectArgs(argc, 1, 1);
            // The type must match exactly: a plain value or a reference to a typed variable is
            // refused, because pvarVal is a valid member of the union only for this combination.
            if (args[0].vt != (VT_BYREF | VT_VARIANT))
                throwError(ErrTypeMismatch);
            // The result goes through the pointer into the caller's variable or array element; r
            // stays as it came, so the call itself yields no value.
            setR8(*args[0].pvarVal, total);
            return;
        }
        case 3: {
            std::vector<COleVariant> items{COleVariant(QStringLiteral("a")), COleVariant(QStringLiteral("b"))};
            // The reference that the new object starts with is handed to r without an AddRef, so
            // whoever clears r releases the collection. r is cleared first because it is about to
            // be overwritten field by field.
            auto* list = new Items(std::move(items));
            vclear(r);
            r.vt = VT_DISPATCH;
            r.pdispVal = list;
            return;
        }
        default: throwError(ErrNoSuchMember);
        }
    }

private:
    // Declared after its use in invokeMember, which is allowed because member function bodies see
    // the whole class.
    class Items final : public NativeObject {
    public:
        explicit Items(std::vector<COleVariant> v) : m_items(std::move(v)) {}
        QString typeName() const override { return QStringLiteral("Items"); }

    protected:
        const std::vector<Member>& memberTable() const override
        {
            // DISPID_NEWENUM is the standard id under which For Each asks a collection for its
            // enumerator.
            static const std::vector<Member> t = {{"_NewEnum", DISPID_NEWENUM}, {"Count", 1}};
            return t;
        }
        void invokeMember(DISPID id, WORD, VARIANT*, int, VARIANT& r) override
        {
            // The table has just two ids, so whatever is not Count is taken as the request for an
            // enumerator.
            if (id == 1) {
                setI4(r, static_cast<LONG>(m_items.size()));
                return;
            }
            vclear(r);
            r.vt = VT_UNKNOWN;
            // r becomes the owner of the returned enumerator; nothing here adds or drops a
            // reference.
            r.punkVal = CreateVariantEnumerator(m_items);
        }

    private:
        std::vector<COleVariant> m_items;
    };
};

// Stands in for the user: dialogs are answered at once with fixed values and noted in log in the
// order they came, so a test can compare the whole exchange.
class Host : public ScriptHost {
public:
    QStringList log;
    std::vector<ScriptError> errors;
    void onScriptError(const ScriptError& e) override { errors.push_back(e); }
    int msgBox(const QString& prompt, int buttons, const QString& title) override
    {
        log << QStringLiteral("msg:%1:%2:%3").arg(prompt).arg(buttons).arg(title);
        return 6; // vbYes
    }
    QString inputBox(const QString& prompt, const QString&, const QString&, bool*) override
    {
        // Only the prompt is noted, and the bool output is left unwritten; the script gets the
        // text all the same.
        log << QStringLiteral("input:") + prompt;
        return QStringLiteral("typed");
    }
};

// An object of another component whose one member fails the way a conversion of its argument
// does: the exception carries the code and no text.
class Converter final : public CRefCounted<IDispatch> {
public:
    HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Accepts whatever name is asked for, so that Conv.Take gets past the lookup and fails in
    // Invoke, which is the failure under test.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* id) override { return *id = 1, S_OK; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO* info, UINT*) override
    {
        *info = EXCEPINFO{};
        // The structure was zeroed just before, so the description is null and wCode is 0.
        // DISP_E_EXCEPTION then sends the caller to this code for the real cause.
        info->scode = DISP_E_TYPEMISMATCH;
        return DISP_E_EXCEPTION;
    }

private:
    void* findInterface(REFIID iid) override
    {
        return IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) ? static_cast<IDispatch*>(this)
                                                                                 : nullptr;
    }
};

// Gives the value as text without its type, so a Double 15 and an Integer 15 both read "15". A
// failed evaluation comes back as a marker text, which makes the comparison fail while the test
// goes on to its VariantClear calls.
QString eval(Engine& e, const QString& expr)
{
    VARIANT v;
    VariantInit(&v);
    if (!e.evaluate(expr, &v))
        return QStringLiteral("<error>");
    QString s = toStr(v);
    VariantClear(&v);
    return s;
}

} // namespace

TEST(Host, NamedItemsAndGlobalMembers)
{
    ScopedContext context; // the scripts' locale goes with it
    setCurrentLcid(LCID_ENGLISH_US);
    Engine e;
    Host host;
    e.setHost(&host);
    // The test keeps the reference from new until the Release at its end, because it reads total
    // straight from the object after the script has run.
    auto* ledger = new Ledger;
    // ItemGlobalMembers is what lets the script write Add and Total without the Book prefix.
    e.addNamedItem(QStringLiteral("Book"), ledger, ItemIsVisible | ItemGlobalMembers);
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("Book.Add 5\n"
                                                 "Add 2.5\n" // a global member used without qualification
                                                 "Total = Total * 2\n" // a global property read and written
                                                 "Dim names\n"
                                                 "For Each n In Book.Items: names = names & n: Next\n")));
    // 5 from Book.Add, 7.5 after the unqualified Add, then doubled by reading and writing the
    // global Total.
    EXPECT_DOUBLE_EQ(ledger->total, 15.0);
    EXPECT_EQ(eval(e, QStringLiteral("names")), QStringLiteral("ab"));
    EXPECT_EQ(eval(e, QStringLiteral("Book")), QStringLiteral("main")); // default member
    EXPECT_EQ(eval(e, QStringLiteral("Book.Items.Count")), QStringLiteral("2"));
    // A variable given to a host method goes by reference: the method fills it.
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("Dim out\nBook.GetTotal out\nDim out2\nGetTotal out2\n")));
    EXPECT_EQ(eval(e, QStringLiteral("out")), QStringLiteral("15"));
    EXPECT_EQ(eval(e, QStringLiteral("out2")), QStringLiteral("15"));
    // So does an array element: the value is written back into it.
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("Dim cells(1, 1)\nBook.GetTotal cells(1, 0)\nGetTotal cells(0, 1)\n")));
    // cells(1, 1) was not passed to anything and must still be Empty, which shows that each write
    // landed in its own element and not a neighbour's.
    EXPECT_EQ(eval(e, QStringLiteral("cells(1, 0) & \",\" & cells(0, 1) & \",\" & IsEmpty(cells(1, 1))")),
              QStringLiteral("15,15,True"));
    // And an element of an array held in an element.
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("cells(1, 1) = Array(0, 0)\nBook.GetTotal cells(1, 1)(1)\n")));
    // Element 0 of the inner array keeps its 0: only the element that was named is written, in the
    // array held by cells and not in a copy of it.
    EXPECT_EQ(eval(e, QStringLiteral("cells(1, 1)(0) & \",\" & cells(1, 1)(1)")), QStringLiteral("0,15"));
    ledger->Release();
}

TEST(Host, ManyHostCallsResolveTheNameOnce)
{
    Engine e;
    auto* ledger = new Ledger;
    e.addNamedItem(QStringLiteral("Book"), ledger);
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("For i = 1 To 1000: Book.Add 1: Next")));
    EXPECT_DOUBLE_EQ(ledger->total, 1000.0);
    // The total alone could hide a skipped or repeated call made up for elsewhere; the count shows
    // that each turn of the loop reached the object exactly once.
    EXPECT_EQ(ledger->calls, 1000);
    ledger->Release();
}

TEST(Host, CreateObjectGoesThroughTheClassRegistry)
{
    const CLSID clsid{0x1A2B3C4D, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The class gets a versioned and a version-independent name; the script below creates it by
    // the second.
    CoRegisterClass(clsid, QStringLiteral("Test.Ledger.1"), QStringLiteral("Test.Ledger"), [](REFIID iid, void** ppv) {
        // A new Ledger starts with one reference. QueryInterface adds the caller's, and the
        // Release drops the first, so the caller ends up as sole owner, and a refused interface
        // destroys the object instead of leaking it.
        auto* l = new Ledger;
        HRESULT hr = l->QueryInterface(iid, ppv);
        l->Release();
        return hr;
    });
    Engine e;
    Host host;
    e.setHost(&host);
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("Set l = CreateObject(\"Test.Ledger\")\nl.Add 3\nl.Add 4\n")));
    EXPECT_EQ(eval(e, QStringLiteral("l.Total")), QStringLiteral("7"));
    ScriptError err;
    // An unknown class name is a run-time error: the text compiles, the statement fails, and the
    // number arrives through err.
    EXPECT_FALSE(e.parseScriptText(QStringLiteral("Set x = CreateObject(\"No.Such\")"), 0, 1, &err));
    EXPECT_EQ(err.number, ErrCannotCreate);
    CoUnregisterClass(clsid);
}

TEST(Host, DialogsGoThroughTheHost)
{
    Engine e;
    Host host;
    e.setHost(&host);
    ASSERT_TRUE(e.parseScriptText(
        QStringLiteral("answer = MsgBox(\"Sure?\", vbYesNo, \"Title\")\nname = InputBox(\"Name\")\n")));
    // The 4 is vbYesNo as the host receives it. Comparing the full list also checks the order of
    // the two dialogs and that neither was shown twice.
    EXPECT_EQ(host.log, QStringList({QStringLiteral("msg:Sure?:4:Title"), QStringLiteral("input:Name")}));
    // The host's return value of 6 must reach the script unchanged to equal vbYes.
    EXPECT_EQ(eval(e, QStringLiteral("answer = vbYes")), QStringLiteral("True"));
    EXPECT_EQ(eval(e, QStringLiteral("name")), QStringLiteral("typed"));
}

TEST(Host, HandlersWriteByReferenceArgumentsBack)
{
    Engine e;
    // Neither parameter says ByRef; in VBScript that is the default, so assigning to them writes
    // to the caller's variables.
    ASSERT_TRUE(e.parseScriptText(
        QStringLiteral("Sub Template_OnEdit(op, cancel)\n  cancel = True\n  op = op & \"!\"\nEnd Sub\n")));
    VARIANT op, cancel;
    VariantInit(&op);
    VariantInit(&cancel);
    setStr(op, QStringLiteral("edit"));
    setBool(cancel, false);
    // Arguments stand in the order of the parameters, op first, unlike the reversed order of
    // DISPPARAMS. They only point at op and cancel, so they own nothing and are not cleared.
    VARIANT args[2];
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &op;
    args[1].vt = VT_BYREF | VT_VARIANT;
    args[1].pvarVal = &cancel;
    ASSERT_TRUE(e.call(QStringLiteral("Template_OnEdit"), args, 2, nullptr));
    // The handler stored a Boolean, and the caller's variable must keep that type rather than
    // receive a converted number or text.
    EXPECT_EQ(cancel.vt, VT_BOOL);
    EXPECT_EQ(cancel.boolVal, VARIANT_TRUE);
    EXPECT_EQ(toStr(op), QStringLiteral("edit!"));
    // op owns the string the handler put there; cancel holds a Boolean, which has nothing to free.
    VariantClear(&op);
}

TEST(Host, ErrorsOfHostObjectsReachTheScript)
{
    Engine e;
    auto* ledger = new Ledger;
    e.addNamedItem(QStringLiteral("Book"), ledger);
    // Err.Clear between the two failures makes sure that n2 comes from Book.Add and is not the 438
    // left over from Book.Nope.
    ASSERT_TRUE(e.parseScriptText(
        QStringLiteral("On Error Resume Next\nBook.Nope\nn1 = Err.Number\nErr.Clear\nBook.Add\nn2 = Err.Number\n")));
    EXPECT_EQ(eval(e, QStringLiteral("n1")), QStringLiteral("438"));
    EXPECT_EQ(eval(e, QStringLiteral("n2")), QStringLiteral("450"));
    ledger->Release();

    // An error raised with a code alone keeps its number and gets the language's text for it.
    auto* converter = new Converter;
    e.addNamedItem(QStringLiteral("Conv"), converter);
    ASSERT_TRUE(e.parseScriptText(
        QStringLiteral("On Error Resume Next\nConv.Take \"abc\"\nn3 = Err.Number\nd3 = Err.Description\n")));
    // The script sees the HRESULT itself, not ErrTypeMismatch; only the text is looked up as if it
    // were that error.
    EXPECT_EQ(eval(e, QStringLiteral("n3")), QString::number(DISP_E_TYPEMISMATCH));
    // errorDescription without a language follows the interface language, as the script's errors
    // do, so the check holds whatever language the test runs in.
    EXPECT_EQ(eval(e, QStringLiteral("d3")), errorDescription(ErrTypeMismatch));
    converter->Release();
}

TEST(Host, DisassemblyShowsEveryInstructionWithItsPosition)
{
    Engine e;
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("Function F(a)\n  F = a + 1.5\nEnd Function\n")));
    QString text = e.disassemble(QStringLiteral("F"));
    // Positions count from 1 and belong to the operand, not the statement: in "  F = a + 1.5" the
    // statement starts at column 3 and a stands at column 7.
    EXPECT_TRUE(text.contains(QStringLiteral("[2:7] LoadLocal a"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Add"))) << text.toStdString();
    // Inside its own body the function's name is a local variable that holds the return value.
    EXPECT_TRUE(text.contains(QStringLiteral("StoreLocal F"))) << text.toStdString();
}

TEST(Host, LoadPictureReadsAFileIntoAPictureObject)
{
    // A 1x1 PNG made here.
    static const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                        0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                        0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
                                        0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00,
                                        0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49,
                                        0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("p.png"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(png), sizeof png);
    // QFile buffers its writes, so the file must be closed before the script opens it by path.
    f.close();
    Engine e;
    ASSERT_TRUE(e.parseScriptText(QStringLiteral("Set p = LoadPicture(\"%1\")\nt = p.Type\n").arg(path)));
    EXPECT_EQ(eval(e, QStringLiteral("t")), QStringLiteral("1"));
    ScriptError err;
    // The folder exists and only the file is absent, so the error is about the file itself.
    EXPECT_FALSE(e.parseScriptText(QStringLiteral("Set q = LoadPicture(\"%1/none.png\")").arg(dir.path()), 0, 1, &err));
    EXPECT_EQ(err.number, 53);
}

namespace {

// A host object of the COM layer, not one of the engine's own: Caption (read/write) and Close.
class Window final : public CRefCounted<IDispatch> {
public:
    // Release returns the count that remains, so the pair reads the number of references without
    // changing it.
    ULONG refs()
    {
        AddRef();
        return Release();
    }
    HRESULT GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override
    {
        QString name = QString::fromUtf16(names[0]);
        // Script names ignore case, so the comparison does too. The ids are the ones Invoke knows,
        // and just the first name is looked up.
        ids[0] = name.compare(u"Caption", Qt::CaseInsensitive) == 0 ? 1
                 : name.compare(u"Close", Qt::CaseInsensitive) == 0 ? 2
                                                                    : DISPID_UNKNOWN;
        return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        // Only a call that wants Caption's value produces something; Close, and a call without a
        // result, succeed and do nothing.
        if (id == 1 && result)
            setStr(*result, QStringLiteral("Sales"));
        return S_OK;
    }

private:
    void* findInterface(REFIID iid) override
    {
        return iid == IID_IUnknown || iid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
    }
};

} // namespace

// A member read or call remembers its object to skip the name lookup next time; that must not
// keep the object alive once the script lets go of it, whether the statements run as one text
// or one by one (a work area), and whatever kind of object it is.
TEST(Host, MemberAccessKeepsNoReferenceAfterTheScriptLetsGo)
{
    auto* ledger = new Ledger;
    auto* window = new Window;
    // The two kinds may be cached differently by the engine, so both go through the same steps.
    // The table borrows the pointers; the test's own references keep the objects alive until the
    // end.
    const struct {
        const char* kind;
        IDispatch* object;
        std::function<ULONG()> refs;
        QString property, method;
    } objects[] = {
        {"engine's own", ledger,
         [&] {
             ledger->AddRef();
             return ledger->Release();
         },
         QStringLiteral("Total"), QStringLiteral("Add 1")},
        {"foreign", window, [&] { return window->refs(); }, QStringLiteral("Caption"), QStringLiteral("Close")},
    };
    for (const auto& o : objects) {
        // c receives a number or a text, never an object, so F is the only script variable that
        // refers to the object, and the last statement empties it.
        const QStringList script = {QStringLiteral("Set F = X"), QStringLiteral("c = F.") + o.property,
                                    QStringLiteral("F.") + o.method, QStringLiteral("Set F = Nothing")};
        for (bool oneByOne : {true, false}) {
            SCOPED_TRACE(std::string(o.kind) + (oneByOne ? ", one by one" : ", one text"));
            // A fresh engine for each run, so that variables and caches of the previous one cannot
            // add to the count.
            Engine e;
            e.addNamedItem(QStringLiteral("X"), o.object);
            // Taken after addNamedItem, so that whatever the engine holds for X is part of the
            // baseline and only references left by the script show up as a difference.
            const ULONG start = o.refs();
            if (oneByOne) {
                for (const QString& statement : script)
                    ASSERT_TRUE(e.parseScriptText(statement)) << statement.toStdString();
            } else {
                ASSERT_TRUE(e.parseScriptText(script.join(u'\n')));
            }
            // The engine is still alive here on purpose: a reference held by a cache would be
            // dropped with the engine and go unnoticed later.
            EXPECT_EQ(o.refs(), start);
            // A procedure keeps its code, and so its caches, after it returns.
            ASSERT_TRUE(
                e.parseScriptText(QStringLiteral("Function Peek(o)\n  Peek = o.%1\nEnd Function").arg(o.property)));
            VARIANT arg;
            arg.vt = VT_DISPATCH;
            // The object is lent without an AddRef, and arg is never cleared, so the argument
            // itself does not shift the count.
            arg.pdispVal = o.object;
            ASSERT_TRUE(e.call(QStringLiteral("Peek"), &arg, 1, nullptr));
            // The parameter o is gone once Peek has returned, so a higher count could only come
            // from something the engine kept.
            EXPECT_EQ(o.refs(), start);
        }
    }
    // The engines ended with their loop turns, so these give up the references that the test has
    // held since new.
    ledger->Release();
    window->Release();
}
