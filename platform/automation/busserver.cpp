/*
 * Serves one class on the session bus by turning messages into dispatch calls and their results
 * into replies. Start puts one handler on the whole object tree and then takes the bus names. From
 * there each method call passes through the handler to a check of the caller's user, then to
 * Attach at the root, or to Invoke and Release at an object's path. The maps by path and by client
 * describe the same exports from two sides, so exporting and releasing change them together. A
 * client that leaves the bus has its paths released as if it had asked for each.
 */
#include "platform/automation/busserver.h"

#include "platform/automation/buswire.h"
#include "platform/core/bstr.h"
#include "platform/core/lcid.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <unistd.h>

#include <vector>

using namespace busauto;

// Qt gives a virtual object the calls for its own path and the paths below it, so a newly exported
// object can be called at once without a registration of its own.
class CAutomationBusServer::Handler final : public QDBusVirtualObject {
public:
    explicit Handler(CAutomationBusServer* server) : m_server(server) {}
    // True tells Qt that the message has been dealt with, reply included; on false Qt answers an
    // unhandled call itself.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        return m_server->handleMessage(message);
    }
    QString introspect(const QString& path) const override
    {
        // The answer depends on the path's form alone: a path already released still describes
        // Invoke and Release, and only calling them fails.
        if (path == QLatin1String(kObjectRoot))
            return QStringLiteral("<interface name=\"%1\"><method name=\"Attach\">"
                                  "<arg name=\"object\" type=\"o\" direction=\"out\"/></method></interface>")
                .arg(QLatin1String(kServerInterface));
        return QStringLiteral("<interface name=\"%1\"><method name=\"Invoke\">"
                              "<arg name=\"member\" type=\"s\" direction=\"in\"/>"
                              "<arg name=\"kind\" type=\"i\" direction=\"in\"/>"
                              "<arg name=\"arguments\" type=\"av\" direction=\"in\"/>"
                              "<arg name=\"result\" type=\"v\" direction=\"out\"/></method>"
                              "<method name=\"Release\"/></interface>")
            .arg(QLatin1String(kDispatchInterface));
    }

private:
    CAutomationBusServer* m_server;
};

CAutomationBusServer::CAutomationBusServer(const QDBusConnection& bus, REFCLSID clsid, ClassObject classObject)
    : m_bus(bus), m_clsid(clsid), m_classObject(std::move(classObject)), m_handler(std::make_unique<Handler>(this))
{}

CAutomationBusServer::~CAutomationBusServer()
{
    // Without a successful registration the root may belong to another object on this connection,
    // so it is left alone. Otherwise the root goes first, to stop calls before the names and
    // objects are given up.
    if (m_started) {
        m_bus.unregisterObject(QLatin1String(kObjectRoot), QDBusConnection::UnregisterTree);
        if (QDBusConnectionInterface* bus = m_bus.interface()) {
            bus->unregisterService(InstanceBusName(m_clsid, QCoreApplication::applicationPid()));
            bus->unregisterService(ClassBusName(m_clsid));
        }
    }
    // Only the references are given back here; the maps are not updated and onLastClientGone does
    // not run.
    for (auto& [path, exported] : m_objects)
        exported.object->Release();
}

