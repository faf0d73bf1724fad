/*
 * Puts the script data objects into the class registry, each with its identifier, a versioned and
 * a plain name, and a factory that makes a new object for each request.
 */
#include "platform/oledb/adoclasses.h"

#include "platform/com/classregistry.h"
#include "platform/oledb/adocommand.h"
#include "platform/oledb/adoconnection.h"
#include "platform/oledb/adorecordset.h"

#include <mutex>

const CLSID CLSID_AdoConnection = {0x00000514, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
const CLSID CLSID_AdoRecordset = {0x00000535, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
const CLSID CLSID_AdoCommand = {0x00000507, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

namespace {

template <class T>
ClassFactoryFunction factory()
{
    return [](REFIID iid, void** ppv) {
        auto* object = new T;
        const HRESULT hr = object->ExternalQueryInterface(iid, ppv);
        // The reference the object is born with belongs to this function. Giving it up leaves the
        // caller's interface as the only hold, or destroys the object when the interface was
        // refused.
        object->ExternalRelease();
        return hr;
    };
}

} // namespace

void RegisterAdoClasses()
{
    // Threads that register at the same moment wait here until the first one has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        CoRegisterClass(CLSID_AdoConnection, QStringLiteral("ADODB.Connection.6.0"), QStringLiteral("ADODB.Connection"),
                        factory<CAdoConnection>(), QStringLiteral("Connection"));
        CoRegisterClass(CLSID_AdoRecordset, QStringLiteral("ADODB.Recordset.6.0"), QStringLiteral("ADODB.Recordset"),
                        factory<CAdoRecordset>(), QStringLiteral("Recordset"));
        CoRegisterClass(CLSID_AdoCommand, QStringLiteral("ADODB.Command.6.0"), QStringLiteral("ADODB.Command"),
                        factory<CAdoCommand>(), QStringLiteral("Command"));
    });
}
