// The host contract: a site with named items, event binding to an object's default source
// interface, expressions, calls through the script's dispatch and errors with their place.
#include "platform/com/automationobject.h"
#include "platform/com/classregistry.h"
#include "platform/core/context.h"
#include "platform/core/lcid.h"
#include "platform/core/olevariant.h"
#include "platform/com/comptr.h"
#include "platform/com/connpoint.h"
#include "platform/com/typeinfo.h"
#include "platform/script/activescript.h"
#include "platform/script/value.h"

#include <QMap>
#include <functional>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

const IID IID_IBook = {0x5a1e0001, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID IID_IBookEvents = {0x5a1e0002, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID CLSID_Book = {0x5a1e0003, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID LIBID_Book = {0x5a1e0004, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 8}};

// Casts the pointer and copies nothing, so the result stays valid as long as the characters it was
// given.
LPCOLESTR ole(const char16_t* s)
{
    return reinterpret_cast<LPCOLESTR>(s);
}
// The pointer leads into the QString's own buffer and lasts until that string is changed or
// destroyed. A temporary lives to the end of the full expression, which is long enough for a call
// argument.
LPCOLESTR ole(const QString& s)
{
    return reinterpret_cast<LPCOLESTR>(s.utf16());
}

// A document-like object: a Caption property and two events, BeforeSave(Cancel) and Changed(Value).
class CBook final : public CAutomationObject {
public:
    // The class info names IID_IBookEvents as the event interface, and the connection point is
    // made for the same IID. Tests raise events straight through the point kept here, without a
    // method of the object in between.
    CBook()
    {
        EnableAutomation();
        EnableConnections();
        EnableClassInfo(CLSID_Book, IID_IBookEvents);
        point = AddConnectionPoint(IID_IBookEvents);
    }
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    // The static in typeLib() keeps its own reference, so the caller gets an additional one to
    // release.
    HRESULT GetTypeLib(LCID, ITypeLib** pp) override
    {
        if (!pp)
            return E_POINTER;
        *pp = typeLib();
        (*pp)->AddRef();
        return S_OK;
    }
    QString GetCaption() { return caption; }
    // The new text is stored before onCaption runs, so the callback already reads the new value.
    // Tests that assign the caption field directly bypass this setter and trigger no callback.
    void SetCaption(QString c)
    {
        caption = std::move(c);
        if (onCaption)
            onCaption();
    }

    // Built on the first call and shared by the objects of this class. typeLib() describes IBook
    // from this same map, so Caption has dispatch id 1 both in calls and in the type information.
    static const DispatchMap& dispatchMap()
    {
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IBook"), IID_IBook);
            DispatchMapBuilder<CBook>(m).property(u"Caption", 1, &CBook::GetCaption, &CBook::SetCaption);
            return m;
        }();
        return map;
    }
    // Builds the library on first use and keeps it in a static for later callers. The two
    // interfaces are added before the coclass, because the coclass entry takes their type infos as
    // arguments.
    static ITypeLib* typeLib()
    {
        static ComPtr<ITypeLib> lib = [] {
            ComPtr<ICreateTypeLib2> create;
            CreateTypeLib2(SYS_WIN32, nullptr, &create);
            create->SetGuid(LIBID_Book);
            DispatchMap events(QStringLiteral("IBookEvents"), IID_IBookEvents);
            // Ids 1 and 2 are the numbers the tests pass to Fire. Cancel is declared VT_BYREF so
            // that a handler can write an answer back into the firer's variable, while Value is
            // declared as a plain VARIANT.
            events.addEvent(QStringLiteral("BeforeSave"), 1,
                            {DispParam{QStringLiteral("Cancel"), VT_VARIANT | VT_BYREF, {}}});
            events.addEvent(QStringLiteral("Changed"), 2, {DispParam{QStringLiteral("Value"), VT_VARIANT, {}}});
            ComPtr<ITypeInfo> bookInfo, eventsInfo;
            events.AddToTypeLib(create.get(), &eventsInfo);
            dispatchMap().AddToTypeLib(create.get(), &bookInfo);
            AddCoClassToTypeLib(create.get(), QStringLiteral("Book"), CLSID_Book, bookInfo.get(), eventsInfo.get());
            ComPtr<ITypeLib> read;
            // The library was filled through its creating interface; callers need the reading one,
            // so it is queried from the same object and outlives the local pointers.
            create.queryInterface(IID_ITypeLib, read);
            return read;
        }();
        return lib.get();
    }

    CConnectionPoint* point;
    QString caption = QStringLiteral("main");
    std::function<void()> onCaption; // a test's reaction to a new caption
};

// Copy of one reported error, taken while OnScriptError runs, so that a test can look at it after
// the error object and even the engine are gone.
struct RecordedError {
    HRESULT scode;
    QString description, source, lineText;
    DWORD_PTR cookie;
    ULONG line;
    LONG column;
};

// A site that hands out its items, records errors and state changes and counts the modeless bracket.
class TestSite final : public IActiveScriptSite, public IActiveScriptSiteWindow {
public:
    // Both bases derive from IUnknown, so a plain cast to it would be ambiguous. IUnknown is
    // answered through the IActiveScriptSite base, which gives the object one identity whichever
    // interface asks.
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (iid == IID_IUnknown || iid == IID_IActiveScriptSite)
            *ppv = static_cast<IActiveScriptSite*>(this);
        else if (iid == IID_IActiveScriptSiteWindow)
            *ppv = static_cast<IActiveScriptSiteWindow*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // The count never deletes the site, which is a member of the fixture. It starts at 0 and
    // serves as a leak check: TearDown expects 0 again once the engine is gone.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }

    HRESULT GetLCID(LCID*) override { return E_NOTIMPL; }
    // Serves only requests that include the item's IUnknown, and clears the type info pointer
    // before any return. A name is logged before it is looked up, so fetched also holds names the
    // site does not know.
    HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** ti) override
    {
        if (ti)
            *ti = nullptr;
        if (!(mask & SCRIPTINFO_IUNKNOWN) || !item)
            return E_INVALIDARG;
        *item = nullptr;
        fetched << OleStrToQString(name);
        // Keys in items are lower case, so "Book" finds "book". An entry inserted under a
        // mixed-case key would never be found.
        auto it = items.find(OleStrToQString(name).toLower());
        if (it == items.end())
            return E_FAIL;
        *item = it.value();
        (*item)->AddRef();
        return S_OK;
    }
    HRESULT GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    // Keeps the order of the transitions, repeats included, for comparison with an expected list.
    HRESULT OnStateChange(SCRIPTSTATE s) override
    {
        states.push_back(s);
        return S_OK;
    }
    // The strings in the EXCEPINFO and the source line belong to the receiver, so they are copied
    // into QStrings and then freed. The record is complete and stored before onError runs, because
    // that callback may close and release the engine; the error object is not touched afterwards.
    HRESULT OnScriptError(IActiveScriptError* error) override
    {
        RecordedError r{};
        EXCEPINFO ei{};
        error->GetExceptionInfo(&ei);
        r.scode = ei.scode;
        r.description = OleStrToQString(ei.bstrDescription);
        r.source = OleStrToQString(ei.bstrSource);
        SysFreeString(ei.bstrDescription);
        SysFreeString(ei.bstrSource);
        error->GetSourcePosition(&r.cookie, &r.line, &r.column);
        BSTR text = nullptr;
        error->GetSourceLineText(&text);
        r.lineText = OleStrToQString(text);
        SysFreeString(text);
        errors.push_back(r);
        if (onError)
            onError();
        return S_OK;
    }
    HRESULT OnEnterScript() override { return S_OK; }
    HRESULT OnLeaveScript() override { return S_OK; }
    HRESULT GetWindow(HWND* w) override
    {
        *w = nullptr;
        return E_FAIL;
    }
    // Logs 0 for disable and 1 for enable, so one properly bracketed dialog leaves the pair 0, 1.
    HRESULT EnableModeless(BOOL enable) override
    {
        modeless << (enable ? 1 : 0);
        return S_OK;
    }

    ULONG refs = 0;
    // Plain pointers without a reference of their own; GetItemInfo adds one for the caller. The
    // objects must stay alive while they are listed here.
    QMap<QString, IUnknown*> items;
    QStringList fetched;
    std::vector<SCRIPTSTATE> states;
    std::vector<RecordedError> errors;
    QList<int> modeless;
    // Lets a test act as a host would in the middle of an error report, with the script still on
    // the stack.
    std::function<void()> onError;
};