bool CAutomationBusServer::Start(QString* error)
{
    QDBusConnectionInterface* bus = m_bus.isConnected() ? m_bus.interface() : nullptr;
    if (!bus) {
        *error = QStringLiteral("not connected to the session bus: ") + m_bus.lastError().message();
        return false;
    }
    // The root comes before the names: a client that sees a name appear may call Attach at once
    // and must find it.
    if (!m_bus.registerVirtualObject(QLatin1String(kObjectRoot), m_handler.get(), QDBusConnection::SubPath)) {
        *error = QStringLiteral("the object root is taken on this connection");
        return false;
    }
    // Set before the names are asked for, so that after a refusal the destructor still takes back
    // the root and any name that was granted.
    m_started = true;
    m_watcher = new QDBusServiceWatcher(QString(), m_bus, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& name) { clientGone(name); });
    // The class's name waits in the bus's queue behind an earlier server of the class; this
    // process's own name is what a client that started it waits for, so it comes last.
    const auto queued = bus->registerService(ClassBusName(m_clsid), QDBusConnectionInterface::QueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
    // A failed first request is passed on as the second one's result, and the one check below
    // reports either. Waiting in the queue for the class's name counts as success; the process's
    // own name must be owned at once.
    const auto own =
        queued.isValid() ? bus->registerService(InstanceBusName(m_clsid, QCoreApplication::applicationPid())) : queued;
    if (!own.isValid() || own.value() != QDBusConnectionInterface::ServiceRegistered) {
        *error = QStringLiteral("the bus refused the names: ") + own.error().message();
        return false;
    }
    return true;
}

// The bus is asked for a caller's user id once and the answer is kept, since each question is a
// blocking round trip. A failed lookup is kept as a refusal.
bool CAutomationBusServer::callerAllowed(const QString& sender)
{
    auto it = m_checkedCallers.find(sender);
    if (it == m_checkedCallers.end()) {
        const auto uid = m_bus.interface()->serviceUid(sender);
        it = m_checkedCallers.emplace(sender, uid.isValid() && uid.value() == uint(getuid())).first;
    }
    return it->second;
}

bool CAutomationBusServer::handleMessage(const QDBusMessage& message)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString path = message.path();
    const QString member = message.member();
    const QString iface = message.interface();
    // This comes before the path is looked at, so another user gets the same refusal whether or
    // not the path exists.
    if (!callerAllowed(message.service())) {
        m_bus.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("another user's call is refused")));
        return true;
    }
    if (path == QLatin1String(kObjectRoot)) {
        // A D-Bus call may leave out the interface, so an empty one is accepted and the member's
        // name decides. A wrong signature falls through to the UnknownMethod reply at the end.
        if ((iface.isEmpty() || iface == QLatin1String(kServerInterface)) && member == QLatin1String("Attach")
            && message.signature().isEmpty()) {
            attach(message);
            return true;
        }
    } else {
        auto it = m_objects.find(path);
        // A path held by another client gets the same error as one that does not exist.
        if (it == m_objects.end() || it->second.client != message.service()) {
            m_bus.send(message.createErrorReply(QDBusError::UnknownObject, QStringLiteral("no such object: ") + path));
            return true;
        }
        if (iface.isEmpty() || iface == QLatin1String(kDispatchInterface)) {
            if (member == QLatin1String("Invoke") && message.signature() == QLatin1String("siav")) {
                invoke(message, it->second);
                return true;
            }
            if (member == QLatin1String("Release") && message.signature().isEmpty()) {
                release(path);
                if (message.isReplyRequired())
                    m_bus.send(message.createReply());
                // Runs after the reply has been sent, because the program may choose to end here.
                if (m_clients.empty() && onLastClientGone)
                    onLastClientGone();
                return true;
            }
        }
    }
    m_bus.send(message.createErrorReply(QDBusError::UnknownMethod,
                                        QStringLiteral("no method %1.%2(%3)").arg(iface, member, message.signature())));
    return true;
}

void CAutomationBusServer::attach(const QDBusMessage& message)
{
    IDispatch* object = nullptr;
    // A missing function gives E_NOTIMPL, and success without an object is turned into
    // E_NOINTERFACE below.
    const HRESULT hr = m_classObject ? m_classObject(&object) : E_NOTIMPL;
    if (FAILED(hr) || !object) {
        replyFailure(message, FAILED(hr) ? hr : E_NOINTERFACE, QStringLiteral("the class object is not available"));
        return;
    }
    const QString path = exportFor(message.service(), object);
    // The export holds its own reference, so the one from the class object function is given back,
    // also when a repeated Attach found an existing path.
    object->Release();
    m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
}

