// A small control library for the tests of dialogs that host controls: the class
// "ZemvikTest.Counter", a button that counts its clicks. One property (Value, the count), one
// method (Add), one event (Changed, with the new count); its state is the count; it keeps a size
// of at least 40 x 20 pixels and has no property page. Like the test add-ins it links nothing of
// the program: its calls into the object model are bound to the test program's exported symbols
// when it is loaded.

#include "base/addins/tests/testfactory.h"
#include "platform/com/automationobject.h"
#include "platform/com/connpoint.h"
#include "platform/com/typeinfo.h"
#include "platform/ui/hostedcontrol.h"

#include <QDataStream>
#include <QIODevice>
#include <QPointer>
#include <QPushButton>
#include <QSize>

// The exported entry point hands out the static factory, which makes counters that serve scripts
// through dispatch and the dialog through a nested hosting interface. A click, a call of Add and a
// write of Value all end in SetValue, which stores the count, rewrites the button's text and fires
// Changed. The counter and its button are separate objects, so the count also works while there is
// no button. The dispatch and events maps feed the type library too, so the identifiers used at
// run time and those described there come from the same constants.
#define CONTROL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// {5E1C0A10-7E57-4C7A-8C01-000000000001} and the interfaces after it.
constexpr CLSID kClsid{0x5e1c0a10, 0x7e57, 0x4c7a, {0x8c, 0x01, 0, 0, 0, 0, 0, 1}};
constexpr IID kIid{0x5e1c0a10, 0x7e57, 0x4c7a, {0x8c, 0x01, 0, 0, 0, 0, 0, 2}};
constexpr IID kEventsIid{0x5e1c0a10, 0x7e57, 0x4c7a, {0x8c, 0x01, 0, 0, 0, 0, 0, 3}};
constexpr GUID kLibId{0x5e1c0a10, 0x7e57, 0x4c7a, {0x8c, 0x01, 0, 0, 0, 0, 0, 4}};
// Value and Changed can both be 1 because one belongs to the control's interface and the other to
// its events interface.
constexpr DISPID kDispValue = 1, kDispAdd = 2, kDispChanged = 1;
constexpr int kMinWidth = 40, kMinHeight = 20;