// Gives each test a fresh engine, initialised with a site that knows one object under the name
// "book". Tests add named items themselves, since the flags they need differ, and change the
// script state when they want events.
class ActiveScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The error texts compared here are the English ones.
        SetUserDefaultUILanguage(LCID_ENGLISH_US);
        // The fixture owns the reference that comes with new, and TearDown gives it back with
        // ExternalRelease.
        book = new CBook;
        site.items.insert(QStringLiteral("book"), book->GetIDispatch(false));
        ASSERT_EQ(CreateScriptEngine(&engine), S_OK);
        ASSERT_EQ(engine.queryInterface(IID_IActiveScriptParse, parse), S_OK);
        ASSERT_EQ(engine->SetScriptSite(&site), S_OK);
        ASSERT_EQ(parse->InitNew(), S_OK);
    }
    // Order matters: the parse interface goes first, then the engine is closed and released, and
    // only then is the site's count checked. The book goes last because the engine may hold it
    // until that point. The null check serves the test that has already dropped the engine.
    void TearDown() override
    {
        parse.reset();
        if (engine)
            engine->Close();
        engine.reset();
        EXPECT_EQ(site.refs, 0u);
        book->ExternalRelease();
    }
    // Parses statements and returns the raw result. The cookie and the start line have no effect
    // on what the script does; they come back in the place of an error, and lines count from
    // startLine.
    HRESULT run(const QString& text, DWORD_PTR cookie = 0, ULONG startLine = 0)
    {
        return parse->ParseScriptText(ole(text), nullptr, nullptr, nullptr, cookie, startLine, 0, nullptr, nullptr);
    }
    // Evaluates an expression and returns its value as text, so numbers, strings and Booleans
    // compare alike: 2 * 21 gives "42". A failure gives "<failed>", which keeps it apart from an
    // empty value.
    QString eval(const QString& expr, DWORD_PTR cookie = 0)
    {
        VARIANT v;
        VariantInit(&v);
        HRESULT hr = parse->ParseScriptText(ole(expr), nullptr, nullptr, nullptr, cookie, 0, SCRIPTTEXT_ISEXPRESSION,
                                            &v, nullptr);
        QString s = SUCCEEDED(hr) ? vbs::toStr(v) : QStringLiteral("<failed>");
        VariantClear(&v);
        return s;
    }

    ScopedContext context; // first, so that it ends last: the interface language SetUp sets is its own
    CBook* book = nullptr;
    TestSite site;
    // Two interfaces of one engine object, each holding a reference. Both must be reset before the
    // engine can go away.
    ComPtr<IActiveScript> engine;
    ComPtr<IActiveScriptParse> parse;
};

