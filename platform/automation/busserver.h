#pragma once
// The serving side of the automation bridge: a program started for automation hands its class
// object to the clients on the session bus (see buswire.h for the names and the wire form).
//
// Every object handed to a client becomes a path of that client's own and holds one reference
// until the client releases the path or leaves the bus; a client reaches only its own paths.
// Callers of another user are refused. When the last client has let go, onLastClientGone runs
// (the program decides whether it ends).

#include "platform/core/unknown.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QDBusServiceWatcher;

class CAutomationBusServer final : public QObject {
public:
    // Hands out the class object (with a reference for the caller).
    using ClassObject = std::function<HRESULT(IDispatch** object)>;

    CAutomationBusServer(const QDBusConnection& bus, REFCLSID clsid, ClassObject classObject);
    ~CAutomationBusServer() override;

    // Exports the object root and takes the class's and this process's names; false (with the
    // reason) when the bus refuses.
    bool Start(QString* error);
    // Clients holding at least one object.
    int ClientCount() const { return int(m_clients.size()); }
    // Objects handed out and not yet released, over all clients.
    int ObjectCount() const { return int(m_objects.size()); }

    std::function<void()> onLastClientGone;
    // The message a call would have shown to a user who is not there: true with its number and
    // text, and forgotten once taken. Taken after every call, whose error it then becomes.
    std::function<bool(WORD* code, QString* text)> takeUnshownMessage;

private:
    class Handler;
    struct Exported {
        QString client; // the unique bus name of the client that holds it
        IDispatch* object = nullptr;
        IUnknown* identity = nullptr;
    };

    bool handleMessage(const class QDBusMessage& message);
    void attach(const QDBusMessage& message);
    void invoke(const QDBusMessage& message, Exported& target);
    bool callerAllowed(const QString& sender);
    // The path of the object for the client; the same path while the client holds it.
    QString exportFor(const QString& client, IDispatch* object);
    void release(const QString& path);
    void clientGone(const QString& client);
    void replyFailure(const QDBusMessage& message, HRESULT hr, const QString& text = {});
    void replyException(const QDBusMessage& message, WORD code, SCODE scode, const QString& description,
                        const QString& source);

    QDBusConnection m_bus;
    CLSID m_clsid;
    ClassObject m_classObject;
    std::unique_ptr<Handler> m_handler;
    QDBusServiceWatcher* m_watcher = nullptr;
    std::map<QString, Exported> m_objects; // by path
    std::map<QString, std::map<IUnknown*, QString>> m_clients; // client -> identity -> path
    std::map<QString, bool> m_checkedCallers; // unique name -> same user
    quint64 m_nextId = 1;
    bool m_started = false;
};
