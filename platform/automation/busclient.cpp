#include "platform/automation/busclient.h"

#include "platform/automation/buswire.h"
#include "platform/com/classregistry.h"
#include "platform/com/errorinfo.h"
#include "platform/com/refcounted.h"
#include "platform/core/bstr.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace busauto;

namespace {

// "The remote server machine does not exist or is unavailable": what a script sees of a
// program that has gone away.
constexpr WORD kServerGone = 462;

// Leaves the text as the calling thread's COM error information, to go with the HRESULT that the
// caller returns next. If the error object cannot be made, the caller's code simply goes out
// without a text. SetErrorInfo keeps its own reference, so both local ones are released here.
void setErrorText(const QString& text)
{
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)))
        return;
    BSTR b = QStringToBstr(text);
    create->SetDescription(b);
    SysFreeString(b);
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

class CBusDispatch;

} // namespace

// One serving program as this client sees it: its unique name on the connection, the stand-ins
// alive for its paths and the member names asked so far.
struct CAutomationBusClient::Peer {
    QDBusConnection bus;
    // The unique name, not the well-known one: calls stay with the very program that was attached
    // to, even if another one takes over the well-known name.
    QString service;
    std::map<QString, CBusDispatch*> live;
    // Grows but never shrinks, because a DISPID is a position in it plus one, and callers may keep
    // a DISPID as long as they like.
    std::vector<QString> names;
    std::map<QString, DISPID> ids; // lower-case name -> DISPID (index + 1)

    HRESULT objectFor(const std::shared_ptr<Peer>& self, const QString& path, IDispatch** out);
};

namespace {

// The local face of one object in the serving program. There is at most one for each path of a
// Peer, so it is to be made through Peer::objectFor; a second one built directly would displace
// the first in the live table.
class CBusDispatch final : public CRefCounted<IDispatch> {
public:
    CBusDispatch(std::shared_ptr<CAutomationBusClient::Peer> peer, QString path)
        : m_peer(std::move(peer)), m_path(std::move(path))
    {
        m_peer->live[m_path] = this;
    }

    const CAutomationBusClient::Peer* peer() const { return m_peer.get(); }
    const QString& path() const { return m_path; }

    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    // Answers without asking the program: any name gets a DISPID, and a name the program does not
    // know shows up only when Invoke is called. Case is ignored, so "COUNT" after "Count" gets the
    // same id, and the spelling asked first is the one sent.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids || count == 0)
            return E_INVALIDARG;
        const QString name = OleStrToQString(names[0]);
        // The new id is worked out before the name is appended: with two names known, the third
        // gets 3 and lands at index 2. If the name is already there, emplace changes nothing and
        // the old id is used.
        auto [it, added] = m_peer->ids.emplace(name.toLower(), DISPID(m_peer->names.size() + 1));
        if (added)
            m_peer->names.push_back(name);
        ids[0] = it->second;
        // Named arguments are not forwarded: the program would need their ids of its own.
        for (UINT i = 1; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                   UINT*) override;

protected:
    ~CBusDispatch() override
    {
        // The entry goes first, so the table never offers an object that is being destroyed. The
        // program is then told to let go of its side; the message is sent without waiting for an
        // answer, and with auto-start off it cannot launch a program that has already ended.
        m_peer->live.erase(m_path);
        QDBusMessage release = QDBusMessage::createMethodCall(m_peer->service, m_path, QLatin1String(kDispatchInterface),
                                                              QStringLiteral("Release"));
        release.setAutoStartService(false);
        m_peer->bus.send(release);
    }
    void* findInterface(REFIID iid) override
    {
        return IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) ? static_cast<IDispatch*>(this)
                                                                                 : nullptr;
    }

private:
    std::shared_ptr<CAutomationBusClient::Peer> m_peer;
    QString m_path;
};

