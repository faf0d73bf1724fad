// The add-ins manager with real add-in libraries: loading from the machine store, registration,
// removal, the walks over the add-ins, and the class records their servers write.

#include "addintest.h"

#include "platform/com/classregistry.h"
#include "platform/com/errorinfo.h"

#include <QAction>
#include <QMenu>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace {

QString recorded(const QString& key, const QString& entry = QStringLiteral("@"))
{
    return GetMachineProfile().GetProfileString(key, entry);
}

} // namespace

TEST_F(AddInsTest, NothingLoadsWhileTheRequiredFlagsAreZeroAndAMissingKeyGivesNoAddIns)
{
    manager().SetRequiredFlags(0);
    CAddInsManager::ForceLoadAddIns();
    EXPECT_FALSE(manager().IsLoaded());
    EXPECT_EQ(manager().GetCount(), 0);
    EXPECT_FALSE(manager().IsLoaded());

    manager().SetRequiredFlags(ADDIN_REQUIRED_FLAGS);
    EXPECT_EQ(manager().GetCount(), 0); // the first use loads; there is no add-ins key yet
    EXPECT_TRUE(manager().IsLoaded());
    EXPECT_FALSE(GetMachineProfile().HasSection(AddInsSection()));

    ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('A')), ADDIN_REGISTERED);
    EXPECT_EQ(recorded(AddInsSection(), GuidToString(TestAddIn('A').clsid)), QStringLiteral("addin_A.so"));
    EXPECT_EQ(manager().GetCount(), 1);
    EXPECT_EQ(manager().GetAddInText(0), QStringLiteral("Банк-клиент|Обмен выписками и платёжками с банком"));
}

TEST_F(AddInsTest, LoadingListsEachCreatableClassOnceAndSkipsOtherValues)
{
    ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('B')), ADDIN_REGISTERED);
    ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('C')), ADDIN_WRONG_FLAGS); // its class is recorded
    CProfileStore& store = GetMachineProfile();
    const QString section = AddInsSection();
    const QString b = GuidToString(TestAddIn('B').clsid);
    ASSERT_TRUE(store.WriteProfileString(section, b.toLower(), QStringLiteral("copy.so"))); // same class
    ASSERT_TRUE(store.WriteProfileInt(section, GuidToString(TestAddIn('C').clsid), 1)); // not a string
    ASSERT_TRUE(store.WriteProfileString(section, QStringLiteral("Банк"), QStringLiteral("x.so"))); // not a class
    ASSERT_TRUE(store.WriteProfileString(section, QStringLiteral("{00000000-0000-0000-0000-0000000000AB}"),
                                         QStringLiteral("gone.so"))); // not registered
    manager().Clear();
    EXPECT_FALSE(manager().IsLoaded());
    ASSERT_EQ(manager().GetCount(), 1);
    EXPECT_TRUE(manager().GetAddInText(0).startsWith(QStringLiteral("Склад|")));
}

TEST_F(AddInsTest, RegistrationResults)
{
    EXPECT_EQ(manager().RegisterAddIn(TestAddInPath('A')), ADDIN_REGISTERED);
    EXPECT_EQ(manager().RegisterAddIn(TestAddInPath('A')), ADDIN_ALREADY_REGISTERED);

    // The library's own registration has run although its flags lack 0x10000.
    const CLSID c = TestAddIn('C').clsid;
    EXPECT_EQ(manager().RegisterAddIn(TestAddInPath('C')), ADDIN_WRONG_FLAGS);
    EXPECT_EQ(InprocServerOfClass(c), QFileInfo(TestAddInPath('C')).absoluteFilePath());
    EXPECT_TRUE(recorded(AddInsSection(), GuidToString(c)).isEmpty());

    EXPECT_EQ(manager().RegisterAddIn(TestAddInPath('D')), ADDIN_SERVER_FAILED);
    EXPECT_TRUE(InprocServerOfClass(TestAddIn('D').clsid).isEmpty());

    QFile text(dir.filePath(QStringLiteral("readme.so")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library");
    text.close();
    for (const QString& path : {text.fileName(), dir.filePath(QStringLiteral("absent.so"))})
        EXPECT_EQ(manager().RegisterAddIn(path), ADDIN_CANNOT_LOAD) << path.toStdString();
    EXPECT_EQ(manager().GetCount(), 1);

    // The add-in made during the registration outlives the library handle of the registration.
    EXPECT_TRUE(manager().GetAddInText(0).startsWith(QStringLiteral("Банк-клиент|")));
}

// An add-in whose flags carry 0x40000 is the administration add-in, until the program forgets it.
TEST_F(AddInsTest, TheAdministrationAddInIsKnownByItsFlagUntilForgotten)
{
    ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('A')), ADDIN_REGISTERED);
    EXPECT_FALSE(CAddInsManager::IsAdminPresent());
    ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('E')), ADDIN_REGISTERED);
    manager().Clear(); // listed again from the store: each flag read from its library
    EXPECT_TRUE(CAddInsManager::IsAdminPresent());
    EXPECT_EQ(manager().GetCount(), 2);
    CAddInsManager::ForgetAdmin();
    EXPECT_FALSE(CAddInsManager::IsAdminPresent());
}

