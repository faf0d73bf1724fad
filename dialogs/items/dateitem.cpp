/*
 * Keeps a date in a CDateCombo, which holds it with or without a window. Script setters and Recalc
 * go through storeDate; a change in the combo comes back as NC_SELCHANGE, and OnControlCommand
 * passes the new value to BindBack with the ids of both events. m_bQuiet cuts that path while the
 * item fills the combo itself. The number 0 stands for no date.
 */
#include "dialogs/items/dateitem.h"

#include "base/foundation/datetext.h"
#include "dialogs/dialogdoc.h"
#include "platform/com/errorinfo.h"
#include "platform/core/archive.h"

#include <QComboBox>
#include <QDateTime>

IMPLEMENT_SERIAL(CDlgDate, CDialogItem, 6)

namespace dateitem {

// {39EF46A6-74ED-11D2-9654-0080480180F7}, events ...A7, DlgDate ...A8
constexpr IID IID_IDlgDate{0x39ef46a6, 0x74ed, 0x11d2, {0x96, 0x54, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr IID IID_IDlgDateEvents{0x39ef46a7, 0x74ed, 0x11d2, {0x96, 0x54, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgDate{0x39ef46a8, 0x74ed, 0x11d2, {0x96, 0x54, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

enum : DISPID { evOnDateChanged = 1, evOnBound = 2 };

const DispatchMap* dateEvents()
{
    static const DispatchMap* m = [] {
        auto* e = new DispatchMap(QStringLiteral("IDlgDateEvents"), IID_IDlgDateEvents);
        e->addEvent(QStringLiteral("OnDateChanged"), evOnDateChanged);
        // Lock goes by reference, so the event's handler can write a value back into it.
        e->addEvent(QStringLiteral("OnBound"), evOnBound, {DispParam{QStringLiteral("Lock"), VT_VARIANT | VT_BYREF, {}}});
        return e;
    }();
    return m;
}

} // namespace dateitem

CDlgDate::CDlgDate()
{
    m_dwStyle |= CBS_DROPDOWN_ | CBS_AUTOHSCROLL_;
    // The time is cut off because the combo, set to date-time mode below, would otherwise show the
    // moment the item was made.
    COleDateTime today = COleDateTime::GetCurrentTime();
    extTrimTime(today);
    m_dateCombo.m_date = today;
    // Dates show with their time when they have one, and typed text is read.
    m_dateCombo.SetDateTimeMode(true);
    m_dateCombo.m_bNoParseOnKill = false;
    AddConnectionPoint(dateitem::IID_IDlgDateEvents);
}

CDlgDate::~CDlgDate() = default;

const DialogKindInfo& CDlgDate::kindInfo()
{
    static const DialogKindInfo info{u"DlgDate", dateitem::CLSID_DlgDate, &CDlgDate::dispatchMap, &dateitem::dateEvents};
    return info;
}

const DispatchMap& CDlgDate::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgDate"), dateitem::IID_IDlgDate, &DialogControlMap());
        using I = CDlgDate;
        DispatchMapBuilder<I>(m)
            .property(u"Date", 1, &I::GetDate, &I::SetDate)
            .readOnly(u"InternalBoundValue", 2, &I::GetBound)
            .property(u"Value", 4, &I::GetValue, &I::SetValue);
        using B = CDialogItem;
        // These members come from CDialogItem but share one id range with the three above, so a
        // new member needs an id unused in both lists.
        DispatchMapBuilder<B>(m)
            .property(u"DataSource", 3, &B::GetDataSource, &B::SetDataSource)
            .method(u"Recalc", 5, &B::RecalcMember)
            .property(u"EnterAsTab", 6, &B::GetEnterAsTab, &B::SetEnterAsTab);
        return m;
    }();
    return map;
}

void CDlgDate::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, dateitem::IID_IDlgDate, dateitem::CLSID_DlgDate, dateitem::IID_IDlgDateEvents);
}

void CDlgDate::Serialize(CArchive& ar)
{
    CDialogItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_dateCombo.m_date;
    } else {
        COleDateTime date;
        ar >> date;
        m_dateCombo.m_date = date;
    }
    SerializeReserved(ar, 5);
}

void CDlgDate::CopyFrom(const CDialogItem& source)
{
    CDialogItem::CopyFrom(source);
    if (auto* d = dynamic_cast<const CDlgDate*>(&source))
        m_dateCombo.m_date = d->m_dateCombo.m_date;
}

CDialogItem* CDlgDate::Clone() const
{
    return CloneItem(*this);
}

QWidget* CDlgDate::CreateControl(QWidget* parent)
{
    // The date is copied first because Create works on the same combo object that holds it.
    // m_bQuiet stays set until the date is back, so a change notice sent meanwhile is not taken
    // for the user's.
    const COleDateTime date = m_dateCombo.m_date;
    m_bQuiet = true;
    m_dateCombo.Create(parent, QRect(), m_nCtrlId);
    m_dateCombo.SetDate(date);
    m_bQuiet = false;
    return PlaceControl(m_dateCombo.m_hWnd);
}

bool CDlgDate::OnControlCommand(WORD code)
{
    if (code != NC_SELCHANGE)
        return false;
    if (m_bQuiet)
        return true;
    const COleDateTime& date = m_dateCombo.GetDate();
    // A null or unreadable date is handed on as 0, not as an error.
    COleVariant value(COleDateTime(date.GetStatus() == COleDateTime::valid ? date.m_dt : 0.0));
    BindBack(value, m_varBound, dateitem::evOnDateChanged, dateitem::evOnBound);
    return true;
}

void CDlgDate::storeDate(double value, bool report)
{
    // Setting the same valid date again stops here, so it causes no change notice. A null date is
    // never equal, even to 0, and is set again.
    const COleDateTime& current = m_dateCombo.GetDate();
    if (current.GetStatus() == COleDateTime::valid && current.m_dt == value)
        return;
    COleDateTime date(value);
    if (value == 0)
        date.SetStatus(COleDateTime::null);
    // Without a window the date is just stored, and `report` plays no part.
    if (!m_hWnd) {
        m_dateCombo.m_date = date;
        return;
    }
    m_bQuiet = !report;
    m_dateCombo.SetDate(date);
    m_bQuiet = false;
}

COleDateTime CDlgDate::GetDate()
{
    // Only the number is handed out, so a null date loses its status here; GetValue is the member
    // that answers VT_NULL for it.
    return COleDateTime(m_dateCombo.GetDate().m_dt);
}

void CDlgDate::SetDate(const COleDateTime& date)
{
    storeDate(date.m_dt, true);
    MarkModified();
}

COleVariant CDlgDate::GetValue()
{
    const COleDateTime& date = m_dateCombo.GetDate();
    if (date.GetStatus() != COleDateTime::valid || date.m_dt == 0) {
        COleVariant null;
        null.vt = VT_NULL;
        return null;
    }
    return COleVariant(COleDateTime(date.m_dt));
}

void CDlgDate::SetValue(const COleVariant& value)
{
    double d = 0;
    // Empty, Null and a zero-length string all clear the date by leaving d at 0. Other values must
    // convert to a date, and a failure is raised before storeDate, so the old date stays.
    const bool empty =
        value.vt == VT_EMPTY || value.vt == VT_NULL || (value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 0);
    if (!empty) {
        COleVariant date;
        if (FAILED(VariantChangeType(&date, const_cast<COleVariant*>(&value), 0, VT_DATE)))
            ThrowDialogError(DLG_E_INVALID_VALUE);
        d = date.date;
    }
    storeDate(d, true);
    MarkModified();
}

bool CDlgDate::Recalc()
{
    if (m_strDataSource.isEmpty())
        return true;
    COleVariant value;
    if (!EvaluateDataSource(value))
        return false;
    // The expression is evaluated even without a window, so its failure is still reported by
    // false, but the result is then dropped.
    if (!m_hWnd)
        return true;
    COleVariant date;
    if (HRESULT hr = VariantChangeType(&date, &value, 0, VT_DATE); FAILED(hr))
        throw COleDispatchException::fromScode(hr, QStringLiteral("Type mismatch"));
    // Recalculation shows the data; it does not write it back.
    storeDate(date.date, false);
    return true;
}
