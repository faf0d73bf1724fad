#pragma once
// The client side of the automation bridge: objects of a program that serves a class on the
// session bus, reached through stand-ins that forward each call by the member's name.
//
// A stand-in answers GetIDsOfNames for any name (numbered in the order first asked, so a
// script's member cache works) and Invoke by sending the name with the call's kind and values;
// the serving program looks the name up. Objects in results become stand-ins of their own, one
// per path while it lives; the last Release of a stand-in releases the path. A failure in the
// program comes back as the same exception (number, text, source); a program that is gone as
// error 462.

#include "platform/core/unknown.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

class CAutomationBusClient {
public:
    explicit CAutomationBusClient(const QDBusConnection& bus);
    ~CAutomationBusClient();

    // The process's client on the user's session bus; null (with the reason) when there is no
    // session bus fit to use (buswire.h, SessionBusAddress).
    static CAutomationBusClient* Session(QString* why);

    // The class object of the program that owns `service` (a well-known or unique name).
    HRESULT Attach(const QString& service, IDispatch** object);
    // The class object of a program that already serves the class; MK_E_UNAVAILABLE when none.
    HRESULT AttachToClass(REFCLSID clsid, IDispatch** object);
    // Starts `program` (an absolute path) for automation and waits up to `timeoutMs` for it to
    // serve; the started program's class object.
    HRESULT StartAndAttach(REFCLSID clsid, const QString& program, int timeoutMs, IDispatch** object);

    // How long one call may take in the program (a report over a large book takes its time).
    static constexpr int kCallTimeoutMs = 10 * 60 * 1000;
    // How long a started program may take to serve.
    static constexpr int kStartTimeoutMs = 30 * 1000;

    struct Peer;

private:
    QDBusConnection m_bus;
};

struct LocalServerBridge;
// The session bus client as the class registry's local-server bridge: CreateObject and GetObject
// for classes that a program serves.
LocalServerBridge AutomationBusBridge();
// Installs it.
void InstallAutomationBusClient();