class Counter final : public CAutomationObject {
public:
    // kEventsIid has to be the same here, in eventsMap and in SetValue: the class information
    // names it as the event source, and FindConnectionPoint looks for the point added here.
    Counter()
    {
        EnableAutomation();
        EnableConnections();
        EnableClassInfo(kClsid, kEventsIid);
        AddConnectionPoint(kEventsIid);
    }

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        // Built on the first call and then shared by each counter; GetTypeLib describes the
        // interface from the same map.
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("ICounter"), kIid);
            DispatchMapBuilder<Counter>(m)
                .property(u"Value", kDispValue, &Counter::GetValue, &Counter::SetValue)
                .method(u"Add", kDispAdd, &Counter::Add, {u"Step"});
            return m;
        }();
        return map;
    }
    static DispatchMap eventsMap()
    {
        DispatchMap m(QStringLiteral("ICounterEvents"), kEventsIid);
        m.addEvent(QStringLiteral("Changed"), kDispChanged, {DispParam{QStringLiteral("Value"), VT_I4, {}}});
        return m;
    }
    // Builds the library anew for each call. The two interfaces go in first, as the coclass refers
    // to their type infos; the final query gives the caller its own reference, so the library
    // outlives the local pointer.
    HRESULT GetTypeLib(LCID, ITypeLib** lib) override
    {
        if (!lib)
            return E_POINTER;
        ComPtr<ICreateTypeLib2> create;
        if (FAILED(CreateTypeLib2(SYS_WIN32, nullptr, &create)))
            return E_FAIL;
        create->SetGuid(kLibId);
        create->SetName(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"ZemvikTestControls")));
        ComPtr<ITypeInfo> iface, source;
        dispatchMap().AddToTypeLib(create.get(), &iface);
        eventsMap().AddToTypeLib(create.get(), &source);
        AddCoClassToTypeLib(create.get(), QStringLiteral("Counter"), kClsid, iface.get(), source.get());
        return create->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(lib));
    }

    LONG GetValue() { return m_value; }
    // An unchanged value returns early, so Add(0) fires no event. The count is stored before the
    // event, so a handler that reads Value gets the new one.
    void SetValue(LONG value)
    {
        if (value == m_value)
            return;
        m_value = value;
        if (m_button)
            m_button->setText(QString::number(m_value));
        if (CConnectionPoint* point = FindConnectionPoint(kEventsIid)) {
            VARIANT arg;
            VariantInit(&arg);
            arg.vt = VT_I4;
            arg.lVal = m_value;
            point->Fire(kDispChanged, {arg});
        }
    }
    void Add(LONG step) { SetValue(m_value + step); }

    struct XHosted final : CNestedInterface<IHostedControl> {
        using CNestedInterface::CNestedInterface;
        Counter* self() const { return static_cast<Counter*>(owner()); }
        QWidget* CreateWidget(QWidget* parent) override
        {
            // The text starts from the current count, so a state loaded before the widget is made
            // shows at once.
            auto* button = new QPushButton(QString::number(self()->m_value), parent);
            QObject::connect(button, &QPushButton::clicked, button, [counter = self()] { counter->Add(1); });
            self()->m_button = button;
            return button;
        }
        HRESULT SaveState(QByteArray* state) override
        {
            if (!state)
                return E_POINTER;
            state->clear();
            // A qint32 takes four bytes, high byte first by default: a count of 5 is saved as 00
            // 00 00 05.
            QDataStream out(state, QIODevice::WriteOnly);
            out << qint32(self()->m_value);
            return S_OK;
        }
        HRESULT LoadState(const QByteArray& state) override
        {
            // Anything but the four bytes SaveState writes is refused before the count is touched,
            // an empty state included.
            if (state.size() != 4)
                return E_FAIL;
            QDataStream in(state);
            qint32 value = 0;
            in >> value;
            self()->m_value = value;
            return S_OK;
        }
        // Each dimension is raised on its own: 30 x 50 becomes 40 x 50, while 100 x 30 stays as it
        // is.
        HRESULT SetExtent(QSize* size) override
        {
            if (!size)
                return E_POINTER;
            *size = size->expandedTo(QSize(kMinWidth, kMinHeight));
            return S_OK;
        }
        HRESULT ShowPropertyPage(QWidget*) override { return E_NOTIMPL; }
        HRESULT SetAmbient(IDispatch* ambient) override
        {
            self()->m_ambient = ambient;
            return S_OK;
        }
    };

protected:
    void* GetInterface(REFIID iid) override
    {
        // The hosting interface is a nested member of this class, so it is answered here before
        // the base class is asked.
        if (IsEqualGUID(iid, IID_IHostedControl))
            return static_cast<IHostedControl*>(&m_xHosted);
        return CAutomationObject::GetInterface(iid);
    }

private:
    LONG m_value = 0;
    // Becomes null by itself when the widget is destroyed, so SetValue's test still holds after
    // the button is gone.
    QPointer<QPushButton> m_button;
    ComPtr<IDispatch> m_ambient;
    XHosted m_xHosted{this};
};

// A new counter starts with one reference. The query adds the caller's and the release drops the
// first, so a refused interface leaves no counter behind.
TestClassFactory g_factory([](REFIID riid, void** ppv) {
    auto* counter = new Counter;
    const HRESULT hr = counter->ExternalQueryInterface(riid, ppv);
    counter->ExternalRelease();
    return hr;
});

} // namespace

CONTROL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // The result is already null here, so a caller asking for another class gets no stale pointer.
    if (!IsEqualGUID(clsid, kClsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}