TEST_F(AddInsTest, RemoveDeletesTheValueAndReleasesTheAddIn)
{
    ListThree();
    EXPECT_FALSE(manager().Remove(3));
    EXPECT_FALSE(manager().Remove(-1));
    ASSERT_TRUE(manager().Remove(0));
    EXPECT_EQ(manager().GetCount(), 2);
    EXPECT_TRUE(recorded(AddInsSection(), GuidToString(TestAddIn('A').clsid)).isEmpty());
    EXPECT_FALSE(InprocServerOfClass(TestAddIn('A').clsid).isEmpty()); // the class record stays
    manager().Clear();
    ASSERT_EQ(manager().GetCount(), 2);
    EXPECT_TRUE(manager().GetAddInText(0).startsWith(QStringLiteral("Склад|")));

    // A value that is already gone is a failure, and the add-in stays listed.
    ASSERT_TRUE(GetMachineProfile().DeleteEntry(AddInsSection(), GuidToString(TestAddIn('B').clsid)));
    EXPECT_FALSE(manager().Remove(0));
    EXPECT_EQ(manager().GetCount(), 2);
}

// The add-ins fill the menu they are given through its handle, each from the command after the
// last one's; a handle that is not being filled takes nothing.
TEST_F(AddInsTest, ActionsGoIntoTheMenuTheyAreGiven)
{
    ListThree(); // A with three actions, B with two, C with none
    QMenu menu;
    EXPECT_EQ(CAddInsManager::FillActionsMenu(&menu, 6000), 5);
    QStringList items;
    for (QAction* a : menu.actions())
        items << QStringLiteral("%1 %2").arg(a->data().toUInt()).arg(a->text());
    EXPECT_EQ(items, QStringList({"6000 Действие A1", "6001 Действие A2", "6002 Действие A3", "6003 Действие B1",
                                  "6004 Действие B2"}));
    EXPECT_FALSE(CAddInsManager::AppendMenuW(1, 0, 6005, u"Поздно"));
    EXPECT_EQ(menu.actions().size(), 5);
}

// Each add-in adds its rows to the report list it is given while it hears of it, no later.
TEST_F(AddInsTest, ReportRowsGoIntoTheListTheyAreGiven)
{
    ListThree();
    QStringList rows;
    CAddInsManager::OnElementReports(7, 3, 0,
                                     [&rows](const QString& name, const QString& memo) { rows << name + u'|' + memo; });
    EXPECT_EQ(rows, QStringList({"Отчёт A|от надстройки", "Отчёт B|от надстройки", "Отчёт C|от надстройки"}));
    EXPECT_FALSE(CAddInsManager::AppendElementReport(1, u"Поздно", nullptr));
    EXPECT_EQ(rows.size(), 3);
}

