/*
 * Turns three clickable dialog items into Qt buttons that scripts can drive. CreateControl builds
 * the widget from the stored caption, style and flag; a user's click becomes Notify(NC_CLICKED),
 * and OnControlCommand settles focus or group state before it fires OnClick. A script's DoClick
 * fires directly on the command button, while the check box and the radio change their widget and
 * post the command. Default, Cancel and Multiline can be set at design time only; Checked lives in
 * the widget while there is one.
 */
#include "dialogs/items/buttonitems.h"

#include "dialogs/dialogdoc.h"
#include "platform/core/archive.h"
#include "platform/ui/focuschain.h"
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QRect>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

IMPLEMENT_SERIAL(CDlgButton, CDialogItem, 6)
IMPLEMENT_SERIAL(CDlgCheck, CDialogItem, 6)
IMPLEMENT_SERIAL(CDlgRadio, CDlgCheck, 6)

namespace {

constexpr DISPID kOnClick = -600;
// The check mark's or the radio's box at the left of the item, in pixels.
constexpr int kBoxWidth = 14;

// {360B9F43-451C-11D2-95E2-EE568514EA49}, events ...44, DlgButton ...45
constexpr IID IID_IDlgButton{0x360b9f43, 0x451c, 0x11d2, {0x95, 0xe2, 0xee, 0x56, 0x85, 0x14, 0xea, 0x49}};
constexpr IID IID_IDlgButtonEvents{0x360b9f44, 0x451c, 0x11d2, {0x95, 0xe2, 0xee, 0x56, 0x85, 0x14, 0xea, 0x49}};
constexpr CLSID CLSID_DlgButton{0x360b9f45, 0x451c, 0x11d2, {0x95, 0xe2, 0xee, 0x56, 0x85, 0x14, 0xea, 0x49}};
// {E32BC0A5-4E6C-11D2-960D-0080480180F7}, events ...A6, DlgCheck ...A7
constexpr IID IID_IDlgCheck{0xe32bc0a5, 0x4e6c, 0x11d2, {0x96, 0x0d, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr IID IID_IDlgCheckEvents{0xe32bc0a6, 0x4e6c, 0x11d2, {0x96, 0x0d, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgCheck{0xe32bc0a7, 0x4e6c, 0x11d2, {0x96, 0x0d, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {E0968052-50DC-11D2-9614-0080480180F7}, events ...53, DlgRadio ...54
constexpr IID IID_IDlgRadio{0xe0968052, 0x50dc, 0x11d2, {0x96, 0x14, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr IID IID_IDlgRadioEvents{0xe0968053, 0x50dc, 0x11d2, {0x96, 0x14, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgRadio{0xe0968054, 0x50dc, 0x11d2, {0x96, 0x14, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// The callers keep the result in a function static, so each map is made once, on first use, and
// stays for the life of the process.
const DispatchMap* clickEvents(const char* name, const IID& iid)
{
    auto* m = new DispatchMap(QString::fromLatin1(name), iid);
    m->addEvent(QStringLiteral("OnClick"), kOnClick);
    return m;
}

const DispatchMap* buttonEvents()
{
    static const DispatchMap* m = clickEvents("IDlgButtonEvents", IID_IDlgButtonEvents);
    return m;
}
const DispatchMap* checkEvents()
{
    static const DispatchMap* m = clickEvents("IDlgCheckEvents", IID_IDlgCheckEvents);
    return m;
}
const DispatchMap* radioEvents()
{
    static const DispatchMap* m = clickEvents("IDlgRadioEvents", IID_IDlgRadioEvents);
    return m;
}

// The members the check box and the radio button share.
void addCheckMembers(DispatchMap& m)
{
    using I = CDlgCheck;
    // The caption accessors belong to CDialogItem and the rest to CDlgCheck, so two builders fill
    // one map. The radio's map is filled here too, and its DoClick still reaches CDlgRadio because
    // DoClickMember calls the virtual DoClick.
    DispatchMapBuilder<CDialogItem>(m).property(u"Caption", DISPID(-518), &CDialogItem::GetCaptionMember,
                                                &CDialogItem::SetCaptionMember);
    DispatchMapBuilder<I>(m)
        .property(u"Checked", 1, &I::GetChecked, &I::SetChecked)
        .property(u"Multiline", 2, &I::GetMultiline, &I::SetMultiline)
        .method(u"DoClick", DISPID(-551), &I::DoClickMember);
}

} // namespace

// ---- shared ----

void CDlgButtonBase::Serialize(CArchive& ar)
{
    // Base data, flag and reserved part must be read in the order they are written. The flag takes
    // a whole LONG: any nonzero value loads as true, so a stored 2 is written back as 1.
    CDialogItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << LONG(m_bFlag ? 1 : 0);
    } else {
        LONG flag = 0;
        ar >> flag;
        m_bFlag = flag != 0;
    }
    SerializeReserved(ar, 5);
}

void CDlgButtonBase::CopyFrom(const CDialogItem& source)
{
    if (auto* b = dynamic_cast<const CDlgButtonBase*>(&source))
        m_bFlag = b->m_bFlag;
    CDialogItem::CopyFrom(source);
}

void CDlgButtonBase::fireClick()
{
    FireEvent(kOnClick);
}

// ---- command button ----

CDlgButton::CDlgButton()
{
    AddConnectionPoint(IID_IDlgButtonEvents);
}

const DialogKindInfo& CDlgButton::kindInfo()
{
    static const DialogKindInfo info{u"DlgButton", CLSID_DlgButton, &CDlgButton::dispatchMap, &buttonEvents};
    return info;
}

const DispatchMap& CDlgButton::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgButton"), IID_IDlgButton, &DialogControlMap());
        using I = CDlgButton;
        DispatchMapBuilder<CDialogItem>(m).property(u"Caption", DISPID(-518), &CDialogItem::GetCaptionMember,
                                                    &CDialogItem::SetCaptionMember);
        DispatchMapBuilder<I>(m)
            .property(u"Default", 1, &I::GetDefault, &I::SetDefault)
            .property(u"Cancel", 2, &I::GetCancel, &I::SetCancel)
            .method(u"DoClick", DISPID(-551), &I::DoClickMember);
        return m;
    }();
    return map;
}

void CDlgButton::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgButton, CLSID_DlgButton, IID_IDlgButtonEvents);
}

CDialogItem* CDlgButton::Clone() const
{
    return CloneItem(*this);
}

DWORD CDlgButton::GetDesignFlags() const
{
    DWORD flags = DF_SIZE_TO_CONTENT | DF_INPLACE_CAPTION;
    if (HasStyle(BS_DEFPUSHBUTTON_))
        flags |= DF_DEFAULT_BUTTON;
    if (m_bFlag)
        flags |= DF_CANCEL_BUTTON;
    return flags;
}

QWidget* CDlgButton::CreateControl(QWidget* parent)
{
    auto* button = new QPushButton(m_strCaption, parent);
    // Qt would otherwise let a focused push button in a QDialog take over as the default; here the
    // style bit alone decides.
    button->setAutoDefault(false);
    button->setDefault(HasStyle(BS_DEFPUSHBUTTON_));
    // The button is the connection's context, so the link ends with the widget. The lambda keeps
    // the item's pointer, so the item must outlive the widget.
    QObject::connect(button, &QPushButton::clicked, button, [this] { Notify(NC_CLICKED); });
    return PlaceControl(button);
}

// The order matters: Enter meant for another item, refused text, focus, posted messages, and the
// event last. True means the command was dealt with, even when no OnClick was fired.
bool CDlgButton::OnControlCommand(WORD code)
{
    if (code != NC_CLICKED)
        return false;
    // Enter in an item that moves on with Enter reaches the default button: move the focus on.
    if (CDialogItem* focused = FromWidget(QApplication::focusWidget());
        focused && focused != this && (focused->m_dwItemFlags & IF_ENTER_AS_TAB)) {
        AfxFocusNextTabStop(QApplication::focusWidget(), false);
        return true;
    }
    // What was typed in the item being left is taken first: a text it refuses stops the click,
    // and the user mends it.
    if (CDialogItem* left = FromWidget(QApplication::focusWidget()); left && left != this && !left->CommitTyped())
        return true;
    // The item that loses the focus commits its value, and its posted binding runs, before the
    // script sees the click.
    if (m_hWnd && !m_hWnd->hasFocus())
        m_hWnd->setFocus(Qt::OtherFocusReason);
    AfxPumpPostedMessages();
    fireClick();
    return true;
}

// The codes are those SetDefault and SetCancel pass to the document: 1 for Default, 2 for Cancel.
void CDlgButton::ClearExclusiveFlag(int which)
{
    if (which == 1)
        setStyleBits(BS_DEFPUSHBUTTON_, false);
    else if (which == 2 && m_bFlag) {
        m_bFlag = false;
        MarkModified();
    }
}

void CDlgButton::SetDefault(bool on)
{
    RequireDesign();
    if (on == GetDefault())
        return;
    // Clearing comes before setting: the other way round, a sweep that reaches this button too
    // would wipe the new bit. Turning Default off leaves the other buttons alone.
    if (on && m_pDoc)
        m_pDoc->ClearExclusiveFlags(1);
    setStyleBits(BS_DEFPUSHBUTTON_, on);
    MarkModified();
}

void CDlgButton::SetCancel(bool on)
{
    RequireDesign();
    if (on == m_bFlag)
        return;
    if (on && m_pDoc)
        m_pDoc->ClearExclusiveFlags(2);
    m_bFlag = on;
    MarkModified();
}

void CDlgButton::PrepareForPaste()
{
    // A copy that kept its role would compete with the button it was copied from, so a pasted
    // button is neither default nor cancel.
    CDialogItem::PrepareForPaste();
    m_dwStyle &= ~BS_DEFPUSHBUTTON_;
    m_bFlag = false;
}

// ---- check box ----

CDlgCheck::CDlgCheck() : CDlgCheck(false) {}

CDlgCheck::CDlgCheck(bool radio)
{
    m_bFlag = true;
    m_dwStyle |= BS_AUTOCHECKBOX_;
    if (!radio)
        AddConnectionPoint(IID_IDlgCheckEvents);
}

const DialogKindInfo& CDlgCheck::kindInfo()
{
    static const DialogKindInfo info{u"DlgCheck", CLSID_DlgCheck, &CDlgCheck::dispatchMap, &checkEvents};
    return info;
}

const DispatchMap& CDlgCheck::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgCheck"), IID_IDlgCheck, &DialogControlMap());
        addCheckMembers(m);
        return m;
    }();
    return map;
}

void CDlgCheck::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgCheck, CLSID_DlgCheck, IID_IDlgCheckEvents);
}

CDialogItem* CDlgCheck::Clone() const
{
    return CloneItem(*this);
}

QRect CDlgCheck::GetInPlaceRect(const QRect& pixels, int lineHeight) const
{
    // A tall item gets one centred line: with height 30 and line height 16 the rectangle moves
    // down 7 and becomes 16 high. An item no taller than a line keeps its height. setLeft keeps
    // the right edge, so a width of 100 shrinks to 86.
    QRect r = pixels;
    if (r.height() > lineHeight) {
        r.translate(0, (r.height() - lineHeight) / 2);
        r.setHeight(lineHeight);
    }
    // The editor leaves the box free: it covers the caption only.
    r.setLeft(r.left() + kBoxWidth);
    return r;
}

QWidget* CDlgCheck::CreateControl(QWidget* parent)
{
    auto* box = new QCheckBox(m_strCaption, parent);
    box->setChecked(m_bFlag);
    QObject::connect(box, &QCheckBox::clicked, box, [this] { Notify(NC_CLICKED); });
    return PlaceControl(box);
}

bool CDlgCheck::OnControlCommand(WORD code)
{
    if (code != NC_CLICKED)
        return false;
    fireClick();
    return true;
}

bool CDlgCheck::GetChecked()
{
    // While a button exists its own state counts; m_bFlag is the value it started from and may
    // differ by now.
    if (auto* b = qobject_cast<QAbstractButton*>(m_hWnd))
        return b->isChecked();
    return m_bFlag;
}

void CDlgCheck::SetChecked(bool on)
{
    if (auto* b = qobject_cast<QAbstractButton*>(m_hWnd)) {
        // No event, and the other radios of a group stay as they are.
        b->setChecked(on);
        return;
    }
    if (on == m_bFlag)
        return;
    m_bFlag = on;
    MarkModified();
}

void CDlgCheck::SetMultiline(bool on)
{
    RequireDesign();
    setStyleBits(BS_MULTILINE_ | BS_TOP_, on);
}

void CDlgCheck::DoClick()
{
    auto* b = qobject_cast<QAbstractButton*>(m_hWnd);
    if (!b)
        return;
    // setChecked emits no clicked signal, so the event comes from the posted command alone.
    // Because it is posted, a script that calls DoClick reads the new Checked at once and gets
    // OnClick later.
    b->setChecked(!b->isChecked());
    ::PostMessage(b->parentWidget(), WM_COMMAND, MAKEWPARAM(WORD(m_nCtrlId), NC_CLICKED), reinterpret_cast<LPARAM>(b));
}

// ---- radio button ----

CDlgRadio::CDlgRadio() : CDlgCheck(true)
{
    // The low four bits hold the button type as one number, not as separate flags, so the check
    // box type set by the base constructor must be cleared first. With the Win32 values, 3 | 9
    // would give 11, the owner-drawn type.
    m_dwStyle = (m_dwStyle & ~DWORD(0xF)) | BS_AUTORADIOBUTTON_ | WS_GROUP_;
    AddConnectionPoint(IID_IDlgRadioEvents);
}

const DialogKindInfo& CDlgRadio::kindInfo()
{
    static const DialogKindInfo info{u"DlgRadio", CLSID_DlgRadio, &CDlgRadio::dispatchMap, &radioEvents};
    return info;
}

const DispatchMap& CDlgRadio::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgRadio"), IID_IDlgRadio, &DialogControlMap());
        addCheckMembers(m);
        return m;
    }();
    return map;
}

void CDlgRadio::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgRadio, CLSID_DlgRadio, IID_IDlgRadioEvents);
}

