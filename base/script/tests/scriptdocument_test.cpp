// A script document with its own events, a global object and included modules.
#include "base/foundation/utilities.h"
#include "base/script/eventlist.h"
#include "base/script/scriptdebugger.h"
#include "base/script/scriptdocument.h"
#include "base/script/scriptrunner.h"
#include "base/script/tests/recordingreporter.h"
#include "base/ui/appdata.h"
#include "base/ui/tests/uitest.h"
#include "platform/com/connpoint.h"
#include "platform/com/dispatchdriver.h"
#include "platform/com/typeinfo.h"
#include "platform/core/context.h"
#include "platform/script/value.h"
#include "platform/ui/modal.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs a script document through its whole life: create an engine, run text with included modules,
// fire events, evaluate formulas, report errors and release. Scripts see a test document as Book
// and get Twice from an application-wide global object. The fixture gives each test a fresh
// application context, global object and document, and collects script errors in a reporter and
// message boxes in a list. An engine has to be created before a text can run in the document, so
// most tests start with CreateEngine. Later tests cover module calls, debugging, the editor's
// event and object lists, and the class information offered to the engine.
const IID IID_ITestBook = {0x6b2e0001, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 9}};
const IID IID_ITestBookEvents = {0x6b2e0002, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 9}};
const CLSID CLSID_TestBook = {0x6b2e0003, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 9}};
const GUID LIBID_TestBook = {0x6b2e0004, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 9}};
const IID IID_ITestGlobal = {0x6b2e0005, 0x7401, 0x4c00, {1, 2, 3, 4, 5, 6, 7, 9}};

// The document the script sees as "Book": a Caption and the events BeforeSave(Cancel), Changed(Value).
class CBookDocument final : public CScriptDocument {
public:
    // The identifier must be the one GetGUID gives for events and the one the type library
    // describes, because that is how listeners and event descriptions are matched.
    CBookDocument() { AddConnectionPoint(IID_ITestBookEvents); }
    using CScriptDocument::FireEvent;
    QString GetTopLevelName() override { return QStringLiteral("Book"); }
    void GetGUID(GuidType kind, GUID& guid) override
    {
        // A kind that is neither dispatch nor class falls through to the events interface.
        guid = kind == guidDispatch ? IID_ITestBook : kind == guidClass ? CLSID_TestBook : IID_ITestBookEvents;
    }
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    // The library belongs to a static pointer, so the caller gets a reference of its own to
    // release.
    HRESULT GetTypeLib(LCID, ITypeLib** pp) override
    {
        *pp = typeLib();
        (*pp)->AddRef();
        return S_OK;
    }
    void OnStopScriptError() override { ++stops; }
    void OnGotoScriptError(const QString& name, QPoint point) override
    {
        gotoName = name;
        gotoPoint = point;
    }
    QString GetCaption() { return caption; }
    void SetCaption(QString c) { caption = std::move(c); }

