#pragma once
// The control item: a place on a dialog for a control of the class store, the contract of
// platform/ui/hostedcontrol.h. The item makes the control by its class identifier: a design-time
// instance under a hidden host window, to draw, size and list its properties and events, and at
// run time a live one in the running dialog, made from the state the file keeps. Scripts reach
// the control's own properties and methods through the item's name (the names the item does not
// know itself go on to the control), and the control's events call the procedures named after
// the item and the event ("Cal1_Click"). A class the store cannot make leaves a placeholder that
// says so, and the control's state stays in the file byte for byte.

#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"
#include "platform/com/comptr.h"

#include <QByteArray>
#include <QPointer>

#include <memory>

struct IConnectionPoint;
struct IHostedControl;
struct ITypeInfo;

class CDlgActiveX : public CDialogItem {
    DECLARE_SERIAL(CDlgActiveX)
public:
    CDlgActiveX();
    static const DialogKindInfo& kindInfo();

    static constexpr LONG kStateMarker = 0xFEDC;
    static constexpr LONG kNoStateMarker = 0xABCD;
    // The designer's command for the control's own property page, and the message when it has none.
    static constexpr UINT ID_CONTROL_PROPERTIES = 36124;
    static constexpr UINT IDS_NO_PROPERTY_PAGES = 48005;

    // The control's class name (its coclass); "Unknown" until a control was made.
    QString m_strControlName = QStringLiteral("Unknown");
    // Answered as the default source interface of the item's class (all zeros).
    GUID m_guidSourceIid{};
    CLSID m_clsid{};
    // The control window's rectangle in pixels (left, top, right, bottom), as the file keeps it.
    LONG m_rectPixels[4] = {0, 0, 0, 0};
    // The control's state as the file held it, kept while no control holds it: a run takes its
    // control from it, and an item without a control writes it back unchanged.
    QByteArray m_state;
    bool m_bHasState = false;

    // ---- the control ----
    // Makes a design-time instance of the class at `pixels`, in its default state; false when
    // the store cannot make it.
    bool CreateFromClsid(const CLSID& clsid, const QRect& pixels);
    // Makes a design-time instance of the class from a kept state.
    bool Instantiate(const CLSID& clsid, const QByteArray& state, const QRect& pixels);
    // The live control (null while none) and its window.
    IUnknown* Control() const { return m_pControlUnknown.get(); }
    QWidget* ControlWindow() const { return m_wndControl; }
    // The coclass name of a control from its class information; empty when any step fails.
    static QString GetControlName(IUnknown* control);
    // The type information of the control's events (`events`) or of its default interface.
    static HRESULT FindImplTypeInfo(IUnknown* control, ITypeInfo** info, bool events);
    // The control's event `dispid` reached the item: calls the procedure "<Name>_<event>".
    void OnControlEvent(DISPID dispid, DISPPARAMS* params);
    void InvalidateDesign();

    // ---- the item ----
    void Serialize(CArchive& ar) override;
    void OnFinalRelease() override;
    void EnumEvents(QComboBox* combo) override;
    void CopyFrom(const CDialogItem& source) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    void OnDetachWindow() override;
    void DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const override;
    void EnumProperties(CPropertyList* list) override;
    QString GetTypeName() const override { return m_strControlName; }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    DWORD GetDesignFlags() const override { return 0x180; }
    void OnRectChanged() override;
    int GetContextMenuIndex(QPoint point) const override
    {
        (void)point;
        return 4;
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    // A new item placed by the designer: a design-time instance of the chosen class.
    bool SetControlClass(const GUID& clsid) override;
    // The item's IDispatch: its own members first, then the control's.
    IDispatch* GetItemDispatch() override;

protected:
    ~CDlgActiveX() override;
    void* GetInterface(REFIID iid) override;

private:
    struct XProvideMultipleClassInfo;
    struct XDispatchEx;
    class EventSink;
    class Ambient;

    // Makes an instance of m_clsid under `parent` (the hidden design host when null) at
    // `pixels`, from the kept state when asked and there is one; false when the store cannot
    // make it. A live instance leaves its state to be kept first.
    bool makeControl(QWidget* parent, bool keptState, const QRect& pixels, bool userMode);
    // Lets the control go: its events, its ambient and its window.
    void dropControl();
    // The design-time instance, made from the kept state on first need in a designer.
    IUnknown* designControl() const;
    // The control's IDispatch (made for designing when needed), or null.
    IDispatch* controlDispatch() const;
    IHostedControl* hosted() const;
    // The item's rectangle in pixels at the dialog's font.
    QRect itemPixels() const;
    void setRectPixels(const QRect& r);
    QRect rectPixels() const;

    ComPtr<IUnknown> m_pControlUnknown;
    QPointer<QWidget> m_wndControl;
    std::unique_ptr<QWidget> m_wndDesignHost;
    ComPtr<IConnectionPoint> m_eventPoint;
    DWORD m_eventCookie = 0;
    EventSink* m_sink = nullptr;
    Ambient* m_ambient = nullptr;
    bool m_bRunInstance = false;
    mutable bool m_bDesignTried = false;
    std::unique_ptr<XProvideMultipleClassInfo> m_xClassInfo;
    std::unique_ptr<XDispatchEx> m_xDispatchEx;
};