// Exports are not counted. A client that gets the same object from three calls has one path with
// one reference, and a single Release ends it for all three.
QString CAutomationBusServer::exportFor(const QString& client, IDispatch* object)
{
    // COM promises the same IUnknown pointer for an object whichever interface is asked, so two
    // different IDispatch pointers to one object still find one path.
    IUnknown* identity = nullptr;
    object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    if (identity)
        identity->Release(); // the exported reference keeps it alive
    else
        identity = object;
    auto& held = m_clients[client];
    // The first object starts the watch on the client's name; release ends it with the last.
    if (held.empty())
        m_watcher->addWatchedService(client);
    auto found = held.find(identity);
    if (found != held.end())
        return found->second;
    // A number is not used again after a release, so a late call to /o5 fails as unknown and
    // cannot reach a newer object.
    const QString path = QLatin1String(kObjectRoot) + QStringLiteral("/o") + QString::number(m_nextId++);
    object->AddRef();
    m_objects[path] = Exported{client, object, identity};
    held[identity] = path;
    return path;
}

void CAutomationBusServer::release(const QString& path)
{
    auto it = m_objects.find(path);
    if (it == m_objects.end())
        return;
    // A copy, because erasing the entry destroys the original while its client, identity and
    // object are still needed.
    const Exported exported = it->second;
    m_objects.erase(it);
    auto client = m_clients.find(exported.client);
    if (client != m_clients.end()) {
        client->second.erase(exported.identity);
        if (client->second.empty()) {
            m_watcher->removeWatchedService(exported.client);
            m_clients.erase(client);
        }
    }
    // The last step, since a final Release may run the object's own clean-up code; by then neither
    // map knows the path.
    exported.object->Release();
}

void CAutomationBusServer::clientGone(const QString& client)
{
    m_checkedCallers.erase(client);
    auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    // release erases from the map that would be walked, and with the last path it removes the
    // client's whole entry, so the paths are copied out first.
    std::vector<QString> paths;
    for (const auto& [identity, path] : it->second)
        paths.push_back(path);
    for (const QString& path : paths)
        release(path);
    if (m_clients.empty() && onLastClientGone)
        onLastClientGone();
}

void CAutomationBusServer::replyFailure(const QDBusMessage& message, HRESULT hr, const QString& text)
{
    QDBusMessage reply = message.createErrorReply(QLatin1String(kFailureError), text);
    reply.setArguments({int(hr)}); // after the text, which the bus puts first
    m_bus.send(reply);
}

void CAutomationBusServer::replyException(const QDBusMessage& message, WORD code, SCODE scode,
                                          const QString& description, const QString& source)
{
    // The separate error name lets a client tell an exception, with its number and source, from a
    // bare HRESULT.
    QDBusMessage reply = message.createErrorReply(QLatin1String(kExceptionError), description);
    reply.setArguments({int(code), int(scode), source});
    m_bus.send(reply);
}