    static const DispatchMap& dispatchMap()
    {
        // Built on first use and kept until the process ends, so the pointer handed out by
        // GetDispatchMap stays valid for every document.
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("ITestBook"), IID_ITestBook);
            // The same map answers calls and is written to the type library, so the described
            // Caption and the callable one share dispid 1.
            DispatchMapBuilder<CBookDocument>(m).property(u"Caption", 1, &CBookDocument::GetCaption,
                                                          &CBookDocument::SetCaption);
            return m;
        }();
        return map;
    }
    static ITypeLib* typeLib()
    {
        // One library serves all book documents. Both interfaces are added before the coclass,
        // because AddCoClassToTypeLib needs their type information to name them as default
        // interface and event source.
        static ComPtr<ITypeLib> lib = [] {
            ComPtr<ICreateTypeLib2> create;
            CreateTypeLib2(SYS_WIN32, nullptr, &create);
            create->SetGuid(LIBID_TestBook);
            DispatchMap events(QStringLiteral("ITestBookEvents"), IID_ITestBookEvents);
            // The dispids must agree with the numbers passed to FireEvent: 1 is BeforeSave, 2 is
            // Changed. Cancel is by reference so that a handler's assignment reaches the code that
            // fired the event.
            events.addEvent(QStringLiteral("BeforeSave"), 1,
                            {DispParam{QStringLiteral("Cancel"), VT_VARIANT | VT_BYREF, {}}});
            events.addEvent(QStringLiteral("Changed"), 2, {DispParam{QStringLiteral("Value"), VT_VARIANT, {}}});
            ComPtr<ITypeInfo> bookInfo, eventsInfo;
            events.AddToTypeLib(create.get(), &eventsInfo);
            dispatchMap().AddToTypeLib(create.get(), &bookInfo);
            AddCoClassToTypeLib(create.get(), QStringLiteral("TestBook"), CLSID_TestBook, bookInfo.get(),
                                eventsInfo.get());
            ComPtr<ITypeLib> read;
            // The library under construction is also readable through ITypeLib. The reference
            // taken here keeps it alive after the creating pointer goes out of scope.
            create.queryInterface(IID_ITypeLib, read);
            return read;
        }();
        return lib.get();
    }

    QString caption = QStringLiteral("main");
    int stops = 0;
    QString gotoName;
    QPoint gotoPoint{-1, -1};
};

// The application's global object: its members are global names of every script.
class CGlobal final : public CAutomationObject {
public:
    // Automation has to be on before SetUp asks the object for its IDispatch.
    CGlobal() { EnableAutomation(); }
    const DispatchMap* GetDispatchMap() const override
    {
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("ITestGlobal"), IID_ITestGlobal);
            DispatchMapBuilder<CGlobal>(m).method(u"Twice", 1, &CGlobal::Twice, {u"Value"});
            return m;
        }();
        return &map;
    }
    LONG Twice(LONG v) { return v * 2; }
};

class ScriptDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(LoadUiLibraries("rus"));
        SetScriptErrorReporter(&reporter);
        // Replaces the real box, which would wait for a user. The type is compared as a whole:
        // exactly MB_YESNO gets Yes, and a type with further flags, such as an icon, gets OK.
        AfxSetMessageBoxHook([this](const QString& text, UINT type, UINT) {
            messages << text;
            return type == MB_YESNO ? IDYES : IDOK;
        });
        global = new CGlobal;
        // Set before a test creates its engine, so that the scripts find Twice without a
        // qualifier.
        extGetAppData()->SetGlobal(global->GetIDispatch(false), QStringLiteral("*1603*"));
        doc = new CBookDocument;
    }
    void TearDown() override
    {
        // Also reached by tests that never created an engine or have already released it, so
        // ReleaseEngine must accept both. The engine goes before the document's last reference,
        // and the global object outlives both.
        doc->ReleaseEngine();
        doc->ExternalRelease();
        global->ExternalRelease();
    }
    QString write(const QString& name, const QString& text)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        // Modules are stored as Latin-1, so characters outside it would be lost. This also holds
        // for the paths that the cycle test writes into its include lines. The file is closed when
        // the function returns, before a script reads it.
        f.write(text.toLatin1());
        return dir.filePath(name);
    }
    QString formula(const QString& expression)
    {
        COleVariant v;
        // The marker keeps a failed evaluation apart from a formula whose result is an empty
        // string.
        if (FAILED(doc->CalcFormula(expression, v)))
            return QStringLiteral("<failed>");
        return vbs::toStr(v);
    }

    QTemporaryDir dir;
    RecordingReporter reporter;
    QStringList messages;
    CGlobal* global = nullptr;
    CBookDocument* doc = nullptr;
    // The application state, the reporter and the message box of this test alone (last, so that
    // it goes first).
    ScopedContext context;
};