TEST_F(ActiveScriptTest, EventsReachHandlersOnlyWhileConnectedAndCancelComesBack)
{
    // SCRIPTITEM_ISSOURCE asks for the item's events to be bound, and handlers are found by name:
    // item, underscore, event, as in Book_Changed. ISVISIBLE lets the script use Book as a name.
    ASSERT_EQ(engine->AddNamedItem(ole(u"Book"), SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE), S_OK);
    EXPECT_TRUE(site.fetched.isEmpty()); // asked for when first needed
    ASSERT_EQ(run(QStringLiteral("Dim seen\n"
                                 "Sub Book_BeforeSave(Cancel)\n  Cancel = (Book.Caption = \"locked\")\nEnd Sub\n"
                                 "Sub Book_Changed(v)\n  seen = seen & v & \";\"\nEnd Sub\n")),
              S_OK);
    EXPECT_EQ(site.fetched, QStringList{QStringLiteral("Book")});

    book->point->Fire(2, {COleVariant(QStringLiteral("early"))}); // not connected yet
    ASSERT_EQ(engine->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);
    book->point->Fire(2, {COleVariant(QStringLiteral("a"))});

    // The variant is passed by reference and starts as False. In the handler the second "="
    // compares, so with the caption "locked" it assigns True, which must arrive here as
    // VARIANT_TRUE.
    VARIANT cancel;
    VariantInit(&cancel);
    vbs::setBool(cancel, false);
    book->caption = QStringLiteral("locked");
    book->point->Fire(1, {DispRef(&cancel)});
    EXPECT_EQ(cancel.vt, VT_BOOL);
    EXPECT_EQ(cancel.boolVal, VARIANT_TRUE);

    // Disconnecting stops the events but keeps the script's variables, and connecting again
    // resumes them. Of "early", "a", "off" and "b" just the two fired while connected are
    // appended, which gives "a;b;".
    ASSERT_EQ(engine->SetScriptState(SCRIPTSTATE_DISCONNECTED), S_OK);
    book->point->Fire(2, {COleVariant(QStringLiteral("off"))});
    ASSERT_EQ(engine->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);
    book->point->Fire(2, {COleVariant(QStringLiteral("b"))});
    EXPECT_EQ(eval(QStringLiteral("seen")), QStringLiteral("a;b;"));
    EXPECT_EQ(site.fetched.size(), 1); // fetched once

    ASSERT_EQ(engine->Close(), S_OK);
    book->point->Fire(2, {COleVariant(QStringLiteral("closed"))}); // no handler runs, nothing crashes
    // Each change is reported once and in order, the second connection included. Closed is final:
    // a later request to start is refused.
    EXPECT_EQ(site.states,
              (std::vector<SCRIPTSTATE>{SCRIPTSTATE_INITIALIZED, SCRIPTSTATE_CONNECTED, SCRIPTSTATE_DISCONNECTED,
                                        SCRIPTSTATE_CONNECTED, SCRIPTSTATE_CLOSED}));
    EXPECT_EQ(engine->SetScriptState(SCRIPTSTATE_STARTED), E_SCRIPT_UNEXPECTED);
}

