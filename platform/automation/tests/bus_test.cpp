// The bridge on a private bus: a server on a thread of its own hands out a test object, a client
// on another connection drives it. Values go there and back; exceptions, objects, lifetimes and
// what a client may not reach.
#include "platform/automation/busclient.h"
#include "platform/automation/busserver.h"
#include "platform/automation/buswire.h"
#include "platform/com/refcounted.h"
#include "platform/com/tests/comtest.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/safearray.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Atomic because TestObjects are made both on the server's thread and, as a local object, on the
// test's own thread.
std::atomic<int> g_liveObjects{0};

// Echo(x) gives x back, Value is a property, Fail raises error 29002, Child is one object of its
// own, IsChild(x) says whether x is that object.
class TestObject final : public CRefCounted<IDispatch> {
public:
    TestObject() { ++g_liveObjects; }
    // No type information is offered, so GetTypeInfo has no valid index and a caller must find
    // members through GetIDsOfNames.
    HRESULT GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    // Resolves names[0] alone, ignoring case. The id is the position in the list plus one, so
    // "Echo" is 1 and "Mismatch" is 6.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* id) override
    {
        // The order is tied to the case labels in Invoke: a name put in the middle shifts the ids
        // after it, so new names go at the end.
        static const QStringList members = {"Echo", "Value", "Fail", "Child", "IsChild", "Mismatch"};
        for (qsizetype k = 0; k < members.size(); ++k)
            if (members[k].compare(OleStrToQString(names[0]), Qt::CaseInsensitive) == 0)
                return *id = DISPID(k + 1), S_OK;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO* info, UINT*) override
    {
        switch (id) {
        // VariantCopy gives the result its own string, array or object reference, since the
        // argument still belongs to the caller.
        case 1: return VariantCopy(result, &p->rgvarg[0]);
        case 2:
            // Only the put flag stores a value; any other kind of call on this id reads it.
            if (flags & DISPATCH_PROPERTYPUT)
                return VariantCopy(&m_value, &p->rgvarg[0]);
            return VariantCopy(result, &m_value);
        case 3:
            *info = EXCEPINFO{};
            // The error number goes in wCode and scode stays 0. The two strings belong to the
            // caller from here on, which frees them as COM requires for EXCEPINFO.
            info->wCode = 29002;
            info->bstrDescription = QStringToBstr(QStringLiteral("Неверный аргумент"));
            info->bstrSource = QStringToBstr(QStringLiteral("Test"));
            return DISP_E_EXCEPTION;
        case 4:
            // Made on first use and then kept, so repeated calls give the same pointer. The
            // identity checks in the tests and IsChild depend on that.
            if (!m_child)
                m_child.attach(new TestObject);
            result->vt = VT_DISPATCH;
            return m_child.copyTo(&result->pdispVal);
        case 5:
            result->vt = VT_BOOL;
            result->boolVal =
                p->rgvarg[0].vt == VT_DISPATCH && p->rgvarg[0].pdispVal == m_child.get() ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        case 6: // an argument that does not convert: a code and no text, as the conversion raises it
            *info = EXCEPINFO{};
            // Here wCode stays 0 and scode carries the code, the opposite of Fail, so the client
            // has to take its error number from scode.
            info->scode = DISP_E_TYPEMISMATCH;
            return DISP_E_EXCEPTION;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    ~TestObject() override
    {
        // Frees a string, array or object left by a put. The child is released afterwards by its
        // own pointer, so a parent can take its child with it unless someone else holds a
        // reference.
        VariantClear(&m_value);
        --g_liveObjects;
    }
    void* findInterface(REFIID iid) override
    {
        // Both interfaces give the same pointer, which keeps COM's identity rule. The cast comes
        // before the conversion to void*, because the caller will use the result as an IDispatch.
        return IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) ? static_cast<IDispatch*>(this)
                                                                                 : nullptr;
    }

private:
    VARIANT m_value{};
    ComPtr<IDispatch> m_child;
};

constexpr CLSID kTestClass = {0x5a1e0001, 0x7777, 0x4444, {1, 2, 3, 4, 5, 6, 7, 8}};

// A bus of the test's own, never the user's.
class BusTest : public ::testing::Test {
protected:
    // Runs once for the suite. Any failure here leaves s_address empty, which SetUp takes as the
    // sign to skip, so a machine without the daemon does not fail the tests.
    static void SetUpTestSuite()
    {
        // Qt needs one application object per process, and another suite may already have made it.
        // argc and argv are static because QCoreApplication keeps referring to them for as long as
        // it lives.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "platform_automation_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        s_daemon = new QProcess;
        // With --nofork the daemon stays the process that QProcess started, so terminate reaches
        // it later. With --print-address it writes its address to standard output, the only way
        // the tests learn it.
        s_daemon->start(daemon,
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (s_daemon->waitForStarted() && s_daemon->waitForReadyRead(60000))
            s_address = QString::fromUtf8(s_daemon->readLine()).trimmed();
    }
    static void TearDownTestSuite()
    {
        // Null when no daemon was found. One that ignores terminate for five seconds is killed
        // when the QProcess is deleted.
        if (s_daemon) {
            s_daemon->terminate();
            s_daemon->waitForFinished(5000);
            delete s_daemon;
            s_daemon = nullptr;
        }
    }

    void SetUp() override
    {
        // A skip leaves SetUp at once, but TearDown still runs, so TearDown has to cope with a
        // null server and a thread that was never started.
        if (s_address.isEmpty())
            GTEST_SKIP() << "no dbus-daemon: the bridge is not tested";
        // Numbers the connection names, "server1" and "client1", then "server2" and so on.
        // connectToBus returns the existing connection for a name already in use, so a repeated
        // name could give a test an earlier test's connection.
        static int n = 0;
        ++n;
        m_thread.start();
        // Queued calls run on the thread their receiver belongs to. Without this move the blocking
        // call below would wait on its own thread and deadlock.
        m_context.moveToThread(&m_thread);
        // The server handles its calls on its own thread, as the serving program's loop would,
        // while the client here blocks in its calls.
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                auto bus = QDBusConnection::connectToBus(s_address, QStringLiteral("server%1").arg(n));
                m_server = new CAutomationBusServer(bus, kTestClass, [](IDispatch** out) {
                    *out = new TestObject;
                    return S_OK;
                });
                m_server->onLastClientGone = [this] { ++m_lastGone; };
                QString error;
                // The result is carried out to the test's thread because an ASSERT inside the
                // lambda would leave only the lambda. The blocking call finishes before m_started
                // is read, so it needs no lock.
                m_started = m_server->Start(&error);
            },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(m_started);
        m_clientBus = QDBusConnection::connectToBus(s_address, QStringLiteral("client%1").arg(n));
        m_client = std::make_unique<CAutomationBusClient>(m_clientBus);
        ASSERT_EQ(m_client->AttachToClass(kTestClass, &m_object), S_OK);
    }
    void TearDown() override
    {
        m_object = nullptr;
        if (m_server)
            QMetaObject::invokeMethod(
                &m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        QDBusConnection::disconnectFromBus(m_clientBus.name());
    }

    // Runs on the server's thread and gives back what it read there.
    template <class F>
    auto onServer(F f)
    {
        // The result type needs a default value. Capturing by reference is sound because the call
        // blocks until f has run; calling onServer from the server's thread would deadlock.
        decltype(f()) value{};
        QMetaObject::invokeMethod(
            &m_context, [&] { value = f(); }, Qt::BlockingQueuedConnection);
        return value;
    }
    // The server sees releases and departures in its own time.
    bool waitFor(const std::function<bool()>& condition)
    {
        // Polls without running this thread's event loop, so the condition must depend on work
        // done elsewhere. The last check after the loop counts a condition that came true during
        // the final sleep.
        QDeadlineTimer deadline(60000); // a bound that only catches a hang
        while (!condition() && !deadline.hasExpired())
            QThread::msleep(10);
        return condition();
    }

    static inline QProcess* s_daemon = nullptr;
    static inline QString s_address;
    QThread m_thread;
    QObject m_context;
    // Made and deleted on m_thread; the tests read its state through onServer. A test that deletes
    // it must also set it to null, or TearDown deletes it again.
    CAutomationBusServer* m_server = nullptr;
    bool m_started = false;
    std::atomic<int> m_lastGone{0};
    // QDBusConnection has no default constructor, so this is an unconnected placeholder until
    // SetUp assigns the real one.
    QDBusConnection m_clientBus{QString()};
    std::unique_ptr<CAutomationBusClient> m_client;
    ComPtr<IDispatch> m_object;
};

VARIANT make(VARTYPE vt, auto set)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    set(v);
    return v;
}

// Equal type and equal value, arrays element by element.
bool same(const VARIANT& a, const VARIANT& b)
{
    if (a.vt != b.vt)
        return false;
    if (a.vt & VT_ARRAY) {
        const UINT dims = SafeArrayGetDim(a.parray);
        if (dims != SafeArrayGetDim(b.parray))
            return false;
        // SafeArray dimensions are numbered from 1. Both bounds are compared, so (1 To 2) and (0
        // To 1) differ although each has two elements.
        for (UINT d = 1; d <= dims; ++d) {
            LONG la, ua, lb, ub;
            SafeArrayGetLBound(a.parray, d, &la);
            SafeArrayGetUBound(a.parray, d, &ua);
            SafeArrayGetLBound(b.parray, d, &lb);
            SafeArrayGetUBound(b.parray, d, &ub);
            if (la != lb || ua != ub)
                return false;
        }
        // Variants are compared one by one through same, as their raw bytes hold pointers that
        // differ between equal copies; this also follows nested arrays. Other elements are
        // compared as memory: three bytes of one byte each make 3 bytes. An empty array passes
        // with nothing to compare.
        return SafeArrayElementCount(a.parray) == SafeArrayElementCount(b.parray)
               && (a.vt != (VT_ARRAY | VT_VARIANT)
                   || std::equal(static_cast<VARIANT*>(a.parray->pvData),
                                 static_cast<VARIANT*>(a.parray->pvData) + SafeArrayElementCount(a.parray),
                                 static_cast<VARIANT*>(b.parray->pvData), same))
               && (a.vt == (VT_ARRAY | VT_VARIANT)
                   || memcmp(a.parray->pvData, b.parray->pvData, SafeArrayElementCount(a.parray) * a.parray->cbElements)
                          == 0);
    }
    switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_BSTR: return BstrToQString(a.bstrVal) == BstrToQString(b.bstrVal);
    case VT_DISPATCH: return a.pdispVal == b.pdispVal;
    // llVal covers eight bytes of the union, so for a narrower type such as VT_I2 the unused bytes
    // must match too. The second test lets 0.0 equal -0.0, whose bits differ.
    default: return a.llVal == b.llVal || (a.vt == VT_R8 && a.dblVal == b.dblVal);
    }
}

} // namespace