TEST_F(ScriptDocumentTest, RunsAScriptThatHandlesEventsIncludesModulesAndIsCalledByName)
{
    // Tax divides by five, so Tax(10) is 2 and Tax(50) is 10 in the checks below.
    const QString lib =
        write(QStringLiteral("Lib.zvb"), QStringLiteral("Function Tax(x)\n  Tax = x / 5\nEnd Function\n"));
    ASSERT_EQ(doc->CreateEngine(), S_OK);
    // The main text calls Tax, which exists only in the included module, and Twice, which exists
    // only in the global object.
    const QString script =
        QStringLiteral("'#include \"") + lib
        + QStringLiteral("\"\n"
                         "Dim log\n"
                         "Sub Book_BeforeSave(Cancel)\n  Cancel = (Book.Caption = \"locked\")\nEnd Sub\n"
                         "Sub Book_Changed(v)\n  log = log & Twice(v) & \";\"\nEnd Sub\n"
                         "Function Total(a, b)\n  Total = a + Tax(b)\nEnd Function\n");
    ASSERT_EQ(doc->RunScript(script, QStringLiteral("Book.zvb")), S_OK);
    EXPECT_EQ(doc->ContextNames(), (QStringList{lib, QStringLiteral("Book.zvb")})); // include first

    VARIANT cancel;
    VariantInit(&cancel);
    vbs::setBool(cancel, false);
    doc->caption = QStringLiteral("locked");
    // With the caption set to "locked" the handler's comparison is true, and DispRef lets the
    // script write that result over the false stored in cancel.
    doc->FireEvent(1, {DispRef(&cancel)});
    EXPECT_EQ(cancel.boolVal, VARIANT_TRUE);
    // Twice(21) is 42, so the log becomes "42;".
    doc->FireEvent(2, {COleVariant(LONG(21))});
    // The class library's form: type codes and values; a by-reference flag comes back too.
    VARIANT_BOOL flag = VARIANT_FALSE;
    // The event declares a VARIANT by reference, but the caller passes a VARIANT_BOOL pointer; the
    // script's True has to be converted back into it.
    doc->FireEvent(1, reinterpret_cast<const BYTE*>(VTS_PBOOL), &flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    // Adds "6;" to the log.
    doc->FireEvent(2, reinterpret_cast<const BYTE*>(VTS_I4), LONG(3));
    // The flag must silence both forms of FireEvent. If one got through, the log would gain "10;"
    // and the comparison below would fail.
    doc->m_bEventsStopped = true;
    doc->FireEvent(2, {COleVariant(LONG(5))});
    doc->FireEvent(2, reinterpret_cast<const BYTE*>(VTS_I4), LONG(5));
    doc->m_bEventsStopped = false;
    EXPECT_EQ(formula(QStringLiteral("log")), QStringLiteral("42;6;"));
    // Joins the document's property with a function from the included module: "locked" and 10 / 5
    // give "locked2".
    EXPECT_EQ(formula(QStringLiteral("Book.Caption & Tax(10)")), QStringLiteral("locked2"));
    // A formula is a context of its own, added after the texts already run.
    EXPECT_EQ(doc->ContextNames().last(), QStringLiteral("Выражение"));

    VARIANT args[2], result;
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    vbs::setI4(args[1], 1); // a: automation order puts the last argument first
    vbs::setI4(args[0], 50); // b
    VariantInit(&result);
    // With a = 1 and b = 50 the result is 1 + 50 / 5 = 11. Arguments in the wrong order would give
    // 50 + 1 / 5 = 50.2.
    ASSERT_EQ(doc->CallScript(QStringLiteral("Total"), args, 2, &result), S_OK);
    EXPECT_EQ(vbs::toStr(result), QStringLiteral("11"));
    // An unknown procedure is told by the result alone; the reporter is still empty at the check
    // further down.
    EXPECT_EQ(doc->CallScript(QStringLiteral("Missing"), nullptr, 0, nullptr), DISP_E_UNKNOWNNAME);

    // Code added while running sees the same globals and stays connected.
    ASSERT_EQ(doc->AddScriptFragment(QStringLiteral("log = \"\"\n")), S_OK);
    doc->FireEvent(2, {COleVariant(LONG(1))});
    EXPECT_EQ(formula(QStringLiteral("log")), QStringLiteral("2;"));
    EXPECT_TRUE(reporter.reports.empty());

    // Releasing the engine also forgets the context names; the document itself stays usable, and
    // later calls fail or do nothing.
    doc->ReleaseEngine();
    EXPECT_TRUE(doc->ContextNames().isEmpty());
    doc->FireEvent(2, {COleVariant(LONG(1))}); // no engine: nothing runs
    EXPECT_EQ(formula(QStringLiteral("1")), QStringLiteral("<failed>"));
}

TEST_F(ScriptDocumentTest, ErrorsNameTheirTextLineAndColumn)
{
    // The unclosed parenthesis stands on the third line, after a valid procedure, so the reported
    // line must be counted within the module.
    const QString lib = write(QStringLiteral("Bad.zvb"), QStringLiteral("Sub A()\nEnd Sub\nx = (1 +\n"));
    ASSERT_EQ(doc->CreateEngine(), S_OK);
    reporter.answer = CScriptErrorReporter::Program;
    EXPECT_NE(doc->RunScript(QStringLiteral("'#INCLUDE ") + lib + QStringLiteral("\"\ny = 1\nz = y / 0\n"),
                             QStringLiteral("Main.zvb")),
              S_OK);
    // Two reports mean that the faulty include did not keep the main text from running; RunScript
    // still returns a failure.
    ASSERT_EQ(reporter.reports.size(), 2u);
    const ScriptErrorReport& syntax = reporter.reports[0]; // the include, with its own name
    EXPECT_EQ(syntax.sourceFile, lib);
    EXPECT_EQ(syntax.line, 3);
    EXPECT_GT(syntax.column, 1);
    const ScriptErrorReport& runtime = reporter.reports[1];
    EXPECT_EQ(runtime.sourceFile, QStringLiteral("Main.zvb"));
    // The include line is 1, y = 1 is 2 and the division is 3.
    EXPECT_EQ(runtime.line, 3);
    EXPECT_EQ(runtime.column, 1);
    EXPECT_FALSE(runtime.description.isEmpty());
    EXPECT_TRUE(runtime.programEnabled);
    // The runtime error came last, so its code is the one kept.
    EXPECT_EQ(doc->m_hrLastError, static_cast<HRESULT>(0x800A000B));
    EXPECT_EQ(doc->gotoName, QStringLiteral("Main.zvb"));
    EXPECT_EQ(doc->gotoPoint, QPoint(0, 2));

    reporter.answer = CScriptErrorReporter::Stop;
    // The answer Stop leads to OnStopScriptError. The count is 1 because the two earlier reports
    // were answered with Program, which leads to the jump instead.
    EXPECT_NE(doc->CalcExpression(QStringLiteral("Err.Raise 5")), S_OK);
    EXPECT_EQ(reporter.reports.back().sourceFile, QStringLiteral("Выражение"));
    EXPECT_EQ(doc->stops, 1);

    // Quiet: recorded, not shown.
    doc->m_bQuietErrors = true;
    // The trailing plus leaves the expression incomplete, so it fails to compile and the division
    // is never reached. The report count stays at the three made before, while the last error
    // still changes.
    EXPECT_EQ(formula(QStringLiteral("1 / 0 + ")), QStringLiteral("<failed>"));
    EXPECT_EQ(reporter.reports.size(), 3u);
    EXPECT_EQ(doc->m_hrLastError, static_cast<HRESULT>(0x800A03FF));
}

TEST_F(ScriptDocumentTest, AnIncludeCycleIsReportedAndNothingRuns)
{
    // Both paths are formed before either file is written, because each module names the other.
    const QString a = dir.filePath(QStringLiteral("A.zvb"));
    const QString b = dir.filePath(QStringLiteral("B.zvb"));
    write(QStringLiteral("A.zvb"), QStringLiteral("'#include \"") + b + QStringLiteral("\"\nSub FromA()\nEnd Sub\n"));
    write(QStringLiteral("B.zvb"), QStringLiteral("'#include \"") + a + QStringLiteral("\"\nSub FromB()\nEnd Sub\n"));
    ASSERT_EQ(doc->CreateEngine(), S_OK);
    // The chain is main, A, B and back to A. It ends in a message box that names A, not in a
    // script error report.
    EXPECT_EQ(doc->RunScript(QStringLiteral("'#include \"") + a + QStringLiteral("\"\nran = True\n"),
                             QStringLiteral("Main.zvb")),
              E_FAIL);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(a));
    // The main text would have set ran to True; it is still Empty, and the engine can still
    // evaluate formulas after the refusal.
    EXPECT_EQ(formula(QStringLiteral("IsEmpty(ran)")), QStringLiteral("True"));

    // A module including itself directly.
    write(QStringLiteral("Self.zvb"), QStringLiteral("'#include \"") + dir.filePath(QStringLiteral("Self.zvb")) + u'"');
    EXPECT_EQ(doc->RunScript(QStringLiteral("'#include \"") + dir.filePath(QStringLiteral("Self.zvb")) + u'"',
                             QStringLiteral("Main.zvb")),
              E_FAIL);
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(ScriptDocumentTest, ModuleRunsCallTheirProcedure)
{
    VARIANT arg;
    VariantInit(&arg);
    vbs::setI4(arg, 4);
    // No document engine is created here: the function runs the text by itself, yet Twice must
    // resolve, so the application's global object is in reach. The error raised inside Main comes
    // back as a failure result and is reported once.
    EXPECT_EQ(extRunScriptStringAndCall(QStringLiteral("Dim r\nSub Main(x)\n  r = Twice(x)\n  Err.Raise 9\nEnd Sub\n"),
                                        QStringLiteral("Main"), &arg, 1),
              static_cast<HRESULT>(0x80020101));
    ASSERT_EQ(reporter.reports.size(), 1u);
    // A text given as a string has no file, so its report carries this fixed name. Err.Raise is on
    // the fourth line of the string.
    EXPECT_EQ(reporter.reports[0].sourceFile, QStringLiteral("_update.zvb"));
    EXPECT_EQ(reporter.reports[0].line, 4);

    const QString module = write(QStringLiteral("Run.zvb"), QStringLiteral("Sub Main()\nEnd Sub\n"));
    // The same module gives success for a procedure it has and an unknown name for one it lacks; a
    // module file that does not exist gives E_FAIL.
    EXPECT_EQ(extRunScriptFileAndCall(module, QStringLiteral("Main"), nullptr, 0), S_OK);
    EXPECT_EQ(extRunScriptFileAndCall(module, QStringLiteral("Other"), nullptr, 0), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(extRunScriptFileAndCall(dir.filePath(QStringLiteral("None.zvb")), QStringLiteral("Main"), nullptr, 0),
              E_FAIL);
    extRunScriptFile(dir.filePath(QStringLiteral("None.zvb")));
    // The single report is the one from the raised error above: neither a missing procedure nor a
    // missing file goes through the script error reporter.
    EXPECT_EQ(reporter.reports.size(), 1u);
}

TEST_F(ScriptDocumentTest, MsgBoxShowsTheApplicationsMessageBox)
{
    ASSERT_EQ(doc->CreateEngine(), S_OK);
    // The script's MsgBox passes vbYesNo on as the box type, so the hook answers IDYES, which the
    // script sees as vbYes. The undeclared variable answer stays global and can be read by the
    // later formula.
    ASSERT_EQ(doc->RunScript(QStringLiteral("answer = MsgBox(\"Провести документ?\", vbYesNo)\n"), QStringLiteral("Book")),
              S_OK);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Провести документ?"));
    EXPECT_EQ(formula(QStringLiteral("answer = vbYes")), QStringLiteral("True"));
}

TEST_F(ScriptDocumentTest, WithoutADebuggerScriptsRunWithoutDebugging)
{
    CAppData* app = extGetAppData();
    // With the option off the request ends in S_FALSE before a debugger is even looked for. This
    // part must come first, because CreationAttempted stays true once the engine below has tried.
    app->m_dwOptions &= ~CScriptDebugger::kScriptDebuggingOption;
    EXPECT_EQ(doc->CreateDebugDocHelper(), S_FALSE);
    EXPECT_FALSE(extGetScriptDebugger()->CreationAttempted());
    app->m_dwOptions |= CScriptDebugger::kScriptDebuggingOption;
    // The attempt finds no debug application, and the engine must be created all the same.
    EXPECT_EQ(doc->CreateEngine(), S_OK);
    EXPECT_TRUE(extGetScriptDebugger()->CreationAttempted());
    EXPECT_EQ(extGetScriptDebugger()->GetDebugApplication(), nullptr);
}

// A view that answers the object-list message as the designers' views do.
class CMembersView final : public CView {
public:
    // The view owns the widget: the destructor detaches it before deleting, so the base class no
    // longer refers to it.
    CMembersView() { Attach(new QWidget); }
    ~CMembersView() override { delete Detach(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The sender passes the combo box as wParam, and only requests with lParam 1 are answered.
        // Other messages keep their normal handling in CView.
        if (message != WM_PROPPANE_FILLOBJECTS || lParam != 1)
            return CView::WindowProc(message, wParam, lParam);
        reinterpret_cast<QComboBox*>(wParam)->addItem(QStringLiteral("cmdOk"));
        return 0;
    }
};

TEST_F(ScriptDocumentTest, TheEditorsListsOfEventsAndObjects)
{
    QComboBox combo;
    combo.addItem(QStringLiteral("stale"));
    // The list is rebuilt, not extended: "stale" disappears and the first event becomes the
    // current entry.
    doc->EnumEvents(&combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("BeforeSave"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Changed"));
    EXPECT_EQ(combo.currentIndex(), 0);

    // Restricted, hidden and non-browsable methods and property accessors are not events to list.
    DispatchMap events(QStringLiteral("IMixed"), IID_ITestGlobal);
    // The events are defined in a map and turned into type information, since extEnumEvents reads
    // an ITypeInfo. The flags are set on the member that addEvent returns, before the map is
    // written out.
    events.addEvent(QStringLiteral("Click"), 1);
    events.addEvent(QStringLiteral("Hidden"), 2).funcFlags = FUNCFLAG_FHIDDEN;
    events.addEvent(QStringLiteral("Restricted"), 3).funcFlags = FUNCFLAG_FRESTRICTED;
    events.addEvent(QStringLiteral("Unbrowsable"), 4).funcFlags = FUNCFLAG_FNONBROWSABLE;
    DispMember property;
    property.name = QStringLiteral("Value");
    property.dispid = 5;
    property.kind = DispMember::Property;
    property.resultVt = VT_I4;
    events.add(property);
    // An entry carries its handler's parameter list: a required by-reference parameter is ByRef,
    // a by-value or an optional one keeps its bare name.
    const VARTYPE ref = VT_VARIANT | VT_BYREF;
    events.addEvent(QStringLiteral("Check"), 6, {{QStringLiteral("Cancel"), ref, {}}});
    events
        .addEvent(QStringLiteral("Moved"), 7,
                  {{QStringLiteral("X"), VT_I4, {}}, {QStringLiteral("Done"), ref, {}}, {QStringLiteral("Extra"), ref, {}}})
        .setOptional(1);
    ComPtr<ICreateTypeLib2> create;
    CreateTypeLib2(SYS_WIN32, nullptr, &create);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(events.AddToTypeLib(create.get(), &info), S_OK);
    combo.clear();
    // Unlike EnumEvents this adds to what the box holds. Null type information adds nothing and
    // leaves the entries of the first call in place.
    extEnumEvents(info.get(), &combo);
    extEnumEvents(nullptr, &combo);
    // Of the seven members, Click, Check and Moved remain.
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Click"));
    EXPECT_FALSE(combo.itemData(0).isValid()); // no parameters, no text
    EXPECT_EQ(combo.itemData(1).toString(), QStringLiteral("ByRef Cancel"));
    EXPECT_EQ(combo.itemData(2).toString(), QStringLiteral("X, ByRef Done, Extra"));

    // The object list comes from the first view; without one it stays as it is.
    combo.clear();
    doc->FillMembersList(&combo);
    EXPECT_EQ(combo.count(), 0);
    CMembersView view;
    // The view lives on the stack, so it is removed from the document before it is destroyed.
    doc->AddView(&view);
    doc->FillMembersList(&combo);
    doc->RemoveView(&view);
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("cmdOk"));
}

TEST_F(ScriptDocumentTest, TheEngineSeesTheGeneratedClassAndTheDocumentsOwn)
{
    ComPtr<IProvideMultipleClassInfo> info;
    ASSERT_EQ(doc->GetControllingUnknown()->QueryInterface(IID_IProvideMultipleClassInfo,
                                                           reinterpret_cast<void**>(info.put())),
              S_OK);
    // Index 0 is the class generated for the document, index 1 the coclass from the document's own
    // type library.
    ULONG count = 0;
    EXPECT_EQ(info->GetMultiTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(info->GetMultiTypeInfoCount(nullptr), E_INVALIDARG);
    // Filled with another identifier first, so the result must really have been written. A kind
    // that is not supported also clears the variable to GUID_NULL.
    GUID guid = IID_ITestBook;
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &guid), S_OK);
    EXPECT_EQ(guid, IID_ITestBookEvents);
    EXPECT_EQ(info->GetGUID(0, &guid), E_INVALIDARG);
    EXPECT_EQ(guid, GUID_NULL);
    ComPtr<ITypeInfo> generated;
    ASSERT_EQ(info->GetClassInfo(generated.put()), S_OK);
    EXPECT_EQ(TypeInfoName(generated.get()), QStringLiteral("Book"));

    const DWORD all = MULTICLASSINFO_GETTYPEINFO | MULTICLASSINFO_GETNUMRESERVEDDISPIDS | MULTICLASSINFO_GETIIDPRIMARY
                      | MULTICLASSINFO_GETIIDSOURCE;
    // Each row is one request: the class index, the parts asked for and what must come back. Index
    // 2 lies just past the end and is tried with one part and with all of them.
    struct Case {
        ULONG index;
        DWORD flags;
        HRESULT result;
        const char* className;
        GUID primary;
        GUID source;
    } cases[] = {
        {0, all, S_OK, "Book", String2Guid(doc->GetGuidString()), GUID_NULL},
        {1, all, S_OK, "TestBook", IID_ITestBook, IID_ITestBookEvents},
        {2, MULTICLASSINFO_GETNUMRESERVEDDISPIDS, E_FAIL, "", GUID_NULL, GUID_NULL},
        {2, all, E_FAIL, "", GUID_NULL, GUID_NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ComPtr<ITypeInfo> cls;
        DWORD tiFlags = 7;
        ULONG reserved = 0;
        // The outputs start with values that no row expects, so an output left untouched shows up.
        GUID primary = IID_ITestGlobal, source = IID_ITestGlobal;
        EXPECT_EQ(info->GetInfoOfIndex(c.index, c.flags, cls.put(), &tiFlags, &reserved, &primary, &source), c.result);
        // The number of reserved dispids is filled in even when the index is out of range.
        EXPECT_EQ(reserved, 256u);
        EXPECT_EQ(TypeInfoName(cls.get()), QString::fromLatin1(c.className));
        // The identifiers are compared when they were requested. For the index past the end they
        // must be cleared, not left at their starting value.
        if (c.flags & MULTICLASSINFO_GETIIDPRIMARY) {
            EXPECT_EQ(primary, c.primary);
            EXPECT_EQ(source, c.source);
        }
    }
    ComPtr<ITypeInfo> cls;
    // Asking for a part without giving a place to store it is refused, even though the index is
    // valid.
    EXPECT_EQ(info->GetInfoOfIndex(0, MULTICLASSINFO_GETTYPEINFO, cls.put(), nullptr, nullptr, nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(info->GetInfoOfIndex(0, MULTICLASSINFO_GETIIDSOURCE, nullptr, nullptr, nullptr, nullptr, nullptr),
              E_INVALIDARG);
}

} // namespace