TEST_F(ActiveScriptTest, EventsFiredFromATerminatorRunInsideCallsLoopsWithAndHandlers)
{
    // A local's Class_Terminate sets the caption, which fires Changed: the handler runs inside
    // the return of the procedure that held the local, and the caller goes on with its state.
    book->onCaption = [this] { book->point->Fire(2, {COleVariant(book->caption)}); };
    ASSERT_EQ(engine->AddNamedItem(ole(u"Book"), SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE), S_OK);
    // Closer writes its Tag to the caption when it ends, so each object that dies leaves its tag
    // in seen. The functions differ in where that happens: at a procedure's return, inside a loop,
    // inside a With block and under On Error Resume Next.
    ASSERT_EQ(
        run(QStringLiteral(
            "Dim seen\n"
            "Sub Book_Changed(v)\n  seen = seen & v & \";\"\nEnd Sub\n"
            "Class Closer\n  Public Tag\n  Private Sub Class_Terminate()\n    Book.Caption = Tag\n  End Sub\nEnd Class\n"
            "Function Work(n)\n  Dim c\n  Set c = New Closer\n  c.Tag = \"t\" & n\n  Work = n * 2\nEnd Function\n"
            "Function Total()\n  Dim s, i\n  For i = 1 To 3\n    s = s + Work(i)\n  Next\n  Total = s & \"/\" & i\nEnd Function\n"
            "Function InWith()\n  With New Closer\n    .Tag = \"w\"\n    InWith = Work(5)\n  End With\n  InWith = InWith + 1\nEnd Function\n"
            "Function Guarded()\n  On Error Resume Next\n  Dim c\n  Set c = New Closer\n  c.Tag = \"g\"\n"
            "  Guarded = Work(1) + Err.Number\n  Err.Raise 5\n  Guarded = Guarded + Err.Number\nEnd Function\n")),
        S_OK);
    ASSERT_EQ(engine->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);
    // Work returns 2, 4 and 6, so s is 12, and the loop variable ends one past its limit at 4. A
    // handler that disturbed the caller's loop or its partial sum would change one of these.
    EXPECT_EQ(eval(QStringLiteral("Total()")), QStringLiteral("12/4"));
    EXPECT_EQ(eval(QStringLiteral("seen")), QStringLiteral("t1;t2;t3;"));
    // Work(5) gives 10 inside the With block, and 1 is added after the With object has been
    // released.
    EXPECT_EQ(eval(QStringLiteral("InWith()")), QStringLiteral("11"));
    // Work(1) gives 2 with Err.Number still 0, then the raised error adds 5. The handler that ran
    // inside Work must not leave an error number behind.
    EXPECT_EQ(eval(QStringLiteral("Guarded()")), QStringLiteral("7"));
    // The new entries show when each object died: t5 as Work returned, w at End With, t1 as Work
    // returned to Guarded, and g as Guarded itself returned.
    EXPECT_EQ(eval(QStringLiteral("seen")), QStringLiteral("t1;t2;t3;t5;w;t1;g;"));
    EXPECT_EQ(book->caption, QStringLiteral("g"));
    // The callback captures this test and fires through the book, so it is dropped before teardown
    // starts.
    book->onCaption = nullptr;
}