TEST_F(BusTest, ValuesTravelThereAndBack)
{
    SAFEARRAY* inner = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    const LONG zero = 0, one = 1;
    COleVariant s(QStringLiteral("вложенный"));
    SafeArrayPutElement(inner, &zero, &s);
    COleVariant n(LONG(7));
    SafeArrayPutElement(inner, &one, &n);
    // Each bound is the element count first, then the lower bound. Different counts and lower
    // bounds per dimension make swapped dimensions show up.
    SAFEARRAYBOUND shape[2] = {{2, 1}, {3, 0}}; // (1 To 2, 0 To 2)
    SAFEARRAY* grid = SafeArrayCreate(VT_VARIANT, 2, shape);
    for (LONG i = 1; i <= 2; ++i)
        for (LONG j = 0; j <= 2; ++j) {
            const LONG index[2] = {i, j};
            // The cells are 10, 11, 12, 20, 21 and 22, all different, so an element that lands in
            // the wrong place is noticed.
            COleVariant cell(LONG(i * 10 + j));
            SafeArrayPutElement(grid, index, &cell);
        }
    COleVariant nested;
    nested.vt = VT_ARRAY | VT_VARIANT;
    nested.parray = inner;
    // Replaces the 22 in the last cell with an array, so an array inside an array makes the trip.
    // The grid stores a copy; nested still owns inner and frees it.
    SafeArrayPutElement(grid, std::array<LONG, 2>{2, 2}.data(), &nested);
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 3);
    for (LONG i = 0; i < 3; ++i) {
        // 200 to 202 do not fit a signed byte, so a sign error on the way would change them.
        BYTE b = BYTE(200 + i);
        SafeArrayPutElement(bytes, &i, &b);
    }
    // No elements, so the bounds are 0 To -1; they have to survive even though there is nothing to
    // carry.
    SAFEARRAY* empty = SafeArrayCreateVector(VT_VARIANT, 0, 0);

    // Mostly edge values of each type. The largest currency would not survive a detour through a
    // double, and DISP_E_PARAMNOTFOUND as a VT_ERROR is how automation marks an omitted argument.
    const std::vector<std::pair<const char*, COleVariant>> cases = {
        {"Empty", COleVariant()},
        {"Null", COleVariant(make(VT_NULL, [](VARIANT&) {}))},
        {"Integer", COleVariant(short(-32768))},
        {"Long", COleVariant(LONG(2147483647))},
        {"Byte", COleVariant(BYTE(255))},
        {"Single", COleVariant(1.5f)},
        {"Double", COleVariant(-1.0e-300)},
        {"Currency", COleVariant(make(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 9223372036854775807LL; }))},
        {"Date", COleVariant(COleDateTime(2026, 12, 15, 13, 45, 30))},
        {"True", COleVariant(true)},
        {"False", COleVariant(false)},
        {"String", COleVariant(QStringLiteral("Земвик \"7.4\"\n"))},
        {"EmptyString", COleVariant(QString())},
        {"Missing", COleVariant(LONG(DISP_E_PARAMNOTFOUND), VT_ERROR)},
        {"I8", COleVariant(make(VT_I8, [](VARIANT& v) { v.llVal = -(1LL << 62); }))},
        {"UI4", COleVariant(make(VT_UI4, [](VARIANT& v) { v.ulVal = 0xFFFFFFFFu; }))},
        {"Nothing", COleVariant(make(VT_DISPATCH, [](VARIANT& v) { v.pdispVal = nullptr; }))},
        {"Grid", COleVariant(make(VT_ARRAY | VT_VARIANT, [grid](VARIANT& v) { v.parray = grid; }))},
        {"Bytes", COleVariant(make(VT_ARRAY | VT_UI1, [bytes](VARIANT& v) { v.parray = bytes; }))},
        {"EmptyArray", COleVariant(make(VT_ARRAY | VT_VARIANT, [empty](VARIANT& v) { v.parray = empty; }))},
    };
    for (const auto& [name, value] : cases) {
        // Echo sends each value across the bus twice, as an argument and as a result, so both
        // conversions are tested in both directions.
        const CallResult r = invokeByName(m_object.get(), QStringLiteral("Echo"), DISPATCH_METHOD, {value});
        ASSERT_EQ(r.hr, S_OK) << name;
        EXPECT_TRUE(same(r.value, value)) << name << ": " << r.value.vt;
    }
    // A value given by reference travels as what it refers to.
    VARIANT target = COleVariant(QStringLiteral("по ссылке")).Detach();
    // ref only points at target and owns nothing. Detach left the string with target, so that is
    // the one cleared below.
    VARIANT ref = make(VT_BYREF | VT_VARIANT, [&target](VARIANT& v) { v.pvarVal = &target; });
    const CallResult r = invokeByName(m_object.get(), QStringLiteral("Echo"), DISPATCH_METHOD, {ref});
    EXPECT_EQ(r.value.vt, VT_BSTR);
    VariantClear(&target);
}

