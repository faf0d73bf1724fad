#include "program/shell/reportstart.h"

#include "platform/com/dispatchmap.h"
#include "program/shell/workarea.h"

namespace {
// The event's DISPID in the work area's event interface.
constexpr DISPID kOnReportStart = 16;
}

bool FireReportStartLocked(long kind, long kindId, short repKind, long repId)
{
    CWorkArea* area = extGetWorkArea();
    if (!area || !area->m_bOpen)
        return false;
    COleVariant lock{false};
    area->FireEvent(kOnReportStart, {COleVariant(LONG(kind)), COleVariant(LONG(kindId)), COleVariant(SHORT(repKind)),
                                     COleVariant(LONG(repId)), DispRef(&lock)});
    return SUCCEEDED(VariantChangeType(&lock, &lock, 0, VT_BOOL)) && lock.boolVal != VARIANT_FALSE;
}