TEST_F(ActiveScriptTest, TextAppendedToAGlobalMemberOfAnItemGoesToTheMember)
{
    // Caption is not known when the text is compiled: the append finds the item's member when it
    // runs, and reads, joins and stores through it.
    ASSERT_EQ(engine->AddNamedItem(ole(u"App"), SCRIPTITEM_GLOBALMEMBERS), S_OK);
    // Added after AddNamedItem but before the script runs, which is enough because the engine asks
    // the site for an item when it needs it.
    site.items.insert(QStringLiteral("app"), book->GetIDispatch(false));
    ASSERT_EQ(run(QStringLiteral("Caption = Caption & \"-\" & \"x\"\nFor i = 1 To 2\n  Caption = Caption & i\nNext\n")),
              S_OK);
    // The caption grows from "main" to "main-x", then "main-x1" and "main-x12". Had the script
    // created a variable of its own called Caption, the object would still say "main".
    EXPECT_EQ(book->caption, QStringLiteral("main-x12"));
}

TEST_F(ActiveScriptTest, TypedByReferenceArgumentsGetTheHandlersValueInTheirOwnType)
{
    ASSERT_EQ(engine->AddNamedItem(ole(u"Book"), SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE), S_OK);
    ASSERT_EQ(run(QStringLiteral("Sub Book_Changed(v)\n  v = v & \"1\"\nEnd Sub\n")), S_OK);
    ASSERT_EQ(engine->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);

    // The handler joins 4 and "1" to the string "41". The firer passed a LONG, so the text is
    // converted back and the number 41 is stored.
    LONG number = 4;
    VARIANT arg;
    arg.vt = VT_BYREF | VT_I4;
    arg.plVal = &number;
    book->point->Fire(2, {arg});
    EXPECT_EQ(number, 41);

    // The handler's value replaces the string in this slot, so what is freed below is whatever
    // text holds after the call, not necessarily the string allocated here. The argument only
    // borrows the address and is not cleared.
    BSTR text = SysAllocString(u"x");
    arg.vt = VT_BYREF | VT_BSTR;
    arg.pbstrVal = &text;
    book->point->Fire(2, {arg});
    EXPECT_EQ(BstrToQString(text), QStringLiteral("x1"));
    SysFreeString(text);

    // "True1" is no Boolean: the firer's variable stays as it was.
    VARIANT_BOOL flag = VARIANT_TRUE;
    arg.vt = VT_BYREF | VT_BOOL;
    arg.pboolVal = &flag;
    book->point->Fire(2, {arg});
    EXPECT_EQ(flag, VARIANT_TRUE);
}

TEST_F(ActiveScriptTest, ExpressionsGlobalMembersAndCallsByName)
{
    ASSERT_EQ(engine->AddNamedItem(ole(u"App"), SCRIPTITEM_GLOBALMEMBERS), S_OK);
    site.items.insert(QStringLiteral("app"), book->GetIDispatch(false));
    // Caption is neither a parameter nor a local of Join3, so it has to resolve to the global
    // member of App. ByRef c lets the test see a write through the caller's argument.
    ASSERT_EQ(run(QStringLiteral("Function Join3(a, b, ByRef c)\n  c = c + 1\n  Join3 = a & b & Caption\nEnd Function\n")),
              S_OK);
    EXPECT_EQ(eval(QStringLiteral("Caption & \"!\"")), QStringLiteral("main!")); // a global member of App
    EXPECT_EQ(eval(QStringLiteral("2 * 21")), QStringLiteral("42"));

    ComPtr<IDispatch> script;
    ASSERT_EQ(engine->GetScriptDispatch(nullptr, &script), S_OK);
    // Lower case on purpose: the script declares Join3, and lookup by name ignores case.
    std::u16string name = u"join3";
    LPOLESTR names[] = {const_cast<LPOLESTR>(ole(name.c_str()))};
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(script->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id), S_OK);
    VARIANT counter, args[3], result;
    VariantInit(&counter);
    VariantInit(&args[1]);
    vbs::setI4(counter, 1);
    // With the reversed order args[2] is a, args[1] is b and args[0] is c. Detach moves the string
    // into the array, which must then be cleared by hand; args[0] merely points at counter and
    // owns nothing.
    args[2] = COleVariant(QStringLiteral("x")).Detach(); // automation order: last first
    vbs::setI4(args[1], 7);
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &counter;
    DISPPARAMS params{args, nullptr, 3, 0};
    VariantInit(&result);
    ASSERT_EQ(script->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              S_OK);
    // "x", 7 and the caption "main" join to "x7main", while the increment of c turns counter from
    // 1 into 2.
    EXPECT_EQ(vbs::toStr(result), QStringLiteral("x7main"));
    EXPECT_EQ(vbs::toStr(counter), QStringLiteral("2"));
    VariantClear(&result);
    VariantClear(&args[2]);

    std::u16string missing = u"Nope";
    names[0] = const_cast<LPOLESTR>(ole(missing.c_str()));
    // An unknown function name and an unknown item name fail in different ways: the first in the
    // script's dispatch, the second when the engine is asked for the dispatch.
    EXPECT_EQ(script->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(engine->GetScriptDispatch(ole(u"NoSuchItem"), &script), E_INVALIDARG);
}