HRESULT CBusDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                             UINT*)
{
    QString name;
    // The default member has no DISPID in the table, so its name stays empty. Any other id must be
    // one that GetIDsOfNames has given out on this Peer.
    if (id != DISPID_VALUE) {
        if (id < 1 || size_t(id) > m_peer->names.size())
            return DISP_E_MEMBERNOTFOUND;
        name = m_peer->names[size_t(id - 1)];
    }
    const UINT argc = params ? params->cArgs : 0;
    const UINT namedCount = params ? params->cNamedArgs : 0;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    // The one named argument allowed is the marker that COM puts on the new value of a property
    // assignment; it needs no forwarding because the flags already tell the program that this is a
    // put.
    if (namedCount > 1 || (namedCount == 1 && (!put || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
        return DISP_E_NONAMEDARGS;
    if (argc > UINT(kMaxArguments))
        return DISP_E_BADPARAMCOUNT;
    // Only the program's own objects go back to it; an object of this process cannot travel.
    const auto toPath = [this](IDispatch* object, QString* path) {
        // A null object fails here as well, since the cast then gives null. So does an object from
        // a separate attachment to the same program, because each Attach makes its own Peer.
        auto* standIn = dynamic_cast<CBusDispatch*>(object);
        if (!standIn || standIn->peer() != m_peer.get())
            return DISP_E_TYPEMISMATCH;
        *path = standIn->path();
        return S_OK;
    };
    QVariantList wireArgs;
    // COM passes arguments last one first, and the wire carries them in natural order. With three
    // arguments the loop visits 2, 1, 0; the value of a property put, at index 0, therefore
    // travels last.
    for (UINT i = argc; i-- > 0;) {
        QVariant wire;
        const HRESULT hr = ValueToWire(params->rgvarg[i], toPath, &wire);
        if (FAILED(hr))
            return hr;
        wireArgs << wire;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(m_peer->service, m_path, QLatin1String(kDispatchInterface),
                                                       QStringLiteral("Invoke"));
    call.setAutoStartService(false);
    // The argument list is wrapped in one QVariant, so the message has exactly three arguments
    // however many the call has.
    call.setArguments({name, int(flags & kInvokeKinds), QVariant(wireArgs)});
    // Blocks the calling thread until the reply arrives or the time limit passes; a timeout comes
    // back as an error message and is handled below.
    const QDBusMessage reply = m_peer->bus.call(call, QDBus::Block, CAutomationBusClient::kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QVariantList a = reply.arguments();
        // The bus sends an error's text first only when it has one: an exception raised with a
        // code alone (a conversion's type mismatch) comes without it, and is the call's error all
        // the same, not a program that has gone.
        const qsizetype n = a.size();
        // Positions are counted from the end so that they hold with or without the text. An
        // exception with text has four values, and its code is at 4 - 3 = 1; without text there
        // are three, and the code is at 0.
        const bool texted = n > 0 && a[0].metaType() == QMetaType::fromType<QString>();
        if (reply.errorName() == QLatin1String(kFailureError) && n == (texted ? 2 : 1))
            return HRESULT(a[n - 1].toInt());
        if (info) {
            *info = EXCEPINFO{};
            if (reply.errorName() == QLatin1String(kExceptionError) && n == (texted ? 4 : 3)) {
                info->wCode = WORD(a[n - 3].toInt());
                info->scode = SCODE(a[n - 2].toInt());
                info->bstrDescription = QStringToBstr(texted ? a[0].toString() : QString());
                info->bstrSource = QStringToBstr(a[n - 1].toString());
            } else {
                // Gone, hung or never there: the script's own error for an unavailable server.
                info->wCode = kServerGone;
            }
        }
        return DISP_E_EXCEPTION;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return E_UNEXPECTED;
    VARIANT value;
    const std::shared_ptr<CAutomationBusClient::Peer> peer = m_peer;
    const HRESULT hr = ValueFromWire(
        reply.arguments()[0],
        [&peer](const QString& path, IDispatch** out) { return peer->objectFor(peer, path, out); }, &value);
    if (FAILED(hr))
        return hr;
    // Ownership of the value moves to the caller by plain copy, so it must not be cleared here as
    // well. The caller's VARIANT has to be initialised, because its old content is released first.
    // When no result is wanted, the value is cleared, which also releases any object in it.
    if (result) {
        VariantClear(result);
        *result = value;
    } else {
        VariantClear(&value);
    }
    return S_OK;
}

} // namespace

HRESULT CAutomationBusClient::Peer::objectFor(const std::shared_ptr<Peer>& self, const QString& path, IDispatch** out)
{
    if (!path.startsWith(QLatin1String(kObjectRoot) + u'/'))
        return DISP_E_TYPEMISMATCH;
    auto it = live.find(path);
    if (it != live.end()) {
        it->second->AddRef();
        *out = it->second;
    } else {
        *out = new CBusDispatch(self, path);
    }
    return S_OK;
}

CAutomationBusClient::CAutomationBusClient(const QDBusConnection& bus) : m_bus(bus) {}

CAutomationBusClient::~CAutomationBusClient() = default;

CAutomationBusClient* CAutomationBusClient::Session(QString* why)
{
    // The process's one connection to the user's session bus, made at the first call that finds
    // the bus: the bus library's connections and the application object are the process's.
    static CAutomationBusClient* session = nullptr;
    // Only success is remembered. After a failure the next call tries again, so a bus that comes
    // up later is still found.
    if (session)
        return session;
    QString failure;
    const QString address = SessionBusAddress(&failure);
    if (!address.isEmpty()) {
        // The bus library runs its connections on a thread of the application object.
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps referring to argc and argv for its whole life, so they are
            // static.
            static int argc = 1;
            static char name[] = "zemvik-automation-client";
            static char* argv[] = {name, nullptr};
            // The application object takes the environment's locale; the host's stays as it was.
            const std::string locale = std::setlocale(LC_ALL, nullptr);
            new QCoreApplication(argc, argv);
            std::setlocale(LC_ALL, locale.c_str());
        }
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("zemvik-automation-client"));
        if (bus.isConnected())
            session = new CAutomationBusClient(bus);
        else
            failure = QStringLiteral("cannot connect to the session bus: ") + bus.lastError().message();
    }
    if (!session && why)
        *why = failure;
    return session;
}

HRESULT CAutomationBusClient::Attach(const QString& service, IDispatch** object)
{
    *object = nullptr;
    QDBusConnectionInterface* bus = m_bus.interface();
    // From here on, the unique name of the owner is used. The user check and the call then concern
    // the same program even if the well-known name changes hands in between.
    const auto owner = bus ? bus->serviceOwner(service) : QDBusReply<QString>();
    if (!owner.isValid())
        return MK_E_UNAVAILABLE;
    // The session bus is the user's own, but only a program of the same user is driven.
    const auto uid = bus->serviceUid(owner.value());
    if (!uid.isValid() || uid.value() != uint(getuid())) {
        setErrorText(QStringLiteral("the program serving %1 runs as another user").arg(service));
        return E_ACCESSDENIED;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(owner.value(), QLatin1String(kObjectRoot),
                                                       QLatin1String(kServerInterface), QStringLiteral("Attach"));
    call.setAutoStartService(false);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    // A reply of the right type but with other content counts as a failure too: the path is read
    // from it below without a further check.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1
        || reply.arguments()[0].metaType() != QMetaType::fromType<QDBusObjectPath>()) {
        setErrorText(
            QStringLiteral("the program serving %1 did not hand out its object: %2").arg(service, reply.errorMessage()));
        return CO_E_SERVER_EXEC_FAILURE;
    }
    auto peer = std::make_shared<Peer>(Peer{m_bus, owner.value(), {}, {}, {}});
    return peer->objectFor(peer, reply.arguments()[0].value<QDBusObjectPath>().path(), object);
}

// Looks for a program already serving the class under the class's common name; nothing is started.
HRESULT CAutomationBusClient::AttachToClass(REFCLSID clsid, IDispatch** object)
{
    return Attach(ClassBusName(clsid), object);
}

HRESULT CAutomationBusClient::StartAndAttach(REFCLSID clsid, const QString& program, int timeoutMs, IDispatch** object)
{
    *object = nullptr;
    // Only the recorded program itself: a bare name would be looked up along the search path.
    const QFileInfo file(program);
    if (!file.isAbsolute() || !file.isFile() || !file.isExecutable()) {
        setErrorText(QStringLiteral("the program recorded for the class cannot be run: ") + program);
        return CO_E_APPNOTFOUND;
    }
    qint64 pid = 0;
    if (!QProcess::startDetached(program, {QStringLiteral("-Automation")}, QString(), &pid) || pid <= 0) {
        setErrorText(QStringLiteral("cannot start ") + program);
        return CO_E_SERVER_EXEC_FAILURE;
    }
    // The name contains the process id, so the wait is for the program just started and not for
    // another one that already serves the class.
    const QString name = InstanceBusName(clsid, pid);
    QDeadlineTimer deadline(timeoutMs);
    while (!m_bus.interface()->isServiceRegistered(name).value()) {
        // Signal 0 sends nothing and only asks whether the process exists; ESRCH means that it has
        // ended. This reports an early exit at once instead of waiting out the time limit.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            setErrorText(QStringLiteral("%1 ended before it served the class").arg(program));
            return CO_E_SERVER_EXEC_FAILURE;
        }
        if (deadline.hasExpired()) {
            ::kill(pid_t(pid), SIGTERM); // nobody will ever reach it
            // Whole seconds by integer division: a limit of 30000 ms reads as 30, one of 1500 ms
            // as 1.
            setErrorText(QStringLiteral("%1 did not answer within %2 seconds").arg(program).arg(timeoutMs / 1000));
            return CO_E_SERVER_EXEC_FAILURE;
        }
        QThread::msleep(20);
    }
    return Attach(name, object);
}

LocalServerBridge AutomationBusBridge()
{
    // Runs at each call, not when the bridge is made, so installing the bridge does not connect to
    // the bus. The reason for a failure is left as error text for the caller.
    const auto session = []() -> CAutomationBusClient* {
        QString why;
        CAutomationBusClient* client = CAutomationBusClient::Session(&why);
        if (!client)
            setErrorText(why);
        return client;
    };
    // The first function starts the recorded program, the second only looks for a running one.
    // Their codes without a session differ accordingly: the server could not be started, or no
    // running object is available.
    return LocalServerBridge{[session](REFCLSID clsid, const QString& program, IDispatch** object) {
                                 CAutomationBusClient* client = session();
                                 return client ? client->StartAndAttach(clsid, program,
                                                                        CAutomationBusClient::kStartTimeoutMs, object)
                                               : CO_E_SERVER_EXEC_FAILURE;
                             },
                             [session](REFCLSID clsid, IDispatch** object) {
                                 CAutomationBusClient* client = session();
                                 return client ? client->AttachToClass(clsid, object) : MK_E_UNAVAILABLE;
                             }};
}

void InstallAutomationBusClient()
{
    CoSetLocalServerBridge(AutomationBusBridge());
}