TEST_F(BusTest, PropertiesObjectsAndExceptions)
{
    IDispatch* d = m_object.get();
    ASSERT_EQ(invokeByName(d, QStringLiteral("Value"), DISPATCH_PROPERTYPUT, {COleVariant(QStringLiteral("x"))}).hr,
              S_OK);
    // Written in lower case on purpose: names are matched without regard to case, all the way to
    // the served object.
    EXPECT_EQ(BstrToQString(invokeByName(d, QStringLiteral("value"), DISPATCH_PROPERTYGET).value.bstrVal), "x");

    // One stand-in per object while it lives: the script's Is holds across calls.
    const CallResult first = invokeByName(d, QStringLiteral("Child"), DISPATCH_PROPERTYGET);
    // first is still held here; the pointers can be compared only while both results are alive.
    const CallResult second = invokeByName(d, QStringLiteral("Child"), DISPATCH_PROPERTYGET);
    ASSERT_EQ(first.value.vt, VT_DISPATCH);
    EXPECT_EQ(first.value.pdispVal, second.value.pdispVal);
    // The program's object goes back as itself; an object of this process cannot travel.
    EXPECT_EQ(invokeByName(d, QStringLiteral("IsChild"), DISPATCH_METHOD, {first.value}).value.boolVal, VARIANT_TRUE);
    ComPtr<IDispatch> local;
    local.attach(new TestObject);
    COleVariant mine(make(VT_DISPATCH, [&local](VARIANT& v) { v.pdispVal = local.get(); }));
    // The call must fail as a whole. An answer of False would mean the foreign object had been
    // passed on as something else.
    EXPECT_EQ(invokeByName(d, QStringLiteral("IsChild"), DISPATCH_METHOD, {mine}).hr, DISP_E_TYPEMISMATCH);

    const CallResult failed = invokeByName(d, QStringLiteral("Fail"), DISPATCH_METHOD);
    EXPECT_EQ(failed.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(failed.errorNumber, 29002);
    EXPECT_EQ(failed.description, "Неверный аргумент");
    // Without a text of its own the error is still the call's, not a lost program.
    EXPECT_EQ(invokeByName(d, QStringLiteral("Mismatch"), DISPATCH_METHOD).errorNumber, LONG(DISP_E_TYPEMISMATCH));
    // This fails at the name lookup, before any Invoke of the object, and the lookup's own code
    // comes back unchanged.
    EXPECT_EQ(invokeByName(d, QStringLiteral("NoSuchMember"), DISPATCH_METHOD).hr, DISP_E_UNKNOWNNAME);
}

TEST_F(BusTest, ObjectsLiveWhileAClientHoldsThem)
{
    const int before = g_liveObjects; // the class object and nothing else
    ComPtr<IDispatch> child;
    {
        const CallResult r = invokeByName(m_object.get(), QStringLiteral("Child"), DISPATCH_PROPERTYGET);
        child = r.value.pdispVal;
    }
    // The class object and its child, each under a path of its own.
    EXPECT_EQ(onServer([this] { return m_server->ObjectCount(); }), 2);
    m_object = nullptr;
    // The child holds its path; the class object is gone once its path is released.
    ASSERT_TRUE(waitFor([&] { return onServer([this] { return m_server->ObjectCount(); }) == 1; }));
    // The client still holds the child, so letting go of the class object alone must not count as
    // the last client leaving.
    EXPECT_EQ(m_lastGone, 0);
    child = nullptr;
    ASSERT_TRUE(waitFor([&] { return m_lastGone == 1; }));
    // If before was 1, the count was 2 while the child existed and may be at most 1 now, so the
    // child cannot have stayed behind.
    EXPECT_LT(g_liveObjects, before + 1);

    // A client that leaves the bus lets go of everything it held.
    ASSERT_EQ(m_client->AttachToClass(kTestClass, &m_object), S_OK);
    {
        // A second connection counts as another client even within one process. The block matters:
        // Qt closes a connection only once no QDBusConnection object refers to it, so other must
        // be gone before disconnectFromBus.
        auto other = QDBusConnection::connectToBus(s_address, QStringLiteral("leaving"));
        QDBusMessage attach =
            QDBusMessage::createMethodCall(busauto::ClassBusName(kTestClass), QLatin1String(busauto::kObjectRoot),
                                           QLatin1String(busauto::kServerInterface), QStringLiteral("Attach"));
        ASSERT_EQ(other.call(attach).type(), QDBusMessage::ReplyMessage);
    }
    // No wait is needed, since the server had already registered the client when its Attach reply
    // arrived. The departure below is noticed later and has to be waited for.
    EXPECT_EQ(onServer([this] { return m_server->ClientCount(); }), 2);
    QDBusConnection::disconnectFromBus(QStringLiteral("leaving"));
    ASSERT_TRUE(waitFor([&] { return onServer([this] { return m_server->ClientCount(); }) == 1; }));
    EXPECT_EQ(onServer([this] { return m_server->ObjectCount(); }), 1);

    // A call on a stand-in whose program has gone is error 462.
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            delete m_server;
            // Keeps TearDown from deleting the server a second time.
            m_server = nullptr;
        },
        Qt::BlockingQueuedConnection);
    EXPECT_EQ(invokeByName(m_object.get(), QStringLiteral("Echo"), DISPATCH_METHOD, {COleVariant(LONG(1))}).errorNumber,
              462);
}