// Works in stages: check the wire form, find the member's id, convert the arguments, call, and
// send one reply. An early exit frees what was taken up to that point.
void CAutomationBusServer::invoke(const QDBusMessage& message, Exported& target)
{
    const QVariantList in = message.arguments();
    const QString name = in.value(0).toString();
    const int kind = in.value(1).toInt();
    QVariantList wireArgs;
    // A kind of zero asks for nothing, and bits outside kInvokeKinds are refused before the value
    // is narrowed to the WORD that Invoke takes.
    if (kind == 0 || (kind & ~kInvokeKinds) || !WireList(in.value(2), &wireArgs)) {
        replyFailure(message, E_INVALIDARG, QStringLiteral("bad call kind or arguments"));
        return;
    }
    if (wireArgs.size() > kMaxArguments) {
        replyFailure(message, DISP_E_BADPARAMCOUNT, QStringLiteral("too many arguments"));
        return;
    }
    // The call may pump messages: a release of this very path must not free the object under it.
    const QString client = target.client;
    IDispatch* object = target.object;
    object->AddRef();
    DISPID id = DISPID_VALUE;
    HRESULT hr = S_OK;
    // An empty name means the object's default member, DISPID_VALUE, and needs no lookup.
    if (!name.isEmpty()) {
        BSTR text = QStringToBstr(name);
        LPOLESTR names[] = {text};
        hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        SysFreeString(text);
    }
    const auto toObject = [this, &client](const QString& path, IDispatch** out) {
        auto it = m_objects.find(path);
        if (it == m_objects.end() || it->second.client != client)
            return DISP_E_TYPEMISMATCH; // a client passes back only what it was given
        *out = it->second.object;
        (*out)->AddRef();
        return S_OK;
    };
    // Arguments come in the script's order; the dispatch contract takes them last first.
    std::vector<VARIANT> args(size_t(wireArgs.size()));
    // All are initialised before the first is filled, so the whole vector can be cleared after a
    // failure half-way.
    for (VARIANT& a : args)
        VariantInit(&a);
    // With three arguments, wire item 0 lands in slot 2 and item 2 in slot 0. If the member was
    // not found, hr already holds that failure and nothing is converted.
    for (qsizetype i = 0; SUCCEEDED(hr) && i < wireArgs.size(); ++i)
        hr = ValueFromWire(wireArgs[i], toObject, &args[size_t(wireArgs.size() - 1 - i)]);
    if (FAILED(hr)) {
        for (VARIANT& a : args)
            VariantClear(&a);
        object->Release();
        replyFailure(message, hr, hr == DISP_E_UNKNOWNNAME ? name : QStringLiteral("bad argument"));
        return;
    }
    // An assignment names its new value with DISPID_PROPERTYPUT, and named arguments stand first
    // in the array. For Item(2) = 5 the wire holds 2, 5; reversed, slot 0 holds the 5, which is
    // the slot this one id covers.
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    DISPPARAMS params{args.data(), put ? &named : nullptr, UINT(args.size()), put ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    UINT argError = 0;
    WORD shownCode = 0;
    QString shownText;
    if (takeUnshownMessage)
        takeUnshownMessage(&shownCode, &shownText); // one said before this call is not its error
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, WORD(kind), &params, &result, &info, &argError);
    for (VARIANT& a : args)
        VariantClear(&a);
    object->Release();
    // An object may put off filling in the exception's texts; this has to run before they are read
    // below.
    if (hr == DISP_E_EXCEPTION && info.pfnDeferredFillIn)
        info.pfnDeferredFillIn(&info);
    // What the call would have shown is what a user would have read first: it is the call's error.
    const bool shown = takeUnshownMessage && takeUnshownMessage(&shownCode, &shownText);
    // A shown message wins even over a call that returned success, and the call's result is then
    // dropped.
    if (shown || hr == DISP_E_EXCEPTION) {
        if (shown)
            replyException(message, shownCode, 0, shownText, QCoreApplication::applicationName());
        else
            replyException(message, info.wCode, info.scode, BstrToQString(info.bstrDescription),
                           BstrToQString(info.bstrSource));
        // The strings belong to the caller of Invoke and are freed even when the shown message was
        // sent in their place.
        if (hr == DISP_E_EXCEPTION) {
            SysFreeString(info.bstrDescription);
            SysFreeString(info.bstrSource);
            SysFreeString(info.bstrHelpFile);
        }
        VariantClear(&result);
        return;
    }
    if (FAILED(hr)) {
        replyFailure(message, hr, name);
        return;
    }
    // A call that gives no value leaves result as VT_EMPTY, which has a wire form too, so its
    // reply also carries one argument.
    QVariant wire;
    hr = ValueToWire(
        result,
        [this, &client](IDispatch* o, QString* path) {
            *path = exportFor(client, o);
            return S_OK;
        },
        &wire);
    // An object in the result lives on through the reference that its export holds.
    VariantClear(&result);
    if (FAILED(hr))
        replyFailure(message, hr, QStringLiteral("the result cannot be passed"));
    else
        m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(wire))));
}