CDialogItem* CDlgRadio::Clone() const
{
    return CloneItem(*this);
}

QWidget* CDlgRadio::CreateControl(QWidget* parent)
{
    auto* radio = new QRadioButton(m_strCaption, parent);
    // Radios group by the group box that encloses them, not by their order.
    radio->setAutoExclusive(false);
    radio->setChecked(m_bFlag);
    // With exclusivity off, a click on a checked radio unchecks it, so this puts the check back.
    // It must be connected before the Notify handler: slots run in connection order, and the
    // command then finds the radio checked.
    QObject::connect(radio, &QRadioButton::clicked, radio, [radio] { radio->setChecked(true); });
    QObject::connect(radio, &QRadioButton::clicked, radio, [this] { Notify(NC_CLICKED); });
    return PlaceControl(radio);
}

bool CDlgRadio::OnControlCommand(WORD code)
{
    if (code != NC_CLICKED)
        return false;
    // The rest of the group is unchecked before the event, so a script handling OnClick sees the
    // group already settled.
    if (m_pDoc)
        m_pDoc->UncheckGroupRadios(this);
    fireClick();
    return true;
}

void CDlgRadio::DoClick()
{
    auto* b = qobject_cast<QAbstractButton*>(m_hWnd);
    if (!b)
        return;
    // A click never unchecks a radio, so this sets and does not toggle. The others in the group
    // are cleared when the posted command reaches OnControlCommand; until then two of them can
    // read as checked.
    b->setChecked(true);
    ::PostMessage(b->parentWidget(), WM_COMMAND, MAKEWPARAM(WORD(m_nCtrlId), NC_CLICKED), reinterpret_cast<LPARAM>(b));
}