TEST_F(ActiveScriptTest, ErrorsReachTheSiteWithTheirPlace)
{
    // Runtime error on the third line of a text that starts at line 10 of its file.
    EXPECT_EQ(run(QStringLiteral("x = 1\ny = 2\nz = x / 0\n"), 7, 10), SCRIPT_E_REPORTED);
    // A fatal check, since the next line indexes the list. The growing size also shows that each
    // failing text reports exactly one error.
    ASSERT_EQ(site.errors.size(), 1u);
    RecordedError e = site.errors[0];
    // The low word is 11, the script error number for division by zero.
    EXPECT_EQ(e.scode, static_cast<HRESULT>(0x800A000B));
    EXPECT_EQ(e.cookie, 7u);
    // Lines count from zero within the text, so the third line has offset 2 and is reported as 10
    // + 2 = 12.
    EXPECT_EQ(e.line, 12u);
    EXPECT_EQ(e.column, 0);
    EXPECT_EQ(e.lineText, QStringLiteral("z = x / 0"));
    EXPECT_FALSE(e.description.isEmpty());
    EXPECT_FALSE(e.source.isEmpty());

    // Syntax error: nothing of the text runs.
    EXPECT_EQ(run(QStringLiteral("a = 5\nIf a Then b = \n"), 3), SCRIPT_E_REPORTED);
    ASSERT_EQ(site.errors.size(), 2u);
    e = site.errors[1];
    EXPECT_EQ(e.scode, static_cast<HRESULT>(0x800A03FF)); // expected expression
    EXPECT_EQ(e.cookie, 3u);
    EXPECT_EQ(e.line, 1u);
    EXPECT_GT(e.column, 0);
    // The first line, a = 5, is correct by itself, yet a is still Empty: the whole text is
    // compiled before any of it runs.
    EXPECT_EQ(eval(QStringLiteral("IsEmpty(a)")), QStringLiteral("True"));

    // An expression's error carries the expression's own cookie.
    EXPECT_EQ(eval(QStringLiteral("1 +"), 9), QStringLiteral("<failed>"));
    ASSERT_EQ(site.errors.size(), 3u);
    EXPECT_EQ(site.errors[2].cookie, 9u);
    EXPECT_EQ(site.errors[2].line, 0u);

    // An item the site does not know is an undefined name where the script uses it.
    ASSERT_EQ(engine->AddNamedItem(ole(u"Ghost"), SCRIPTITEM_ISVISIBLE), S_OK);
    // AddNamedItem accepted the name without asking the site, so the failure appears only at the
    // use. Option Explicit makes an undeclared name an error instead of a new empty variable.
    EXPECT_EQ(run(QStringLiteral("Option Explicit\nGhost.Run\n"), 4), SCRIPT_E_REPORTED);
    ASSERT_EQ(site.errors.size(), 4u);
    EXPECT_EQ(site.errors[3].description, QStringLiteral("Variable is undefined: 'Ghost'"));
}