TEST_F(BusTest, AClientReachesOnlyItsOwnObjectsAndMethods)
{
    // Another client on the same bus guesses the first one's path.
    auto other = QDBusConnection::connectToBus(s_address, QStringLiteral("intruder"));
    const QString path = QLatin1String(busauto::kObjectRoot) + QStringLiteral("/o1");
    const QString service = other.interface()->serviceOwner(busauto::ClassBusName(kTestClass));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QLatin1String(busauto::kDispatchInterface),
                                                       QStringLiteral("Invoke"));
    // A well-formed call with a member name, a call kind and an empty argument list, so the
    // refusal can only come from the path.
    call.setArguments({QStringLiteral("Echo"), int(DISPATCH_METHOD), QVariant(QVariantList{})});
    // The answer is the standard one for a path that does not exist, so it does not reveal that
    // another client has an object there.
    EXPECT_EQ(other.call(call).errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
    // Nothing but Attach, Invoke and Release answers; a bad call kind is refused.
    QDBusMessage stray = QDBusMessage::createMethodCall(service, QLatin1String(busauto::kObjectRoot),
                                                        QLatin1String(busauto::kServerInterface), QStringLiteral("Quit"));
    EXPECT_EQ(other.call(stray).errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    QDBusMessage attach =
        QDBusMessage::createMethodCall(service, QLatin1String(busauto::kObjectRoot),
                                       QLatin1String(busauto::kServerInterface), QStringLiteral("Attach"));
    // An error reply has no object path in it, which gives an empty string here and stops the test
    // at the next line.
    const QString own = other.call(attach).arguments().value(0).value<QDBusObjectPath>().path();
    ASSERT_FALSE(own.isEmpty());
    QDBusMessage badKind = QDBusMessage::createMethodCall(service, own, QLatin1String(busauto::kDispatchInterface),
                                                          QStringLiteral("Invoke"));
    // The valid kinds are the flags 1, 2, 4 and 8, and 0x100 has none of them. The path is the
    // caller's own, so only the kind can be at fault.
    badKind.setArguments({QStringLiteral("Echo"), 0x100, QVariant(QVariantList{})});
    EXPECT_EQ(other.call(badKind).errorName(), QLatin1String(busauto::kFailureError));
    QDBusConnection::disconnectFromBus(other.name());
}

TEST(BusAddress, OnlyALocalSocket)
{
    // The variable belongs to the whole process, so it is put back at the end for whatever runs
    // after this test.
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    QString why;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "tcp:host=10.0.0.1,port=1234");
    EXPECT_TRUE(busauto::SessionBusAddress(&why).isEmpty());
    EXPECT_TRUE(why.contains(QLatin1String("not a local socket")));
    // Entries are separated by semicolons and a bus library may try each in turn, so one tcp entry
    // spoils the list even behind a good first one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus;tcp:host=localhost,port=1");
    EXPECT_TRUE(busauto::SessionBusAddress(&why).isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus");
    EXPECT_EQ(busauto::SessionBusAddress(&why), "unix:path=/run/user/1/bus");
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