TEST_F(AddInsTest, WalksGoInOrderAndStopWhereTheAnswerIsKnown)
{
    ListThree(); // A, B, C in this order

    EXPECT_EQ(CAddInsManager::FillActionsMenu(0x1234, 6000), 5);
    EXPECT_EQ(Calls(0), QStringLiteral("7(4660,6000);"));
    EXPECT_EQ(Calls(1), QStringLiteral("7(4660,6003);"));
    EXPECT_EQ(Calls(2), QStringLiteral("7(4660,6005);"));

    struct Case {
        const char* name;
        std::function<void()> walk;
        QString lastCall; // the call the walk ends with
        int calledAddIns; // how many add-ins it reached
    };
    COleVariant byRef;
    const std::vector<Case> cases = {
        {"DoCommand", [] { EXPECT_EQ(CAddInsManager::DoCommand(5), 7); }, QStringLiteral("16(5);"), 2},
        {"DoCommand2", [&] { EXPECT_EQ(CAddInsManager::DoCommand2(5, COleVariant(QStringLiteral("x")), byRef), 7); },
         QStringLiteral("17(5,x,?);"), 2},
        {"CloseAllDocuments", [] { EXPECT_EQ(CAddInsManager::CloseAllDocuments(), 0); }, QStringLiteral("12();"), 2},
        {"OnGetItemName2",
         [&] {
             IDispatch* object = CAddInsManager::OnGetItemName2(QStringLiteral("Банк"), COleVariant(), COleVariant());
             IDispatch* b = manager().GetAddIn(1);
             EXPECT_EQ(object, b);
             if (object)
                 object->Release();
             b->Release();
         },
         QStringLiteral("14(Банк,?,?);"), 2},
        {"HasActionsMenu", [] { EXPECT_TRUE(CAddInsManager::HasActionsMenu()); }, QStringLiteral("8();"), 1},
        {"OnElementProperties", [] { EXPECT_FALSE(CAddInsManager::OnElementProperties(12, 2, 0)); },
         QStringLiteral("4(12,2,0);"), 3},
        {"OnTerminate", [] { CAddInsManager::OnTerminate(); }, QStringLiteral("11();"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = {Calls(0), Calls(1), Calls(2)};
        c.walk();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Calls(i), i < c.calledAddIns ? before[i] + c.lastCall : before[i]) << i;
    }
    EXPECT_EQ(byRef.vt, VT_I4);
    EXPECT_EQ(byRef.lVal, 50); // written by the add-ins through the reference
}

TEST_F(AddInsTest, AnExceptionOfAnAddInEndsTheWalkAndReachesTheCaller)
{
    ListThree();
    COleVariant byRef;
    try {
        CAddInsManager::DoCommand2(6, COleVariant(), byRef);
        FAIL() << "no exception";
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_wCode, 1001);
        EXPECT_EQ(e.m_strDescription, QStringLiteral("Команда не выполнена"));
        EXPECT_EQ(AddInErrorText(e), QStringLiteral("Команда не выполнена"));
    }
    EXPECT_EQ(byRef.lVal, 60); // A and B ran before C failed

    // A member that an add-in lacks is the status code's exception.
    IDispatch* a = manager().GetAddIn(0);
    COleDispatchDriver driver(a);
    try {
        driver.InvokeHelper(99, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_NONE));
        FAIL() << "no exception";
    } catch (const COleException& e) {
        EXPECT_EQ(AddInErrorText(e), QStringLiteral("0x80020003"));
    }
}