TEST_F(ActiveScriptTest, TheSiteSeesTheNameThatErrDescriptionLeavesOut)
{
    EXPECT_EQ(run(QStringLiteral("On Error Resume Next\nx = NoSuchFunction(1)\nseen = Err.Description\n"
                                 "On Error GoTo 0\nx = NoSuchFunction(1)\n")),
              SCRIPT_E_REPORTED);
    // The first call fails under On Error Resume Next, so it is not reported and seen keeps the
    // short text. The second call, after On Error GoTo 0, produces the single report, and there
    // the message includes the name.
    EXPECT_EQ(eval(QStringLiteral("seen")), QStringLiteral("Type mismatch"));
    ASSERT_EQ(site.errors.size(), 1u);
    EXPECT_EQ(site.errors[0].description, QStringLiteral("Type mismatch: 'NoSuchFunction'"));
    // A wrong argument count of a library function is a run-time error about the function.
    EXPECT_EQ(run(QStringLiteral("Call LBound()\n")), SCRIPT_E_REPORTED);
    ASSERT_EQ(site.errors.size(), 2u);
    EXPECT_EQ(site.errors[1].description,
              QStringLiteral("Wrong number of arguments or invalid property assignment: 'LBound'"));
}

TEST_F(ActiveScriptTest, EngineDialogsAreBracketedByEnableModeless)
{
    // Answers without showing a window. 6 is the value of vbYes, and the "!" added to the default
    // text proves that both the default reached the dialog and the answer reached the script.
    struct Dialogs final : ScriptDialogs {
        QString prompt;
        int msgBox(HWND, const QString& p, int, const QString&) override
        {
            prompt = p;
            return 6;
        }
        QString inputBox(HWND, const QString&, const QString&, const QString& d, bool* cancelled) override
        {
            *cancelled = false;
            return d + QStringLiteral("!");
        }
    } dialogs;
    ScriptDialogs* previous = SetScriptDialogs(&dialogs);
    ASSERT_EQ(run(QStringLiteral("r = MsgBox(\"Save?\", vbYesNo)\ns = InputBox(\"Name\", \"T\", \"abc\")\n")), S_OK);
    // The replacement is a local object, so the previous dialogs are put back before it goes out
    // of scope.
    SetScriptDialogs(previous);
    EXPECT_EQ(dialogs.prompt, QStringLiteral("Save?"));
    EXPECT_EQ(eval(QStringLiteral("r = vbYes And s = \"abc!\"")), QStringLiteral("True"));
    // Two dialogs, each with a disable before it and an enable after it. A missing or nested
    // bracket would change the sequence.
    EXPECT_EQ(site.modeless, (QList<int>{0, 1, 0, 1}));
}

TEST_F(ActiveScriptTest, TheHostMayCloseTheEngineFromAnErrorOfTheRunningScript)
{
    ASSERT_EQ(engine->AddNamedItem(ole(u"Book"), SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE), S_OK);
    ASSERT_EQ(run(QStringLiteral("Sub Book_Changed(v)\n  x = 1 / v\n  ran = True\nEnd Sub\n")), S_OK);
    ASSERT_EQ(engine->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);
    // Runs inside OnScriptError, below the handler and the Fire call. The engine has to keep
    // itself alive until those calls have unwound, although the fixture no longer holds a
    // reference.
    site.onError = [this] {
        engine->Close();
        parse.reset();
        engine.reset(); // the host's last reference goes while the handler runs
    };
    // Passing 0 makes 1 / v fail in the handler, which leads to the error report and so to the
    // callback above.
    book->point->Fire(2, {COleVariant(LONG(0))});
    EXPECT_FALSE(engine);
    EXPECT_EQ(site.errors.size(), 1u);
    book->point->Fire(2, {COleVariant(LONG(0))}); // unadvised: nothing runs
    EXPECT_EQ(site.errors.size(), 1u);
}

// Uses no fixture, since the point is to obtain the engine by its class id instead of through
// CreateScriptEngine. The class has to be registered before CoCreateInstance can find it.
TEST(ActiveScriptClass, CreatedThroughTheClassRegistry)
{
    RegisterScriptEngineClass();
    ComPtr<IActiveScriptParse> parse;
    ASSERT_EQ(CoCreateInstance(CLSID_VBScript, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScriptParse,
                               reinterpret_cast<void**>(parse.put())),
              S_OK);
    // Without a site nothing can run.
    EXPECT_EQ(parse->ParseScriptText(ole(u"x = 1"), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr),
              E_SCRIPT_UNEXPECTED);
}

} // namespace
