#pragma once
// A control that a user dialog hosts: an object of a class of the class store (classregistry.h),
// made by its class identifier or its ProgID as any other class is, that gives
//   - IDispatch: its own properties and methods, described by its type information;
//   - IProvideClassInfo2: its class (a coclass naming its default interface and the source
//     interface of its events) and the IID of that source interface;
//   - IConnectionPointContainer: where its host connects a sink to its events;
//   - IHostedControl (below): its window, its state as the dialog file keeps it, its size, its
//     property page and the ambient properties of its host.
// A library offers such a class like any other server library: recorded under Classes\CLSID with
// its InprocServer32 path and the control category {40FC6ED4-2438-11CF-A3DB-080036F12502} under
// "Implemented Categories", so that the designer's insert-control dialog lists it.

#include "platform/com/interfaces.h"

#include <QByteArray>

class QSize;
class QWidget;

// {6A0F52D1-3C84-4E1B-9B57-2F1D7C0A4E11}
inline constexpr IID IID_IHostedControl{0x6a0f52d1, 0x3c84, 0x4e1b, {0x9b, 0x57, 0x2f, 0x1d, 0x7c, 0x0a, 0x4e, 0x11}};

// Ambient properties a host answers (DISPATCH_PROPERTYGET on the ambient IDispatch).
enum : DISPID {
    DISPID_AMBIENT_LOCALEID = -705,
    DISPID_AMBIENT_MESSAGEREFLECT = -706,
    DISPID_AMBIENT_USERMODE = -709,
    DISPID_AMBIENT_UIDEAD = -710,
    DISPID_AMBIENT_CHARSET = -727,
};

struct IHostedControl : IUnknown {
    // Makes the control's window as a child of `parent` (the control keeps no other window; a
    // second call makes a new one and forgets the first). Null when it cannot.
    virtual QWidget* CreateWidget(QWidget* parent) = 0;
    // The control's state as the dialog file keeps it; E_NOTIMPL for a control that keeps none.
    virtual HRESULT SaveState(QByteArray* state) = 0;
    // Takes a state written by SaveState; a failure leaves the control in its default state.
    virtual HRESULT LoadState(const QByteArray& state) = 0;
    // Asks for a size in pixels; the control may keep a size of its own and answers the size it
    // took in `size`.
    virtual HRESULT SetExtent(QSize* size) = 0;
    // Shows the control's own property page over `parent`; E_NOTIMPL when it has none.
    virtual HRESULT ShowPropertyPage(QWidget* parent) = 0;
    // The host's ambient properties, read by DISPID as properties of `ambient` (the control keeps
    // a reference); null when the host goes.
    virtual HRESULT SetAmbient(IDispatch* ambient) = 0;
};
