/*
 * Lets scripts read and change a CPeriod through a dispatch object. The members hold no state but
 * the optional copy: each call goes through period(), which picks the object's own copy or the
 * live period of the current work area anew. Arguments are checked before the period is touched,
 * so a refused call leaves it as it was. Without a copy and without a work area the members raise
 * AUTO_E_GENERAL.
 */
#include "program/shell/workareaperiod.h"

#include "program/shell/automationerrors.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"
#include "platform/ui/resources.h"

// The objects' descriptions in the type information.
enum : UINT { IDS_WORK_PERIOD_DOC = 50260 };

namespace {

// {3C1F6A20-7B41-4E9A-9D52-2E6B8C0F4A11}: the program's own interface of the work period
constexpr GUID IID_IWorkPeriod{0x3c1f6a20, 0x7b41, 0x4e9a, {0x9d, 0x52, 0x2e, 0x6b, 0x8c, 0x0f, 0x4a, 0x11}};

// The reference points into the work area itself, so it is used within one call and not stored:
// another work area may be the current one at the next call.
CPeriod& workPeriod()
{
    CWorkArea* area = extGetWorkArea();
    if (!area)
        ThrowAutomationError(AUTO_E_GENERAL);
    return area->m_period;
}

// Both bounds are allowed values. The error is thrown, so the caller's next statement runs only
// for a good value: month 12 passes, month 13 raises AUTO_E_BADARG.
void checkRange(LONG value, LONG low, LONG high)
{
    if (value < low || value > high)
        ThrowAutomationError(AUTO_E_BADARG);
}

// A null date is refused like an invalid one, since only the status `valid` passes.
void checkDate(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        ThrowAutomationError(AUTO_E_BADARG);
}

} // namespace

CWorkPeriodDisp::CWorkPeriodDisp(const CPeriod* copy)
{
    // m_own stays empty without a copy, and that emptiness is what sends period() to the work
    // area.
    if (copy)
        m_own = *copy;
    EnableAutomation();
}

CPeriod& CWorkPeriodDisp::period()
{
    return m_own ? *m_own : workPeriod();
}

const DispatchMap& CWorkPeriodDisp::dispatchMap()
{
    // Built at the first call and kept for the life of the program, so references to it stay good;
    // the description text is the one loaded at that moment.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IWorkPeriod"), IID_IWorkPeriod);
        m.setDocumentation(CResources::LoadString(IDS_WORK_PERIOD_DOC));
        using P = CWorkPeriodDisp;
        // Callers bind to the DISPIDs, so a member keeps its number; 1 to 18 are taken.
        DispatchMapBuilder<P>(m)
            .readOnly(u"StartOf", 1, &P::GetStartOf)
            .readOnly(u"EndOf", 2, &P::GetEndOf)
            .readOnly(u"Title", 3, &P::GetTitle)
            .readOnly(u"Kind", 4, &P::GetKind)
            .readOnly(u"Index", 5, &P::GetIndex)
            .readOnly(u"Year", 6, &P::GetYear)
            .readOnly(u"Days", 7, &P::GetDays)
            .method(u"IsDateIn", 8, &P::IsDateIn, {u"Date"})
            .method(u"SetMonth", 9, &P::SetMonth, {u"Year", u"Month"})
            .method(u"SetQuarter", 10, &P::SetQuarter, {u"Year", u"Quarter"})
            .method(u"SetHalf", 11, &P::SetHalf, {u"Year", u"Half"})
            .method(u"SetNineMonths", 12, &P::SetNineMonths, {u"Year"})
            .method(u"SetYear", 13, &P::SetYear, {u"Year"})
            .method(u"SetDay", 14, &P::SetDay, {u"Date"})
            .method(u"SetRange", 15, &P::SetRange, {u"From", u"To"})
            .method(u"SetLast", 16, &P::SetLast, {u"Days"})
            .method(u"SetAllData", 17, &P::SetAllData)
            .method(u"Browse", 18, &P::Browse);
        return m;
    }();
    return map;
}

COleDateTime CWorkPeriodDisp::GetStartOf()
{
    return period().GetStartOf();
}
COleDateTime CWorkPeriodDisp::GetEndOf()
{
    return period().GetEndOf();
}
QString CWorkPeriodDisp::GetTitle()
{
    return period().GetBarTitle();
}
LONG CWorkPeriodDisp::GetKind()
{
    return period().GetKind();
}
LONG CWorkPeriodDisp::GetIndex()
{
    return period().GetIndex();
}
LONG CWorkPeriodDisp::GetYear()
{
    return period().GetYear();
}
LONG CWorkPeriodDisp::GetDays()
{
    return period().GetDays();
}

bool CWorkPeriodDisp::IsDateIn(COleDateTime date)
{
    return period().IsDateIn(date);
}

void CWorkPeriodDisp::SetMonth(LONG year, LONG month)
{
    // Years 100 to 9999 are the range that COleDateTime can hold. Both checks come before the
    // change, so a bad month does not leave a new year behind.
    checkRange(year, 100, 9999), checkRange(month, 1, 12);
    period().SetMonth(int(year), int(month));
}

void CWorkPeriodDisp::SetQuarter(LONG year, LONG quarter)
{
    checkRange(year, 100, 9999), checkRange(quarter, 1, 4);
    period().SetQuarter(int(year), int(quarter));
}

void CWorkPeriodDisp::SetHalf(LONG year, LONG half)
{
    checkRange(year, 100, 9999), checkRange(half, 1, 2);
    period().SetHalf(int(year), int(half));
}

void CWorkPeriodDisp::SetNineMonths(LONG year)
{
    checkRange(year, 100, 9999);
    period().SetNineMonths(int(year));
}

void CWorkPeriodDisp::SetYear(LONG year)
{
    checkRange(year, 100, 9999);
    period().SetYear(int(year));
}

void CWorkPeriodDisp::SetDay(COleDateTime date)
{
    checkDate(date);
    period().SetDay(date);
}

void CWorkPeriodDisp::SetRange(COleDateTime from, COleDateTime to)
{
    // Both ends are checked before either is used.
    checkDate(from), checkDate(to);
    period().SetRange(from, to);
}

void CWorkPeriodDisp::SetLast(LONG days)
{
    // At least one day: 0 and negative counts raise AUTO_E_BADARG.
    checkRange(days, 1, 36500);
    period().SetLast(int(days));
}

void CWorkPeriodDisp::SetAllData()
{
    period().SetAllDataDisp();
}

bool CWorkPeriodDisp::Browse()
{
    // Without a main window the dialog gets no parent widget.
    CMainFrame* frame = extGetMainFrame();
    return period().Browse(frame ? frame->widget() : nullptr) != 0;
}
