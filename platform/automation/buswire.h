#pragma once
// What the automation bridge puts on the session bus: the names a serving program takes, the
// paths and interfaces of its objects, the error names, and automation values in D-Bus form.
//
// A program that serves a class takes two names: the class's name (held by the first server,
// the others wait in the bus's queue behind it) and an instance name with its process id, which
// tells the client that started the program when that program is ready. Its objects live under
// kObjectRoot: the root answers Attach (the class object for the caller) and each object handed
// to a client is a path of its own below it, answering Invoke and Release.
//
// A value travels as an array of two variants: its VARTYPE (q) and its content. Numbers keep
// their width (I1 and I2 as n, UI1 as y, UI2 as q, I4/INT/ERROR as i, UI4/UINT as u, I8 and
// currency as x, UI8 as t), R4, R8 and dates as d, booleans as b, strings as s, objects as an
// object path ("/" for Nothing). Empty and Null carry a 0. An array carries its bounds (lower
// bound and count per dimension) and its elements, each a value of its own, in the order that
// runs the first dimension fastest.

#include "platform/core/unknown.h"
#include "platform/core/variant.h"

#include <QDBusObjectPath>
#include <QString>
#include <QVariant>

#include <functional>

namespace busauto {

inline constexpr char kObjectRoot[] = "/ru/morvat/Automation";
inline constexpr char kServerInterface[] = "ru.morvat.Automation.Server";
inline constexpr char kDispatchInterface[] = "ru.morvat.Automation.Dispatch";
// An automation exception: arguments (description, number, status code, source); the description
// is the error's message, which the bus puts first.
inline constexpr char kExceptionError[] = "ru.morvat.Automation.Exception";
// A failed call without an exception: arguments (message, status code).
inline constexpr char kFailureError[] = "ru.morvat.Automation.Failure";

// The kinds of an Invoke, as the dispatch flags: a call, a property get, put or put by reference.
inline constexpr int kInvokeKinds =
    DISPATCH_METHOD | DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;
// Arguments of one Invoke, at most: a script never passes more, and a peer may not make us try.
inline constexpr int kMaxArguments = 64;
// Elements of an array, at most (every element is a message part of its own).
inline constexpr qsizetype kMaxArrayElements = 1 << 20;

// The well-known name of the servers of a class, "ru.morvat.Automation.C<hex of the CLSID>".
QString ClassBusName(REFCLSID clsid);
// The name of one serving process of the class.
QString InstanceBusName(REFCLSID clsid, qint64 pid);

// Only the user's own session bus over a local socket: an address is accepted when every one of
// its entries is a "unix:" transport. DBUS_SESSION_BUS_ADDRESS when set, else the user's runtime
// folder's "bus" socket; empty (with the reason) when there is none fit to use.
QString SessionBusAddress(QString* why);

// A list as it arrives: an "av" received from the bus, a local list, or either inside a variant.
bool WireList(const QVariant& v, QVariantList* out);

// Objects in values: the writer turns an object into a path, the reader a path into an object
// (with a reference for the value). A null object and "/" are Nothing and never reach them.
using ObjectToPath = std::function<HRESULT(IDispatch* object, QString* path)>;
using PathToObject = std::function<HRESULT(const QString& path, IDispatch** object)>;

// A value to its D-Bus form. DISP_E_BADVARTYPE for a type that cannot travel (an object without
// IDispatch, a record, a decimal); by-reference values travel as what they refer to.
HRESULT ValueToWire(const VARIANT& value, const ObjectToPath& toPath, QVariant* wire);
// The D-Bus form back to a value (the caller clears it). DISP_E_TYPEMISMATCH for anything that
// is not a value as ValueToWire writes it.
HRESULT ValueFromWire(const QVariant& wire, const PathToObject& toObject, VARIANT* value);

} // namespace busauto
