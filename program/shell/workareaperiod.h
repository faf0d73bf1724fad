#pragma once
// CWorkPeriodDisp: the work area's Period for scripts. It keeps no period of its own: every read
// and change goes to the work period of the work area of the moment, so what a script sets is
// what the status bar, the lists and the reports then use. Made with a period to copy, it is a
// period object of its own instead (what the main window hands the other libraries).

#include "outside/cmlib/period.h"
#include "platform/ui/cmdtarget.h"

#include <optional>

class CWorkPeriodDisp : public CCmdTarget {
public:
    explicit CWorkPeriodDisp(const CPeriod* copy = nullptr);

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

private:
    COleDateTime GetStartOf();
    COleDateTime GetEndOf();
    QString GetTitle();
    LONG GetKind();
    LONG GetIndex();
    LONG GetYear();
    LONG GetDays();
    bool IsDateIn(COleDateTime date);
    void SetMonth(LONG year, LONG month);
    void SetQuarter(LONG year, LONG quarter);
    void SetHalf(LONG year, LONG half);
    void SetNineMonths(LONG year);
    void SetYear(LONG year);
    void SetDay(COleDateTime date);
    void SetRange(COleDateTime from, COleDateTime to);
    void SetLast(LONG days);
    void SetAllData();
    bool Browse();

    CPeriod& period();
    std::optional<CPeriod> m_own;
};