TEST_F(AddInsTest, ClassRecordsOfRegisterClass)
{
    const CLSID clsid{0x5EC0DE01, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    const QString text = GuidToString(clsid);
    static const char marker = 0; // an address of the program itself
    const QString library = QFileInfo(TestAddInPath('A')).absoluteFilePath();
    // Any address inside a loaded library stands for it; the library of A stays loaded for its
    // add-in.
    ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('A')), ADDIN_REGISTERED);
    void* handle = dlopen(TestAddIn('A').path, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    HMODULE insideA = dlsym(handle, "DllGetAddInFlags");
    dlclose(handle);

    struct Case {
        HMODULE module;
        DWORD flags;
        QString inproc, threading, local;
    };
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const std::vector<Case> cases = {
        {insideA, 0, library, {}, {}},
        {insideA, ADDIN_CLASS_APARTMENT, library, QStringLiteral("Apartment"), {}},
        {insideA, ADDIN_CLASS_BOTH | ADDIN_CLASS_APARTMENT, library, QStringLiteral("both"), {}},
        {insideA, ADDIN_CLASS_PROXY, QStringLiteral("AUTPRX32.DLL"), {}, {}},
        {&marker, ADDIN_CLASS_BOTH, {}, {}, program},
        {nullptr, 0, {}, {}, program},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        ASSERT_EQ(CAddInsManager::RegisterClassW(c.module, clsid, u"Zemvik.Probe.2", u"Zemvik.Probe", u"Проба", c.flags),
                  S_OK);
        EXPECT_EQ(recorded(ClassesKey(QStringLiteral("Zemvik.Probe.2"))), QStringLiteral("Проба"));
        EXPECT_EQ(recorded(ClassesKey(QStringLiteral("Zemvik.Probe\\CLSID"))), text);
        EXPECT_EQ(recorded(ClassIdKey(clsid)), QStringLiteral("Проба"));
        EXPECT_EQ(recorded(ClassIdKey(clsid, QStringLiteral("ProgID"))), QStringLiteral("Zemvik.Probe.2"));
        EXPECT_EQ(recorded(ClassIdKey(clsid, QStringLiteral("VersionIndependentProgID"))),
                  QStringLiteral("Zemvik.Probe"));
        EXPECT_EQ(InprocServerOfClass(clsid), c.inproc);
        EXPECT_EQ(recorded(ClassIdKey(clsid, QStringLiteral("InprocServer32")), QStringLiteral("ThreadingModel")),
                  c.threading);
        EXPECT_EQ(recorded(ClassIdKey(clsid, QStringLiteral("LocalServer32"))), c.local);
        CLSID found = CLSID_NULL;
        EXPECT_EQ(CLSIDFromProgID(u"Zemvik.Probe", &found), S_OK); // from the record
        EXPECT_EQ(found, clsid);
        EXPECT_EQ(CAddInsManager::UnregisterClassW(clsid, u"Zemvik.Probe.2", u"Zemvik.Probe"), S_OK);
        for (const QString& key : {ClassesKey(QStringLiteral("Zemvik.Probe.2")),
                                   ClassesKey(QStringLiteral("Zemvik.Probe")), ClassIdKey(clsid)})
            EXPECT_FALSE(GetMachineProfile().HasSection(key)) << key.toStdString();
    }

    // A name that would reach another key is refused, and so is it by the look-up.
    for (const char16_t* name : {u"", u"..", u"CLSID\\{x}", u"a/b"})
        EXPECT_EQ(CAddInsManager::RegisterClassW(nullptr, clsid, name, u"Zemvik.Probe", nullptr, 0), E_INVALIDARG);
    CLSID found = CLSID_NULL;
    EXPECT_EQ(CLSIDFromProgID(u"CLSID\\x", &found), CO_E_CLASSSTRING);
}

TEST_F(AddInsTest, ObjectsAreCreatedFromTheRecordedAbsolutePathOnly)
{
    ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('B')), ADDIN_REGISTERED);
    const CLSID b = TestAddIn('B').clsid;

    COleDispatchDriver byName;
    ASSERT_TRUE(byName.CreateDispatch(QStringLiteral("ZemvikTest.AddInB"))); // the recorded ProgID
    QString text;
    byName.GetProperty(ADDIN_DISPID_TEXT, VT_BSTR, &text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Склад|")));

    // From the folder of the library a relative name would find the file, but a recorded name
    // that is not absolute is never loaded. The test goes there itself, wherever it was started.
    struct InFolder {
        const QString before = QDir::currentPath();
        explicit InFolder(const QString& folder) { QDir::setCurrent(folder); }
        ~InFolder() { QDir::setCurrent(before); }
    } inFolder(QFileInfo(TestAddInPath('B')).absolutePath());
    CProfileStore& store = GetMachineProfile();
    const QString inproc = ClassIdKey(b, QStringLiteral("InprocServer32"));
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("addin_B.so")));
    for (const QString& name : {QStringLiteral("addin_B.so"), QStringLiteral("./addin_B.so")}) {
        ASSERT_TRUE(store.WriteProfileString(inproc, QStringLiteral("@"), name));
        IDispatch* d = nullptr;
        EXPECT_EQ(CoCreateInstance(b, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&d)),
                  CO_E_DLLNOTFOUND);
        EXPECT_EQ(d, nullptr);
    }
    ASSERT_TRUE(store.DeleteSection(inproc));
    IDispatch* d = nullptr;
    EXPECT_EQ(CoCreateInstance(b, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&d)), REGDB_E_CLASSNOTREG);
}
